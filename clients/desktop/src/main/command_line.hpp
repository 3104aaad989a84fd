#pragma once
// The program's command line: "--hidden" or "--tray" start it hidden, and the
// first argument that is an invitation link carries a pending invite.
//
// Links handed over by the desktop's URL handler come as "--link" followed by
// exactly one "tegul:" link. Such a command line is taken only in that exact
// form, and then nothing else of it counts, so a link can never bring options
// of its own.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tegul::startup {

// The argument that marks a link handed over by the URL handler.
inline constexpr std::string_view link_argument = "--link";

struct CommandLine {
  bool start_hidden = false;
  std::optional<std::string> invite_code;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The arguments after the program's own name.
CommandLine parse_command_line(std::span<const std::string> args);

}  // namespace tegul::startup
