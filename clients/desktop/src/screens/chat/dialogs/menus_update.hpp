#pragma once
// The handlers of the small menus and panels around the conversation: the
// message menu with its delete confirmation, the user card's own controls,
// a conversation row's mark-read and mute entries, the call layout menu, the
// call view's side panel and full screen, and the licences page filter.

#include <cstdint>
#include <optional>
#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Acts on the message whose menu is open (a shortcut does nothing while no
// menu is open), and opens, confirms or cancels "Apagar mensagem?".
ChatAction message_menu_update(ChatState& state, MessageMenuMessage message, Instant now);
// Whether the message opens or closes "Apagar mensagem?" and changes nothing
// else: the screen beneath the dialog stays as it was built.
bool changes_delete_confirm_alone(const ChatState& state, const ChatMessage& message);
// The card's tab, its more-options menu, its role management, calling the
// person, and the person's public profile as it arrives.
ChatAction user_card_update(ChatState& state, UserCardMessage message, Instant now);
// Marks a direct or group conversation read up to its last message.
ChatAction mark_conversation_read(ChatState& state, const Id& conversation);
// A muted conversation, channel or server is unmuted at once; any other one
// gets the mute dialog.
ChatAction set_conversation_mute(ChatState& state, const Id& target);
// The call layout menu: 0 opens or closes it, 1 picks a layout, 2 steps to
// the next one, 3 keeps the layout for all calls; anything else as 0.
ChatAction set_call_layout(ChatState& state, std::uint8_t operation, std::uint8_t value);
// The call view: 0 fit or actual size, 1 show or hide a side panel, 2 and 3
// widen or narrow it, 4 enter or leave full screen, 5 back to the normal
// layout; any other kind as 0.
ChatAction side_panel_update(ChatState& state, std::uint8_t kind, std::uint8_t value);
// Opens the licences page with the note's first 60 characters as its filter,
// or closes it when there is no note.
void set_clipped_note(ChatState& state, std::optional<std::string> note);

// The dispatch of the messages above, of the crop editor's tools and confirm,
// of text appended to the draft and of the call clock; false when the tag is
// not one of them.
bool update_menus_and_crop(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);

}  // namespace tegul::chat
