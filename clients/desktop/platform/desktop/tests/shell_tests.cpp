/*
 * Checks which links and files the shell accepts, and the sentences shown for its errors. The real
 * shell is given only requests it must refuse, so no browser or other program opens during the
 * run; accepted requests go to the recording shell, whose lists are then compared.
 */
#include <fstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop/shell.hpp"
#include "desktop/tests/support.hpp"

namespace plat::desktop {
namespace {

using rt::testing::run;

TEST(Shell, OnlyWellFormedWebLinksGoToTheBrowser) {
    struct Case {
        const char *link;
        bool accepted;
    };
    // The scheme is matched without regard to case and must be http or https with a host after it.
    // Blanks and line breaks refuse the link wherever they stand, even at the very end.
    const Case cases[] = {
        {"https://tegul.example/convite/abc", true},
        {"http://localhost:8080/x?y=1#z", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/file", false},
        {"https://", false},
        {"https:///path-only", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(is_web_link(c.link), c.accepted) << c.link;
    }
}

TEST(Shell, RefusedLinksAndMissingFilesAreNeverHandedOver) {
    testing::gui_app();
    auto shell = make_system_shell();
    EXPECT_EQ(run(shell->open_link("javascript:alert(1)")), tl::unexpected(ShellError::refused_link));
    EXPECT_EQ(run(shell->open_file("/no/such/file.txt")), tl::unexpected(ShellError::not_found));
    EXPECT_EQ(run(shell->reveal_file("/no/such/file.txt")), tl::unexpected(ShellError::not_found));
}

// The refused mailto link must be missing from the list as well as return a failure, which is why
// whole lists are compared.
TEST(Shell, RecordingShellNotesWhatItWasHanded) {
    QTemporaryDir dir;
    auto file = std::filesystem::path(dir.path().toStdString()) / "nota.txt";
    // The temporary stream closes here, so the file is on disk before the shell is handed its
    // path.
    std::ofstream(file) << "x";
    RecordingShell shell;
    EXPECT_TRUE(run(shell.open_link("https://example.com")));
    EXPECT_FALSE(run(shell.open_link("mailto:a@b.c")));
    EXPECT_TRUE(run(shell.open_file(file)));
    EXPECT_TRUE(run(shell.reveal_file(file)));
    EXPECT_EQ(shell.links, std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(shell.opened, std::vector<std::filesystem::path>{file});
    EXPECT_EQ(shell.revealed, std::vector<std::filesystem::path>{file});
}

TEST(Shell, ErrorsHaveTheirSentences) {
    EXPECT_EQ(error_text(ShellError::refused_link), "Esse link não pode ser aberto.");
    EXPECT_EQ(error_text(ShellError::no_browser), "Não consegui abrir o navegador.");
    EXPECT_EQ(error_text(ShellError::not_opened), "Não consegui abrir o arquivo.");
}

} // namespace
} // namespace plat::desktop
