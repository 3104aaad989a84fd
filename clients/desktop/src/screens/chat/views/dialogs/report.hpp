#pragma once
// The report of a person, or of one of their messages, in its modal frame.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The dialog while a report is open; nothing otherwise.
std::optional<Element> report_dialog_view(const ChatState& state);

}  // namespace tegul::chat::views
