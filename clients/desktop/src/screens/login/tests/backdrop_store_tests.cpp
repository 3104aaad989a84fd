/*
 * Tests the kept backdrop at two levels: the store's write and read directly on a folder, and
 * login_backdrop_image, which reaches the same folder through set_backdrop_cache_folder. The
 * fixture gives each test its own temporary root. Because the window picture also stays in memory,
 * the window test calls forget_in_memory and sets the folder again before each look at the disk,
 * and calls backdrop_cache_settle before reading what was kept. A separate test ties
 * backdrop_recipe to a digest of what backdrop_picture makes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "screens/login/backdrop.hpp"
#include "screens/login/backdrop_store.hpp"
#include "themes/resources.hpp"

namespace tegul::login {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void replace(const fs::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class BackdropStore : public ::testing::Test {
 protected:
  BackdropStore() {
    std::string pattern = (fs::temp_directory_path() / "tegul-backdrop-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, hence the changeable string.
    root = ::mkdtemp(pattern.data());
    // Not created here, so that the first write has to make it.
    folder = root / "cache";
  }
  ~BackdropStore() override {
    // This setting outlives the fixture, so it is cleared before the folder it names is deleted.
    set_backdrop_cache_folder(std::nullopt);
    fs::remove_all(root);
  }

  // A picture of one colour, as if made for `size`.
  static std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::uint8_t red) {
    // Filling with 255 leaves each alpha byte opaque; the loop sets only the three colour bytes.
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = red, pixels[i + 1] = 7, pixels[i + 2] = 9;
    return pixels;
  }

  // Moves the in-memory picture to another size without touching the folder,
  // so that the next call for a size looks in the folder again.
  static void forget_in_memory() {
    set_backdrop_cache_folder(std::nullopt);
    ASSERT_TRUE(login_backdrop_image(808, 608));
  }

  static BackdropKey key_for(float w, float h) {
    return backdrop_key(themes::login_backdrop_encoded(), backdrop_target_size(w, h));
  }

  fs::path root, folder;
  fs::path file() const { return folder / std::string(backdrop_store_file); }
};

// Pictures kept by an earlier build are used only while the way of making
// them is unchanged: a change of what backdrop_picture makes must come with a
// new backdrop_recipe, and this value with it.
TEST(BackdropRecipe, AChangeOfTheMakingRaisesTheRecipe) {
  std::uint32_t seed = 5;
  themes::RgbaImage source{301, 167, std::vector<std::uint8_t>(301 * 167 * 4), 0};
  // A fixed seed and wrapping unsigned arithmetic give the same source pixels on each run; the top
  // byte of each step is used.
  for (auto& v : source.pixels) v = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  std::string made;
  // One size is wide, one tall, and one slightly larger than the 301 by 167 source.
  for (const BackdropSize size : {BackdropSize{240, 136}, {96, 200}, {304, 168}}) {
    const themes::RgbaImage picture = backdrop_picture(source, size, 1);
    made.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
  }
  EXPECT_EQ(backdrop_recipe, 1u);
  // backdrop_key serves here as a plain digest over the three pictures joined together. The recipe
  // is also its seed, so raising the recipe changes this number even where the pixels stay the
  // same, and both expectations must be updated together.
  EXPECT_EQ(backdrop_key(made, {}).source, 11573030478313800939ull) << "what backdrop_picture makes changed: raise backdrop_recipe";
}

TEST_F(BackdropStore, APictureComesBackOnlyForWhatItWasMadeFrom) {
  const BackdropKey key{42, {64, 48}};
  // The picture is lower than its key's 48 rows, which the store accepts: reading refuses only a
  // picture larger than the key's size.
  const std::vector<std::uint8_t> pixels = flat(64, 36, 200);
  ASSERT_TRUE(backdrop_store_write(folder, key, 64, 36, pixels));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const auto back = backdrop_store_read(folder, key);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 64u);
  EXPECT_EQ(back->height, 36u);
  EXPECT_EQ(back->pixels, pixels);

  EXPECT_FALSE(backdrop_store_read(folder, {42, {72, 48}})) << "another window size";
  EXPECT_FALSE(backdrop_store_read(folder, {42, {64, 56}})) << "another window size";
  EXPECT_FALSE(backdrop_store_read(folder, {43, {64, 48}})) << "another illustration";
  EXPECT_FALSE(backdrop_store_read(root / "elsewhere", key));

  // The next picture takes the place of the last, and no part file stays.
  ASSERT_TRUE(backdrop_store_write(folder, {42, {72, 48}}, 72, 40, flat(72, 40, 1)));
  EXPECT_FALSE(backdrop_store_read(folder, key));
  EXPECT_TRUE(backdrop_store_read(folder, {42, {72, 48}}));
  // Exactly one entry, so neither the earlier picture nor a part file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(BackdropStore, ADamagedOrStrangeFileIsRefused) {
  const BackdropKey key{42, {64, 48}};
  ASSERT_TRUE(backdrop_store_write(folder, key, 64, 36, flat(64, 36, 200)));
  const std::string whole = contents(file());
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // Starts from the whole bytes each time and changes a single bit, so the cases do not add up.
  const auto flip = [&](std::size_t at) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    replace(file(), bytes);
  };
  // The offsets follow Header: recipe at 8, width at 20, the spare field at 28, digest at 40,
  // pixels from 48. On a little-endian machine the flip at 20 turns width 64 into 80, refused as
  // larger than the key before any pixel is read, while the spare field is caught by the digest
  // alone.
  const Case cases[] = {
      {"a pixel changed", [&] { flip(whole.size() - 3); }},
      {"the first pixel changed", [&] { flip(48); }},
      {"the picture's width changed", [&] { flip(20); }},
      {"the spare field changed", [&] { flip(28); }},
      {"the digest changed", [&] { flip(41); }},
      {"the way of making changed", [&] { flip(8); }},
      {"cut short", [&] { replace(file(), whole.substr(0, whole.size() - 1)); }},
      {"cut inside the header", [&] { replace(file(), whole.substr(0, 20)); }},
      {"empty", [&] { replace(file(), ""); }},
      {"a byte too many", [&] { replace(file(), whole + "x"); }},
      {"a link to a whole copy",
       [&] {
         // The linked copy has a valid header and digest, so only the way the file is opened can
         // refuse it.
         replace(root / "copy", whole);
         fs::remove(file());
         fs::create_symlink(root / "copy", file());
       }},
      {"a pipe", [&] {
         fs::remove(file());
         // A plain blocking open of a pipe for reading would wait for a writer, so this case also
         // shows that the read returns at all.
         ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
       }},
      {"a folder open to others", [&] {
         // The bytes stay whole; only the folder's permissions give a reason to refuse.
         replace(file(), whole);
         fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // Removed rather than overwritten: after the link case a write would go through to the copy,
    // and after the pipe case opening it for writing would block without a reader.
    fs::remove(file());
    replace(file(), whole);
    // Shows that the refusal below comes from this case's damage and not from the one before.
    ASSERT_TRUE(backdrop_store_read(folder, key)) << "whole again";
    c.damage();
    EXPECT_FALSE(backdrop_store_read(folder, key));
  }
}

TEST_F(BackdropStore, TheWindowPictureIsReadBackAndADamagedOneIsMadeAgain) {
  forget_in_memory();
  set_backdrop_cache_folder(folder);
  const auto made = login_backdrop_image(1201, 701);
  ASSERT_TRUE(made);
  const tk::Size size = made->dimensions().value();
  backdrop_cache_settle();
  const auto kept = backdrop_store_read(folder, key_for(1201, 701));
  ASSERT_TRUE(kept) << "written once made";
  EXPECT_TRUE(std::ranges::equal(kept->pixels, made->bytes()));

  // What the folder holds for the size is what the screen shows.
  const auto w = static_cast<std::uint32_t>(size.width), h = static_cast<std::uint32_t>(size.height);
  // A valid file with a flat colour the real picture would not have, so seeing it below proves
  // that the folder was read.
  ASSERT_TRUE(backdrop_store_write(folder, key_for(1201, 701), w, h, flat(w, h, 250)));
  forget_in_memory();
  set_backdrop_cache_folder(folder);
  const auto read = login_backdrop_image(1203, 699);  // rounds alike
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::ranges::equal(read->bytes(), flat(w, h, 250)));

  // A damaged file is made again, and whole once more afterwards.
  std::string bytes = contents(file());
  // The header is only 48 bytes, so the middle lies among the pixels and the length stays right;
  // the digest has to catch it.
  bytes[bytes.size() / 2] ^= 1;
  replace(file(), bytes);
  forget_in_memory();
  set_backdrop_cache_folder(folder);
  const auto again = login_backdrop_image(1201, 701);
  ASSERT_TRUE(again);
  // Equal to the first picture and not to the flat one, so it was made from the illustration
  // again.
  EXPECT_TRUE(std::ranges::equal(again->bytes(), made->bytes()));
  backdrop_cache_settle();
  const auto mended = backdrop_store_read(folder, key_for(1201, 701));
  ASSERT_TRUE(mended);
  EXPECT_TRUE(std::ranges::equal(mended->pixels, made->bytes()));

  // One kept for another size is not shown.
  ASSERT_TRUE(backdrop_store_write(folder, key_for(1300, 701), w, h, flat(w, h, 250)));
  forget_in_memory();
  set_backdrop_cache_folder(folder);
  const auto other = login_backdrop_image(1201, 701);
  ASSERT_TRUE(other);
  EXPECT_TRUE(std::ranges::equal(other->bytes(), made->bytes()));
  forget_in_memory();
}

}  // namespace
}  // namespace tegul::login
