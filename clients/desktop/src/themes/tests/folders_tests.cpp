/*
 * Checks the folders that hold imported themes and backgrounds, where a file is named by the
 * SHA-256 of its content and a fixed extension. Importing reads a chosen file, checks it, stores
 * it under its hash and returns the entry for the settings; loading goes back from that hash to
 * the bytes and compares them again. Pruning removes what the settings no longer name, and a gate
 * with a generation number keeps it from undoing a newer import. Tests that touch the disk work in
 * a folder of their own under the temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <sys/stat.h>
#include <unistd.h>

#include "env.hpp"
#include "images.hpp"
#include "settings/file.hpp"
#include "theme_outcome.hpp"
#include "themes/folders.hpp"
#include "zip_fixture.hpp"

namespace tegul::themes {
namespace {

namespace fs = std::filesystem;
using theme::testing::build_zip;
using theme::testing::outcome;
using Code = ThemePackageCode;

// Gives a test an empty root folder, made before it runs and removed after it. The process id and
// the test name in the folder's name keep concurrent runs apart.
class LookFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / fmt_name();
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  static std::string fmt_name() {
    return std::string("tegul-themes-") + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // Makes the parent folders as needed. The stream is a temporary, so it is closed at the end of
  // the statement and the bytes can be read back on the next line.
  void write(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path root;
};

const std::string theme_bytes = build_zip(
    {{"tema.json", R"({"schema_version":1,"name":"Cerrado","author":"Ana","accent":"urucum","density":"compact"})"}});

TEST_F(LookFolders, PathsOnlyFromHashesAndFixedExtensions) {
  std::string hash(64, 'a');
  // A path comes out when the hash is 64 lowercase hex digits and the extension is a known one.
  // Anything else gives none, so text with slashes or dots never becomes part of a path.
  EXPECT_EQ(look_file_path(root, hash, "tegultema"), root / (hash + ".tegultema"));
  EXPECT_EQ(look_file_path(root, hash, "jpeg"), std::nullopt);
  EXPECT_EQ(look_file_path(root, std::string(64, 'A'), "png"), std::nullopt);
  EXPECT_EQ(look_file_path(root, "../../etc/passwd", "png"), std::nullopt);
  // Pictures of kind jpeg are stored as "jpg"; the spelling "jpeg" is refused above.
  EXPECT_EQ(background_extension(ImageKind::jpeg), "jpg");
}

TEST_F(LookFolders, StoreThenLoadChecksTheHash) {
  std::string hash = sha256_hex(theme_bytes);
  fs::path folder = root / "temas";
  auto stored = store_look_file(folder, hash, "tegultema", theme_bytes);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, folder / (hash + ".tegultema"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left
  auto loaded = saved_theme_load(folder, hash, "tegultema", max_package_bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, theme_bytes);

  // Bytes that do not match the name are never written.
  EXPECT_FALSE(store_look_file(folder, std::string(64, 'b'), "tegultema", theme_bytes));
  EXPECT_FALSE(fs::exists(folder / (std::string(64, 'b') + ".tegultema")));

  // The limit is one byte below the file's size. The same excess is reported as package_too_large
  // for a theme and, a few lines further, as entry_too_large for a picture.
  EXPECT_EQ(outcome(saved_theme_load(folder, hash, "tegultema", theme_bytes.size() - 1)), "package_too_large");
  EXPECT_EQ(outcome(saved_theme_load(folder, hash, "png", theme_bytes.size() - 1)), "io");  // no such file
  write(folder / (hash + ".png"), theme_bytes);
  EXPECT_EQ(saved_theme_load(folder, hash, "png", 10).error(), ThemePackageError::text(Code::entry_too_large, ""));

  // Edited on disk, or a valid file under another valid name.
  write(*stored, theme_bytes + "x");
  // One byte more changes the hash, so the content no longer fits the name it is stored under.
  EXPECT_EQ(outcome(saved_theme_load(folder, hash, "tegultema", max_package_bytes)), "hash_mismatch");
  write(folder / (std::string(64, 'c') + ".tegultema"), theme_bytes);
  EXPECT_EQ(outcome(saved_theme_load(folder, std::string(64, 'c'), "tegultema", max_package_bytes)), "hash_mismatch");
  // No file has the uppercase name, yet the answer is hash_mismatch and not io: the hash is turned
  // down for its form before a file is looked for.
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(outcome(saved_theme_load(folder, upper, "tegultema", max_package_bytes)), "hash_mismatch");
}

TEST_F(LookFolders, StoredFilesAreNotReadThroughLinks) {
  std::string hash = sha256_hex(theme_bytes);
  fs::path folder = root / "temas";
  // The link's target holds exactly the bytes that the hash names, so the io error below can come
  // from nothing but the link.
  write(root / "copia.tegultema", theme_bytes);
  fs::create_directories(folder);
  fs::create_symlink(root / "copia.tegultema", folder / (hash + ".tegultema"));
  EXPECT_EQ(outcome(saved_theme_load(folder, hash, "tegultema", max_package_bytes)), "io");
  // A folder with a well-formed file name is refused in the same way as a link.
  fs::create_directory(folder / (std::string(64, 'd') + ".tegultema"));
  EXPECT_EQ(outcome(saved_theme_load(folder, std::string(64, 'd'), "tegultema", max_package_bytes)), "io");
  // A file the user chose may be given through a link.
  fs::create_symlink(root / "copia.tegultema", root / "atalho.tegultema");
  EXPECT_TRUE(read_chosen_file(root / "atalho.tegultema", Code::package_too_large));
}

TEST_F(LookFolders, ChosenFileLimit) {
  // The limit is inclusive: a file of exactly max_chosen_file_bytes is read, and one byte more is
  // refused.
  write(root / "exato.tegultema", std::string(max_chosen_file_bytes, 'x'));
  EXPECT_TRUE(read_chosen_file(root / "exato.tegultema", Code::package_too_large));
  write(root / "grande.png", std::string(max_chosen_file_bytes + 1, 'x'));
  // The caller chooses the code for a file over the limit, as themes and backgrounds report it
  // differently. The refusal still carries the real size and the bare file name for the message.
  auto theme = read_chosen_file(root / "grande.png", Code::package_too_large);
  ASSERT_FALSE(theme);
  EXPECT_EQ(theme.error().error.code, Code::package_too_large);
  EXPECT_EQ(theme.error().file_size, max_chosen_file_bytes + 1);
  EXPECT_EQ(theme.error().file_name, "grande.png");
  auto background = read_chosen_file(root / "grande.png", Code::entry_too_large);
  EXPECT_EQ(background.error().error, ThemePackageError::text(Code::entry_too_large, ""));
  auto missing = read_chosen_file(root / "nada.png", Code::entry_too_large);
  EXPECT_EQ(missing.error().error.code, Code::io);
  // Nothing could be measured for a missing file, so its size is reported as 0.
  EXPECT_EQ(missing.error().file_size, 0u);
}

TEST_F(LookFolders, ImportStoresAThemeAndInstallChecksFirst) {
  write(root / "Cerrado.tegultema", theme_bytes);
  auto theme = import_theme_file(root / "Cerrado.tegultema", true, root);
  ASSERT_TRUE(theme) << theme_package_code_name(theme.error().error.code);
  EXPECT_EQ(theme->hash, sha256_hex(theme_bytes));
  EXPECT_EQ(theme->name, "Cerrado");
  EXPECT_EQ(theme->author, "Ana");
  EXPECT_EQ(theme->accent, settings::Accent::urucum);
  EXPECT_EQ(theme->density, settings::Density::compact);
  EXPECT_FALSE(theme->has_background);
  EXPECT_TRUE(fs::exists(root / "temas" / (theme->hash + ".tegultema")));

  // The package itself is good; without a configuration folder there is nowhere to store it, which
  // counts as io.
  auto no_folder = import_theme_file(root / "Cerrado.tegultema", true, std::nullopt);
  EXPECT_EQ(no_folder.error().error.code, Code::io);

  write(root / "ruim.tegultema", "isto não é um zip");
  auto bad = import_theme_file(root / "ruim.tegultema", true, root);
  EXPECT_EQ(bad.error().error.code, Code::not_a_package);
  EXPECT_EQ(bad.error().file_name, "ruim.tegultema");

  // The filler is no package either, so the code shows that the size is judged before the content.
  // A store download has no file name, and a fixed label stands in its place.
  auto big = install_store_theme(std::string(max_package_bytes + 1, 'P'), true, root);
  EXPECT_EQ(big.error().error.code, Code::package_too_large);
  EXPECT_EQ(big.error().file_name, "tema da loja");
  EXPECT_EQ(big.error().file_size, max_package_bytes + 1);
  EXPECT_TRUE(install_store_theme(theme_bytes, true, root));
}

TEST(DensityFromValue, Names) {
  EXPECT_EQ(density_from_value(json::Value("bubbles")), settings::Density::bubbles);
  EXPECT_EQ(density_from_value(json::Value("compact")), settings::Density::compact);
  // Names are compared with their case, so a capital letter is enough for a refusal. The message
  // repeats the value and lists the accepted names.
  auto wrong = density_from_value(json::Value("Compact"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "unknown variant `Compact`, expected one of `bubbles`, `comfortable`, `compact`");
  EXPECT_FALSE(density_from_value(json::Value(3)));
}

TEST_F(LookFolders, PruneKeepsWhatIsNamedAndYoungTemporaries) {
  fs::path folder = root / "temas";
  std::string keep(64, 'a'), drop(64, 'b');
  // A temporary carries the final name followed by 32 hex digits and ".tmp". A young one may
  // belong to a write still under way, so age decides whether it goes.
  std::string young = std::string(64, 'c') + ".tegultema." + std::string(32, 'f') + ".tmp";
  std::string old = std::string(64, 'd') + ".png." + std::string(32, 'e') + ".tmp";
  for (std::string name : {keep + ".tegultema", drop + ".tegultema", drop + ".png", std::string(64, 'B') + ".png",
                           std::string("curto.tegultema"), young, old, drop + ".txt"}) {
    // The content is a single byte that matches none of the hashes, because pruning goes by name
    // and age and does not read the files.
    write(folder / name, "x");
  }
  // All files were written a moment ago; moving this one back by two hours makes it the one
  // temporary old enough to remove.
  fs::last_write_time(folder / old, fs::file_time_type::clock::now() - std::chrono::hours(2));
  std::vector<std::string> kept{keep};
  prune_look_folder(folder, kept);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  // Three files go: both with the dropped hash and a known extension, and the old temporary. Names
  // outside the scheme stay, be it for an uppercase hash, a short name or a foreign extension.
  EXPECT_EQ(left, (std::set<std::string>{keep + ".tegultema", std::string(64, 'B') + ".png", "curto.tegultema", young,
                                         drop + ".txt"}));
  prune_look_folder(root / "nenhuma", kept);  // a folder that cannot be listed is left alone
}

TEST_F(LookFolders, AWriterMakesAnEarlierPruneStale) {
  LookFilesGate gate;
  // The number is taken before the import runs, as when a prune is requested and a new file
  // arrives before it starts.
  std::uint64_t generation = request_prune(gate);
  std::string hash = sha256_hex(theme_bytes);
  run_look_file_job(gate, [&] { return store_look_file(root / "temas", hash, "tegultema", theme_bytes); });
  // The job has moved the gate on, so the prune does nothing and returns false. Otherwise it would
  // delete a file that was stored after the list of files to keep was drawn up.
  EXPECT_FALSE(prune_look_folders(gate, generation, root, std::nullopt, std::nullopt));
  EXPECT_TRUE(fs::exists(root / "temas" / (hash + ".tegultema")));
  // A fresh request is valid again, and as neither a theme nor a background is named, the stored
  // file goes.
  EXPECT_TRUE(prune_look_folders(gate, request_prune(gate), root, std::nullopt, std::nullopt));
  EXPECT_FALSE(fs::exists(root / "temas" / (hash + ".tegultema")));
}

std::string encoded(QColor colour, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// Reads the alpha of the first pixel from either kind of background. For an opaque source this
// shows the opacity that was applied: 255 × 0.3 gives 77 and 255 × 0.5 gives 128.
std::uint8_t first_alpha(const PreparedBackground& background) {
  if (const auto* still = std::get_if<StillBackground>(&background)) return still->image->pixels[3];
  return std::get<AnimatedBackground>(background).frames[0].image.pixels[3];
}

TEST_F(LookFolders, ThemeBackgroundsFollowTheManifest) {
  std::string png = encoded(Qt::white, 64, 32, "PNG");
  // The manifest says "Fundo.png" while the entry is "fundo.png"; the picture must be found in
  // spite of the case.
  std::string bytes = build_zip(
      {{"tema.json", R"({"schema_version":1,"name":"C","background":{"image":"Fundo.png","opacity":0.9,"glass":70}})"},
       {"fundo.png", png}});
  auto theme = prepare_theme(bytes, true);
  ASSERT_TRUE(theme) << outcome(theme);
  EXPECT_TRUE(theme->has_background);
  EXPECT_EQ(theme->glass, 70);
  ASSERT_TRUE(theme->background);
  EXPECT_EQ(first_alpha(*theme->background), 128);  // opacity 0.9 is used as 0.5

  ASSERT_TRUE(install_store_theme(bytes, true, root));
  // Starts from the hash alone: the stored package is opened again and its manifest gives the
  // opacity, so the result has the same alpha as at import.
  auto saved = prepare_saved_background(SavedThemeHash{sha256_hex(bytes)}, false, root);
  ASSERT_TRUE(saved) << outcome(saved);
  EXPECT_EQ(first_alpha(*saved), 128);

  ASSERT_TRUE(install_store_theme(theme_bytes, true, root));
  // This theme is stored and valid but has no background, which is told apart from a file that
  // cannot be read.
  EXPECT_EQ(prepare_saved_background(SavedThemeHash{sha256_hex(theme_bytes)}, true, root).error(),
            ThemePackageError::text(Code::image_missing, ""));
  EXPECT_EQ(outcome(prepare_saved_background(SavedThemeHash{sha256_hex(theme_bytes)}, true, std::nullopt)), "io");
}

// What the program keeps of its user (the settings, the user's own theme and
// picture) is theirs alone from its first write, whatever the mask lets
// through; folders that were there before keep the mode they had.
TEST_F(LookFolders, TheUsersOwnFilesArePrivateFromTheirFirstWrite) {
  // A mask of 022 would let others read new files, so the private modes expected below must be set
  // by the code itself. The mask belongs to the whole process and is put back after the writes.
  const ::mode_t mask = ::umask(022);
  const std::string jpeg = encoded(Qt::red, 64, 48, "JPEG");
  write(root / "Cerrado.tegultema", theme_bytes);
  write(root / "foto.jpeg", jpeg);
  fs::create_directories(root / "antiga");
  ::chmod((root / "antiga").c_str(), 0755);
  // Saving the settings finds its folder through the environment variable, while the imports are
  // given it as an argument; both must point to the same place.
  for (const fs::path& config : {root / "nova/tegul", root / "antiga"}) {
    tegul::testing::ScopedEnv env{{"TEGUL_CONFIG_DIR", config.string()}};
    ASSERT_TRUE(settings::settings_save(settings::Settings{})) << config;
    ASSERT_TRUE(import_theme_file(root / "Cerrado.tegultema", true, config)) << config;
    ASSERT_TRUE(import_background_file(root / "foto.jpeg", true, config)) << config;
  }
  ::umask(mask);

  struct Case {
    fs::path path;
    unsigned mode;
  };
  const std::string theme = "temas/" + sha256_hex(theme_bytes) + ".tegultema";
  const std::string picture = "fundos/" + sha256_hex(jpeg) + ".jpg";
  // In "nova" every folder on the way is new and gets 0700, the parent included. "antiga" existed
  // with 0755 and keeps it, while what is created inside it is private.
  const Case cases[] = {
      {root / "nova", 0700},          {root / "nova/tegul", 0700},   {root / "nova/tegul/settings.json", 0600},
      {root / "nova/tegul/temas", 0700}, {root / "nova/tegul" / theme, 0600}, {root / "nova/tegul/fundos", 0700},
      {root / "nova/tegul" / picture, 0600},
      {root / "antiga", 0755},        {root / "antiga/settings.json", 0600}, {root / "antiga/temas", 0700},
      {root / "antiga" / theme, 0600}, {root / "antiga/fundos", 0700}, {root / "antiga" / picture, 0600},
  };
  for (const Case& c : cases) EXPECT_EQ(tegul::testing::file_mode(c.path), c.mode) << c.path;
}

TEST_F(LookFolders, BackgroundImport) {
  std::string jpeg = encoded(Qt::red, 64, 48, "JPEG");
  write(root / "foto.jpeg", jpeg);
  auto imported = import_background_file(root / "foto.jpeg", true, root);
  ASSERT_TRUE(imported) << theme_package_code_name(imported.error().error.code);
  EXPECT_EQ(imported->saved.hash, sha256_hex(jpeg));
  EXPECT_EQ(imported->saved.kind, settings::ImageKind::jpeg);
  EXPECT_EQ(imported->saved.bytes, jpeg.size());
  // The manifest of a theme can set an opacity; a picture imported by itself starts at 0.3.
  EXPECT_FLOAT_EQ(imported->saved.opacity, 0.3f);
  EXPECT_EQ(imported->saved.duration_ms, std::nullopt);
  EXPECT_TRUE(fs::exists(root / "fundos" / (imported->saved.hash + ".jpg")));
  EXPECT_EQ(first_alpha(imported->prepared), 77);

  // Saved as jpeg, loaded from ".jpg"; the blur is held to 20.
  settings::SavedBackground saved = imported->saved;
  saved.blur_px = 40;
  EXPECT_TRUE(prepare_saved_background(saved, true, root));
  // A well-formed hash that no stored file has, so the lookup itself fails with io.
  saved.hash = std::string(64, 'e');
  EXPECT_EQ(outcome(prepare_saved_background(saved, true, root)), "io");

  // GIF delays count hundredths of a second, so three frames of 50 last 1500 ms. The duration is
  // recorded even though the picture is prepared as a still here.
  std::string gif = testing::gif_frames(32, 32, {50, 50, 50});
  write(root / "anima.gif", gif);
  auto animated = import_background_file(root / "anima.gif", false, root);
  ASSERT_TRUE(animated);
  EXPECT_EQ(animated->saved.duration_ms, 1500u);
  EXPECT_TRUE(std::holds_alternative<StillBackground>(animated->prepared));

  write(root / "texto.png", "não é uma imagem");
  auto unreadable = import_background_file(root / "texto.png", true, root);
  EXPECT_EQ(unreadable.error().error, ThemePackageError::text(Code::image_unreadable, ""));
  EXPECT_EQ(unreadable.error().file_name, "texto.png");

  // Two frames of 6 seconds make 12,000 ms, over the limit for animations. The refusal carries the
  // measured length so that it can be shown.
  std::string long_gif = testing::gif_frames(32, 32, {600, 600});
  write(root / "longa.gif", long_gif);
  auto too_long = import_background_file(root / "longa.gif", true, root);
  EXPECT_EQ(too_long.error().error.code, Code::animation_too_long);
  EXPECT_EQ(too_long.error().animation_ms, 12'000u);

  auto no_folder = import_background_file(root / "foto.jpeg", true, std::nullopt);
  EXPECT_EQ(no_folder.error().error.code, Code::io);
}

}  // namespace
}  // namespace tegul::themes
