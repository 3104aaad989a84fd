// The temporary media store: names, the private media root and its start-up
// sweep, writing, trimming, forgetting and closing.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "env.hpp"
#include "media/private_dir.hpp"
#include "media/temp_store.hpp"

namespace tegul::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so the text must be a valid UUID.
json::Uuid id_of(std::string_view text) { return *json::Uuid::parse(text); }
const json::Uuid a_id = id_of("aaaaaaaa-0000-4000-8000-000000000001");
const json::Uuid b_id = id_of("bbbbbbbb-0000-4000-8000-000000000002");

// Makes a root the sweep will accept. The mode create_directory gives depends on the umask, so it
// is replaced with owner-only; a root open to others would be left alone and no deletion could be
// seen.
fs::path private_root(const testing::TempDir& dir) {
  const fs::path root = dir / "tegul-media";
  fs::create_directory(root);
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
  return root;
}

// Uses lstat so that a link would report its own mode and not its target's; the mask drops the
// file type bits and leaves the permissions.
std::uint32_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Matching is exact: upper case, the alias image/jpg, an added parameter and an empty type all
// fall back to "bin".
TEST(TempStoreNames, ExtensionsComeFromTheExactContentType) {
  const std::pair<std::string_view, std::string_view> extensions[] = {
      {"image/png", "png"},  {"image/jpeg", "jpg"},         {"image/gif", "gif"},        {"image/webp", "webp"},
      {"video/mp4", "mp4"},  {"video/quicktime", "mov"},   {"video/webm", "webm"},      {"IMAGE/JPEG", "bin"},
      {"image/jpg", "bin"},  {"application/pdf", "bin"},   {"image/png; charset=x", "bin"}, {"", "bin"},
  };
  for (const auto& [type, extension] : extensions) EXPECT_EQ(temp_store_extension(type), extension) << type;
  auto store = temp_store_new("/raiz");
  EXPECT_EQ(store->dir, fs::path("/raiz") / store->session);
  // Two characters for "s-" leave 36, the length of a UUID written with hyphens.
  EXPECT_EQ(store->session.size(), 38u);
  EXPECT_TRUE(store->session.starts_with("s-"));
  EXPECT_EQ(temp_store_path(*store, a_id, "image/jpeg"), store->dir / "aaaaaaaa-0000-4000-8000-000000000001.jpg");
  // Two stores on one root get different sessions, and so different folders.
  EXPECT_NE(temp_store_new("/raiz")->session, store->session);

  // The part before the slash is compared whole and with its case: a bare "image" counts as an
  // image, while "images/png" and "Image/png" do not.
  const std::pair<std::string_view, MediaKind> kinds[] = {
      {"image/png", MediaKind::image}, {"video/mp4", MediaKind::video},  {"image", MediaKind::image},
      {"images/png", MediaKind::other}, {"Image/png", MediaKind::other}, {"application/pdf", MediaKind::other},
  };
  for (const auto& [type, kind] : kinds) EXPECT_EQ(content_type_kind(type), kind) << type;
}

TEST(TempStoreRoot, TheMediaRootIsInTheUsersOwnCacheFolder) {
  testing::TempDir dir;
  {
    testing::ScopedEnv env({{"XDG_CACHE_HOME", (dir / "cache").string()}});
    EXPECT_EQ(temp_media_root(), dir / "cache" / "tegul-media");
  }
  // A relative XDG_CACHE_HOME is passed over, and the path is built from HOME and .cache instead.
  testing::ScopedEnv env({{"XDG_CACHE_HOME", "relativo"}, {"HOME", (dir / "casa").string()}});
  EXPECT_EQ(temp_media_root(), dir / "casa" / ".cache" / "tegul-media");
}

TEST(TempStoreSweep, RemovesFilesAndOldSessionFoldersOnly) {
  testing::TempDir dir;
  const fs::path root = private_root(dir);
  const auto now = fs::file_time_type::clock::now();
  fs::create_directories(root / "s-old");
  testing::write_file(root / "s-old" / "a.png", "x");
  // The time is set last because writing a.png renews the folder's modification time; set earlier,
  // the folder would look new and survive.
  fs::last_write_time(root / "s-old", now - 49h);
  fs::create_directories(root / "s-young");
  fs::last_write_time(root / "s-young", now - 47h);
  fs::create_directories(root / "s-future");
  fs::last_write_time(root / "s-future", now + 1h);  // its age cannot be told
  fs::create_directories(root / "keep");
  fs::last_write_time(root / "keep", now - 100h);
  testing::write_file(root / "loose.gif", "x");
  testing::write_file(dir / "outside.txt", "x");
  fs::create_directories(dir / "alheia");
  testing::write_file(dir / "alheia" / "foto.png", "x");
  // The link has the "s-" prefix of a session folder, so only its being a link protects it. The
  // checks below look at both the link and foto.png behind it: neither may go.
  fs::create_directory_symlink(dir / "alheia", root / "s-link");
  fs::create_symlink(dir / "outside.txt", root / "file-link");

  temp_store_cleanup(root, session_folder_max_age, now);

  EXPECT_FALSE(fs::exists(root / "s-old"));
  EXPECT_FALSE(fs::exists(root / "s-future"));
  EXPECT_FALSE(fs::exists(root / "loose.gif"));
  EXPECT_TRUE(fs::exists(root / "s-young"));
  EXPECT_TRUE(fs::exists(root / "keep"));
  // fs::exists follows links and would answer for the target, so is_symlink is used to see that
  // the link itself remains.
  EXPECT_TRUE(fs::is_symlink(root / "s-link"));
  EXPECT_TRUE(fs::is_symlink(root / "file-link"));
  EXPECT_TRUE(fs::exists(dir / "outside.txt"));
  EXPECT_TRUE(fs::exists(dir / "alheia" / "foto.png"));
}

// Another local user points the media root at someone's documents, or opens
// it to everybody: the sweep deletes nothing there.
TEST(TempStoreSweep, ARootThatIsALinkOrOpenToOthersIsLeftAlone) {
  testing::TempDir dir;
  fs::create_directories(dir / "documentos" / "s-antiga");
  testing::write_file(dir / "documentos" / "tese.odt", "x");
  // The target is made owner-only so that its permissions give no ground for refusal; the link
  // alone must stop the sweep.
  fs::permissions(dir / "documentos", fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(dir / "documentos", dir / "tegul-media");
  // A clock 1000 hours ahead makes every folder here far older than the limit, so what survives
  // does so because the root was refused and not because it was young.
  const auto later = fs::file_time_type::clock::now() + 1000h;
  temp_store_cleanup(dir / "tegul-media", session_folder_max_age, later);
  EXPECT_TRUE(fs::exists(dir / "documentos" / "tese.odt"));
  EXPECT_TRUE(fs::exists(dir / "documentos" / "s-antiga"));

  const fs::path open_root = dir / "aberta";
  fs::create_directories(open_root);
  testing::write_file(open_root / "tese.odt", "x");
  // Others get no write access here: the group being able to read and enter is already enough for
  // the root to be left alone.
  fs::permissions(open_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  temp_store_cleanup(open_root, session_folder_max_age, later);
  EXPECT_TRUE(fs::exists(open_root / "tese.odt"));

  temp_store_cleanup(dir / "ausente", session_folder_max_age, later);  // a missing root is nothing to do
  EXPECT_FALSE(fs::exists(dir / "ausente"));
}

TEST(TempStoreWrite, FilesAreWrittenPrivatelyThroughAPartFile) {
  testing::TempDir dir;
  // Neither "cache" nor "tegul-media" exists yet, so the first write has to create the whole
  // chain, and the modes checked below are the ones it gave.
  auto store = temp_store_new(dir / "cache" / "tegul-media");
  auto written = temp_store_write(*store, a_id, "image/png", "PNG!");
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, temp_store_path(*store, a_id, "image/png"));
  EXPECT_EQ(testing::read_file(*written), "PNG!");
  EXPECT_EQ(mode_of(store->root), 0700u);
  EXPECT_EQ(mode_of(store->dir), 0700u);
  EXPECT_EQ(mode_of(*written), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(store->dir), fs::directory_iterator()), 1) << "no part file left";
  EXPECT_TRUE(temp_store_has_file(*store, *written));
  EXPECT_FALSE(temp_store_has_file(*store, dir / "elsewhere.png"));
  // The same id and content type lead to the same path, so the second write lands on the first
  // file.
  ASSERT_TRUE(temp_store_write(*store, a_id, "image/png", "PNG2"));
  EXPECT_EQ(testing::read_file(*written), "PNG2") << "an existing file is replaced";

  // A root that became a link is refused, and nothing is written through it.
  fs::create_directories(dir / "alvo");
  // Owner-only again, so the refusal below comes from the link and not from the mode of its
  // target.
  fs::permissions(dir / "alvo", fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(dir / "alvo", dir / "ligada");
  auto linked = temp_store_new(dir / "ligada");
  EXPECT_FALSE(temp_store_write(*linked, a_id, "image/png", "x"));
  EXPECT_TRUE(fs::is_empty(dir / "alvo"));
}

// Each step writes a file and then touches its id, which sets the order of last use. Sizes are
// chosen so that the first trim needs one deletion, and the second, with a much lower bound, needs
// all it may take.
TEST(TempStoreTrim, OldestGoFirstUnknownFilesBeforeKnownOnesAndTheNewFileStays) {
  testing::TempDir dir;
  auto store = temp_store_new(dir / "m");
  store->max_bytes = 100;
  const json::Uuid c_id = id_of("cccccccc-0000-4000-8000-000000000003");
  ASSERT_TRUE(temp_store_write(*store, b_id, "image/png", std::string(30, 'b')));
  temp_store_touch(*store, b_id, std::nullopt);  // b: last use 1
  ASSERT_TRUE(temp_store_write(*store, a_id, "image/png", std::string(30, 'a')));
  temp_store_touch(*store, a_id, std::nullopt);  // a: last use 2
  // Written past the store, so no entry knows it; it ranks below b and a although it is newer on
  // disk.
  testing::write_file(store->dir / "estranho.bin", std::string(30, 'x'));            // unknown: last use 0
  testing::write_file(store->dir / "aaaaaaaa.1234.part", std::string(500, 'p'));   // being written
  auto fresh = temp_store_write(*store, c_id, "video/mp4", std::string(40, 'c'));
  ASSERT_TRUE(fresh);
  // The 500 bytes of the part file are left out of the sum. Deleting estranho.bin brings 130 down
  // to 100, which is not over the bound, so trimming stops before b.
  temp_store_touch(*store, c_id, *fresh);  // 30 + 30 + 30 + 40 = 130 > 100
  EXPECT_FALSE(fs::exists(store->dir / "estranho.bin"));
  EXPECT_TRUE(fs::exists(temp_store_path(*store, b_id, "image/png"))) << "100 bytes remain: the bound holds";
  EXPECT_TRUE(fs::exists(temp_store_path(*store, a_id, "image/png")));
  EXPECT_TRUE(fs::exists(store->dir / "aaaaaaaa.1234.part"));

  // With 10 bytes allowed, b and a both go and 40 bytes still remain. The path passed to the touch
  // is what exempts the new file.
  store->max_bytes = 10;
  temp_store_touch(*store, c_id, *fresh);
  EXPECT_FALSE(fs::exists(temp_store_path(*store, b_id, "image/png")));
  EXPECT_FALSE(fs::exists(temp_store_path(*store, a_id, "image/png")));
  EXPECT_TRUE(fs::exists(*fresh)) << "the new file stays even when it alone is over the bound";
  EXPECT_TRUE(fs::exists(store->dir / "aaaaaaaa.1234.part"));
}

TEST(TempStoreForget, RaisesTheGenerationAndDeletesTheIdsFilesOnly) {
  testing::TempDir dir;
  auto store = temp_store_new(dir / "m");
  ASSERT_TRUE(temp_store_write(*store, a_id, "image/png", "a"));
  testing::write_file(store->dir / (a_id.to_string() + ".1234.part"), "p");
  // Starts with the same id but has no dot after it. It must survive, so a match needs the id
  // followed by a dot and not just the prefix.
  testing::write_file(store->dir / (a_id.to_string() + "x.png"), "other");
  ASSERT_TRUE(temp_store_write(*store, b_id, "video/mp4", "b"));
  {
    // Entries are changed under entries_lock; the block releases it before temp_store_forget is
    // called.
    std::lock_guard guard(store->entries_lock);
    store->entries[a_id].etag = "\"v1\"";
  }
  temp_store_forget(*store, {a_id});
  EXPECT_EQ(temp_store_generation(*store, a_id), 1u);
  EXPECT_EQ(temp_store_generation(*store, b_id), 0u);
  // The entry outlives the forgetting, since it carries the raised generation; at() would throw if
  // it had been erased. Only what was known of the file, here the etag, is dropped.
  EXPECT_FALSE(store->entries.at(a_id).etag);
  EXPECT_FALSE(fs::exists(temp_store_path(*store, a_id, "image/png")));
  EXPECT_FALSE(fs::exists(store->dir / (a_id.to_string() + ".1234.part")));
  EXPECT_TRUE(fs::exists(store->dir / (a_id.to_string() + "x.png")));
  EXPECT_TRUE(fs::exists(temp_store_path(*store, b_id, "video/mp4")));

  const json::Uuid unseen = id_of("dddddddd-0000-4000-8000-000000000004");
  // This id has no file and no entry, yet its generation still rises from 0 to 1.
  temp_store_forget(*store, {unseen, unseen});
  EXPECT_EQ(temp_store_generation(*store, unseen), 1u) << "an id listed twice is forgotten once";
}

TEST(TempStoreClose, MarksTheStoreClosedAndDeletesTheSessionFolder) {
  testing::TempDir dir;
  auto store = temp_store_new(private_root(dir));
  ASSERT_TRUE(temp_store_write(*store, a_id, "image/png", "a"));
  // A second store on the same root stands for another session; closing the first must leave its
  // folder in place.
  auto other = temp_store_new(store->root);
  ASSERT_TRUE(temp_store_write(*other, b_id, "image/png", "b"));
  temp_store_close(*store);
  EXPECT_TRUE(store->closed);
  EXPECT_FALSE(fs::exists(store->dir));
  EXPECT_TRUE(fs::exists(other->dir));
}

}  // namespace
}  // namespace tegul::media
