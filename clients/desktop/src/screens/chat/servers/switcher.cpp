/*
 * Builds the switcher's result rows from the chat state and carries out the row picked. The
 * selected server and its channels come first, then the other servers, conversations, friends
 * without a direct conversation, and last the messages found. The list is not kept: counting and
 * picking each build it again, so a row number is only good while the state gives the same rows in
 * the same order. Matching is done in lower case, on a query that is trimmed and lowered once.
 */
#include "screens/chat/servers/switcher.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>

#include "notify/rules.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;
using Kind = SwitcherTarget::Kind;

const Guild* find_guild(const ChatState& s, const Id& server) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
  return it == s.servers.end() ? nullptr : &*it;
}

bool is_blocked(const ChatState& s, const Id& user) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                     [&](const UserProfile& u) { return u.id == user; });
}

// Groups do not count, so a friend met only in a group still gets a row.
bool has_direct_conversation(const ChatState& s, const Id& user) {
  for (const Channel& c : s.conversations) {
    if (c.channel_type != ChannelType::direct) continue;
    for (const UserProfile& r : c.recipients) {
      if (r.id == user) return true;
    }
  }
  return false;
}

// Which kinds of row a tab keeps; the Messages tab keeps none of them.
bool tab_keeps(std::uint8_t tab, Kind kind) {
  // The tab is kept as a plain number; one that matches no tab keeps no rows, like Messages.
  switch (static_cast<SwitcherTab>(tab)) {
    case SwitcherTab::all: return true;
    case SwitcherTab::people: return kind == Kind::friend_;
    case SwitcherTab::conversations: return kind == Kind::conversation;
    case SwitcherTab::servers: return kind == Kind::server;
    case SwitcherTab::channels: return kind == Kind::channel;
    default: return false;
  }
}

// Collects the rows that pass the tab and the query, up to the row limit.
struct Rows {
  std::uint8_t tab = 0;
  // Must already be in lower case, since only the titles are lowered when they are compared.
  std::string query;
  std::vector<SwitcherResult> out;

  bool full() const { return out.size() >= switcher_row_limit; }
  bool wants(Kind kind) const { return !full() && tab_keeps(tab, kind); }
  template <class Make>
  void offer(Kind kind, const Make& make) {
    if (!wants(kind)) return;
    // The row is built only after the tab and the limit allow it, so rows that cannot be shown
    // cost nothing.
    SwitcherResult row = make();
    // A friend is also found by the username, which is in the subtitle and not in the title.
    bool match = query.empty() || to_lower(row.title).find(query) != std::string::npos ||
                 (kind == Kind::friend_ && to_lower(row.subtitle).find(query) != std::string::npos);
    if (match) out.push_back(std::move(row));
  }
};

// Between a channel's server and its name in the channel rows' titles.
constexpr std::string_view channel_separator = " \u203a # ";

void offer_server(Rows& rows, const ChatState& s, const Guild& g) {
  rows.offer(Kind::server, [&] {
    return SwitcherResult{g.name, member_count_label(g.member_count),
                          {Kind::server, g.id, std::nullopt, 0}};
  });
  auto channels = s.server_channels.find(g.id);
  // The server's own row may have been the last one to fit, in which case its channels are not
  // looked at.
  if (channels == s.server_channels.end() || !rows.wants(Kind::channel)) return;
  // A title is matched in lower case, made of the server's name and the
  // channel's, each lowered alone: the separator, which case mapping leaves
  // as it is, starts and ends with a space, and no mapping looks across one.
  // The separator's arrow alone would send every title through the slow
  // path of full case mapping.
  std::string lowered = rows.query.empty() ? std::string() : to_lower(g.name);
  lowered += channel_separator;
  // The length to cut back to before each channel, so the server's name is lowered only once. For
  // "Casa" the prefix is 4 bytes plus 7 for the separator in UTF-8, so 11; "geral" is added after
  // it, and the next channel starts from 11 again. A query that matches the prefix keeps every
  // text channel of the server, up to the limit.
  const std::size_t name_at = lowered.size();
  for (const Channel& c : channels->second) {
    if (c.channel_type != ChannelType::text) continue;
    if (!rows.wants(Kind::channel)) return;
    if (!rows.query.empty()) {
      lowered.resize(name_at);
      lowered += to_lower(c.name);
      if (lowered.find(rows.query) == std::string::npos) continue;
    }
    std::string title = g.name;
    title += channel_separator;
    title += c.name;
    // Added directly and not through offer, which would build and lower the whole title again.
    rows.out.push_back(SwitcherResult{std::move(title), g.name, {Kind::channel, c.id, g.id, 0}});
  }
}

SwitcherResult conversation_row(const ChatState& s, const Channel& c) {
  SwitcherResult row{"@ " + conversation_title(s, c), {}, {Kind::conversation, c.id, std::nullopt, 0}};
  if (c.channel_type == ChannelType::group) {
    row.subtitle = group_size_label(c.recipients.size());
  } else {
    // Shows the other person's username; the subtitle stays empty when the only recipient is the
    // user.
    for (const UserProfile& r : c.recipients) {
      if (r.id == s.own_user.id) continue;
      row.subtitle = "@" + r.username;
      break;
    }
  }
  return row;
}

// Where a message was written, as its result row names it.
std::string message_place(const ChatState& s, const Id& channel) {
  for (const Channel& c : s.conversations) {
    if (c.id == channel) return conversation_title(s, c);
  }
  for (const auto& [server, channels] : s.server_channels) {
    for (const Channel& c : channels) {
      if (c.id != channel) continue;
      // A channel that does not name its server belongs to the one it is listed under.
      const Guild* g = find_guild(s, c.guild_id.value_or(server));
      return (g ? g->name : std::string()) + " · #" + c.name;
    }
  }
  return {};
}

std::string query_of(const Switcher& switcher) { return to_lower(trim(switcher.query)); }

}  // namespace

std::vector<SwitcherResult> switcher_results(const ChatState& s) {
  if (!s.switcher) return {};
  return switcher_results(s, *s.switcher);
}

std::vector<SwitcherResult> switcher_results(const ChatState& s, const Switcher& switcher) {
  Rows rows;
  rows.tab = switcher.filter;
  rows.query = query_of(switcher);
  // Offered first so that its channels get their rows before the other servers use up the limit.
  if (s.selected_server) {
    if (const Guild* g = find_guild(s, *s.selected_server)) offer_server(rows, s, *g);
  }
  for (const Guild& g : s.servers) {
    // Skips the server already offered above; with none selected, nothing is skipped.
    if (s.selected_server != g.id) offer_server(rows, s, g);
  }
  for (const Channel& c : s.conversations) rows.offer(Kind::conversation, [&] { return conversation_row(s, c); });
  for (const auto& r : s.relationships) {
    // Such a friend is already reached through the conversation's row.
    if (r.kind != records::RelationshipKind::friend_ || has_direct_conversation(s, r.user.id)) continue;
    rows.offer(Kind::friend_, [&] {
      return SwitcherResult{r.user.display_name,
                            fill_placeholder(tr("@{usuario} · amigo"), "{usuario}", r.user.username),
                            {Kind::friend_, r.user.id, std::nullopt, 0}};
    });
  }
  std::vector<SwitcherResult> out = std::move(rows.out);
  auto tab = static_cast<SwitcherTab>(switcher.filter);
  if (tab == SwitcherTab::all || tab == SwitcherTab::messages) {
    auto messages = switcher_message_search(s, rows.query);
    // Messages have a limit of their own, on top of the row limit. The search returns the newest
    // first, so the cut drops the oldest.
    if (messages.size() > switcher_message_limit) messages.resize(switcher_message_limit);
    std::move(messages.begin(), messages.end(), std::back_inserter(out));
  }
  return out;
}

// Expects the query in lower case. Below two characters it finds nothing, so an empty query lists
// no messages.
std::vector<SwitcherResult> switcher_message_search(const ChatState& s, std::string_view query) {
  if (count_chars(query) < 2) return {};
  // Keeps the time and id beside the finished row, because the sort needs them and the row is all
  // that is returned.
  struct Found {
    json::Time at;
    MessageId id;
    SwitcherResult row;
  };
  std::vector<Found> found;
  for (const auto& [channel, tree] : s.messages) {
    // Looked up at the channel's first match and reused for the others, so channels without a
    // match cost no lookup.
    std::optional<std::string> place;
    for (const auto& [mid, m] : tree) {
      // Messages by blocked users are left out; the user's own skip that search.
      if (m.author.id != s.own_user.id && is_blocked(s, m.author.id)) continue;
      if (to_lower(m.content).find(query) == std::string::npos) continue;
      if (!place) place = message_place(s, channel);
      found.push_back({m.created_at, mid,
                       {*place, m.author.display_name + ": " + notify::notification_preview_text(m.content),
                        {Kind::message, channel, std::nullopt, mid}}});
    }
  }
  // Newest first; messages written at the same instant by their ids, so the
  // order never depends on how the conversations are stored.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return std::tie(a.at, a.id) > std::tie(b.at, b.id); });
  std::vector<SwitcherResult> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.row));
  return out;
}

bool changes_switcher_alone(MessageTag tag) {
  return tag == MessageTag::switcher_query || tag == MessageTag::switcher_filter;
}

// Builds the full list to count it, which keeps the number in line with what switcher_pick can
// reach.
std::size_t switcher_row_count(const ChatState& s) { return switcher_results(s).size(); }

// A row that is negative or past the end changes nothing: the switcher stays open and the action
// is left as it was passed in.
void switcher_pick(ChatAction& action, ChatState& s, std::int64_t row) {
  if (row < 0) return;
  // Has to come before the switcher is closed, because without an open switcher the list is empty.
  auto results = switcher_results(s);
  if (static_cast<std::uint64_t>(row) >= results.size()) return;
  const SwitcherTarget target = results[static_cast<std::size_t>(row)].target;
  s.switcher.reset();
  switch (target.kind) {
    case Kind::server: action = select_server(s, target.id); return;
    case Kind::channel: action = goto_channel(s, target.id); return;
    case Kind::conversation: action = open_dm_by_id(s, target.id); return;
    case Kind::friend_: action = {ActionTag::open_direct, target.id}; return;
    case Kind::message: {
      // A loaded message is scrolled to; one no longer loaded brings the page
      // around it, which replaces loading the newest page.
      action = goto_channel(s, target.id);
      // Only when the channel did open; otherwise the action from goto_channel stands.
      if (s.open_conversation == target.id) action = locate_message(s, target.message);
      return;
    }
  }
}

}  // namespace tegul::chat
