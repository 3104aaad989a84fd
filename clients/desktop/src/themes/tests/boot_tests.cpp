/*
 * Checks what happens to the saved theme at program start: its package is read from the folder,
 * checked and handed to an applier, and a failure is recorded instead of thrown. The record has
 * two parts with different lifetimes, the failed hash, which stays until cleared, and the error,
 * which can be taken once. Both outlive a test, so the fixture resets them first. The last test
 * covers the conversion of palette colours to bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

#include "themes/boot.hpp"
#include "zip_fixture.hpp"

namespace tegul::themes {
namespace {

namespace fs = std::filesystem;
using Code = ThemePackageCode;

class BootTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time from sharing a folder.
    root = fs::temp_directory_path() / (std::string("tegul-boot-") + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    clear_boot_theme_failure();
    // Taking the error is what empties it; one left by an earlier test would otherwise show up in
    // this one.
    take_boot_theme_error();
  }
  void TearDown() override { fs::remove_all(root); }

  // Stores the bytes under their own hash, as loading demands, and returns the matching settings
  // entry. The check is an EXPECT because a fatal assertion cannot be used in a function that
  // returns a value.
  settings::SavedTheme stored_theme(const std::string& bytes) {
    settings::SavedTheme saved;
    saved.hash = sha256_hex(bytes);
    saved.name = "Cerrado";
    EXPECT_TRUE(store_look_file(root / "temas", saved.hash, "tegultema", bytes));
    return saved;
  }
  fs::path root;
};

const std::string package = theme::testing::build_zip({{"tema.json", R"({"schema_version":1,"name":"Cerrado"})"}});

TEST_F(BootTheme, NoSavedThemeReadsNothing) {
  int applied = 0;
  // The folder is missing too, yet no error appears: without a saved theme the folder does not
  // matter, unlike in the first failure case below.
  apply_saved_theme_at_start(std::nullopt, std::nullopt, [&](const ThemePackage&) {
    ++applied;
    return tl::expected<void, ThemePackageError>{};
  });
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(failed_boot_theme_hash(), std::nullopt);
  EXPECT_EQ(take_boot_theme_error(), std::nullopt);
}

TEST_F(BootTheme, AppliesTheStoredTheme) {
  settings::SavedTheme saved = stored_theme(package);
  std::string applied;
  apply_saved_theme_at_start(saved, root, [&](const ThemePackage& p) {
    applied = p.manifest.name;
    return tl::expected<void, ThemePackageError>{};
  });
  EXPECT_EQ(applied, "Cerrado");
  EXPECT_EQ(failed_boot_theme_hash(), std::nullopt);
}

TEST_F(BootTheme, FailuresAreRecordedAndTakenOnce) {
  settings::SavedTheme saved = stored_theme(package);
  struct Case {
    std::string label;
    std::function<void()> arrange;
    std::optional<fs::path> folder;
    ThemeApplier apply;
    Code expected;
  };
  auto ok = [](const ThemePackage&) { return tl::expected<void, ThemePackageError>{}; };
  fs::path file = root / "temas" / (saved.hash + ".tegultema");
  // The order matters: the first three cases need the stored file intact, the fourth appends a
  // byte to it and the fifth deletes it. An exception from the applier ends up as an io error.
  const std::vector<Case> cases = {
      {"no configuration folder", [] {}, std::nullopt, ok, Code::io},
      {"colours unreadable", [] {}, root,
       [](const ThemePackage&) { return tl::expected<void, ThemePackageError>(tl::unexpected(ThemePackageError::unreadable_colors(0))); },
       Code::unreadable_colors},
      {"unexpected fault", [] {}, root, [](const ThemePackage&) -> tl::expected<void, ThemePackageError> { throw std::runtime_error("x"); },
       Code::io},
      {"edited", [&] { std::ofstream(file, std::ios::binary) << package << "x"; }, root, ok, Code::hash_mismatch},
      {"deleted", [&] { fs::remove(file); }, root, ok, Code::io},
  };
  for (const Case& c : cases) {
    c.arrange();
    apply_saved_theme_at_start(saved, c.folder, c.apply);
    // The hash can be read again and again, while the second take of the error below finds
    // nothing.
    EXPECT_EQ(failed_boot_theme_hash(), saved.hash) << c.label;
    auto error = take_boot_theme_error();
    ASSERT_TRUE(error) << c.label;
    EXPECT_EQ(error->code, c.expected) << c.label;
    EXPECT_EQ(take_boot_theme_error(), std::nullopt) << c.label;
  }
  clear_boot_theme_failure();
  EXPECT_EQ(failed_boot_theme_hash(), std::nullopt);
}

TEST(PaletteQuantise, Channels) {
  PaletteF32 palette{};
  // Values are clamped to 0 to 1, multiplied by 255 and rounded: 0.5 gives 127.5 and so 128, 0.499
  // gives 127.2 and so 127. NaN becomes 0.
  const float in[] = {0.0f, 1.0f, 0.5f, 0.499f, 1.5f, -0.2f, std::nanf("")};
  const std::uint8_t want[] = {0, 255, 128, 127, 255, 0, 0};
  // The fourth component is NaN and must leave no trace in the three bytes that come out.
  for (std::size_t i = 0; i < std::size(in); ++i) palette[i] = {in[i], in[i], in[i], std::nanf("")};
  auto out = theme_palette_quantise(palette);
  for (std::size_t i = 0; i < std::size(in); ++i) {
    EXPECT_EQ(out[i], (theme::Rgb8{want[i], want[i], want[i]})) << in[i];
  }
}

}  // namespace
}  // namespace tegul::themes
