/*
 * Recognises invitation codes, takes them out of links and passes one code between program starts
 * through a file in the configuration folder. Both the saving and the taking side check the code
 * with is_invite_code, so a file altered in between yields none. The file holds at most one
 * pending code: a later save replaces it, and taking it removes it.
 */
#include "config/invite.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/build_settings.hpp"
#include "config/folders.hpp"
#include "config/private_files.hpp"
#include "config/text.hpp"

namespace tegul::config {

namespace {

// I, O, 0 and 1 are not in the set, and neither are lower-case letters.
constexpr std::string_view code_alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr const char* pending_file = "convite-pendente.txt";

}  // namespace

bool is_invite_code(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (code_alphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> invite_code_from_link(std::string_view text) {
  text = trim_space(text);
  const std::string site(web_site_host());
  const std::array<std::string, 3> prefixes{"https://" + site + "/convite/", "https://www." + site + "/convite/",
                                            "tegul://convite/"};
  for (const std::string& prefix : prefixes) {
    if (!text.starts_with(prefix)) continue;
    std::string_view rest = text.substr(prefix.size());
    std::string code(rest.substr(0, rest.find_first_of("#/?")));
    for (char& c : code) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (is_invite_code(code)) return code;
    return std::nullopt;
  }
  return std::nullopt;
}

tl::expected<void, InviteError> save_pending_invite(std::string_view code) {
  auto dir = config_dir();
  if (!dir) return tl::unexpected(InviteError{std::make_error_code(std::errc::no_such_file_or_directory),
                                              "sem pasta de configuração"});
  if (!is_invite_code(code)) {
    return tl::unexpected(InviteError{std::make_error_code(std::errc::invalid_argument), "código de convite inválido"});
  }
  // The invitation is the user's own business: a private file in a private folder.
  if (auto written = write_private_file(*dir / pending_file, code); !written) {
    return tl::unexpected(InviteError{written.error(), written.error().message()});
  }
  return {};
}

std::optional<std::string> take_pending_invite() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  const auto file = *dir / pending_file;
  std::optional<std::string> text;
  {
    // The inner scope closes the stream before the removal, because Windows may refuse to delete
    // an open file.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.bad() && is_utf8(bytes)) text = std::move(bytes);
    }
  }
  std::error_code ec;
  // The file goes whatever it held, so unusable content is not read again at the next start. A
  // failed removal is ignored.
  std::filesystem::remove(file, ec);
  if (!text) return std::nullopt;
  std::string_view code = trim_space(*text);
  if (!is_invite_code(code)) return std::nullopt;
  // The view points into the local text, so the code is copied out.
  return std::string(code);
}

}  // namespace tegul::config
