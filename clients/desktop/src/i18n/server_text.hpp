#pragma once
// Texts that arrive already written in Portuguese (service messages, group
// system lines): their known forms are recognised, the variable parts taken
// out, and the translated form filled with them.

#include <string>
#include <string_view>

namespace tegul::i18n {

// A message of the service in the current language, or a copy of it.
std::string translate_server_text(std::string_view text);
// A group conversation's system line in the current language, or a copy of it.
std::string group_event_text(std::string_view text);

}  // namespace tegul::i18n
