#pragma once
// The picture behind the chat screen: an animation's frame chosen by the
// background clock, a still picture made for the size it is shown at (and
// that size reported, so the next one is made for it), or a still picture
// drawn as it is.

#include <cstdint>
#include <optional>
#include <utility>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "tk/geometry.hpp"

namespace tegul::chat::views {

// The background layer over the window's own fill; none when no background
// is shown.
std::optional<Element> background_view(const ChatState& state);

// Whatever picture the live slot holds now (nothing while it is empty),
// filling the area, kept whole or stretched; reports the area's size when it
// is first shown and whenever it changes, afresh for another slot.
Element background_live_frame(const BackgroundPicture& picture);

// The size reported for an area: each side rounded up to a whole pixel,
// held to the unsigned 32-bit range, and at least 1.
std::pair<std::uint32_t, std::uint32_t> background_size_report(tk::Size size);

}  // namespace tegul::chat::views
