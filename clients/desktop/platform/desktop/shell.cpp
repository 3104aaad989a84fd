/*
 * Checks links and files before handing them to the desktop, and reports the outcome as an error
 * value. Each method of the system shell validates its input, builds a URL and awaits a call on
 * the UI executor, whose bool becomes success or the error that fits the method. Revealing a file
 * asks the file manager over D-Bus first and falls back to opening the folder. The recording shell
 * runs the same checks but stores what it was given.
 */
#include "desktop/shell.hpp"

#include <system_error>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

#include "runtime/spawn.hpp"

namespace plat::desktop {
namespace {

// The error_code overload keeps exists from throwing, so a path that cannot be examined counts as
// missing. Existence is all that is asked: a folder passes as well.
bool is_file(const std::filesystem::path &file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

QUrl file_url(const std::filesystem::path &file) {
    return QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(file).string()));
}

// The desktop's yes or no carries no cause, so the caller names the error that a no stands for.
tl::expected<void, ShellError> handed_over(bool ok, ShellError otherwise) {
    if (!ok) {
        return tl::unexpected(otherwise);
    }
    return {};
}

// Asks the file manager to show the file selected; false when none answers.
bool show_in_file_manager(const QUrl &url) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    // Blocks the UI thread, where reveal_on_ui runs it, for two seconds at most; a timeout comes
    // back as an error message and so as false.
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// The hand-over itself, on the UI thread. (The lambdas are named before the
// co_await: g++ 12 destroys the captures of a lambda written inside a co_await
// expression twice.)
rt::Task<bool> open_url_on_ui(QUrl url) {
    auto open = [url] { return QDesktopServices::openUrl(url); };
    co_return co_await rt::call_on(rt::Executor::ui(), std::move(open));
}

rt::Task<bool> reveal_on_ui(QUrl file, QUrl folder) {
    auto reveal = [file, folder] { return show_in_file_manager(file) || QDesktopServices::openUrl(folder); };
    co_return co_await rt::call_on(rt::Executor::ui(), std::move(reveal));
}

class SystemShell final : public Shell {
public:
    rt::Task<tl::expected<void, ShellError>> open_link(std::string link) override {
        if (!is_web_link(link)) {
            co_return tl::unexpected(ShellError::refused_link);
        }
        // Parsed in the same strict mode as in is_web_link, so what was checked is what gets
        // opened.
        QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        co_return handed_over(co_await open_url_on_ui(url), ShellError::no_browser);
    }

    rt::Task<tl::expected<void, ShellError>> open_file(std::filesystem::path file) override {
        if (!is_file(file)) {
            co_return tl::unexpected(ShellError::not_found);
        }
        co_return handed_over(co_await open_url_on_ui(file_url(file)), ShellError::not_opened);
    }

    rt::Task<tl::expected<void, ShellError>> reveal_file(std::filesystem::path file) override {
        if (!is_file(file)) {
            co_return tl::unexpected(ShellError::not_found);
        }
        // The parent is taken from the absolute path, because a bare "notas.txt" has an empty
        // parent.
        auto folder = file_url(std::filesystem::absolute(file).parent_path());
        co_return handed_over(co_await reveal_on_ui(file_url(file), folder), ShellError::not_opened);
    }
};

} // namespace

std::string_view error_text(ShellError error) {
    switch (error) {
    case ShellError::refused_link:
        return "Esse link não pode ser aberto.";
    case ShellError::not_found:
        return "Arquivo não encontrado.";
    case ShellError::no_browser:
        return "Não consegui abrir o navegador.";
    // Leaves for the sentence after the switch. With no default label, the compiler can warn about
    // an enumerator added later and not handled.
    case ShellError::not_opened:
        break;
    }
    return "Não consegui abrir o arquivo.";
}

bool is_web_link(std::string_view link) {
    // The unsigned type matters: as signed chars, the bytes of UTF-8 letters (0x80 and up) would
    // be negative and fail the <= 0x20 test.
    for (unsigned char c : link) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    QUrl url(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())), QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::unique_ptr<Shell> make_system_shell() { return std::make_unique<SystemShell>(); }

// Awaits nothing, so no UI executor has to run; a refused link leaves the record unchanged.
rt::Task<tl::expected<void, ShellError>> RecordingShell::open_link(std::string link) {
    if (!is_web_link(link)) {
        co_return tl::unexpected(ShellError::refused_link);
    }
    links.push_back(std::move(link));
    co_return tl::expected<void, ShellError>{};
}

rt::Task<tl::expected<void, ShellError>> RecordingShell::open_file(std::filesystem::path file) {
    if (!is_file(file)) {
        co_return tl::unexpected(ShellError::not_found);
    }
    opened.push_back(std::move(file));
    co_return tl::expected<void, ShellError>{};
}

rt::Task<tl::expected<void, ShellError>> RecordingShell::reveal_file(std::filesystem::path file) {
    if (!is_file(file)) {
        co_return tl::unexpected(ShellError::not_found);
    }
    revealed.push_back(std::move(file));
    co_return tl::expected<void, ShellError>{};
}

} // namespace plat::desktop
