/*
 * Exercises the private folder and file helpers on real files and reads back the permission bits
 * and contents they leave. One folder call tightens a folder that is already there, the other
 * keeps its mode, and both give 0700 to what they create. The file test covers replacement,
 * planted links and loose modes left from before. The tests build their own TempDir, so no files
 * pass from one to the next.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/private_files.hpp"
#include "env.hpp"

namespace tegul::config {
namespace {

using testing::file_mode;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(PrivateFiles, FoldersAreMadeOrClosedToOthersAndLinksAreRefused) {
  TempDir dir;
  ASSERT_TRUE(open_private_folder(dir / "a/b"));
  EXPECT_EQ(file_mode(dir / "a"), 0700u);
  EXPECT_EQ(file_mode(dir / "a/b"), 0700u);

  fs::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0755);
  EXPECT_FALSE(is_private_folder(dir / "open"));
  EXPECT_EQ(file_mode(dir / "open"), 0755u) << "the check alone changes nothing";
  ASSERT_TRUE(open_private_folder(dir / "open"));
  EXPECT_EQ(file_mode(dir / "open"), 0700u);
  EXPECT_TRUE(is_private_folder(dir / "open"));

  fs::create_directory(dir / "elsewhere");
  ::chmod((dir / "elsewhere").c_str(), 0755);
  fs::create_directory_symlink(dir / "elsewhere", dir / "link");
  write_file(dir / "plain", "x");
  // "link" leads to a real folder, so its refusal comes from being a link and not from a missing
  // target.
  for (const char* refused : {"link", "plain"}) {
    EXPECT_FALSE(open_private_folder(dir / refused)) << refused;
    EXPECT_FALSE(is_private_folder(dir / refused)) << refused;
  }
  EXPECT_EQ(file_mode(dir / "elsewhere"), 0755u) << "the folder a link names is left alone";
}

TEST(PrivateFiles, MadeFoldersAreClosedAndFoundOnesKeptAsTheyAre) {
  TempDir dir;
  // The umask belongs to the whole process, so the old value is kept for the restoring call below.
  // Under 022 a plain 0777 creation would give 0755, so the 0700 expected below has to come from
  // the helper.
  const ::mode_t mask = ::umask(022);
  ASSERT_TRUE(make_private_folders(dir / "x/y/z"));
  fs::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0755);
  ASSERT_TRUE(make_private_folders(dir / "open/inner"));
  fs::create_directory_symlink(dir / "open", dir / "link");
  ASSERT_TRUE(make_private_folders(dir / "link")) << "a link to a folder is the user's own choice";
  write_file(dir / "plain", "x");
  EXPECT_FALSE(make_private_folders(dir / "plain"));
  // Here a file stands where a parent folder is needed.
  EXPECT_FALSE(make_private_folders(dir / "plain/below"));
  ::umask(mask);
  for (const char* made : {"x", "x/y", "x/y/z", "open/inner"}) EXPECT_EQ(file_mode(dir / made), 0700u) << made;
  EXPECT_EQ(file_mode(dir / "open"), 0755u) << "a folder that was there keeps its mode";
}

TEST(PrivateFiles, FilesAreTheUsersAloneAndNeverReachedThroughALink) {
  TempDir dir;
  const fs::path file = dir / "p/nota.txt";
  // The folder p does not exist yet, so this first write has to make it too.
  ASSERT_TRUE(write_private_file(file, "um"));
  ASSERT_TRUE(write_private_file(file, "dois"));
  EXPECT_EQ(read_file(file), "dois");
  EXPECT_EQ(file_mode(file), 0600u);
  EXPECT_EQ(file_mode(dir / "p"), 0700u);
  EXPECT_FALSE(fs::exists(dir / "p/nota.txt.tmp"));

  // Links planted at the names the writers use reach nothing.
  write_file(dir / "victim", "meu");
  // A writer that followed this link would put "tres" into victim. The write has to succeed all
  // the same.
  fs::create_symlink(dir / "victim", dir / "p/nota.txt.tmp");
  ASSERT_TRUE(write_private_file(file, "tres"));
  fs::create_symlink(dir / "victim", dir / "p/outra.txt");
  // O_TRUNC through the link would empty victim, so its unchanged text shows the refusal came
  // before any effect.
  EXPECT_FALSE(open_private_file(dir / "p/outra.txt", O_WRONLY | O_CREAT | O_TRUNC));
  EXPECT_EQ(read_file(dir / "victim"), "meu");
  EXPECT_EQ(read_file(file), "tres");

  // A file left readable by others is closed to them when it is opened.
  write_file(dir / "p/velha.txt", "x");
  ::chmod((dir / "p/velha.txt").c_str(), 0644);
  ASSERT_TRUE(open_private_file(dir / "p/velha.txt", O_WRONLY | O_APPEND));
  EXPECT_EQ(file_mode(dir / "p/velha.txt"), 0600u);
}

}  // namespace
}  // namespace tegul::config
