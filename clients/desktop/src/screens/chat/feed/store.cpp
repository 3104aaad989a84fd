/*
 * Stores messages per conversation in trees ordered by id and capped in size, and keeps what hangs
 * on them current: the conversation list's preview and order, typing entries, the call stage's
 * preview and the find bar. A live message enters through apply_message_created, fetched pages
 * through merge_message_page, and both end in insert_message_capped. Lookups return pointers into
 * the state, which a later change to the same list or tree can make stale.
 */
#include "screens/chat/feed/store.hpp"

#include <algorithm>
#include <limits>

#include "screens/chat/handlers.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t preview_chars = 140;
constexpr float new_below_threshold = 240.0f;

void saturating_increment(std::uint32_t& counter) {
  // Stops at the maximum instead of wrapping round to zero.
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
}

bool stage_condition(const ChatState& s, const Message& m) {
  // The stage check has to come first: it is what guarantees that call_ui holds a value.
  return call_stage_shown(s) && m.channel_id == s.call_ui->channel && m.author.id != s.own_user.id;
}

void update_stage_preview(ChatState& s, const Message& m) {
  if (!stage_condition(s, m)) return;
  auto& preview = s.call_stage_preview;
  // Further messages in the same channel add to the count; another channel starts again at one.
  if (preview && preview->channel_id == m.channel_id) {
    if (preview->count < std::numeric_limits<std::uint32_t>::max()) ++preview->count;
  } else {
    preview = CallStagePreview{};
    preview->channel_id = m.channel_id;
    preview->count = 1;
  }
  if (trim(m.content).empty() && !m.attachments.empty()) {
    preview->text = tr("Enviou um anexo");
  } else {
    std::string text = truncate_chars(m.content, preview_chars);
    // Line breaks become spaces, so the preview stays on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    preview->text = std::move(text);
  }
  preview->author_name = m.author.display_name;
  preview->author_id = m.author.id;
}

records::LastMessage last_message_of(const Message& m) {
  records::LastMessage last;
  last.id = m.id;
  last.author_id = m.author.id;
  last.content = truncate_chars(m.content, preview_chars);
  last.created_at = m.created_at;
  last.has_attachment = !m.attachments.empty();
  last.has_sticker = m.sticker.has_value();
  return last;
}

void update_conversation_list(ChatState& s, const Message& m) {
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(),
                         [&](const Channel& c) { return c.id == m.channel_id; });
  if (it == s.conversations.end()) return;
  // Brings the conversation to the front and keeps the order of the others: with C active, A, B, C
  // becomes C, A, B.
  std::rotate(s.conversations.begin(), it, it + 1);
  Channel& conv = s.conversations.front();
  // A message that arrives late or twice must not replace the preview of a newer one.
  if (conv.last_message && conv.last_message->id >= m.id) return;
  conv.last_message = last_message_of(m);
}

void remove_typing(ChatState& s, const Id& channel, const Id& user) {
  auto it = s.typing.find(channel);
  if (it == s.typing.end()) return;
  std::erase_if(it->second, [&](const TypingEntry& t) { return t.user == user; });
  // A channel with nobody typing keeps no empty entry.
  if (it->second.empty()) s.typing.erase(it);
}

bool is_blocked(const ChatState& s, const Id& user) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                     [&](const UserProfile& u) { return u.id == user; });
}

}  // namespace

// Inserts or replaces by id, then trims the chosen end down to the cap. True only when the id was
// not held before.
bool insert_message_capped(MessageTree& tree, Message message, TrimEnd trim_end) {
  MessageId id = message.id;
  auto [it, inserted] = tree.try_emplace(id);
  // A replacement continues the old revision count. Taking over the incoming message's own number
  // could repeat an earlier revision and hide the change.
  if (!inserted) message.revision = it->second.revision + 1;
  it->second = std::move(message);
  while (tree.size() > message_cap) {
    tree.erase(trim_end == TrimEnd::oldest ? tree.cbegin() : std::prev(tree.cend()));
  }
  return inserted;
}

void merge_message_page(ChatState& state, const Id& conversation, std::vector<Message> page) {
  MessageTree& tree = state.messages[conversation];
  // A page wholly older than what is held is history the reader scrolled
  // back to: keep it and let the newest end give way.
  bool older = !tree.empty() && !page.empty() &&
               std::all_of(page.begin(), page.end(), [&](const Message& m) { return m.id < tree.begin()->first; });
  // The direction was settled before the loop, since each insert can move the tree's first id. If
  // 100 to 200 are held, a page of 50 to 99 trims from the newest end; trimming the oldest would
  // throw away the very page just fetched.
  for (auto& m : page) insert_message_capped(tree, std::move(m), older ? TrimEnd::newest : TrimEnd::oldest);
}

std::vector<MessageId> message_window_around(const MessageTree& tree, MessageId anchor, std::size_t before,
                                             std::size_t from) {
  std::vector<MessageId> out;
  // The anchor itself need not be stored. With ids 1, 3, 5, 7, anchor 4, one before and two from
  // it, the split falls on 5 and the result is 3, 5, 7.
  auto split = tree.lower_bound(anchor);
  auto start = split;
  for (std::size_t n = 0; n < before && start != tree.begin(); ++n) --start;
  for (auto it = start; it != split; ++it) out.push_back(it->first);
  std::size_t n = 0;
  for (auto it = split; it != tree.end() && n < from; ++it, ++n) out.push_back(it->first);
  return out;
}

// Updates the list, typing and stage preview for any channel, but stores the message only where a
// tree exists or the conversation is open. True when it was stored as new.
bool apply_message_created(ChatState& state, Message message) {
  update_conversation_list(state, message);
  remove_typing(state, message.channel_id, message.author.id);
  update_stage_preview(state, message);

  // Copied out now, because the message is moved into the tree before these are used again.
  Id channel = message.channel_id;
  Id author = message.author.id;
  MessageId id = message.id;
  bool is_open = state.open_conversation == channel;
  auto tree = state.messages.find(channel);
  if (tree == state.messages.end()) {
    if (!is_open) return false;
    tree = state.messages.emplace(channel, MessageTree{}).first;
  }
  bool is_new = insert_message_capped(tree->second, std::move(message));
  // A repeat of a held message or one's own gets no entrance and does not count as new below.
  if (is_new && is_open && author != state.own_user.id) {
    entrance_add_item(state.entrance_queue, EntranceKind::message, id);
    // Counted only when the reader is more than 240 from the bottom of the feed.
    if (state.feed_bottom_distance > new_below_threshold) saturating_increment(state.new_below_count);
  }
  return is_new;
}

// Acts only when the changed message is the one previewed. Null for the edited message means a
// deletion, and the caller must have taken it out of the tree first.
void refresh_last_message(ChatState& state, const Id& conversation, MessageId changed, const Message* edited) {
  auto conv = std::find_if(state.conversations.begin(), state.conversations.end(),
                           [&](const Channel& c) { return c.id == conversation; });
  if (conv == state.conversations.end() || !conv->last_message || conv->last_message->id != changed) return;
  if (edited) {
    conv->last_message->content = truncate_chars(edited->content, preview_chars);
    return;
  }
  auto tree = state.messages.find(conversation);
  // Falls back to the newest held message if it is older than the deleted one; otherwise the
  // preview is left empty.
  if (tree != state.messages.end() && !tree->second.empty() && tree->second.rbegin()->first < changed) {
    conv->last_message = last_message_of(tree->second.rbegin()->second);
  } else {
    conv->last_message.reset();
  }
}

std::vector<MessageId> find_in_conversation(const ChatState& state) {
  std::vector<MessageId> out;
  if (!state.find_bar || !state.open_conversation) return out;
  std::string query = to_lower(trim(state.find_bar->query));
  auto tree = state.messages.find(*state.open_conversation);
  if (query.empty() || tree == state.messages.end()) return out;
  for (const auto& [id, m] : tree->second) {
    // Messages of blocked users are left out of the matches.
    if (m.author.id != state.own_user.id && is_blocked(state, m.author.id)) continue;
    if (to_lower(m.content).find(query) != std::string::npos) out.push_back(id);
  }
  // The tree runs from oldest to newest; reversed, match 0 is the newest hit.
  std::reverse(out.begin(), out.end());
  return out;
}

ChatAction find_bar_update(ChatState& state, FindBarMessage message) {
  using Kind = FindBarMessage::Kind;
  switch (message.kind) {
    case Kind::open:
      if (!state.open_conversation) return {};
      if (!state.find_bar) state.find_bar = FindBar{};
      return {ActionTag::focus_find, {}};
    case Kind::query: {
      if (!state.find_bar) return {};
      state.find_bar->query = std::move(message.text);
      // A new query starts again at its newest match, as the old index belonged to another list.
      state.find_bar->match = 0;
      auto matches = find_in_conversation(state);
      if (matches.empty()) return {};
      return locate_message(state, matches.front());
    }
    case Kind::step: {
      if (!state.find_bar) return {};
      // Searched anew at each step, since messages may have come or gone since the last one.
      auto matches = find_in_conversation(state);
      if (matches.empty()) return {};
      auto count = static_cast<std::int64_t>(matches.size());
      std::int64_t index = (state.find_bar->match + message.delta) % count;
      // The remainder keeps the sign of a negative index. Among 5 matches, a step of -1 from match
      // 0 gives -1, and adding 5 lands on match 4, the oldest.
      if (index < 0) index += count;
      state.find_bar->match = index;
      return locate_message(state, matches[static_cast<std::size_t>(index)]);
    }
    case Kind::close: state.find_bar.reset(); return {};
  }
  return {};
}

const Message* message_in_open_channel(const ChatState& state, MessageId id) {
  if (!state.open_conversation) return nullptr;
  if (auto tree = state.messages.find(*state.open_conversation); tree != state.messages.end()) {
    if (auto it = tree->second.find(id); it != tree->second.end()) return &it->second;
  }
  // A pinned message can be older than anything held in the tree, so the pin list is searched
  // next.
  if (auto pins = state.pins.find(*state.open_conversation); pins != state.pins.end()) {
    for (const auto& m : pins->second) {
      if (m.id == id) return &m;
    }
  }
  return nullptr;
}

bool call_stage_shown(const ChatState& s) {
  if (!s.call_ui || s.selected_server || !s.open_conversation) return false;
  const CallUi& call = *s.call_ui;
  return call.channel == *s.open_conversation && call.live && !call.dialing && !s.full_screen &&
         s.prefs.call_layout == settings::CallLayout::stage;
}

// A result from the conversations must not be kept: a new message reorders that list, and the
// pointer would then show another channel.
const Channel* find_channel_by_id(const ChatState& state, const Id& id) {
  for (const auto& c : state.conversations) {
    if (c.id == id) return &c;
  }
  // The server channels through their index: thousands of them, among hundreds of servers.
  const auto listing = server_listing(state, id);
  return listing ? listing->second : nullptr;
}

}  // namespace tegul::chat
