#pragma once
// Everyone the chat screen shows is drawn by avatar_view: the person's
// picture when the avatar cache already holds it, else initials on one of
// eight colour pairs chosen by the person's id, so a person keeps the same
// colours everywhere. The other builders decorate an avatar: the presence
// dot, a click that opens the picture, a click on an author, an unread
// counter and a small badge. Nothing here starts a download.

#include <cstdint>
#include <functional>
#include <optional>

#include "net/records/channel.hpp"
#include "net/records/user.hpp"
#include "screens/chat/state.hpp"
#include "tk/theme.hpp"
#include "screens/chat/views/common.hpp"
#include "tk/color.hpp"
#include "tk/geometry.hpp"

namespace tegul::chat::views {

// Exactly size × size.
Element avatar_view(const records::UserProfile& profile, float size);
// The same with the picture given (the one avatar_picture found then); none: the initials.
Element avatar_view(const records::UserProfile& profile, float size, const themes::ImageHandle& picture);
// The person's picture for that size when the avatar cache holds it.
themes::ImageHandle avatar_picture(const records::UserProfile& profile, float size);
// The avatar (built at `size`) in a box 3 px larger, with the presence dot at
// its lower right: 24 px from a size of 64 up, else 17 px. The presence is
// that of user_presence (0 offline, 1 online, 2 away, 3 do not disturb, 4
// invisible); the ring is the colour behind the avatar.
Element avatar_with_presence(Element avatar, float size, tk::Color ring, std::uint8_t presence);
// The same with the ring taken from the theme while drawing (a palette slot).
using ColourOf = std::function<tk::Color(const tk::Theme&)>;
Element avatar_with_presence(Element avatar, float size, ColourOf ring, std::uint8_t presence);
// The presence mark in a square of side d, on a disc of the ring colour when given.
Element presence_dot(float d, ColourOf ring, std::uint8_t presence);
// A group's icon at the size, rounded, or its initials tile while none is loaded.
Element conversation_icon_view(const ChatState& state, const records::Channel& conversation, float size);
// The same with the icon given (the one the state holds for it; none: the initials).
Element conversation_icon_view(const records::Channel& conversation, float size, const themes::ImageHandle& picture);
// The group's loaded icon, if any.
themes::ImageHandle conversation_icon(const ChatState& state, const Id& conversation);
// Opens the picture in the media viewer when the person has one; else the element as it is.
Element avatar_open_viewer(const records::UserProfile& profile, Element element);
// The message that opens the person's profile card beside the pressed
// element, made from that element's bounds (for on_press_bounds).
std::function<ChatMessage(tk::Rect)> open_card_beside(const records::UserProfile& profile);
// Opens the person's profile card.
Element author_click_area(const records::UserProfile& profile, Element element);
// The element with an unread counter at its upper right, in a box 8 px
// larger; the very element when the count is 0.
Element avatar_with_count(Element element, float size, std::uint32_t count);
// The element with a green check badge at its lower left, in a box 8 px larger.
Element corner_badge(Element element, float size);

}  // namespace tegul::chat::views
