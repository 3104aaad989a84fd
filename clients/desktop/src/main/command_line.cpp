/*
 * Turns the arguments into a start-up choice in two separate modes: the strict link form, and a
 * free scan in which the first argument that yields an invite code wins.
 */
#include "main/command_line.hpp"

#include "config/invite.hpp"
#include "config/text.hpp"

namespace tegul::startup {

CommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine out;
  if (!args.empty() && args[0] == link_argument) {
    if (args.size() == 2 && config::starts_with_ascii_nocase(args[1], "tegul:") && config::is_utf8(args[1])) {
      out.invite_code = config::invite_code_from_link(args[1]);
    }
    // Returns even when the link was refused, so "--link x --hidden" neither hides the window nor
    // carries an invite.
    return out;
  }
  for (const std::string& arg : args) {
    if (!config::is_utf8(arg)) continue;
    if (arg == "--hidden" || arg == "--tray") out.start_hidden = true;
    if (!out.invite_code) out.invite_code = config::invite_code_from_link(arg);
  }
  return out;
}

}  // namespace tegul::startup
