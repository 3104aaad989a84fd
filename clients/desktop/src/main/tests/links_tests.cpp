/*
 * Covers how a link reaches the program and how it leaves it: reading invitations from the command
 * line, registering as the handler of tegul: links, and opening web links. Registration runs
 * against configuration folders inside a TempDir, and opening runs against a fake xdg-open found
 * through PATH, so the user's own settings and browser stay out of it. ScopedEnv does both
 * redirections and must be in place before the call under test.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "env.hpp"
#include "main/command_line.hpp"
#include "main/url_protocol.hpp"

namespace tegul::startup {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(CommandLine, HiddenStartAndInvitations) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    CommandLine want;
  };
  // Flags match exactly, so "--Hidden" and "--hidden=1" count for nothing. Among several links the
  // first valid one wins and is put in capitals: "bad" is passed over, abcd2345 gives ABCD2345,
  // and WXYZ6789 comes too late. After "--link", one argument too many voids everything, so a link
  // cannot bring other options with it.
  const Case cases[] = {
      {{}, {false, {}}},
      {{"--hidden"}, {true, {}}},
      {{"--tray", "tegul://convite/ABCD2345"}, {true, "ABCD2345"}},
      {{"--Hidden", "--hidden=1"}, {false, {}}},
      {{"x", "tegul://convite/bad", "tegul://convite/abcd2345", "tegul://convite/WXYZ6789"}, {false, "ABCD2345"}},
      {{"\xff--hidden", "--hidden"}, {true, {}}},
      // The URL handler's form: exactly one "tegul:" link, nothing else counts.
      {{"--link", "tegul://convite/ABCD2345"}, {false, "ABCD2345"}},
      {{"--link", "tegul://convite/ABCD2345", "--hidden"}, {false, {}}},
      {{"--link", "--hidden"}, {false, {}}},
      {{"--link", "https://example.org/convite/ABCD2345"}, {false, {}}},
      {{"--link", "tegul://convite/ABCD2345 --hidden"}, {false, {}}},
      {{"--link"}, {false, {}}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parse_command_line(c.args), c.want) << shown;
  }
}

TEST(UrlProtocol, EntryAndCommandQuoteThePath) {
  EXPECT_EQ(url_protocol_command("C:\\Users\\Zé\\current\\tegul.exe"),
            "\"C:\\Users\\Zé\\current\\tegul.exe\" --link \"%1\"");
  // Two layers of escaping apply to the path. Quoting for Exec puts a backslash before a quote,
  // dollar sign, backtick or backslash, and the desktop file's string rules then double each
  // backslash. So a quote gets two backslashes before it, and one backslash becomes four. A
  // percent sign is doubled, since a single one would start a field code such as %u.
  auto entry = url_handler_desktop_entry("/opt/te gul/100%/a\"b$c`d\\e/tegul");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("\nExec=\"/opt/te gul/100%%/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/tegul\" --link %u\n"),
            std::string::npos)
      << *entry;
  EXPECT_NE(entry->find("\nMimeType=x-scheme-handler/tegul;\n"), std::string::npos);
  // A line break in the path would begin a new key in the file, so no entry is made at all.
  EXPECT_FALSE(url_handler_desktop_entry("/opt/a\nExec=evil/tegul"));
}

class Registration : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after `dir`, whose path it needs, and therefore undone before the folder is removed.
  ScopedEnv env{{"XDG_DATA_HOME", (dir / "data").string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}};
  fs::path entry = dir / "data/applications/tegul-links.desktop";
  fs::path list = dir / "config/mimeapps.list";

  // Tells a file left alone from one replaced by a new file with the same bytes. It gives 0 when
  // there is no file.
  static ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

TEST_F(Registration, WritesOnceAndAgainWhenTheProgramMoves) {
  // Only the tegul line may change; the other section, the other default and their order must
  // survive.
  write_file(list, "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\nx-scheme-handler/tegul=old.desktop\nimage/png=viewer.desktop\n");
  ASSERT_TRUE(register_url_protocol("/opt/tegul/current/tegul"));
  EXPECT_EQ(read_file(entry), url_handler_desktop_entry("/opt/tegul/current/tegul"));
  EXPECT_EQ(read_file(list), "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
                             "x-scheme-handler/tegul=tegul-links.desktop\nimage/png=viewer.desktop\n");

  const ino_t entry_inode = inode(entry);
  const ino_t list_inode = inode(list);
  ASSERT_TRUE(register_url_protocol("/opt/tegul/current/tegul"));
  EXPECT_EQ(inode(entry), entry_inode) << "an entry already in place is not rewritten";
  EXPECT_EQ(inode(list), list_inode);

  ASSERT_TRUE(register_url_protocol("/srv/Tegul/current/tegul"));
  EXPECT_EQ(read_file(entry), url_handler_desktop_entry("/srv/Tegul/current/tegul"));
}

TEST_F(Registration, CreatesTheDefaultsSection) {
  write_file(list, "[Added Associations]\ntext/plain=editor.desktop;\n");
  ASSERT_TRUE(register_url_protocol("/opt/tegul/current/tegul"));
  EXPECT_EQ(read_file(list), "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
                             "x-scheme-handler/tegul=tegul-links.desktop\n");
}

TEST(Links, OpenLinkHandsOneArgumentToTheOpener) {
  TempDir dir;
  const fs::path log = dir / "args";
  // printf repeats its format for each argument, so the log holds the argument count and then the
  // arguments, each followed by a bar. A link split in two would start with "2|".
  write_file(dir / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log.string() + "'\nexit \"${FAKE_STATUS:-0}\"\n");
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  // PATH holds only this folder, so no real xdg-open can be found. Unsetting FAKE_STATUS makes the
  // script exit with 0.
  ScopedEnv env{{"PATH", dir.path().string()}, {"FAKE_STATUS", {}}};

  ASSERT_TRUE(open_link("https://example.org/a?x=$(touch%20pwned)&y=`id`"));
  EXPECT_EQ(read_file(log), "1|https://example.org/a?x=$(touch%20pwned)&y=`id`|");
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // No scheme, a space, the program's own scheme and a bare word: each is refused with its own
  // message, distinct from the one for an opener that fails.
  for (const char* refused : {"www.example.org", "https://example.org/a b", "tegul://convite/ABCD2345", "x"}) {
    auto r = open_link(refused);
    ASSERT_FALSE(r) << refused;
    EXPECT_EQ(r.error(), "Esse link não pode ser aberto.");
  }
  ScopedEnv failing{{"FAKE_STATUS", "3"}};
  auto r = open_link("https://example.org");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não consegui abrir o navegador.");
}

}  // namespace
}  // namespace tegul::startup
