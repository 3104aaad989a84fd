#pragma once
// The quick switcher's rows: servers, their text channels, conversations,
// friends without a conversation and loaded messages matching the typed
// query under the chosen tab; and opening the picked row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The switcher's tabs, in the order their buttons appear.
enum class SwitcherTab : std::uint8_t { all = 0, people = 1, conversations = 2, servers = 3, channels = 4, messages = 5 };

// Where a row leads: a server; a text channel of a server; a direct or group
// conversation; a friend (the one-to-one conversation with them); or a loaded
// message in its channel.
struct SwitcherTarget {
  enum class Kind : std::uint8_t { server = 0, channel = 1, conversation = 2, friend_ = 3, message = 4 };
  Kind kind = Kind::server;
  Id id;                     // the server, channel, conversation, user, or the message's channel
  std::optional<Id> server;  // channel: its server
  MessageId message = 0;     // message
  friend bool operator==(const SwitcherTarget&, const SwitcherTarget&) = default;
};

struct SwitcherResult {
  std::string title;
  std::string subtitle;
  SwitcherTarget target;
  friend bool operator==(const SwitcherResult&, const SwitcherResult&) = default;
};

inline constexpr std::size_t switcher_row_limit = 8;
inline constexpr std::size_t switcher_message_limit = 5;

// The rows for the open switcher's query and tab: at most 8 servers,
// channels, conversations and friends, then on the tabs All and Messages at
// most 5 messages. Empty while the switcher is closed.
std::vector<SwitcherResult> switcher_results(const ChatState& state);
// The same for that switcher record (one closing, say).
std::vector<SwitcherResult> switcher_results(const ChatState& state, const Switcher& switcher);
// The loaded messages whose text holds `query` (already trimmed and lower
// case), newest first; none for a query shorter than two characters.
std::vector<SwitcherResult> switcher_message_search(const ChatState& state, std::string_view query);
std::size_t switcher_row_count(const ChatState& state);
// Whether a message changes the open switcher alone, and nothing beneath it.
bool changes_switcher_alone(MessageTag tag);
// Closes the switcher and goes where the row at `row` leads; a row past the
// end of the results does nothing.
void switcher_pick(ChatAction& action, ChatState& state, std::int64_t row);

}  // namespace tegul::chat
