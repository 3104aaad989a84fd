// Hand-offs to the desktop, and the theme catalogue.

#include "desktop/shell.hpp"
#include "env.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "support.hpp"
#include "tasks/handoff.hpp"
#include "tasks/store.hpp"

namespace tegul::tasks::testing {
namespace {

namespace fs = std::filesystem;

// Checks what is handed over to the desktop, namely downloaded attachments, links and a screen
// clip tool, and how theme answers reach the theme store. The recording shell collects the files
// and links it receives, so a test sees both what went out and what was held back. An empty
// AttachmentOpened means the hand-off worked, and a text tells the user why it did not.
// Attachments are fetched from the fake service into a temporary store first, and are judged by
// name and content before the shell is given the file.
class Handoff : public TaskTest {
 protected:
  Handoff() : store(media::temp_store_new(dir / "m")), shell(std::make_shared<plat::desktop::RecordingShell>()) {
    sign_in();
  }
  // The declared type is "application/pdf" whatever the case, so a different verdict can come only
  // from the name or the bytes.
  AttachmentOpened open(std::string name, std::string bytes) {
    const std::string path = "/api/attachments/" + other_id + "/arquivo";
    service.queue("GET", path, FakeResponse{200, {}, std::move(bytes), FakeResponse::Mode::answer});
    const AppMessage got =
        run_one(open_attachment_file_task(client, store, uuid(other_id), 0, path, "application/pdf", std::move(name), shell));
    EXPECT_EQ(got.kind, AppMessageKind::attachment_opened);
    // The calls share one attachment id, so the stored copy is dropped after each of them.
    // Otherwise a later case could be judged on the bytes of an earlier one.
    media::temp_store_forget(*store, {uuid(other_id)});
    return payload<AttachmentOpened>(got);
  }
  tegul::testing::TempDir dir;
  media::TempStoreHandle store;
  std::shared_ptr<plat::desktop::RecordingShell> shell;
};

TEST_F(Handoff, ProgramsAndScriptsAreNeverOpenedButDocumentsAre) {
  const std::string refused = "Esse arquivo pode ser um programa e não foi aberto. Salve uma cópia se confiar nele.";
  // A bad name or bad content is enough by itself: "script.sh" is refused with harmless text in
  // it, and "foto.png" because it begins with "MZ". The ELF literal is split in two because E is a
  // hexadecimal digit and would otherwise be read as part of the \x7f escape.
  const struct {
    std::string name, bytes;
    // A final dot is no reason to refuse, so "ponto." opens, while "x.desktop." is refused for the
    // extension before the dot. Likewise the inner parts of "v1.2.3.tar.gz" do no harm, but the
    // one in "fatura.exe.pdf" does.
    bool opens;
  } cases[] = {
      {"relatorio.pdf", "%PDF-1.7", true},
      {"instalador.EXE", "qualquer", false},
      {"fotos.scr", "x", false},
      {"script.sh", "echo oi", false},
      {"atalho.desktop", "x", false},
      {"leia.txt", "#!/bin/sh\nrm -rf ~", false},
      {"foto.png", "MZ\x90\x00", false},
      {"nota.pdf", "\x7f" "ELF\x02\x01", false},
      {"abrir.pdf", "[Desktop Entry]\nExec=x", false},
      {"ponto.", "texto", true},
      // What the desktop's own type for the file says.
      {"leia.txt", "\n#!/bin/sh\nrm -rf ~", false},
      {"leia.txt", "# atalho\n[Desktop Entry]\nExec=x", false},
      {"leia.txt", "#!/usr/bin/env python3\nprint(1)", false},
      {"dados.bin", "MZ\x90\x00\x03", false},
      // Every extension of the name, whatever ends it.
      {"x.desktop.", "oi", false},
      {"x.desktop. . ", "oi", false},
      {"fatura.exe.pdf", "%PDF-1.7", false},
      {"instalar.AppImage", "oi", false},
      {"pacote.deb", "!<arch>\n", false},
      {"app.apk", "PK\x03\x04", false},
      {"tema.jar", "PK\x03\x04", false},
      {"rotina.pl", "print 1;", false},
      // Documents and data open.
      {"notas.txt", "\n\ncompras: pão, leite", true},
      {"dados.json", R"({"a": 1})", true},
      {"fotos.zip", "PK\x03\x04", true},
      {"v1.2.3.tar.gz", "\x1f\x8b\x08", true},
      {"foto.jpeg", "\xff\xd8\xff\xe0", true},
  };
  for (const auto& c : cases) {
    // Several rows share a name such as "leia.txt", so a failure must also show the bytes, printed
    // with escapes where they are not readable.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    // The shell's list keeps growing from row to row, so each row is measured against its own
    // starting count.
    const std::size_t before = shell->opened.size();
    const AttachmentOpened got = open(c.name, c.bytes);
    if (c.opens) {
      EXPECT_FALSE(got) << c.name << ": " << got.value_or("");
      EXPECT_EQ(shell->opened.size(), before + 1) << c.name;
    } else {
      EXPECT_EQ(got, refused) << c.name;
      EXPECT_EQ(shell->opened.size(), before) << c.name;
    }
  }
  ASSERT_FALSE(shell->opened.empty());
  EXPECT_EQ(shell->opened.back().parent_path(), store->dir) << "only files of the store are handed over";
}

TEST(RunsWhenOpened, MacProgramsAreKnownByTheirFirstBytesInEveryForm) {
  // Programs and libraries, 32- and 64-bit, each byte order; then universal
  // programs holding several, with 32- and 64-bit offsets, each byte order.
  const char* const heads[] = {"\xfe\xed\xfa\xce", "\xce\xfa\xed\xfe", "\xfe\xed\xfa\xcf", "\xcf\xfa\xed\xfe",
                               "\xca\xfe\xba\xbe", "\xbe\xba\xfe\xca", "\xca\xfe\xba\xbf", "\xbf\xba\xfe\xca"};
  for (const char* head : heads) {
    // The lengths are given because the second literal contains zero bytes; built from a bare
    // pointer it would end after \x07. Each input is therefore eight bytes long, a four-byte head
    // followed by four more.
    const std::string bytes = std::string(head, 4) + std::string("\x07\0\0\x01", 4);
    EXPECT_TRUE(runs_when_opened("relatorio.pdf", bytes)) << ::testing::PrintToString(bytes);
  }
  EXPECT_FALSE(runs_when_opened("foto.jpg", "\xff\xd8\xff\xe0"));
  // These are the first three bytes of \xfe\xed\xfa\xce. Content shorter than a full head matches
  // nothing.
  EXPECT_FALSE(runs_when_opened("relatorio.pdf", "\xfe\xed\xfa"));
}

TEST_F(Handoff, AFailedDownloadGivesItsTextAndOpensNothing) {
  const std::string path = "/api/attachments/" + other_id + "/arquivo";
  // The 404 has an empty body, so the text expected below has to come from the client and not from
  // the server.
  service.queue("GET", path, FakeResponse::json(404, ""));
  const AppMessage got = run_one(open_attachment_file_task(client, store, uuid(other_id), 0, path, "image/png", "a.png", shell));
  EXPECT_EQ(payload<AttachmentOpened>(got), "Você não tem mais acesso a este arquivo.");
  EXPECT_TRUE(shell->opened.empty());
}

TEST_F(Handoff, OnlyLinksInTheirNormalFormGoToTheBrowser) {
  const std::pair<std::string, bool> links[] = {
      {"https://exemplo.com/a?b=1", true}, {"http://exemplo.com", true},   {"exemplo.com", false},
      {"https://Exemplo.com/", false},     {"javascript:alert(1)", false}, {"https://exemplo.com/a b", false},
      {"file:///etc/passwd", false},       {"", false},
      // Letters beyond ASCII go to the browser percent-encoded, as it reads them.
      {"https://pt.wikipedia.org/wiki/S\xC3\xA3o_Paulo", true},
      {"https://exemplo.com/busca?q=a\xC3\xA7\xC3\xA3o#se\xC3\xA7\xC3\xA3o", true},
      {"https://ex\xC3\xA9mplo.com/", false},  // a host the browser would read otherwise
  };
  for (const auto& [link, opens] : links) {
    const AttachmentOpened got = payload<AttachmentOpened>(run_one(open_in_browser_task(link, shell)));
    if (opens) {
      EXPECT_FALSE(got) << link;
    } else {
      EXPECT_EQ(got, "Esse link não pode ser aberto.") << link;
    }
  }
  // The shell gets the accepted links in table order and exactly as given, with the ã of São_Paulo
  // still in its raw UTF-8 bytes.
  EXPECT_EQ(shell->links, (std::vector<std::string>{"https://exemplo.com/a?b=1", "http://exemplo.com",
                                                    "https://pt.wikipedia.org/wiki/S\xC3\xA3o_Paulo",
                                                    "https://exemplo.com/busca?q=a\xC3\xA7\xC3\xA3o#se\xC3\xA7\xC3\xA3o"}));
  EXPECT_FALSE(link_opens_as_is(std::string(2049, 'a')));
}

TEST(ScreenClip, TheFirstToolFoundIsStartedOrTheFailureIsTold) {
  std::vector<std::string> tried;
  // Turns down whatever it is asked to start and notes the name, so the length of the list tells
  // how many tools were tried before giving up.
  auto none = [&](const std::string& program, const std::vector<std::string>&) {
    tried.push_back(program);
    return false;
  };
  EXPECT_EQ(payload<AttachmentOpened>(run_one(open_screen_clip_task(none))), "Não consegui abrir a captura de tela.");
  EXPECT_EQ(tried.size(), 4u);
  // Accepts one program with one exact argument, so success shows both that the search reached it
  // and that "--region" was passed along.
  auto second = [&](const std::string& program, const std::vector<std::string>& arguments) {
    return program == "spectacle" && arguments == std::vector<std::string>{"--region"};
  };
  EXPECT_FALSE(payload<AttachmentOpened>(run_one(open_screen_clip_task(second))));
}

class Catalogue : public TaskTest {
 protected:
  // A theme store message sits two boxes deep, a ThemeStoreBox inside the payload of a ChatBox. It
  // is returned by value because callers pass the temporary from run_one, and a reference into
  // that would dangle.
  chat::ThemeStoreMessage store_of(const AppMessage& m) {
    return *std::get<chat::ThemeStoreBox>((*m.get<app::ChatBox>())->payload);
  }
  // Only the id varies, so the same text serves as the single theme and, between brackets, as a
  // list of one.
  std::string theme_json(std::string_view id) {
    return R"({"id":")" + std::string(id) +
           R"(","name":"Aurora","author_name":"Tegul","official":true,"has_background":false,"package_bytes":10,)"
           R"("package_sha256":"ab","preview_url":"https://x/p.png","state":"published","scenes":[],)"
           R"("live_preview":false,"live_background":false,"background_animated":false})";
  }
};

TEST_F(Catalogue, TheListAndOneThemeReachTheStore) {
  sign_in();
  expect_requests({
      {[&] { return theme_catalogue_task(client); }, "GET", "/api/themes", "", "[" + theme_json(other_id) + "]",
       AppMessageKind::chat},
      {[&] { return catalogue_theme_task(client, uuid(other_id)); }, "GET", "/api/themes/" + other_id, "",
       theme_json(other_id), AppMessageKind::chat},
  });
  // "{}" is valid JSON but not a list, so a 200 still ends as an error text with no themes. Only
  // the start of that text is compared, as the rest describes what went wrong in parsing.
  service.on("GET", "/api/themes", FakeResponse::json(200, "{}"));
  const auto list = store_of(run_one(theme_catalogue_task(client)));
  EXPECT_EQ(list.kind, chat::ThemeStoreMessage::Kind::catalogue_loaded);
  EXPECT_FALSE(list.themes);
  EXPECT_TRUE(list.text.starts_with("Resposta inválida do servidor: "));
  service.on("GET", "/api/themes/" + other_id, FakeResponse::json(404, R"({"error":"x"})"));
  const auto one = store_of(run_one(catalogue_theme_task(client, uuid(other_id))));
  // The kind stays catalogue_theme_loaded even though the request failed; the failure shows in the
  // text, which here is the server's "x".
  EXPECT_EQ(one.kind, chat::ThemeStoreMessage::Kind::catalogue_theme_loaded);
  EXPECT_EQ(one.text, "x");
}

}  // namespace
}  // namespace tegul::tasks::testing
