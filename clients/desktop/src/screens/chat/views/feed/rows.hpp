#pragma once
// The rows of the open conversation's feed. The walk over the stored
// messages decides, once per view, where days and the new messages begin,
// which messages open a group, and where the waiting messages go; each row
// is then built only when the feed shows it, keyed by what it shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

struct FeedItem {
  enum class Kind : std::uint8_t { new_messages, day, event, message, pending };
  Kind kind = Kind::message;
  bool opens_group = false;  // message: shows avatar, name and time; pending: shows the own name
  std::uint32_t count = 0;   // new_messages: how many
  std::int64_t day = 0;      // day: the local day
  std::uint64_t id = 0;      // event and message: the message; divider: the one under it; pending: the entry's local id
};

// The feed's rows in order: dividers, messages and then the waiting ones.
// `revision` changes whenever the list of rows or their grouping does.
//
// The rows of the stored messages lie mostly in a buffer shared with the
// rows of the views before, which only ever grows at its end: as the
// oldest messages go and new ones come, the next rows take a later stretch
// of it and add theirs after, so a view costs the rows that changed.
struct FeedRows {
  std::vector<FeedItem> head;                    // the first rows, walked afresh
  std::shared_ptr<std::vector<FeedItem>> body;   // then rows body_from up to body_to of this
  std::size_t body_from = 0, body_to = 0;
  std::vector<FeedItem> tail;                    // then the waiting messages' rows
  std::uint64_t revision = 0;
  // The rows from kept_from up to kept_to are the rows from kept_from +
  // kept_shift on of revision kept_since (those of the view before): a
  // virtual list showing that revision keeps them as they are.
  struct Kept {
    std::uint64_t since = 0;
    std::size_t from = 0, to = 0;
    std::ptrdiff_t shift = 0;
  };
  std::optional<Kept> kept;

  std::size_t size() const { return head.size() + (body_to - body_from) + tail.size(); }
  const FeedItem& operator[](std::size_t i) const {
    if (i < head.size()) return head[i];
    i -= head.size();
    if (i < body_to - body_from) return (*body)[body_from + i];
    return tail[i - (body_to - body_from)];
  }
  std::vector<FeedItem> all() const;
};
FeedRows feed_rows(const ChatState& state, const MessageTree& messages, const std::vector<const OutboxEntry*>& pending);
// The same, walked again only when the conversation's list of messages, its
// waiting messages, its new-messages mark or the density changed since the
// last view: the cost of a view then follows what is shown, not the history.
std::shared_ptr<const FeedRows> feed_rows_of(const ChatState& state, const Id& conversation,
                                             const std::vector<const OutboxEntry*>& pending);

// The row's identity in the list: stays with the message or divider.
std::uint64_t feed_item_id(const FeedItem& item);
// The key of a message's row, by which the feed scrolls to it.
tk::ElementKey feed_message_key(MessageId message);

struct RowLook;
// The row, built from its model through a lazy element keyed by that model.
Element feed_item_view(const ChatState& state, const RowLook& look, const MessageTree& messages,
                       const std::vector<const OutboxEntry*>& pending, const FeedItem& item, std::int64_t today);

}  // namespace tegul::chat::views
