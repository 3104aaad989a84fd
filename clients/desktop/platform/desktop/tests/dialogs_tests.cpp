#include <QFileDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "desktop/dialogs.hpp"
#include "desktop/tests/support.hpp"
#include "runtime/worker.hpp"

namespace plat::desktop {
namespace {

using rt::testing::run;

TEST(FileDialogs, FilterTextNamesEachGroupAndDropsWhatWouldBreakIt) {
    struct Case {
        std::vector<FileFilter> filters;
        std::string expected;
    };
    const Case cases[] = {
        {{{"Imagens", {"png", "jpg"}}}, "Imagens (*.png *.jpg)"},
        {{{"Imagens", {"png"}}, {"Vídeos", {"mp4"}}}, "Imagens (*.png);;Vídeos (*.mp4)"},
        {{{"Tema (zip)", {".tegultema"}}}, "Tema zip (*.tegultema)"},
        {{{"Estranho", {"p ng);;*"}}}, "Estranho (*.png)"},
        {{{"Vazio", {}}}, ""},
        {{}, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qt_filter_text(c.filters), c.expected);
    }
}

// Accepts the next modal file dialog with `file` selected, from the UI thread.
void accept_next_dialog(const QString &file, QThread *&dialog_thread) {
    QTimer::singleShot(0, [file, &dialog_thread] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            accept_next_dialog(file, dialog_thread);
            return;
        }
        dialog_thread = dialog->thread();
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST(FileDialogs, DialogAskedFromAWorkerRunsOnTheUiThread) {
    auto &app = testing::gui_app();
    QTemporaryDir dir;
    const QString file = dir.filePath("escolhido.png");
    QFile(file).open(QIODevice::WriteOnly);
    auto dialogs = make_system_file_dialogs();
    rt::Worker worker("test-dialogs");
    QThread *dialog_thread = nullptr;
    accept_next_dialog(file, dialog_thread);
    auto chosen = run(std::move(rt::spawn_on(worker.executor(), [&] {
                                    return dialogs->open({"Escolher arquivos", {{"Imagens", {"png"}}}, true});
                                })).value());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), std::filesystem::path(file.toStdString()));
    EXPECT_EQ(dialog_thread, app.thread());

    accept_next_dialog(dir.filePath("tegul-meus-dados.json"), dialog_thread);
    auto saved = run(dialogs->save({"Salvar", "tegul-meus-dados.json", {{"JSON", {"json"}}}}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->filename(), "tegul-meus-dados.json");
}

TEST(FileDialogs, ScriptedDialogsAnswerInOrderAndThenCancel) {
    ScriptedFileDialogs dialogs;
    dialogs.answer_open({"/tmp/a.png"});
    EXPECT_EQ(run(dialogs.open({"Escolher", {}, false})), std::vector<std::filesystem::path>{"/tmp/a.png"});
    EXPECT_TRUE(run(dialogs.open({"Escolher", {}, false})).empty());
    EXPECT_EQ(run(dialogs.save({"Salvar", "x.json", {}})), std::nullopt);
    ASSERT_EQ(dialogs.open_requests().size(), 2u);
    EXPECT_EQ(dialogs.save_requests().front().proposed_name, "x.json");
}

} // namespace
} // namespace plat::desktop
