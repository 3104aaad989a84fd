/*
 * Applies the service's events to the messages, pin lists and conversation previews held in the
 * chat state, and paces the polling for seen-by counts. A change to a stored message's reactions,
 * text, pin mark or seen count also raises its revision. Polling is a round trip:
 * seen_counts_request_due marks a request as in flight and hands it out, and apply_seen_counts
 * must get the answer, a failure included, or the tracked channel is asked about no more.
 * Switching channels drops the counts but keeps what is known of failures and unavailability.
 */
#include "screens/chat/feed/message_ops.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "screens/chat/pickers/attachment_cache.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/typing.hpp"

namespace tegul::chat {
namespace {

// Null when the channel has no tree or the tree lacks the id. The pointer leads into the tree, so
// it must not be used after that message is erased.
Message* stored(ChatState& s, const Id& channel, MessageId id) {
  auto tree = s.messages.find(channel);
  if (tree == s.messages.end()) return nullptr;
  auto it = tree->second.find(id);
  return it == tree->second.end() ? nullptr : &it->second;
}

using namespace std::chrono_literals;

constexpr auto seen_unavailable_wait = 300s;
constexpr auto seen_unchanged_wait = 20s;
constexpr auto seen_changed_wait = 5s;

// The wait after `failures` failed requests in a row: twice the usual pace
// for the first, doubling with each one, at most the wait of a channel
// without counts.
std::chrono::seconds seen_failure_wait(std::uint32_t failures) {
  // With the usual 20 s: one failure gives 40 s, two 80 s, three 160 s, and four reach 320 s, cut
  // to 300 s. The loop stops at the limit, so a huge failure count cannot overflow the wait.
  std::chrono::seconds wait = seen_unchanged_wait;
  for (std::uint32_t i = 0; i < failures && wait < seen_unavailable_wait; ++i) wait *= 2;
  return std::min<std::chrono::seconds>(wait, seen_unavailable_wait);
}

// A fresh record for the channel (or none) that keeps what the service said.
void track_seen_counts(SeenCountsState& seen, std::optional<Id> channel) {
  // Fields not copied here fall back to their defaults, which drops the counts, the ids sent and
  // the time of the last request.
  SeenCountsState fresh;
  fresh.channel = std::move(channel);
  fresh.unavailable_since = std::move(seen.unavailable_since);
  fresh.failures = seen.failures;
  fresh.failed_at = seen.failed_at;
  seen = std::move(fresh);
}

}  // namespace

void apply_reaction_event(ChatState& s, records::ReactionPayload p, bool added) {
  bool own = p.user_id == s.own_user.id;
  // Only someone else's new reaction in the open conversation gets an entrance. This must come
  // before the emoji is moved into the list below.
  if (added && !own && s.open_conversation == p.channel_id)
    entrance_add_message(s.entrance_queue, p.message_id, p.emoji);
  Message* m = stored(s, p.channel_id, p.message_id);
  if (!m) return;
  ++m->revision;
  auto& reactions = m->reactions;
  auto it =
      std::find_if(reactions.begin(), reactions.end(), [&](const records::Reaction& r) { return r.emoji == p.emoji; });
  if (it == reactions.end()) {
    if (added) reactions.push_back({std::move(p.emoji), 1, own});
    return;
  }
  if (added) {
    ++it->count;
    if (own) it->me = true;
    return;
  }
  // The last reaction takes its entry along, so none is left standing with a count of zero.
  if (it->count <= 1) {
    reactions.erase(it);
    return;
  }
  --it->count;
  if (own) it->me = false;
}

void apply_message_deleted(ChatState& s, const records::MessageDeletePayload& p) {
  // The divider is counted from the newest message: a new one of someone
  // else going away leaves one fewer below it, or the divider would climb
  // above a message read before.
  if (s.unread_divider && s.unread_divider->channel == p.channel_id) {
    // Both lookups read the tree, so this has to run before the message is taken out of it below.
    // Own messages and notices leave the count alone.
    const Message* m = stored(s, p.channel_id, p.id);
    const std::optional<UnreadMark> mark = first_unread_message(s);
    if (m && mark && p.id >= mark->message && m->author.id != s.own_user.id && !records::is_notice(m->message_type))
      --s.unread_divider->count;
  }
  // Extracted rather than erased, because the message's content is still needed to release its
  // attachments' media.
  if (auto tree = s.messages.find(p.channel_id); tree != s.messages.end()) {
    if (auto node = tree->second.extract(p.id)) {
      std::vector<Message> gone;
      gone.push_back(std::move(node.mapped()));
      forget_attachment_media(s, std::move(gone));
    }
  }
  // Comes after the removal: the replacement preview is the newest message left in the tree.
  refresh_last_message(s, p.channel_id, p.id, nullptr);
  if (auto pins = s.pins.find(p.channel_id); pins != s.pins.end()) {
    std::erase_if(pins->second, [&](const Message& m) { return m.id == p.id; });
  }
  // A menu, edit or reply aimed at the deleted message would refer to nothing, so each is closed.
  if (s.message_menu == p.id) s.message_menu.reset();
  if (s.editing && s.editing->message == p.id) s.editing.reset();
  if (s.reply_to && s.reply_to->message == p.id) s.reply_to.reset();
}

void apply_message_edited(ChatState& s, Message message) {
  refresh_last_message(s, message.channel_id, message.id, &message);
  if (Message* m = stored(s, message.channel_id, message.id)) {
    m->content = message.content;
    m->edited_at = message.edited_at;
    m->pinned = message.pinned;
    ++m->revision;
  }
  // The pin list holds copies of its own, so the edit has to be written there as well.
  if (auto pins = s.pins.find(message.channel_id); pins != s.pins.end()) {
    for (auto& m : pins->second) {
      if (m.id != message.id) continue;
      m.content = message.content;
      m.edited_at = message.edited_at;
    }
  }
}

bool apply_edit_answered(ChatState& s, bool taken) {
  // The exchange clears the sent edit whatever the answer, so one answer cannot reopen it twice.
  auto sent = std::exchange(s.edit_sent, std::nullopt);
  if (taken || !sent || s.editing || !s.draft.empty() || s.open_conversation != sent->conversation) return false;
  // The message may have been deleted while the edit was on its way; then there is nothing left to
  // edit.
  if (!stored(s, sent->conversation, sent->message)) return false;
  s.editing = EditingMessage{std::move(sent->text), sent->message};
  return true;
}

void apply_pins_failed(ChatState& s, const Id& conversation, std::string error) {
  // The entry holds the error text until a successful load erases it.
  s.pin_requests[conversation] = std::move(error);
}

void apply_pins_loaded(ChatState& s, const Id& conversation, std::vector<Message> pins) {
  s.pin_requests.erase(conversation);
  s.pins[conversation] = std::move(pins);
}

void apply_pin_update(ChatState& s, const records::PinPayload& p) {
  std::optional<Message> copy;
  if (Message* m = stored(s, p.channel_id, p.message_id)) {
    m->pinned = p.pinned;
    ++m->revision;
    // Copied after the flag is set, so the pin list's copy already reads as pinned.
    copy = *m;
  }
  auto pins = s.pins.find(p.channel_id);
  // Without a fetched list nothing is started here: a list of one pin would look like the whole
  // set.
  if (pins == s.pins.end()) return;
  auto& list = pins->second;
  // Erasing first keeps a repeated pin event from listing the message twice. The sort then puts
  // the highest id on top.
  std::erase_if(list, [&](const Message& m) { return m.id == p.message_id; });
  if (p.pinned && copy) {
    list.push_back(std::move(*copy));
    std::stable_sort(list.begin(), list.end(), [](const Message& a, const Message& b) { return a.id > b.id; });
  }
}

std::vector<MessageId> recent_message_ids(const ChatState& s, const Id& channel) {
  std::vector<MessageId> out;
  auto tree = s.messages.find(channel);
  if (tree == s.messages.end()) return out;
  // Walks from the newest message back and stops at 25 own ones, so the ids come out newest first.
  for (auto it = tree->second.rbegin(); it != tree->second.rend() && out.size() < 25; ++it) {
    if (it->second.author.id == s.own_user.id) out.push_back(it->first);
  }
  return out;
}

// Checks each reason to hold back and, when none applies, records the request as sent before
// returning it. The caller must therefore really send what it gets.
std::optional<SeenCountsRequest> seen_counts_request_due(ChatState& s, Instant now) {
  if (!s.open_conversation || !s.window_focused || !is_guild_text_channel(s, *s.open_conversation)) {
    return std::nullopt;
  }
  SeenCountsState& seen = s.seen_counts;
  const Id channel = *s.open_conversation;
  // Cut to whole seconds: 4.9 s counts as 4 and still falls short of a 5 s wait.
  auto since = [&](Instant then) { return std::chrono::duration_cast<std::chrono::seconds>(now - then); };
  // A channel just opened starts a fresh record, so neither a request in flight nor the pace of
  // the previous channel holds it back.
  if (seen.channel != channel) {
    track_seen_counts(seen, channel);
  } else if (seen.in_flight) {
    return std::nullopt;
  }
  if (auto off = seen.unavailable_since.find(channel); off != seen.unavailable_since.end()) {
    if (since(off->second) < seen_unavailable_wait) return std::nullopt;
    seen.unavailable_since.erase(off);
  }
  if (seen.failed_at && since(*seen.failed_at) < seen_failure_wait(seen.failures)) {
    return std::nullopt;
  }
  std::vector<MessageId> ids = recent_message_ids(s, channel);
  if (ids.empty()) return std::nullopt;
  // The same ids wait 20 s, a changed list only 5 s. With 12 s gone, a newly sent own message lets
  // the request through, while an unchanged list still waits; at 3 s neither goes.
  if (seen.last_request && since(*seen.last_request) < seen_unchanged_wait) {
    if (ids == seen.sent_ids || since(*seen.last_request) < seen_changed_wait) return std::nullopt;
  }
  seen.in_flight = true;
  seen.last_request = now;
  seen.sent_ids = ids;
  return SeenCountsRequest{channel, std::move(ids)};
}

void apply_seen_counts(ChatState& s, const Id& channel, std::optional<records::SeenCounts> result, Instant now) {
  SeenCountsState& seen = s.seen_counts;
  // What the answer says of the service holds whichever channel is open now.
  if (!result) {
    // Held at the maximum, since wrapping to zero would bring the wait back to its shortest.
    if (seen.failures < std::numeric_limits<std::uint32_t>::max()) ++seen.failures;
    seen.failed_at = now;
  } else {
    seen.failures = 0;
    seen.failed_at.reset();
    if (result->available) {
      seen.unavailable_since.erase(channel);
    } else {
      seen.unavailable_since[channel] = now;
    }
  }
  // An answer for a channel no longer tracked must not clear the flag or replace the counts of the
  // current one.
  if (seen.channel != channel) return;
  seen.in_flight = false;
  // A failed request leaves the old counts on show.
  if (!result) return;
  // The old counts are set aside for the comparison below; the clear gives the moved-from map a
  // known empty state.
  std::map<MessageId, std::uint32_t> before = std::move(seen.counts);
  seen.counts.clear();
  if (result->available) {
    for (const auto& c : result->counts) seen.counts[c.message_id] = c.count;
  }
  // A message whose count came, went or changed is drawn anew.
  auto tree = s.messages.find(channel);
  if (tree == s.messages.end()) return;
  auto bump = [&](MessageId id) {
    if (auto it = tree->second.find(id); it != tree->second.end()) ++it->second.revision;
  };
  // This pass finds counts that went or changed, the next one those that are new. From {1: 2, 2:
  // 5} to {2: 6, 3: 1}, messages 1 and 2 are raised here and 3 there.
  for (const auto& [id, count] : before) {
    auto now_count = seen.counts.find(id);
    if (now_count == seen.counts.end() || now_count->second != count) bump(id);
  }
  for (const auto& [id, count] : seen.counts) {
    if (!before.contains(id)) bump(id);
  }
}

// Empty means unknown, which differs from a known count of zero.
std::optional<std::uint32_t> message_seen_count(const ChatState& s, const Id& channel, MessageId message) {
  if (s.seen_counts.channel != channel || !is_guild_text_channel(s, channel)) return std::nullopt;
  auto it = s.seen_counts.counts.find(message);
  if (it == s.seen_counts.counts.end()) return std::nullopt;
  return it->second;
}

// The counts go; what the service said of itself stays.
void reset_seen_counts(ChatState& s) { track_seen_counts(s.seen_counts, std::nullopt); }

}  // namespace tegul::chat
