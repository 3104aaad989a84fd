#pragma once
// The media viewer's update side: opening it on an attachment of the open
// conversation (with the conversation's pictures and videos as its gallery)
// or on one profile photo, stepping through the gallery, taking the loaded
// picture, and zooming and panning it.

#include <optional>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The gallery item of an attachment: only pictures and videos have one.
std::optional<ViewerItem> attachment_viewer_item(const records::Attachment& attachment, const Message& message);
// The gallery item of a user's profile photo; none without one.
std::optional<ViewerItem> avatar_viewer_item(const UserProfile& user);

// Opens the viewer at an attachment of the open conversation; an attachment
// that is neither a picture nor a video opens with the computer's program.
ChatAction open_viewer_at_attachment(ChatState& state, const Id& attachment);
// Opens the viewer on a user's profile photo alone.
ChatAction open_viewer_single(ChatState& state, const UserProfile& user);
// The viewer's own messages; nothing while the viewer is closed.
ChatAction viewer_update(ChatState& state, ViewerMessage message);
// A key pressed while the viewer has the keyboard: the picker's step key
// moves to the previous or next item, any other step plays or pauses a video.
ChatAction viewer_key(ChatState& state, const KeyPress& key);
// Whether the message changes nothing but the viewer's own record (opening
// it, stepping through it, its loaded pictures, zoom and video): the screen
// beneath the viewer stays as it was built. Replying and forwarding close it
// for the composer or a dialog, and are not.
bool changes_viewer_alone(const ChatState& state, const ChatMessage& message);
// Opens a loaded attachment of the open conversation with the computer's program.
ChatAction open_attachment_externally(const ChatState& state, const Id& attachment);

}  // namespace tegul::chat
