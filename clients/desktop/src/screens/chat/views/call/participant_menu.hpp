#pragma once
// Every tile and person chip of a call opens the person's profile on a left
// press and their participant menu on a right press. The menu hangs from the
// tile: who they are and what they do, their voice and screen-sound volume
// and mute for this computer only, watching their share or camera, the
// floating window and the profile.

#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element participant_menu_view(const ChatState& state, const CallUi& call, const UserProfile& person, Element content);
// The content where a press opens the person's card and a right press their
// menu, with no menu open.
Element participant_press_area(const UserProfile& person, Element content);

// A stream's volume on this computer: the label and the percent over a 0 to
// 200 slider, the caption under them when given.
Element voice_volume_row(const ChatState& state, const calls::StreamKey& key, std::string label,
                         std::optional<std::string> caption);
// The speaker button (crossed while the stream is muted here or at 0), a
// slider of the width and the percent: how loud the stream plays here.
Element mute_for_me_item(const ChatState& state, const calls::StreamKey& key, float slider_width,
                         std::string id = "stream-mute");

// The stream's level in the voice settings: 100 and heard when it has none.
settings::Level stream_level(const ChatState& state, const calls::StreamKey& key);

}  // namespace tegul::chat::views
