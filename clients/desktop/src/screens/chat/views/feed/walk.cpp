#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {
namespace {

using Kind = FeedItem::Kind;

constexpr std::int64_t group_gap_seconds = 300;

// The time from one message to the next in whole seconds, truncated toward
// zero: 300.9 s counts as 300.
std::int64_t whole_seconds_between(const records::Time& from, const records::Time& to) {
  std::int64_t seconds = to.seconds - from.seconds;
  std::int64_t nanos = static_cast<std::int64_t>(to.nanos) - static_cast<std::int64_t>(from.nanos);
  seconds += nanos / 1'000'000'000;
  nanos %= 1'000'000'000;
  if (seconds > 0 && nanos < 0) --seconds;
  if (seconds < 0 && nanos > 0) ++seconds;
  return seconds;
}

// The walk over the stored messages: what it carries from one message to
// the next. A message opens a group unless it follows an ordinary message
// of the same author on the same day by at most five minutes.
struct Walk {
  std::optional<std::int64_t> day;
  bool anchored = false;  // the previous message was an ordinary one
  Id anchor_author;
  records::Time anchor_time;

  void step(std::vector<FeedItem>& items, RowKey& revision, const Message& m, const std::optional<UnreadMark>& mark,
            bool compact) {
    if (mark && mark->message == m.id) {
      items.push_back({Kind::new_messages, false, mark->count, 0, m.id});
      revision.add(std::uint8_t{1}).add(mark->count);
    }
    const std::int64_t today = feed_local_day(m.created_at);
    const bool new_day = today != day;
    if (new_day) items.push_back({Kind::day, false, 0, today, m.id});
    day = today;
    if (records::is_notice(m.message_type)) {
      items.push_back({Kind::event, false, 0, 0, m.id});
      anchored = false;
      revision.add(m.id).add(std::uint8_t{2});
      return;
    }
    const bool opens = new_day || compact || !anchored || anchor_author != m.author.id ||
                       whole_seconds_between(anchor_time, m.created_at) > group_gap_seconds;
    items.push_back({Kind::message, opens, 0, 0, m.id});
    revision.add(m.id).add(opens);
    anchored = true;
    anchor_author = m.author.id;
    anchor_time = m.created_at;
  }
};

void push_pending(FeedRows& out, RowKey& revision, const Walk& walk, const Id& own,
                  const std::vector<const OutboxEntry*>& pending) {
  bool continues = walk.anchored && walk.anchor_author == own;
  for (const OutboxEntry* e : pending) {
    out.tail.push_back({Kind::pending, !continues, 0, 0, e->local_id});
    revision.add(e->local_id).add(std::uint8_t{3});
    continues = true;
  }
  revision.add(out.size());
  out.revision = revision.value();
}

bool is_row_of_message(const FeedItem& item) { return item.kind == Kind::message || item.kind == Kind::event; }

// Past this many rows let go at the start of the shared buffer, and more
// than it still holds, the rows move to a buffer of their own.
constexpr std::size_t compact_after = 4096;

// What the last walk saw, so that the next view can reuse its rows.
struct Memo {
  const MessageTree* tree = nullptr;
  Id conversation;
  std::size_t size = 0;
  MessageId first = 0, last = 0;
  std::optional<UnreadMark> mark;
  std::vector<std::uint64_t> pending;
  settings::Density density = settings::Density::comfortable;
  Id own;
  std::shared_ptr<const FeedRows> rows;
  std::size_t message_items = 0;  // the rows before the waiting messages
  Walk walk;                      // as it stood after the last stored message
};

// The rows of the messages kept from the last walk when the history only
// lost its oldest messages and gained newer ones; nothing when anything else
// changed.
std::optional<FeedRows> extend(const Memo& memo, const MessageTree& messages, bool compact, Walk& walk) {
  const FeedRows& old = *memo.rows;
  const MessageId first = messages.begin()->first;
  std::size_t kept_from = 0;  // the old rows from the new first message on
  if (first != memo.first) {
    std::size_t removed = 0;
    while (kept_from < memo.message_items && !(is_row_of_message(old[kept_from]) && old[kept_from].id >= first)) {
      if (is_row_of_message(old[kept_from])) ++removed;
      ++kept_from;
    }
    if (kept_from == memo.message_items || old[kept_from].id != first) return std::nullopt;
    if (memo.size < removed) return std::nullopt;
    const std::size_t appended = static_cast<std::size_t>(std::distance(messages.upper_bound(memo.last), messages.end()));
    if (memo.size - removed + appended != messages.size()) return std::nullopt;
  } else {
    const std::size_t appended = static_cast<std::size_t>(std::distance(messages.upper_bound(memo.last), messages.end()));
    if (memo.size + appended != messages.size()) return std::nullopt;
  }
  FeedRows out;
  RowKey revision;
  revision.add(old.revision);
  std::size_t kept_begin = 0;  // the first old row kept as it was
  if (kept_from > 0) {
    // The new first message opens the feed: its day and its group start afresh.
    Walk head;
    head.step(out.head, revision, messages.begin()->second, memo.mark, compact);
    kept_begin = kept_from + 1;
    if (messages.size() == 1) walk = head;
  }
  const std::size_t walked = out.head.size();
  // The old rows kept: those of its head, then a stretch of its buffer.
  for (std::size_t i = kept_begin; i < std::min(old.head.size(), memo.message_items); ++i) out.head.push_back(old.head[i]);
  std::shared_ptr<std::vector<FeedItem>> body = old.body;
  std::size_t from = old.body_from + (kept_begin > old.head.size() ? kept_begin - old.head.size() : 0);
  std::size_t to = old.body_to;
  const bool crowded = from > compact_after && from > to - from;
  if (!body || to != body->size() || crowded) {
    // A buffer of their own: the rows after these are not theirs to add to.
    auto own = std::make_shared<std::vector<FeedItem>>();
    own->reserve(to - from + 64);
    if (body) own->assign(body->begin() + static_cast<std::ptrdiff_t>(from), body->begin() + static_cast<std::ptrdiff_t>(to));
    body = std::move(own);
    from = 0;
    to = body->size();
  }
  // The new messages' rows go on at the end of the buffer.
  for (auto it = messages.upper_bound(memo.last); it != messages.end(); ++it) {
    walk.step(*body, revision, it->second, memo.mark, compact);
  }
  out.body = std::move(body);
  out.body_from = from;
  out.body_to = out.body->size();
  out.revision = revision.value();
  const std::size_t kept = memo.message_items - kept_begin;
  out.kept = FeedRows::Kept{old.revision, walked, walked + kept,
                            static_cast<std::ptrdiff_t>(kept_begin) - static_cast<std::ptrdiff_t>(walked)};
  return out;
}

// The rows of a fresh walk over all the stored messages.
FeedRows walk_all(const MessageTree& messages, const std::optional<UnreadMark>& mark, bool compact, Walk& walk,
                  std::size_t pending) {
  FeedRows rows;
  rows.body = std::make_shared<std::vector<FeedItem>>();
  rows.body->reserve(messages.size() + messages.size() / 8 + pending + 2);
  RowKey revision;
  walk = Walk{};
  for (const auto& [id, m] : messages) walk.step(*rows.body, revision, m, mark, compact);
  rows.body_to = rows.body->size();
  rows.revision = revision.value();
  return rows;
}

}  // namespace

std::vector<FeedItem> FeedRows::all() const {
  std::vector<FeedItem> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

FeedRows feed_rows(const ChatState& s, const MessageTree& messages, const std::vector<const OutboxEntry*>& pending) {
  const std::optional<UnreadMark> mark = first_unread_message(s);
  const bool compact = s.prefs.density == settings::Density::compact;
  Walk walk;
  FeedRows out = walk_all(messages, mark, compact, walk, pending.size());
  RowKey revision;
  revision.add(out.revision);
  push_pending(out, revision, walk, s.own_user.id, pending);
  return out;
}

std::shared_ptr<const FeedRows> feed_rows_of(const ChatState& s, const Id& conversation,
                                             const std::vector<const OutboxEntry*>& pending) {
  static Memo memo;
  const MessageTree& messages = s.messages.at(conversation);
  Memo now;
  now.tree = &messages;
  now.conversation = conversation;
  now.size = messages.size();
  if (!messages.empty()) {
    now.first = messages.begin()->first;
    now.last = messages.rbegin()->first;
  }
  now.mark = first_unread_message(s);
  for (const OutboxEntry* e : pending) now.pending.push_back(e->local_id);
  now.density = s.prefs.density;
  now.own = s.own_user.id;
  const bool same_feed = memo.rows && memo.tree == now.tree && memo.conversation == now.conversation &&
                         memo.mark == now.mark && memo.density == now.density && memo.own == now.own;
  if (same_feed && memo.size == now.size && memo.first == now.first && memo.last == now.last &&
      memo.pending == now.pending) {
    return memo.rows;
  }
  const bool compact = now.density == settings::Density::compact;
  std::optional<FeedRows> rows;
  now.walk = memo.walk;
  if (same_feed && !messages.empty() && memo.size > 0 && now.first >= memo.first && now.last >= memo.last) {
    rows = extend(memo, messages, compact, now.walk);
  }
  if (!rows) rows = walk_all(messages, now.mark, compact, now.walk, pending.size());
  now.message_items = rows->size();
  RowKey revision;
  revision.add(rows->revision);
  push_pending(*rows, revision, now.walk, now.own, pending);
  now.rows = std::make_shared<const FeedRows>(std::move(*rows));
  memo = std::move(now);
  return memo.rows;
}

}  // namespace tegul::chat::views
