/*
 * Applies loaded pages and a joined server to the chat state and returns the follow-up action, if
 * there is one. Both page handlers merge first and only then look for a message the reader is
 * waiting for, since the page may have brought it. The follow-ups depend on the conversation still
 * being open, because the reader may have moved on before the answer came.
 */
#include "screens/chat/feed/history.hpp"

#include <algorithm>
#include <utility>

#include "screens/chat/handlers.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"

namespace tegul::chat {

ChatAction apply_history_loaded(ChatState& s, const Id& conversation, std::vector<Message> page, std::size_t asked) {
  // Measured before the page is moved into the merge: 49 messages for 50 asked mean there is
  // nothing older.
  const bool whole = page.size() < asked;
  merge_message_page(s, conversation, std::move(page));
  if (whole) s.history_complete.insert(conversation);
  if (s.open_conversation != conversation) return {};
  ChatAction jump;
  if (s.pending_jump && s.pending_jump->first == conversation) {
    // Taking the jump out of the state makes it happen once; a later page of the same conversation
    // will not repeat it.
    const MessageId target = std::exchange(s.pending_jump, std::nullopt)->second;
    jump = locate_message(s, target);
  }
  if (!s.window_focused) return jump;
  return batch_of({mark_open_channel_read(s), std::move(jump)});
}

ChatAction apply_older_loaded(ChatState& s, const Id& conversation, MessageId before,
                              tl::expected<std::vector<Message>, std::monostate> page) {
  // Cleared on success and failure alike, otherwise the conversation would still count as loading.
  s.history_in_flight.erase(conversation);
  // A locate request waits for a message of the open conversation not loaded yet.
  const bool awaited = s.open_conversation == conversation && s.scroll_target &&
                       !message_in_open_channel(s, *s.scroll_target);
  if (!page) {
    if (awaited) {
      s.scroll_target.reset();
      s.notice = tr("Não consegui carregar a conversa. Tente de novo.");
    }
    return {};
  }
  if (page->size() < older_page_size) s.history_complete.insert(conversation);
  merge_message_page(s, conversation, std::move(*page));
  if (!awaited) return {};
  if (message_in_open_channel(s, *s.scroll_target)) {
    s.highlighted_message = s.scroll_target;
    return {ActionTag::reveal_message, MessageRef{conversation, *s.scroll_target}};
  }
  // With target 700 this is the page asked for before 701. A page with another bound proves
  // nothing about the target, so the request keeps waiting.
  if (before == *s.scroll_target + 1) {
    // The page that should have ended with it came without it: it was deleted.
    s.scroll_target.reset();
    s.notice = tr("Essa mensagem não está mais disponível.");
  }
  return {};
}

ChatAction dm_peer_profile_request(ChatState& s, const Id& conversation) {
  if (s.open_conversation != conversation) return {};
  const Channel* channel = find_channel_by_id(s, conversation);
  if (!channel || channel->channel_type != records::ChannelType::direct) return {};
  for (const UserProfile& person : channel->recipients) {
    if (person.id == s.own_user.id) continue;
    // The insert both tests and records the request, so a second call finds the id and asks for
    // nothing. A profile already loaded is not recorded.
    if (s.public_profiles.contains(person.id) || !s.profile_requests.insert(person.id).second) return {};
    return {ActionTag::fetch_public_profile, person.id};
  }
  return {};
}

ChatAction apply_guild_joined(ChatState& s, Guild server) {
  s.join_dialog.reset();
  // Copied first, because the server is moved away on the next line, and it must be listed before
  // it can be selected.
  const Id id = server.id;
  apply_guild(s, std::move(server));
  return select_server(s, id);
}

}  // namespace tegul::chat
