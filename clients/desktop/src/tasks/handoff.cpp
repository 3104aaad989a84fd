#include "tasks/handoff.hpp"

#include <algorithm>
#include <iterator>
#include <fstream>
#include <vector>

#include <QByteArray>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "desktop/shell.hpp"
#include "tasks/temp_fetch.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

// As much of the file as the desktop reads to tell its type by content.
constexpr std::size_t sniff_bytes = 16 * 1024;
constexpr std::size_t link_max_bytes = 2048;

// The extensions of programs, scripts, installers and launchers on the
// desktops people use.
constexpr std::string_view running_extensions[] = {
    "exe",  "com",   "bat", "cmd",  "scr",  "pif",     "msi",     "msp",  "msc",    "cpl", "hta", "js",
    "jse",  "vbs",   "vbe", "wsf",  "wsh",  "ps1",     "psm1",    "reg",  "lnk",    "url", "jar", "sh",
    "bash", "zsh",   "csh", "ksh",  "fish", "run",     "appimage", "desktop", "deb", "rpm", "apk", "py",
    "pyw",  "pl",    "rb",  "php",  "elf",  "so",      "dll",     "command", "app", "dmg", "pkg", "action",
};

// The types of the shared MIME database that programs, scripts, installers
// and launchers have; a type that is one of these or comes from one runs.
constexpr const char* running_types[] = {
    "application/x-executable",  // ELF and DOS programs, shell, Python, Perl, Ruby, Lua and other scripts, AppImages
    "application/x-sharedlib",
    "application/x-desktop",  // desktop launchers
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-mswinurl",
    "application/x-bat",
    "application/x-java-archive",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.android.package-archive",
    "application/x-apple-diskimage",
    "application/vnd.appimage",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.snap",
    "application/x-php",
    "text/vbscript",
    "text/x-ms-regedit",
};

bool is_running_type(const QMimeType& type) {
  if (!type.isValid()) return false;
  // JSON reads as script to the database (its parent is JavaScript), yet it
  // is data that no desktop runs.
  if (type.name() == QLatin1String("application/json") || type.inherits(QStringLiteral("application/json"))) return false;
  for (const char* running : running_types) {
    if (type.name() == QLatin1String(running) || type.inherits(QString::fromLatin1(running))) return true;
  }
  return false;
}

// The name as a desktop would read its type from it: lower-cased, without
// the dots, white space and invisible marks that may end it.
QString name_as_read(std::string_view file_name) {
  QString name = QString::fromUtf8(file_name.data(), static_cast<qsizetype>(file_name.size())).toLower();
  while (!name.isEmpty()) {
    const QChar last = name.back();
    if (last != QLatin1Char('.') && !last.isSpace() && last.category() != QChar::Other_Format &&
        last.category() != QChar::Other_Control)
      break;
    name.chop(1);
  }
  return name;
}

// Whether the name, or any of its extensions read alone, names a type that runs.
bool name_runs(std::string_view file_name) {
  const QString name = name_as_read(file_name);
  const QStringList parts = name.split(QLatin1Char('.'));
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const std::string extension = parts[i].trimmed().toStdString();
    if (std::ranges::find(running_extensions, extension) != std::end(running_extensions)) return true;
  }
  const QMimeDatabase db;
  std::vector<QString> names{name};
  for (qsizetype i = 1; i < parts.size(); ++i) names.push_back(QStringLiteral("x.") + parts[i].trimmed());
  for (const QString& n : names) {
    for (const QMimeType& type : db.mimeTypesForFileName(n))
      if (is_running_type(type)) return true;
  }
  return false;
}

Task<AppMessage> screen_clip_body(ProgramStarter start) {
  auto job = [start]() -> TextResult<bool> { return start_screen_clip_tool(start); };
  auto started = co_await job_or(std::move(job), "Não consegui abrir a captura de tela.");
  if (!started || !*started) co_return attachment_opened(i18n::tr("Não consegui abrir a captura de tela."));
  co_return attachment_opened(std::nullopt);
}

Task<AppMessage> browser_body(std::string link, std::shared_ptr<plat::desktop::Shell> shell) {
  if (!link_opens_as_is(link)) co_return attachment_opened(i18n::tr("Esse link não pode ser aberto."));
  auto handed = co_await shell->open_link(std::move(link));
  if (handed) co_return attachment_opened(std::nullopt);
  if (handed.error() == plat::desktop::ShellError::refused_link) {
    co_return attachment_opened(i18n::tr("Esse link não pode ser aberto."));
  }
  co_return attachment_opened(i18n::tr("Não consegui abrir o navegador."));
}

Task<AppMessage> attachment_body(net::ApiClient client, media::TempStoreHandle store, json::Uuid id,
                                 std::uint64_t declared_bytes, std::string url,
                                 std::string content_type, std::string file_name,
                                 std::shared_ptr<plat::desktop::Shell> shell) {
  auto local =
      co_await temp_store_fetch(std::move(client), store, std::move(url), std::move(content_type), id, declared_bytes);
  if (!local) co_return attachment_opened(std::move(local.error()));
  auto sniff = [path = *local, file_name]() -> TextResult<bool> {
    std::ifstream in(path, std::ios::binary);
    std::string head(sniff_bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // The desktop's own reading of the copy it would be handed, too.
    return runs_when_opened(file_name, head) ||
           is_running_type(QMimeDatabase().mimeTypeForFile(QString::fromStdString(path.string())));
  };
  auto runs = co_await job_or(std::move(sniff), "Não consegui abrir o arquivo.");
  if (!runs) co_return attachment_opened(std::move(runs.error()));
  if (*runs) {
    co_return attachment_opened(i18n::tr("Esse arquivo pode ser um programa e não foi aberto. Salve uma cópia se confiar nele."));
  }
  auto handed = co_await shell->open_file(*local);
  if (!handed) co_return attachment_opened(i18n::tr("Não consegui abrir o arquivo."));
  co_return attachment_opened(std::nullopt);
}

}  // namespace

AppMessage attachment_opened(AttachmentOpened text) {
  return result_message(AppMessageKind::attachment_opened, std::move(text));
}

bool runs_when_opened(std::string_view file_name, std::string_view first_bytes) {
  if (name_runs(file_name)) return true;
  const QByteArray head(first_bytes.data(), static_cast<qsizetype>(first_bytes.size()));
  if (is_running_type(QMimeDatabase().mimeTypeForData(head))) return true;
  static constexpr std::string_view signatures[] = {
      "\x7f" "ELF",       // Linux and other Unix programs
      "MZ",               // Windows programs and libraries
      "#!",               // scripts with an interpreter line
      "[Desktop Entry]",  // desktop launchers
      // macOS programs and libraries, 32- and 64-bit, in either byte order
      "\xfe\xed\xfa\xce", "\xce\xfa\xed\xfe", "\xfe\xed\xfa\xcf", "\xcf\xfa\xed\xfe",
      // macOS universal programs (and Java classes), 32- and 64-bit, in either byte order
      "\xca\xfe\xba\xbe", "\xbe\xba\xfe\xca", "\xca\xfe\xba\xbf", "\xbf\xba\xfe\xca",
  };
  for (std::string_view signature : signatures) {
    if (first_bytes.starts_with(signature)) return true;
  }
  return false;
}

bool link_opens_as_is(std::string_view link) {
  if (link.empty() || link.size() > link_max_bytes) return false;
  for (unsigned char c : link) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  const QUrl url(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return false;
  // The browser is handed the encoded form, in which a letter beyond ASCII
  // is percent-encoded: a link differing from it only so is the same link.
  std::string encoded;
  encoded.reserve(link.size());
  for (unsigned char c : link) {
    if (c < 0x80) {
      encoded += static_cast<char>(c);
      continue;
    }
    constexpr char hex[] = "0123456789ABCDEF";
    encoded += '%';
    encoded += hex[c >> 4];
    encoded += hex[c & 0xF];
  }
  return url.toString(QUrl::FullyEncoded).toStdString() == encoded;
}

bool start_detached_program(const std::string& program, const std::vector<std::string>& arguments) {
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (found.isEmpty()) return false;
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  return QProcess::startDetached(found, list);
}

bool start_screen_clip_tool(const ProgramStarter& start) {
  static const std::pair<std::string, std::vector<std::string>> tools[] = {
      {"gnome-screenshot", {"--interactive"}},
      {"spectacle", {"--region"}},
      {"xfce4-screenshooter", {"--region"}},
      {"flameshot", {"gui"}},
  };
  for (const auto& [program, arguments] : tools) {
    if (start(program, arguments)) return true;
  }
  return false;
}

AppTask open_screen_clip_task(ProgramStarter start) { return launch(screen_clip_body(std::move(start))); }

AppTask open_in_browser_task(std::string link, std::shared_ptr<plat::desktop::Shell> shell) {
  return launch(browser_body(std::move(link), std::move(shell)));
}

AppTask open_attachment_file_task(net::ApiClient client, media::TempStoreHandle store, json::Uuid id,
                                  std::uint64_t declared_bytes, std::string url, std::string content_type,
                                  std::string file_name, std::shared_ptr<plat::desktop::Shell> shell) {
  return launch(attachment_body(std::move(client), std::move(store), id, declared_bytes, std::move(url), std::move(content_type),
                                std::move(file_name), std::move(shell)));
}

}  // namespace tegul::tasks
