// Saving a copy of a viewer's file, with a name that names no place.

#include <sys/resource.h>

#include <csignal>
#include <iterator>

#include "desktop/dialogs.hpp"
#include "env.hpp"
#include "support.hpp"
#include "tasks/account.hpp"
#include "tasks/viewer.hpp"

namespace tegul::tasks::testing {
namespace {

namespace fs = std::filesystem;

TEST(CleanFileName, ANameFromOutsideNamesAFileAndNoPlace) {
  // Separators and colons become "_", then leading dots go: "../../.bashrc" turns into
  // ".._.._.bashrc" and ends as "_.._.bashrc". A name with nothing left becomes "arquivo". Names
  // Windows reserves for devices get a "_" in front, whatever their case or extension, while
  // "console.txt" just begins like one. Control characters and marks that turn the reading
  // direction are dropped.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"foto.png", "foto.png"},
      {"../../.bashrc", "_.._.bashrc"},
      {"..", "arquivo"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:\\Windows\\system32\\x.dll", "C__Windows_system32_x.dll"},
      {"a\nb\tc\x7f.txt", "abc.txt"},
      {".oculto", "oculto"},
      {"nome. . ", "nome"},
      {"CON", "_CON"},
      {"com1.txt", "_com1.txt"},
      {"LPT9.log", "_LPT9.log"},
      {"console.txt", "console.txt"},
      {"", "arquivo"},
      {"relatório final.pdf", "relatório final.pdf"},
      {"foto\xC2\x85\xC2\x9B.png", "foto.png"},  // U+0085, U+009B
      {"foto\xE2\x80\xAE" "gnp.exe", "fotognp.exe"},  // U+202E: it would read "fotoexe.png"
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9\xE2\x80\x8F.txt", "ab.txt"},  // U+2066, U+2069, U+200F
      {"pão \xE2\x80\x94 ação.jpg", "pão \xE2\x80\x94 ação.jpg"},  // U+2014 is a plain dash
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(clean_file_name(given), kept) << given;
  const std::string longest(300, 'a');
  EXPECT_EQ(clean_file_name(longest).size(), 200u);
  // The limit counts bytes. "é" takes two, so 199 + 2 = 201 is over, and a cut at 200 would split
  // it; the whole letter goes instead.
  const std::string accented = std::string(199, 'a') + "é";
  EXPECT_EQ(clean_file_name(accented), std::string(199, 'a')) << "a character is never cut in half";
  EXPECT_EQ(clean_file_name(std::string(300, 'a') + ".png"), std::string(196, 'a') + ".png") << "the extension stays";
  // 197 + 2 + 5 bytes make 204. The extension keeps its 5, which leaves 195 for the stem, so "é"
  // and two of the "a" go.
  EXPECT_EQ(clean_file_name(std::string(197, 'a') + "é.jpeg"), std::string(195, 'a') + ".jpeg");
  // The ending of 31 bytes with its dot is too long to be kept as an extension, so the name is
  // simply cut at 200.
  const std::string no_extension = std::string(250, 'b') + "." + std::string(30, 'c');
  EXPECT_EQ(clean_file_name(no_extension), std::string(200, 'b')) << "a long ending is no extension";
}

// As in the download tests, store here is the media store and hides the session store of the base
// class.
class SaveCopy : public TaskTest {
 protected:
  SaveCopy() : store(media::temp_store_new(dir / "m")) { sign_in(); }
  // Runs the whole save, from the fetch through the dialog to the write. The result is the text to
  // show the user, and is empty when there is nothing to say.
  AttachmentOpened save(std::string proposed) {
    return payload<AttachmentOpened>(
        run_one(save_copy_task(client, store, uuid(other_id), 0, path, "image/png", std::move(proposed), dialogs)));
  }
  tegul::testing::TempDir dir;
  media::TempStoreHandle store;
  std::shared_ptr<plat::desktop::ScriptedFileDialogs> dialogs = std::make_shared<plat::desktop::ScriptedFileDialogs>();
  const std::string path = "/api/attachments/" + other_id + "/foto.png";
};

TEST_F(SaveCopy, TheCopyReplacesTheChosenFileAndTheProposedNameIsClean) {
  service.on("GET", path, FakeResponse{200, {}, "PNG-bytes", FakeResponse::Mode::answer});
  // The old content is longer than the new, so a write that failed to replace the whole file would
  // leave a visible tail.
  tegul::testing::write_file(dir / "escolhido.png", "antigo e mais longo");
  dialogs->answer_save(dir / "escolhido.png");
  EXPECT_FALSE(save("../fotos/foto.png"));
  EXPECT_EQ(tegul::testing::read_file(dir / "escolhido.png"), "PNG-bytes");
  EXPECT_EQ(dialogs->save_requests().at(0).title, "Salvar uma cópia");
  // The dialog is offered the cleaned name: "../fotos/foto.png" becomes ".._fotos_foto.png" and
  // then loses its leading dots.
  EXPECT_EQ(dialogs->save_requests().at(0).proposed_name, "_fotos_foto.png");

  // The one scripted answer is used up, so this dialog ends as if the user had cancelled it.
  EXPECT_FALSE(save("foto.png")) << "a cancelled dialog shows nothing";
  // The chosen folder does not exist; the save must report that and not pass in silence.
  dialogs->answer_save(dir / "sem-pasta" / "x.png");
  EXPECT_EQ(save("foto.png"), "Não consegui salvar o arquivo nesse lugar.");
}

// A write that fails (here at a file size limit, as at a full disk) leaves
// the file the user chose to replace as it was, and no half-written file.
TEST_F(SaveCopy, AFailedWriteLeavesTheReplacedFile) {
  const fs::path target = dir / "escolhido.png";
  tegul::testing::write_file(target, "antigo");
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, it lets the write
  // fail with an error that the code can handle.
  const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = kept;
  // Just the soft limit is lowered, to 8 bytes. A lowered hard limit could not be raised again
  // without privileges.
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_whole_file(target, "conteúdo novo e mais longo");
  // The limit and the signal hold for the whole process, so both are put back before any check can
  // write its output.
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, old_signal);
  EXPECT_FALSE(written);
  EXPECT_EQ(tegul::testing::read_file(target), "antigo");
  // The chosen file is the single entry in the folder, so an unfinished file beside it would be
  // counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no part file is left";
  // With the limit lifted the same call works, which shows that the limit caused the failure
  // above.
  EXPECT_TRUE(write_whole_file(target, "conteúdo novo"));
  EXPECT_EQ(tegul::testing::read_file(target), "conteúdo novo");
}

TEST_F(SaveCopy, AFileTheStoreCannotFetchOpensNoDialog) {
  service.on("GET", path, FakeResponse::json(410, ""));
  EXPECT_EQ(save("foto.png"), "Você não tem mais acesso a este arquivo.");
  // The file is fetched before the user is asked for a place, so a lost file does not lead to a
  // pointless dialog.
  EXPECT_TRUE(dialogs->save_requests().empty());
}

}  // namespace
}  // namespace tegul::tasks::testing
