/*
 * Drives the file dialogs along both of their routes, a file chooser portal on the bus and Qt's
 * own dialog, and also checks the filter texts and the scripted dialogs. For Qt's dialog a timer
 * is queued before the call; it waits for the modal dialog, notes what it shows and accepts it
 * while the call is still pending. For the portal a fake service keeps the call it received and
 * answers with a signal. The dialog tests share one set of temporary user folders, whose setup
 * changes HOME and XDG_CONFIG_HOME for the whole process.
 */
#include <sys/stat.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "desktop/dialogs.hpp"
#include "desktop/file_portal.hpp"
#include "desktop/tests/bus_support.hpp"
#include "desktop/tests/support.hpp"
#include "runtime/worker.hpp"

namespace plat::desktop {
namespace {

using rt::testing::run;
using testing::FakeBusService;

const QString portal_name = "org.freedesktop.portal.Desktop";
const QString portal_path = "/org/freedesktop/portal/desktop";

// In Qt's filter text parentheses, spaces and ;; are syntax. A name loses its parentheses but
// keeps its spaces, and an extension loses them all, so "p ng);;*" becomes png. A leading dot goes
// too, and a group without extensions yields no text. For the portal, "j?g" becomes *.jg, and a
// group whose one extension is "*" has nothing left and is dropped.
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
    // The portal's patterns are globs: nothing in them may match more than the extension.
    EXPECT_EQ(portal_filters({{"Imagens", {"png", "j?g", "[ab]", ""}}, {"Nada", {"*"}}}),
              (std::vector<PortalFilter>{{"Imagens", {{0, "*.png"}, {0, "*.jg"}, {0, "*.ab"}}}}));
}

// The user's folders of the test: a home with a pictures folder, and the
// configuration the shared Qt files would go to. Set before any dialog.
struct UserFolders {
    QTemporaryDir home;
    std::filesystem::path config;
    std::filesystem::path pictures;
    std::filesystem::path program; // the program's own configuration folder
    UserFolders() {
        const std::filesystem::path root = home.path().toStdString();
        config = root / ".config";
        pictures = root / "Imagens";
        program = config / "programa";
        // The program folder is not made here, so the 0700 mode checked later is the one the
        // dialogs gave it.
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(pictures);
        // The temporary stream closes at the end of this statement, so the entry is on disk before
        // a dialog looks for the pictures folder.
        std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Imagens\"\n";
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
};

// Built on the first call and shared from then on; the temporary home is removed when the static
// object is destroyed at exit.
UserFolders &user_folders() {
    static UserFolders folders;
    return folders;
}

// Calling user_folders() here also puts the environment in place before the dialogs are made.
DialogSettings portuguese() {
    return {[] { return DialogTexts{"pt-BR", "Abrir", "Salvar"}; }, user_folders().program};
}

// What the next modal file dialog showed, as it was accepted with `file`.
struct Seen {
    QThread *thread = nullptr;
    QString directory, look_in, accept, title;
};

// Accepts the next modal file dialog with `file` selected, from the UI thread.
void accept_next_dialog(const QString &file, Seen &seen) {
    // With no modal file dialog yet, the callback queues itself again, so it polls from the event
    // loop until one opens. The file name is copied, but seen is held by reference and must
    // outlive the wait.
    QTimer::singleShot(0, [file, &seen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            accept_next_dialog(file, seen);
            return;
        }
        // Noted before selectFile, which moves the dialog to the file's folder and would hide a
        // wrong starting directory.
        seen = {dialog->thread(), dialog->directory().absolutePath(), dialog->labelText(QFileDialog::LookIn),
                dialog->labelText(QFileDialog::Accept), dialog->windowTitle()};
        dialog->selectFile(file);
        // QFileDialog::accept is protected, so it is reached by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Without a portal on the bus: Qt's dialog, on the UI thread, in the
// interface language, opening in the pictures folder and keeping its history
// in the program's folder, never in the user's shared Qt file.
TEST(FileDialogs, WithoutAPortalQtsDialogSpeaksTheLanguageAndKeepsItsHistoryPrivate) {
    auto &app = testing::gui_app();
    UserFolders &user = user_folders();
    const QString file = QString::fromStdString((user.pictures / "escolhido.png").string());
    // An open dialog takes only files that exist, so an empty one is created first; the unnamed
    // QFile closes it at once.
    QFile(file).open(QIODevice::WriteOnly);
    auto dialogs = make_system_file_dialogs(portuguese());
    rt::Worker worker("test-dialogs");
    Seen seen;
    // Queued before the call, since run does not return until the dialog has been answered.
    accept_next_dialog(file, seen);
    auto chosen = run(std::move(rt::spawn_on(worker.executor(), [&] {
                                    return dialogs->open({"Escolher arquivos", {{"Imagens", {"png"}}}, true});
                                })).value());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), std::filesystem::path(file.toStdString()));
    EXPECT_EQ(seen.thread, app.thread());
    EXPECT_EQ(seen.title, "Escolher arquivos");
    EXPECT_EQ(seen.directory.toStdString(), user.pictures.string()) << "the pictures folder";
    EXPECT_EQ(seen.look_in, "Procurar em:") << "Qt's own texts in the interface language";
    EXPECT_EQ(seen.accept, "Abrir");

    // This file does not exist yet, so accepting it raises no question about overwriting.
    accept_next_dialog(QString::fromStdString((user.pictures / "tegul-meus-dados.json").string()), seen);
    auto saved = run(dialogs->save({"Salvar", "tegul-meus-dados.json", {{"JSON", {"json"}}}}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->filename(), "tegul-meus-dados.json");
    EXPECT_EQ(seen.accept, "Salvar");

    EXPECT_FALSE(std::filesystem::exists(user.config / "QtProject.conf")) << "the user's shared Qt file is left alone";
    struct stat st {};
    ASSERT_EQ(::stat((user.program / "QtProject.conf").c_str(), &st), 0) << "the history is kept in the program's folder";
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
    // writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(user.program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without a folder of the program's own, the history goes nowhere.
    std::filesystem::remove(user.program / "QtProject.conf");
    // The history file was removed just before, so finding one at the end would mean these dialogs
    // wrote it.
    auto plain = make_system_file_dialogs({[] { return DialogTexts{}; }, std::nullopt});
    accept_next_dialog(file, seen);
    EXPECT_EQ(run(plain->open({"Escolher", {}, false})).size(), 1u);
    EXPECT_EQ(seen.look_in, "Look in:") << "no language given: Qt's own";
    EXPECT_FALSE(std::filesystem::exists(user.config / "QtProject.conf"));
    EXPECT_FALSE(std::filesystem::exists(user.program / "QtProject.conf"));
}

// A file chooser portal on the bus: what the calls carried, and the answer
// it gave through its request object.
class FakePortal {
public:
    struct Reply {
        std::uint32_t code = 0;
        QStringList uris;
        bool refuse = false; // an error reply: no chooser behind the portal
    };

    // The reply is copied into the handler, so each call to this portal gets the same answer.
    explicit FakePortal(Reply reply)
        : service_(portal_name, portal_path, [this, reply](const QDBusMessage &call) { return answer(call, reply); }) {}
    bool registered() const { return service_.registered(); }
    QDBusMessage call() const {
        std::lock_guard guard(lock_);
        return call_;
    }

private:
    QDBusMessage answer(const QDBusMessage &call, const Reply &reply) {
        {
            // The lock is held only while the call is stored, not while the answer is sent; call()
            // takes the same lock to return a copy.
            std::lock_guard guard(lock_);
            call_ = call;
        }
        if (reply.refuse) {
            return call.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no chooser");
        }
        QVariantMap options;
        // The third argument is the options map. It arrives still marshalled, as a QDBusArgument,
        // and has to be streamed out.
        call.arguments().value(2).value<QDBusArgument>() >> options;
        // The request path is built from the caller's bus name and token, which lets the caller
        // work it out before calling. A sender ":1.42" with token "t" gives a path ending in
        // /request/1_42/t.
        QString sender = call.service().mid(1);
        sender.replace('.', '_');
        const QString handle = portal_path + "/request/" + sender + "/" + options.value("handle_token").toString();
        // The answer comes at once, even before the call's reply: the caller must be listening already.
        QDBusMessage response = QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
        response << reply.code << QVariantMap{{"uris", reply.uris}};
        service_.emit_signal(response);
        return call.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(handle))});
    }

    mutable std::mutex lock_;
    QDBusMessage call_;
    // Declared last so that the lock and the stored call exist before the service can run the
    // handler, and outlive it on destruction.
    FakeBusService service_;
};

QVariantMap options_of(const QDBusMessage &call) {
    QVariantMap options;
    call.arguments().value(2).value<QDBusArgument>() >> options;
    return options;
}

TEST(FileDialogs, ThePortalsChooserIsAskedFirstAndItsLocalFilesKept) {
    testing::gui_app();
    UserFolders &user = user_folders();
    // Code 0 is success. The %20 must be decoded to a space, and the https entry dropped without
    // failing the rest of the selection.
    FakePortal portal({0, {"file:///tmp/a%20b.png", "https://example.com/c.png", "file:///tmp/d.jpg"}});
    ASSERT_TRUE(portal.registered());
    auto dialogs = make_system_file_dialogs(portuguese());
    auto chosen = run(dialogs->open({"Meu fundo", {{"Imagens", {"png", "jpg"}}}, true}));
    EXPECT_EQ(chosen, (std::vector<std::filesystem::path>{"/tmp/a b.png", "/tmp/d.jpg"})) << "only local files";

    const QDBusMessage call = portal.call();
    EXPECT_EQ(call.member(), "OpenFile");
    EXPECT_EQ(call.arguments().value(1).toString(), "Meu fundo");
    const QVariantMap options = options_of(call);
    EXPECT_EQ(options.value("accept_label").toString(), "Abrir");
    EXPECT_TRUE(options.value("multiple").toBool());
    EXPECT_TRUE(options.value("modal").toBool());
    // The portal takes the folder as bytes ending in a zero, so the expected value has one more
    // byte than the path.
    EXPECT_EQ(options.value("current_folder").toByteArray(), QByteArray(user.pictures.c_str()) + '\0');
    ASSERT_TRUE(options.contains("filters"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog of our own";
}

TEST(FileDialogs, ThePortalsCancelIsACancelAndItsRefusalOpensQtsDialog) {
    testing::gui_app();
    UserFolders &user = user_folders();
    {
        // Code 1 is the user's cancel. No accept_next_dialog is queued here, because a cancel must
        // not fall through to Qt's dialog. The block ends this portal before the next one takes
        // the same bus name.
        FakePortal portal({1, {}});
        auto dialogs = make_system_file_dialogs(portuguese());
        EXPECT_EQ(run(dialogs->save({"Salvar uma cópia", "foto.png", {}})), std::nullopt);
        EXPECT_EQ(portal.call().member(), "SaveFile");
        EXPECT_EQ(options_of(portal.call()).value("current_name").toString(), "foto.png");
        EXPECT_EQ(options_of(portal.call()).value("accept_label").toString(), "Salvar");
    }
    // An error reply, unlike a cancel, means nobody was asked, so Qt's dialog must open and its
    // answer count.
    FakePortal refusing({0, {}, true});
    auto dialogs = make_system_file_dialogs(portuguese());
    const QString file = QString::fromStdString((user.pictures / "copia.png").string());
    Seen seen;
    accept_next_dialog(file, seen);
    auto saved = run(dialogs->save({"Salvar uma cópia", "copia.png", {}}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, std::filesystem::path(file.toStdString()));
    EXPECT_EQ(seen.title, "Salvar uma cópia");
}

// One answer is queued for two opens: the first takes it, the second comes back empty as if
// cancelled. The requests are recorded whether or not an answer was waiting.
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
