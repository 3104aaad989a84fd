/*
 * Asks the user for files to open or a place to save, and turns the answer into an awaitable
 * result. A request is posted to the UI executor with the sending half of a one-shot channel; the
 * desktop portal is asked first, and Qt's dialog steps in when the portal is unavailable.
 * Whichever answers sends the paths through that channel, where the waiting coroutine picks them
 * up. The scripted variant records requests and replays prepared answers instead.
 */
#include "desktop/dialogs.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>

#include "desktop/file_portal.hpp"
#include "runtime/channel.hpp"
#include "runtime/spawn.hpp"

namespace plat::desktop {
namespace {

// Drops the banned characters and control characters below 0x20. The cast matters where char is
// signed: the bytes of a UTF-8 "é" would be negative, compare as below 0x20 and be lost.
std::string without(std::string text, std::string_view banned) {
    std::erase_if(text, [&](char c) {
        return banned.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20;
    });
    return text;
}

QString qtext(const std::string &text) { return QString::fromStdString(text); }

// encodeName gives the bytes the file system uses for the name, which is what the path has to
// hold.
std::filesystem::path local_path(const QString &file) { return QFile::encodeName(file).toStdString(); }

// The window the chooser belongs to, as the portal names windows: only an
// X11 window has a name it can use.
std::string parent_window() {
    if (QGuiApplication::platformName() != "xcb") {
        return {};
    }
    // Without a focused window, the first visible top-level one stands in as parent; with none,
    // the name stays empty.
    QWindow *window = QGuiApplication::focusWindow();
    if (window == nullptr) {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible()) {
                window = w;
                break;
            }
        }
    }
    if (window == nullptr) {
        return {};
    }
    // The id is written in hexadecimal without a prefix: 255 becomes "x11:ff".
    return "x11:" + QString::number(window->winId(), 16).toStdString();
}

// While it lives, Qt's own dialog speaks the interface language (Qt's own
// translations of its dialogs) and keeps its history in the given folder, or
// in a folder of its own that goes with it: never in the shared
// "QtProject.conf" of the user's configuration.
class QtDialogScope {
public:
    QtDialogScope(const DialogSettings &settings, const std::string &language) {
        // QLocale gets the tag with underscores, so "pt-BR" is passed as "pt_BR". With an empty
        // language or no matching translation, nothing is installed and the dialog keeps the texts
        // it would have had.
        if (!language.empty() &&
            translator_.load(QLocale(QString::fromStdString(language).replace('-', '_')), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            installed_ = QCoreApplication::installTranslator(&translator_);
        }
        QString folder;
        if (settings.history_folder && keep_private_history(*settings.history_folder)) {
            folder = QString::fromStdString(settings.history_folder->string());
        } else {
            // Also reached when the given folder cannot be used. The temporary folder is deleted
            // together with this scope.
            folder = scratch_.emplace().path();
        }
        // On this system the native format is the INI one: both are pointed there.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    }
    ~QtDialogScope() {
        if (installed_) {
            QCoreApplication::removeTranslator(&translator_);
        }
    }
    QtDialogScope(const QtDialogScope &) = delete;
    QtDialogScope &operator=(const QtDialogScope &) = delete;

private:
    // The folder, made 0700 when missing, and in it the history file made
    // 0600 before Qt writes it, so the rewrites Qt makes keep that mode.
    static bool keep_private_history(const std::filesystem::path &folder) {
        // Creates just the last folder of the path: a missing parent makes this fail, and the
        // caller falls back to a temporary folder. A folder already there keeps its mode.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        struct stat st {};
        // EEXIST says only that something has this name; it must also be a directory, or a link to
        // one.
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return false;
        }
        const std::filesystem::path file = folder / "QtProject.conf";
        // O_EXCL makes this create the file or fail, so existing history is neither opened nor
        // emptied. The result is true either way, since the folder itself is usable.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
        return true;
    }

    QTranslator translator_;
    bool installed_ = false;
    std::optional<QTemporaryDir> scratch_;
};

DialogTexts texts_of(const DialogSettings &settings) { return settings.texts ? settings.texts() : DialogTexts{}; }

// Runs Qt's dialog modally: the desktop's own where Qt's platform theme has
// one, else Qt's widget dialog.
std::vector<std::filesystem::path> run_qt_dialog(const DialogSettings &settings, bool save, const std::string &title,
                                                 const std::vector<FileFilter> &filters, bool multiple,
                                                 const std::string &proposed_name) {
    const DialogTexts texts = texts_of(settings);
    // Must come before the dialog: QSettings::setPath affects only settings objects created after
    // it. Being declared first, it is also destroyed after the dialog, so the translator outlives
    // the widgets using it.
    QtDialogScope scope(settings, texts.language);
    const QString folder = QString::fromStdString(chooser_start_folder().string());
    QFileDialog dialog(nullptr, qtext(title), folder, qtext(qt_filter_text(filters)));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!proposed_name.empty()) {
            dialog.selectFile(qtext(proposed_name));
        }
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // An empty label leaves Qt's own wording on the button.
    if (const std::string &label = save ? texts.save_label : texts.open_label; !label.empty()) {
        dialog.setLabelText(QFileDialog::Accept, qtext(label));
    }
    std::vector<std::filesystem::path> chosen;
    // exec() blocks here in a nested event loop until the user decides. Cancelling leaves the list
    // empty.
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString &file : dialog.selectedFiles()) {
            chosen.push_back(local_path(file));
        }
    }
    return chosen;
}

// On the UI thread: the portal's chooser, else Qt's dialog; the files go to `answer`.
void choose(std::shared_ptr<const DialogSettings> settings, bool save, std::string title, std::vector<FileFilter> filters,
            bool multiple, std::string proposed_name, rt::OneshotSender<std::vector<std::filesystem::path>> answer) {
    const DialogTexts texts = texts_of(*settings);
    PortalQuestion question;
    question.save = save;
    question.title = title;
    question.accept_label = save ? texts.save_label : texts.open_label;
    question.filters = filters;
    question.multiple = multiple;
    question.proposed_name = proposed_name;
    question.folder = chooser_start_folder();
    question.parent_window = parent_window();
    // The sender is shared because two closures need it: the portal's callback and the one posted
    // from inside it for Qt's dialog. Only one of the two branches sends.
    auto reply = std::make_shared<rt::OneshotSender<std::vector<std::filesystem::path>>>(std::move(answer));
    ask_file_portal(std::move(question), [=](PortalAnswer got) {
        // Every outcome but unavailable is final, so a user who has dealt with the portal's
        // chooser is not shown a second dialog.
        if (got.outcome != PortalAnswer::Outcome::unavailable) {
            reply->send(std::move(got.files));
            return;
        }
        // Qt's dialog runs a loop of its own: never inside the bus's answer.
        rt::Executor::ui().post([=] {
            reply->send(run_qt_dialog(*settings, save, title, filters, multiple, proposed_name));
        });
    });
}

class SystemFileDialogs final : public FileDialogs {
public:
    // Settings are held by shared pointer so that closures already posted keep them alive if this
    // object is destroyed first.
    explicit SystemFileDialogs(DialogSettings settings)
        : settings_(std::make_shared<const DialogSettings>(std::move(settings))) {}

    rt::Task<std::vector<std::filesystem::path>> open(OpenRequest request) override {
        auto [tx, rx] = rt::oneshot<std::vector<std::filesystem::path>>();
        rt::Executor::ui().post(rt::as_function(
            [settings = settings_, request = std::move(request), tx = std::move(tx)]() mutable {
                // The proposed name is empty here, as it has a use only when saving.
                choose(settings, false, std::move(request.title), std::move(request.filters), request.multiple, {},
                       std::move(tx));
            }));
        auto chosen = co_await rx;
        // A channel that ends without an answer reads as a cancelled dialog: an empty list.
        co_return chosen ? std::move(*chosen) : std::vector<std::filesystem::path>{};
    }

    rt::Task<std::optional<std::filesystem::path>> save(SaveRequest request) override {
        auto [tx, rx] = rt::oneshot<std::vector<std::filesystem::path>>();
        rt::Executor::ui().post(rt::as_function(
            [settings = settings_, request = std::move(request), tx = std::move(tx)]() mutable {
                choose(settings, true, std::move(request.title), std::move(request.filters), false,
                       std::move(request.proposed_name), std::move(tx));
            }));
        auto chosen = co_await rx;
        // Saving travels through the same list type as opening; no answer and an empty list both
        // become nullopt, otherwise the first path counts.
        if (!chosen || chosen->empty()) {
            co_return std::nullopt;
        }
        co_return chosen->front();
    }

private:
    std::shared_ptr<const DialogSettings> settings_;
};

} // namespace

// Parentheses and semicolons are syntax in Qt's filter string, so "Photos (raw)" becomes "Photos
// raw".
std::string clean_filter_name(const std::string &name) { return without(name, "();"); }

// Removes wildcards, separators and dots, so "*.png" and ".png" both end up as "png".
std::string clean_filter_extension(const std::string &extension) { return without(extension, " ()*;.\\/?[]"); }

std::string qt_filter_text(const std::vector<FileFilter> &filters) {
    std::string text;
    for (const auto &filter : filters) {
        std::string patterns;
        for (const auto &extension : filter.extensions) {
            auto clean = clean_filter_extension(extension);
            if (clean.empty()) {
                continue;
            }
            patterns += (patterns.empty() ? "*." : " *.") + clean;
        }
        if (patterns.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ";;";
        }
        text += clean_filter_name(filter.name) + " (" + patterns + ")";
    }
    return text;
}

std::filesystem::path chooser_start_folder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The location can be configured yet missing on disk, so it is checked before use; the home
    // folder is the fallback.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) {
        return local_path(pictures);
    }
    return local_path(QDir::homePath());
}

std::unique_ptr<FileDialogs> make_system_file_dialogs(DialogSettings settings) {
    return std::make_unique<SystemFileDialogs>(std::move(settings));
}

namespace {
// The next scripted answer; a default one (the user cancelled) when none is left.
template <typename T>
T next_answer(std::deque<T> &answers) {
    T answer{};
    if (!answers.empty()) {
        answer = std::move(answers.front());
        answers.pop_front();
    }
    return answer;
}
} // namespace

// The request is recorded before the answer is taken, so it is kept even when the script has run
// out. Answers are used in the order they were queued.
rt::Task<std::vector<std::filesystem::path>> ScriptedFileDialogs::open(OpenRequest request) {
    open_requests_.push_back(std::move(request));
    co_return next_answer(open_answers_);
}

rt::Task<std::optional<std::filesystem::path>> ScriptedFileDialogs::save(SaveRequest request) {
    save_requests_.push_back(std::move(request));
    co_return next_answer(save_answers_);
}

} // namespace plat::desktop
