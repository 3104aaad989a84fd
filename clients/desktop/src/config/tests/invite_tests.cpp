/*
 * Checks invitation codes from their spelling to the file that carries one between runs. Codes are
 * tested alone, then inside links, then through save_pending_invite and take_pending_invite. The
 * file tests point TEGUL_CONFIG_DIR at a temporary folder, so the user's own pending invitation is
 * not touched.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "env.hpp"
#include "config/build_settings.hpp"
#include "config/invite.hpp"

namespace tegul::config {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

TEST(Invite, Codes) {
  EXPECT_TRUE(is_invite_code("ABCD2345"));
  for (const char* bad : {"abcd2345", "ABCDI234", "ABCDO234", "ABCD0234", "ABCD1234", "ABCD234", "ABCD23456", ""}) {
    EXPECT_FALSE(is_invite_code(bad)) << bad;
  }
}

TEST(Invite, LinkForms) {
  // The host comes from the build settings, so the table holds for whatever site the build names.
  const std::string site(web_site_host());
  struct Case {
    std::string link;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"https://" + site + "/convite/ABCD2345", "ABCD2345"},
      {"https://www." + site + "/convite/abcd2345", "ABCD2345"},
      {"tegul://convite/ABCD2345/", "ABCD2345"},
      {"https://" + site + "/convite/ABCD2345?x=1", "ABCD2345"},
      {"https://" + site + "/convite/ABCD2345#frag", "ABCD2345"},
      {" \t\r\ntegul://convite/ABCD2345\n", "ABCD2345"},
      {"http://" + site + "/convite/ABCD2345", {}},
      {"HTTPS://" + site + "/convite/ABCD2345", {}},
      {"TEGUL://convite/ABCD2345", {}},
      {"https://" + site + "/convites/ABCD2345", {}},
      {"tegul://convite/ABCD1234", {}},
      {"tegul://convite/ABCD234", {}},
      {"tegul://convite/ABCD23456", {}},
      {"ABCD2345", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(invite_code_from_link(c.link), c.code) << c.link;
}

TEST(Invite, PendingFilePassesOneCodeOnce) {
  TempDir dir;
  // Neither folder exists yet, so saving has to create both.
  ScopedEnv env{{"TEGUL_CONFIG_DIR", (dir / "nested/config").string()}};
  ASSERT_TRUE(save_pending_invite("ABCD2345"));
  EXPECT_EQ(read_file(dir / "nested/config/convite-pendente.txt"), "ABCD2345");
  ASSERT_TRUE(save_pending_invite("WXYZ6789"));  // a later link replaces the first
  EXPECT_EQ(take_pending_invite(), "WXYZ6789");
  // Taking the code removes it, so a second call finds none.
  EXPECT_EQ(take_pending_invite(), std::nullopt);
}

TEST(Invite, PendingFileIsPrivateAndReachesNoOtherFile) {
  TempDir dir;
  ScopedEnv env{{"TEGUL_CONFIG_DIR", (dir / "config").string()}};
  write_file(dir / "victim", "meu");
  // The folder starts open to others (0755) and must end as 0700.
  std::filesystem::create_directory(dir / "config");
  ::chmod((dir / "config").c_str(), 0755);
  // A link waits under the pending file's name. Saving must replace the link itself; writing
  // through it would overwrite "victim".
  std::filesystem::create_symlink(dir / "victim", dir / "config/convite-pendente.txt");
  ASSERT_TRUE(save_pending_invite("ABCD2345"));
  EXPECT_EQ(read_file(dir / "victim"), "meu");
  EXPECT_EQ(read_file(dir / "config/convite-pendente.txt"), "ABCD2345");
  EXPECT_EQ(testing::file_mode(dir / "config/convite-pendente.txt"), 0600u);
  EXPECT_EQ(testing::file_mode(dir / "config"), 0700u);
}

TEST(Invite, PendingFileContents) {
  TempDir dir;
  ScopedEnv env{{"TEGUL_CONFIG_DIR", dir.path().string()}};
  const auto file = dir / "convite-pendente.txt";
  // A line ending after the code is accepted.
  write_file(file, "ABCD2345\r\n");
  EXPECT_EQ(take_pending_invite(), "ABCD2345");
  write_file(file, "abcd2345");
  EXPECT_EQ(take_pending_invite(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));  // deleted all the same
}

TEST(Invite, SaveRefusals) {
  TempDir dir;
  ScopedEnv env{{"TEGUL_CONFIG_DIR", dir.path().string()}};
  auto bad = save_pending_invite("abcd2345");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "código de convite inválido");
  EXPECT_FALSE(std::filesystem::exists(dir / "convite-pendente.txt"));

  // With all three variables unset there is no configuration folder: saving reports it, and taking
  // just finds nothing.
  ScopedEnv none{{"TEGUL_CONFIG_DIR", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
  auto no_folder = save_pending_invite("ABCD2345");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().text, "sem pasta de configuração");
  EXPECT_EQ(take_pending_invite(), std::nullopt);
}

}  // namespace
}  // namespace tegul::config
