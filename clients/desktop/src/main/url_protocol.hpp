#pragma once
// Two bridges to the desktop: "tegul:" links start this program (a desktop
// entry for x-scheme-handler/tegul, or the registry's URL protocol on
// Windows), and web links open in the user's browser.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace tegul::startup {

// Registers the program at `program` as the handler of "tegul:" links; writes
// nothing when the registration is already in place.
tl::expected<void, std::error_code> register_url_protocol(const std::filesystem::path& program);

// The desktop entry's text for the program, or none for a path that a
// desktop entry cannot hold (line breaks, control characters).
std::optional<std::string> url_handler_desktop_entry(const std::filesystem::path& program);
// The file name of that entry in the applications folder.
inline constexpr std::string_view url_handler_entry_name = "tegul-links.desktop";
// The Windows registry's command for the protocol: "{path}" --link "%1".
std::string url_protocol_command(std::string_view program);

// Opens an http or https link, already in normalised form (config::parse_link_url),
// in the browser.
// Failure texts: "Esse link não pode ser aberto.", "Não consegui abrir o navegador."
tl::expected<void, std::string> open_link(std::string_view url);

}  // namespace tegul::startup
