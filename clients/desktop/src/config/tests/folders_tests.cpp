/*
 * Checks where the configuration, log and cache folders lie under each platform's rules, and how
 * folders under the older name are moved. The path tests set the environment and compare the
 * results as text. The migration tests build a home in a temporary folder, run
 * migrate_legacy_folders once and look at what is on disk.
 */
#include <gtest/gtest.h>

#include "env.hpp"
#include "config/folders.hpp"

namespace tegul::config {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The rules are passed as a value, so the Windows paths can be tested on another system.
constexpr Platform linux_rules{false, false};
constexpr Platform windows_rules{true, false};

std::string str(const std::optional<Path>& p) { return p ? p->string() : "<none>"; }

TEST(Folders, PathsFollowTheEnvironment) {
  struct Case {
    const char* what;
    std::optional<std::string> config, log, xdg_config, xdg_state, xdg_cache, home;
    std::string want_config, want_log, want_legacy, want_cache;
  };
  // An override replaces the whole path: "/o/c" stays "/o/c", while the base "/x/c" gains
  // "/tegul". With a configuration override there is no older folder to report. The cache has no
  // override in this table, so it follows XDG_CACHE_HOME or the home.
  const Case cases[] = {
      {"home only", {}, {}, {}, {}, {}, "/h", "/h/.config/tegul", "/h/.local/state/tegul/logs", "/h/.config/ardosia",
       "/h/.cache/tegul"},
      {"xdg bases", {}, {}, "/x/c", "/x/s", "/x/k", "/h", "/x/c/tegul", "/x/s/tegul/logs", "/x/c/ardosia",
       "/x/k/tegul"},
      {"empty and relative xdg values are ignored", {}, {}, "", "rel", "rel", "/h", "/h/.config/tegul",
       "/h/.local/state/tegul/logs", "/h/.config/ardosia", "/h/.cache/tegul"},
      {"overrides win and hide the older folders", "/o/c", "/o/l", "/x/c", "/x/s", {}, "/h", "/o/c", "/o/l", "<none>",
       "/h/.cache/tegul"},
      {"an empty override is the empty path", "", "", {}, {}, {}, "/h", "", "", "<none>", "/h/.cache/tegul"},
      {"no home", {}, {}, {}, {}, {}, {}, "<none>", "<none>", "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env{{"TEGUL_CONFIG_DIR", c.config}, {"TEGUL_LOG_DIR", c.log},     {"XDG_CONFIG_HOME", c.xdg_config},
                  {"XDG_STATE_HOME", c.xdg_state}, {"XDG_CACHE_HOME", c.xdg_cache}, {"HOME", c.home}};
    EXPECT_EQ(str(config_dir(linux_rules)), c.want_config);
    EXPECT_EQ(str(log_dir(linux_rules)), c.want_log);
    EXPECT_EQ(str(legacy_config_dir(linux_rules)), c.want_legacy);
    EXPECT_EQ(str(cache_dir(linux_rules)), c.want_cache);
  }
}

TEST(Folders, WindowsRulesUseAppData) {
  ScopedEnv env{{"TEGUL_CONFIG_DIR", {}}, {"TEGUL_LOG_DIR", {}}, {"APPDATA", "/r"}, {"LOCALAPPDATA", {}}};
  EXPECT_EQ(str(config_dir(windows_rules)), "/r/Tegul");
  EXPECT_EQ(str(legacy_config_dir(windows_rules)), "/r/Ardosia");
  EXPECT_EQ(str(log_dir(windows_rules)), "<none>");  // no LOCALAPPDATA: no log folder
  EXPECT_EQ(str(cache_dir(windows_rules)), "<none>");
  // Added on top of `env`, so APPDATA keeps its value while the log and cache folders appear.
  ScopedEnv local{{"LOCALAPPDATA", "/l"}};
  EXPECT_EQ(str(log_dir(windows_rules)), "/l/Tegul/logs");
  EXPECT_EQ(str(cache_dir(windows_rules)), "/l/Tegul/cache");
  // Of the two spellings, the Windows rules use the capitalised one.
  EXPECT_EQ(str(log_dir_for(windows_rules, "Ardosia", "ardosia")), "/l/Ardosia/logs");
}

// Members are built in the order they are declared: `home` must come first, because `env` and the
// four paths read it. The configuration and log variables are unset so that the paths follow HOME
// and values from the machine running the tests stay out.
class Migration : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv env{{"TEGUL_CONFIG_DIR", {}}, {"TEGUL_LOG_DIR", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_STATE_HOME", {}},
                {"HOME", home.path().string()}};
  Path old_config = home / ".config/ardosia";
  Path new_config = home / ".config/tegul";
  Path old_logs = home / ".local/state/ardosia/logs";
  Path new_logs = home / ".local/state/tegul/logs";
};

TEST_F(Migration, MovesOlderFoldersWhole) {
  write_file(old_config / "settings.json", "{}");
  write_file(old_logs / "crash-1.txt", "x");
  migrate_legacy_folders(linux_rules);
  EXPECT_TRUE(std::filesystem::exists(new_config / "settings.json"));
  // The older folder itself must be gone, not just emptied.
  EXPECT_FALSE(std::filesystem::exists(old_config));
  EXPECT_TRUE(std::filesystem::exists(new_logs / "crash-1.txt"));
  EXPECT_FALSE(std::filesystem::exists(old_logs));
}

// Nothing is merged: once the new folder exists, the older one stays as it was.
TEST_F(Migration, LeavesBothWhenTheNewOneExists) {
  write_file(old_config / "a", "old");
  write_file(new_config / "b", "new");
  migrate_legacy_folders(linux_rules);
  EXPECT_TRUE(std::filesystem::exists(old_config / "a"));
  EXPECT_FALSE(std::filesystem::exists(new_config / "a"));
}

TEST_F(Migration, AFileIsNoFolder) {
  // A regular file sits where the older folder would be; it must be neither moved nor deleted.
  write_file(old_config, "not a folder");
  migrate_legacy_folders(linux_rules);
  EXPECT_FALSE(std::filesystem::exists(new_config));
  EXPECT_TRUE(std::filesystem::is_regular_file(old_config));
}

TEST_F(Migration, OverridesMoveNothing) {
  write_file(old_config / "a", "old");
  write_file(old_logs / "b", "old");
  TempDir elsewhere;
  // Both older folders hold a file, so there would be something to move; the overrides alone must
  // prevent it, and their own folders must not be created either.
  ScopedEnv over{{"TEGUL_CONFIG_DIR", (elsewhere / "c").string()}, {"TEGUL_LOG_DIR", (elsewhere / "l").string()}};
  migrate_legacy_folders(linux_rules);
  EXPECT_TRUE(std::filesystem::exists(old_config / "a"));
  EXPECT_TRUE(std::filesystem::exists(old_logs / "b"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "c"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "l"));
}

}  // namespace
}  // namespace tegul::config
