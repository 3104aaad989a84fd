#pragma once
// The composer's attachments: up to four files staged for the next message,
// added through the file dialog, the clipboard or a drop on the window, each
// first checked by a background task; removed one by one; and sent with the
// composer text as their caption.

#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// What the file checks allow now: the free places and the account's image
// and video limits (20 MiB where the account sets none).
UploadLimits upload_limits(const ChatState& state);

// The attach menu's "pick files" entry: the file dialog, or a notice when
// four files are staged.
ChatAction open_attachment_picker(ChatState& state);
// Ctrl V or the attach menu's paste entry: the clipboard picture, silently
// refused when four files are staged or an overlay is open.
ChatAction paste_clipboard_attachment(ChatState& state);
// A file dropped on the window; the drag-over state ends in every case.
ChatAction attach_dropped_file(ChatState& state, std::string path);

// The checked files of a pick, paste or drop, or the error the checks gave.
using PickedFiles = tl::expected<std::vector<StagedFile>, std::string>;
// Stages the files that still fit and opens the send confirmation.
ChatAction add_picked_attachments(ChatState& state, PickedFiles picked);

// Drops the staged file at `position`; the confirmation closes once the list
// is empty. Nothing changes while a send is under way.
void remove_pending_attachment(ChatState& state, std::uint64_t position);
// The send of a composer with staged files: the upload and post request.
ChatAction send_with_attachments(ChatState& state);
// The send's outcome: the posted message, or the error to show.
void message_sent_result(ChatState& state, tl::expected<Message, std::string> result);

}  // namespace tegul::chat
