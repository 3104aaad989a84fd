/*
 * Builds a small tree of folders, files and links in a temporary folder, runs
 * temp_media_cleanup_in once with a fixed `now`, and checks what is left. Passing the time in lets
 * folders be aged by setting their modification times, with no waiting. A second case checks that
 * a missing root is not created by the sweep.
 */
#include <gtest/gtest.h>

#include "env.hpp"
#include "media/temp_cleanup.hpp"

namespace tegul::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TempCleanup, RemovesFilesAndOldSessionFoldersOnly) {
  testing::TempDir dir;
  const fs::path root = dir / "tegul-media";
  const auto now = fs::file_time_type::clock::now();
  fs::create_directories(root / "s-old");
  testing::write_file(root / "s-old" / "a.png", "x");
  // Set after a.png is written, since adding an entry renews the folder's own time. With 47h
  // below, it brackets the age limit.
  fs::last_write_time(root / "s-old", now - 49h);
  fs::create_directories(root / "s-young");
  fs::last_write_time(root / "s-young", now - 47h);
  fs::create_directories(root / "s-future");
  fs::last_write_time(root / "s-future", now + 1h);  // its age cannot be told
  fs::create_directories(root / "keep");
  fs::last_write_time(root / "keep", now - 100h);
  testing::write_file(root / "loose.gif", "x");
  testing::write_file(dir / "outside.txt", "x");
  // The link has a session-like name and leads back to the test folder, so following it would
  // endanger outside.txt.
  fs::create_directory_symlink(dir.path(), root / "s-link");
  fs::create_symlink(dir / "outside.txt", root / "file-link");

  temp_media_cleanup_in(root, now);

  EXPECT_FALSE(fs::exists(root / "s-old"));
  EXPECT_FALSE(fs::exists(root / "s-future"));
  EXPECT_FALSE(fs::exists(root / "loose.gif"));
  EXPECT_TRUE(fs::exists(root / "s-young"));
  EXPECT_TRUE(fs::exists(root / "keep"));
  EXPECT_TRUE(fs::is_symlink(root / "s-link"));
  EXPECT_TRUE(fs::is_symlink(root / "file-link"));
  EXPECT_TRUE(fs::exists(dir / "outside.txt"));
}

TEST(TempCleanup, AMissingFolderIsNothingToDo) {
  testing::TempDir dir;
  temp_media_cleanup_in(dir / "absent", fs::file_time_type::clock::now());
  EXPECT_FALSE(fs::exists(dir / "absent"));
}

}  // namespace
}  // namespace tegul::media
