#pragma once
// The crop editor: the picked picture to drag and zoom before it becomes a
// profile photo, a banner, a server icon or a group photo, with the tools
// that turn and mirror it and the small previews of how it will look.

#include <optional>
#include <string>

#include "media/crop.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The dialog in its modal frame while a crop session is open.
std::optional<Element> crop_editor_layer(const ChatState& state);
// The dialog for the session.
Element crop_editor_view(const ChatState& state, const media::CropSession& session);
// One tool of the editor; a disabled tool sends nothing.
Element crop_tool_button(char32_t glyph, std::string label, media::CropTool tool, bool enabled);

}  // namespace tegul::chat::views
