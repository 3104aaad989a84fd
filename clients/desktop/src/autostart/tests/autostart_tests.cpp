/*
 * Runs the autostart functions against real files in temporary folders, with the environment
 * pointed there. The cases cover the command text, a full write and removal, which entries count
 * as set, the installed layout, and the one-time switch at first start. The expected texts are
 * exact, so a change in escaping or in the order of the keys shows up here.
 */
#include <gtest/gtest.h>

#include "autostart/autostart.hpp"
#include "env.hpp"
#include "settings/file.hpp"

namespace tegul::autostart {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
 protected:
  // Must stay declared before env, whose initializer builds its paths from it; members are
  // initialized in order of declaration. The folder path has to be absolute, or autostart_dir
  // would fall back to HOME.
  TempDir home;
  ScopedEnv env{{"XDG_CONFIG_HOME", (home / "config").string()}, {"TEGUL_CONFIG_DIR", (home / "tegul").string()}};
  fs::path entry() const { return home / "config" / "autostart" / "Tegul.desktop"; }
};

TEST_F(AutostartTest, CommandLineKeepsThePathOneArgument) {
  EXPECT_EQ(autostart_command_line("/opt/Meu App/tegul", false), R"("/opt/Meu App/tegul")");
  EXPECT_EQ(autostart_command_line("/opt/tegul", true), R"("/opt/tegul" --hidden)");
  // Quote, dollar, backtick and backslash each gain one backslash, and the percent sign is
  // doubled, so 100% turns into 100%%.
  EXPECT_EQ(autostart_command_line(R"(/a"b/$x/`c`/d\e/100%)", false), R"("/a\"b/\$x/\`c\`/d\\e/100%%")");
}

TEST_F(AutostartTest, WrittenReadAndRemoved) {
  EXPECT_FALSE(autostart_is_set(run_value_name));
  EXPECT_TRUE(autostart_remove(run_value_name));  // nothing there: success
  ASSERT_TRUE(autostart_write_for(fs::path("/opt/Meu App/tegul"), true, true));
  EXPECT_TRUE(autostart_is_set(run_value_name));
  auto text = testing::read_file(entry());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\nType=Application\nName=Tegul\nExec=\"/opt/Meu App/tegul\" --hidden\n"
            "X-GNOME-Autostart-enabled=true\n");
  // A backslash in the path is escaped once for the command and once more
  // for the entry's value.
  ASSERT_TRUE(autostart_write_for(fs::path(R"(/opt/a\b)"), true, false));
  // In this raw string the four backslashes are literal: one in the path, two after the command
  // escape, four in the file.
  EXPECT_NE(testing::read_file(entry())->find(R"(Exec="/opt/a\\\\b")"), std::string::npos);
  // Switching off needs no program path, so none is passed.
  ASSERT_TRUE(autostart_write_for(std::nullopt, false, false));
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(autostart_write_for(std::nullopt, true, false));  // no program path
}

// The accepted cases show that a foreign command counts and that CRLF line ends are tolerated. The
// refused ones cover a blank command, both off switches, a key in the wrong group and an empty
// file.
TEST_F(AutostartTest, WhatCountsAsSet) {
  const std::pair<std::string, bool> cases[] = {
      {"[Desktop Entry]\nExec=   \n", false},
      {"[Desktop Entry]\nExec=/usr/bin/other-program\n", true},
      {"[Desktop Entry]\r\nExec=/x\r\n", true},
      {"[Desktop Entry]\nExec=/x\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Other]\nExec=/x\n", false},
      {"", false},
  };
  for (const auto& [text, set] : cases) {
    testing::write_file(entry(), text);
    EXPECT_EQ(autostart_is_set(run_value_name), set) << text;
  }
}

TEST_F(AutostartTest, InstalledLayout) {
  TempDir root;
  fs::create_directories(root / "current");
  fs::create_directories(root / "Current");
  // The program file itself is never created, since only its path and the neighbouring Update.exe
  // are examined.
  EXPECT_FALSE(is_installed_layout(root / "current" / "tegul"));  // no Update.exe yet
  fs::create_directories(root / "Update.exe");
  EXPECT_FALSE(is_installed_layout(root / "current" / "tegul"));  // a folder does not count
  // The folder has to go first, because a file cannot be written under a name that a folder holds.
  fs::remove(root / "Update.exe");
  testing::write_file(root / "Update.exe", "");
  EXPECT_TRUE(is_installed_layout(root / "current" / "tegul"));
  EXPECT_FALSE(is_installed_layout(root / "Current" / "tegul"));
  EXPECT_FALSE(is_installed_layout("/tegul"));
}

// Follows the settings flag through three starts: it stays clear for a copy that is not installed,
// is set along with the first entry, and then stops the third start from writing again.
TEST_F(AutostartTest, FirstStartSwitchesOnOnce) {
  TempDir root;
  fs::create_directories(root / "current");
  testing::write_file(root / "Update.exe", "");
  const fs::path installed = root / "current" / "tegul";

  // Not installed: nothing written, the flag stays clear.
  autostart_apply_for(root / "tegul");
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(settings::settings_load().tray.autostart_applied);

  // Installed, no entry: written (hidden by default), then marked applied.
  autostart_apply_for(installed);
  EXPECT_TRUE(autostart_is_set(run_value_name));
  EXPECT_NE(testing::read_file(entry())->find("--hidden"), std::string::npos);
  EXPECT_TRUE(settings::settings_load().tray.autostart_applied);

  // Applied: the user's removal stays.
  ASSERT_TRUE(autostart_remove(run_value_name));
  // Without the flag this call would find no entry and write it again.
  autostart_apply_for(installed);
  EXPECT_FALSE(autostart_is_set(run_value_name));
}

TEST_F(AutostartTest, FirstStartKeepsAnotherEntryAndRetriesAFailedWrite) {
  TempDir root;
  fs::create_directories(root / "current");
  testing::write_file(root / "Update.exe", "");
  const fs::path installed = root / "current" / "tegul";

  // A failed write leaves the flag clear, so the next start tries again.
  testing::write_file(home / "config" / "autostart", "a file where the folder goes");
  // With a file in the folder's place the entry cannot be opened, so it reads as not set, and the
  // write then fails on creating the folder.
  autostart_apply_for(installed);
  EXPECT_FALSE(settings::settings_load().tray.autostart_applied);
  // The blocking file must go before the entry below can be placed in a folder of that name.
  fs::remove(home / "config" / "autostart");

  // An entry of another program counts as set: left as it is, marked applied.
  testing::write_file(entry(), "[Desktop Entry]\nExec=/usr/bin/other\n");
  autostart_apply_for(installed);
  EXPECT_EQ(*testing::read_file(entry()), "[Desktop Entry]\nExec=/usr/bin/other\n");
  EXPECT_TRUE(settings::settings_load().tray.autostart_applied);
}

}  // namespace
}  // namespace tegul::autostart
