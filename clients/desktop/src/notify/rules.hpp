#pragma once
// What a desktop notification says of a message, and whether a message
// addresses the signed-in user. Pure text rules over UTF-8, free of state; the
// chat screen uses them for its notifications, its inbox and its previews.

#include <string>
#include <string_view>

namespace tegul::notify {

// The message as one line: custom emoji as ":name:", every run of white space
// (line breaks and no-break spaces included) as one space, none at either
// end; cut to 140 characters with "…" after it when longer.
std::string notification_preview_text(std::string_view text);

// Whether the text names the user as "@" and the user name, as a whole word
// and without regard to case: not after a letter, digit or "_", and not before
// a letter, digit, "_" or "-", except that a full stop ending a sentence may
// follow. An empty user name never matches, so a lone "@" mentions nobody.
bool mentions_user(std::string_view text, std::string_view username);

}  // namespace tegul::notify
