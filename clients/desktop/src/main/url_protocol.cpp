/*
 * Ties a program to "tegul:" links for the current user and hands web links to the system's
 * opener. On Windows the registration is a few values under HKEY_CURRENT_USER. Elsewhere it is two
 * files, the desktop entry first and then mimeapps.list, so the list does not come to name an
 * entry that could not be written. Both ways compare what is stored with what is wanted before
 * they write, so a repeated call usually just reads. The text builders touch no files, while the
 * reading and replacing helpers sit apart from them.
 */
#include "main/url_protocol.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include "main/command_line.hpp"
#include "config/folders.hpp"
#include "config/text.hpp"
#include "config/url.hpp"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of environ to the program; posix_spawnp gets it below so the opener
// inherits this environment.
extern char** environ;
#endif

namespace tegul::startup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view cannot_open = "Esse link não pode ser aberto.";
constexpr std::string_view no_browser = "Não consegui abrir o navegador.";


#if !defined(_WIN32)
// A file that cannot be opened gives none, which differs from an empty file's empty string.
std::optional<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's content through a temporary sibling and a rename.
std::error_code replace_file(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return ec;
  fs::path temp = file;
  // The suffix keeps the temporary in the target's folder, as in "mimeapps.list.tmp", so the
  // rename stays within one file system and readers see either the old content or the new, not
  // half of it.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, because a full disk may show up only when the buffer is flushed.
    out.close();
    if (!out) return std::make_error_code(std::errc::io_error);
  }
  fs::rename(temp, file, ec);
  return ec;
}

// mimeapps.list with the entry as the default handler of "tegul:" links;
// every other line stays as it was.
std::string with_default_handler(std::string_view list) {
  const std::string key = "x-scheme-handler/tegul=";
  const std::string line = key + std::string(url_handler_entry_name);
  std::vector<std::string> lines;
  // A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines. The output ends
  // every line with a newline, so a list that lacks the last one comes back changed and is
  // rewritten once.
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = std::min(list.find('\n', start), list.size());
    lines.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::size_t section = 0;
  while (section < lines.size() && lines[section] != "[Default Applications]") ++section;
  if (section == lines.size()) {
    lines.push_back("[Default Applications]");
    lines.push_back(line);
  } else {
    // The search ends at the next section header, so the same key under another section is left
    // alone.
    std::size_t i = section + 1;
    while (i < lines.size() && !lines[i].starts_with("[") && !lines[i].starts_with(key)) ++i;
    if (i < lines.size() && lines[i].starts_with(key)) {
      // The whole line goes, and with it any other handler it named.
      lines[i] = line;
    } else {
      // Directly under the header the line is sure to belong to this section, whatever follows it.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section) + 1, line);
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + '\n';
  return out;
}
#endif

}  // namespace

std::optional<std::string> url_handler_desktop_entry(const fs::path& program) {
  const std::string path = program.string();
  // Quoted for the Exec key: " ` $ and \ take a backslash; the key's own
  // escapes then double every backslash, and % is written %%.
  std::string exec = "\"";
  for (char c : path) {
    // Without the cast, bytes of accented letters would be negative where char is signed, and
    // their paths would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$') {
      // Two backslashes go into the file, so /opt/a$b is written /opt/a\\$b; reading the key
      // leaves \$, and unquoting leaves $.
      exec += "\\\\";
      exec += c;
    }
    else if (c == '\\') exec += "\\\\\\\\";
    else if (c == '%') exec += "%%";
    else exec += c;
  }
  exec += "\" ";
  // Outside the quotes, so it reaches the program as an argument of its own, with the link that
  // replaces %u after it.
  exec += link_argument;
  return "[Desktop Entry]\nType=Application\nName=Tegul\nExec=" + exec +
         " %u\nNoDisplay=true\nTerminal=false\nMimeType=x-scheme-handler/tegul;\n";
}

std::string url_protocol_command(std::string_view program) {
  std::string command = "\"";
  command += program;
  // The shell puts the link in place of %1; the quotes keep a path with spaces and the link as one
  // argument each.
  command += "\" --link \"%1\"";
  return command;
}

tl::expected<void, std::error_code> register_url_protocol(const fs::path& program) {
#if defined(_WIN32)
  const std::wstring command = [&] {
    std::string c = url_protocol_command(program.string());
    int n = MultiByteToWideChar(CP_UTF8, 0, c.data(), static_cast<int>(c.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, c.data(), static_cast<int>(c.size()), w.data(), n);
    return w;
  }();
  const wchar_t* command_key = L"Software\\Classes\\tegul\\shell\\open\\command";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, command_key, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    wchar_t buf[4096];
    DWORD size = sizeof buf;
    DWORD type = 0;
    const LSTATUS st = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    // The size is in bytes and counts the terminating null: a command of 4 characters has size 10,
    // and 10 / 2 - 1 is 4. The minimum size keeps that subtraction from wrapping. A value too long
    // for the buffer fails the query and so counts as different.
    if (st == ERROR_SUCCESS && type == REG_SZ && size >= sizeof(wchar_t) &&
        std::wstring_view(buf, size / sizeof(wchar_t) - 1) == command) {
      return {};
    }
  }
  auto set = [](HKEY k, const wchar_t* name, std::wstring_view value) {
    // The size includes the terminating null, so the view must come from null-terminated text, as
    // the literals and the wstring here do.
    return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  auto error = [](LSTATUS st) { return tl::unexpected(std::error_code(static_cast<int>(st), std::system_category())); };
  HKEY root = nullptr;
  LSTATUS st = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\tegul", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &root, nullptr);
  if (st != ERROR_SUCCESS) return error(st);
  // Each step runs only while st is a success, so the first failure is the one reported, after the
  // open keys are closed.
  st = set(root, nullptr, L"URL:Tegul");
  // The presence of this value is what marks the class as a URL scheme for Windows.
  if (st == ERROR_SUCCESS) st = set(root, L"URL Protocol", L"");
  HKEY cmd = nullptr;
  if (st == ERROR_SUCCESS) {
    st = RegCreateKeyExW(root, L"shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cmd, nullptr);
  }
  // Written last, and it is the value the check above reads, so a registration that failed earlier
  // is tried again on the next call.
  if (st == ERROR_SUCCESS) st = set(cmd, nullptr, command);
  if (cmd != nullptr) RegCloseKey(cmd);
  RegCloseKey(root);
  if (st != ERROR_SUCCESS) return error(st);
  return {};
#else
  auto entry = url_handler_desktop_entry(program);
  if (!entry) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  auto data = config::xdg_base_folder("XDG_DATA_HOME", ".local/share");
  auto config = config::xdg_base_folder("XDG_CONFIG_HOME", ".config");
  // Both folders must be known before either file is written.
  if (!data || !config) return tl::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  const fs::path entry_file = *data / "applications" / url_handler_entry_name;
  // A missing entry reads as none, which differs from any text, so it is written too.
  if (read_text(entry_file) != entry) {
    if (auto ec = replace_file(entry_file, *entry)) return tl::unexpected(ec);
  }
  const fs::path list_file = *config / "mimeapps.list";
  const std::string list = read_text(list_file).value_or("");
  const std::string updated = with_default_handler(list);
  if (updated != list) {
    if (auto ec = replace_file(list_file, updated)) return tl::unexpected(ec);
  }
  return {};
#endif
}

tl::expected<void, std::string> open_link(std::string_view url) {
  auto parsed = config::parse_link_url(url);
  // Parsing must give the link back unchanged; one that is valid but not yet normalised is refused
  // as well.
  if (!parsed || *parsed != url) return tl::unexpected(std::string(cannot_open));
#if defined(_WIN32)
  std::string u(url);
  int n = MultiByteToWideChar(CP_UTF8, 0, u.data(), static_cast<int>(u.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, u.data(), static_cast<int>(u.size()), w.data(), n);
  auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32.
  if (result > 32) return {};
  return tl::unexpected(std::string(no_browser));
#else
  // The link is one argument of the desktop's opener; no shell reads it.
  std::string link(url);
  // The argument array takes mutable char pointers, hence the local array and the copied link.
  char opener[] = "xdg-open";
  char* argv[] = {opener, link.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return tl::unexpected(std::string(no_browser));
  int status = 0;
  // Waiting reaps the child and gives its exit status, but holds the caller until the opener ends.
  // A signal that interrupts the wait just starts it again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return tl::unexpected(std::string(no_browser));
  }
  // An opener killed by a signal counts as a failure, like a non-zero exit.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return tl::unexpected(std::string(no_browser));
#endif
}

}  // namespace tegul::startup
