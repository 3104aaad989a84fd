/*
 * Stages files for the next message and sends them with the composer text as caption. Opening,
 * pasting and dropping only return an action carrying the current limits; the checked files come
 * back through add_picked_attachments. send_with_attachments then sets s.uploading, which blocks
 * further staging, removal and sending until message_sent_result clears it. The draft and the
 * staged files stay in the state during the upload, so a failed send loses nothing.
 */
#include "screens/chat/pickers/attachments.hpp"

#include "i18n/tr.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

// The limit under `key`, when the account sets one above 0.
std::uint64_t account_limit(const models::NamedLimits& limits, std::string_view key) {
  // A missing limit and a limit of 0 both fall back to default_upload_limit, so 0 does not mean
  // that uploads are forbidden.
  auto value = models::limit_value(limits, key);
  return value && *value > 0 ? *value : default_upload_limit;
}

// Picks, pastes and drops wait for an open conversation and no send in flight.
bool can_stage(const ChatState& s) { return s.open_conversation && !s.uploading; }

bool staged_list_full(const ChatState& s) { return s.staged_files.size() >= files_per_message; }

void too_many_files_notice(ChatState& s) {
  s.notice = i18n::fill_placeholders(i18n::tr("Só dá para enviar {attachment} arquivos por mensagem."),
                                     {{"attachment", files_per_message}});
}

}  // namespace

UploadLimits upload_limits(const ChatState& s) {
  UploadLimits out;
  // The full case is handled first because the subtraction is unsigned and would wrap if the list
  // were ever longer than the limit.
  out.remaining = staged_list_full(s) ? 0 : files_per_message - s.staged_files.size();
  // Until the account limits are known, the size fields keep the defaults of UploadLimits.
  if (s.account_limits) {
    out.image_max_bytes = account_limit(*s.account_limits, models::limit_keys::image_max_bytes);
    out.video_max_bytes = account_limit(*s.account_limits, models::limit_keys::video_max_bytes);
  }
  return out;
}

ChatAction open_attachment_picker(ChatState& s) {
  if (!can_stage(s)) return {};
  if (staged_list_full(s)) {
    too_many_files_notice(s);
    return {};
  }
  return {ActionTag::pick_attachments, UploadRequest{upload_limits(s), {}}};
}

ChatAction paste_clipboard_attachment(ChatState& s) {
  if (!can_stage(s) || any_overlay_open(s) || staged_list_full(s)) return {};
  return {ActionTag::paste_attachment, UploadRequest{upload_limits(s), {}}};
}

ChatAction attach_dropped_file(ChatState& s, std::string path) {
  // Reset ahead of the checks, so a refused drop also takes the drop zone off the screen.
  s.file_drag_depth = 0;
  s.drop_zone_shown = false;
  if (!can_stage(s) || any_overlay_open(s)) return {};
  if (staged_list_full(s)) {
    too_many_files_notice(s);
    return {};
  }
  std::vector<std::string> paths;
  paths.push_back(std::move(path));
  // The path goes to a check first; nothing is staged until its result reaches
  // add_picked_attachments.
  return {ActionTag::check_dropped_files, UploadRequest{upload_limits(s), std::move(paths)}};
}

ChatAction add_picked_attachments(ChatState& s, PickedFiles picked) {
  if (!picked) {
    s.notice = std::move(picked.error());
    return {};
  }
  // An empty result without an error changes nothing: no notice, and the confirmation is not
  // opened.
  if (picked->empty()) return {};
  for (auto& file : *picked) {
    // The room is checked again per file, since the list may have filled after the request went
    // out. With three of four places taken, a result of two files stages the first and drops the
    // second.
    if (staged_list_full(s)) break;
    s.staged_files.push_back(std::move(file));
  }
  s.attachments_shown = true;
  return {ActionTag::focus_caption, {}};
}

void remove_pending_attachment(ChatState& s, std::uint64_t position) {
  // The range check ignores a position that no longer exists, such as a second click on a file
  // already removed.
  if (!s.uploading && position < s.staged_files.size()) {
    s.staged_files.erase(s.staged_files.begin() + static_cast<std::ptrdiff_t>(position));
  }
  if (s.staged_files.empty()) s.attachments_shown = false;
}

ChatAction send_with_attachments(ChatState& s) {
  if (!s.open_conversation || s.uploading) return {};
  // The length is checked after the emoji codes are expanded, because the expanded text is what
  // gets sent.
  std::string text = expand_emoji_codes(s);
  if (count_chars(text) > composer_chars) {
    s.notice = i18n::fill_placeholders(
        i18n::tr("A mensagem passa de {max_content_chars} caracteres: encurte o texto para enviar com arquivos."),
        {{"max_content_chars", composer_chars}});
    return {};
  }
  s.uploading = true;
  // Keeps the draft as typed, not the expanded text: message_sent_result compares it with the
  // draft, where the codes are still unexpanded.
  s.uploaded_caption = s.draft;
  std::optional<MessageId> reply;
  if (s.reply_to) reply = s.reply_to->message;
  // staged_files is copied, not moved, so the same files can be sent again after an error.
  return {ActionTag::send_files, SendFiles{*s.open_conversation, std::move(text), s.staged_files, reply}};
}

void message_sent_result(ChatState& s, tl::expected<Message, std::string> result) {
  s.uploading = false;
  // Taken out before the error check, so no caption is left over for a later send. On success a
  // draft of "hello there" sent as "hello" becomes " there"; a draft that no longer starts with
  // the caption stays whole.
  const std::string caption = std::exchange(s.uploaded_caption, {});
  if (!result) {
    s.notice = std::move(result.error());
    return;
  }
  // What was typed while the files went up stays in the composer; the
  // caption they were sent with leaves it.
  if (s.draft.starts_with(caption)) s.draft.erase(0, caption.size());
  s.staged_files.clear();
  s.attachments_shown = false;
  s.reply_to.reset();
  apply_message_created(s, std::move(*result));
}

}  // namespace tegul::chat
