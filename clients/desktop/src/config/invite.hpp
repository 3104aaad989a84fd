#pragma once
// Invitation codes and links, and the pending invite: a code that a start of
// the program received on its command line, left in the configuration folder
// for the instance that will show it.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace tegul::config {

// Eight bytes of "ABCDEFGHJKLMNPQRSTUVWXYZ23456789".
bool is_invite_code(std::string_view text);

// The upper-cased code of a web link ("https://{site}/convite/", with or
// without "www.") or a "tegul://convite/" link, or none.
std::optional<std::string> invite_code_from_link(std::string_view text);

// An I/O failure with its fixed text ("sem pasta de configuração", "código de
// convite inválido") or the system error's own.
struct InviteError {
  std::error_code code;
  std::string text;
};

// Writes the code to "convite-pendente.txt" in the configuration folder.
tl::expected<void, InviteError> save_pending_invite(std::string_view code);
// Reads and deletes the pending invite file; the code when it holds one.
std::optional<std::string> take_pending_invite();

}  // namespace tegul::config
