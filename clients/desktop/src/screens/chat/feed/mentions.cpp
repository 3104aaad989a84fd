/*
 * Derives what the chat views show from the state: mention suggestions for the draft, the first
 * unread message, presence codes, member sections and a fingerprint of the view. Most of it only
 * reads the state; insert_mention is the exception and rewrites the end of the draft. Suggestions
 * start from the query after the last @, and both the insertion and the fingerprint go through
 * that same search. The fingerprint gathers chosen fields as bytes in a fixed order and hashes
 * them into one number.
 */
#include "screens/chat/feed/mentions.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "screens/chat/indexes.hpp"
#include "screens/chat/looks/look.hpp"
#include "calls/stage.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;

constexpr std::size_t suggestion_limit = 5;

bool is_query_char(unsigned char c) {
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so accented letters pass without
  // being decoded.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends flags, words and ids to the bytes the fingerprint hashes.
struct Fingerprint {
  std::string bytes;
  void flag(bool b) { bytes.push_back(b ? '\1' : '\0'); }
  // Writes the value in the machine's own byte order, at a fixed width of eight bytes.
  void word(std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void id(const Id& v) { bytes.append(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size()); }
  // The leading word tells an absent value from a present one, so no id and an id of zeros give
  // different bytes.
  void maybe(const std::optional<Id>& v) {
    word(v ? 1 : 0);
    if (v) id(*v);
  }
  void maybe(const std::optional<MessageId>& v) {
    word(v ? 1 : 0);
    if (v) word(*v);
  }
};

std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

// The order matters: each line works on what the lines before it have just changed.
void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

}  // namespace

// SipHash-1-3: one round for each eight-byte word and three to finish. The same keys and data give
// the same result, so the number can stand in for the data in comparisons.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  // Rounds down to whole words: 21 bytes give 16 here and leave 5 for the last word.
  std::size_t full = data.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8) {
    std::uint64_t m = 0;
    // Copying avoids the misaligned read that a pointer cast could make.
    std::memcpy(&m, data.data() + i, 8);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The last word holds the length's low byte at the top and up to seven leftover bytes below it.
  // For 21 bytes, the top byte is 21 and bytes 16 to 20 are shifted by 0 to 32 bits. It is mixed
  // in even when nothing is left over, so the length always counts.
  std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xff) << 56;
  for (std::size_t i = full; i < data.size(); ++i) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * (i - full));
  }
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

// The query must run to the end of the draft: "oi @ma" gives "ma" and a lone "@" gives an empty
// query, while "oi @ma " gives none because the space ends it.
std::optional<std::string_view> mention_query_at_end(std::string_view draft) {
  auto at = draft.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  // An @ inside a word, as in a mail address, does not start a mention.
  if (at > 0 && !is_space(draft[at - 1])) return std::nullopt;
  std::string_view query = draft.substr(at + 1);
  for (char c : query) {
    if (!is_query_char(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return query;
}

std::vector<MentionSuggestion> mention_suggestions(const ChatState& s) {
  std::vector<MentionSuggestion> out;
  auto query = mention_query_at_end(s.draft);
  if (!query) return out;
  std::string q = to_lower(*query);
  auto consider = [&](MentionSuggestion candidate) {
    // Candidates are taken in the order they are offered until five have matched, without ranking.
    if (candidate.user_id == s.own_user.id || out.size() >= suggestion_limit) return;
    // A match on the start of one key is enough, and case is ignored through to_lower. An empty
    // query matches everyone, so typing just @ already brings suggestions.
    bool matches = std::any_of(candidate.keys.begin(), candidate.keys.end(),
                               [&](const std::string& key) { return to_lower(key).starts_with(q); });
    if (matches) out.push_back(std::move(candidate));
  };
  // Members of the selected server come first and end the search. With no server selected, or none
  // of its members loaded, the open group's recipients are used instead; a one-to-one conversation
  // offers nobody.
  auto members = s.selected_server ? s.server_members.find(*s.selected_server) : s.server_members.end();
  if (members != s.server_members.end()) {
    for (const auto& m : members->second) {
      consider({m.user.username,
                std::string(models::display_name_of(m)),
                {m.user.username, m.user.display_name, m.nickname.value_or("")},
                m.user.id});
    }
    return out;
  }
  for (const auto& c : s.conversations) {
    if (c.id != s.open_conversation || c.channel_type != ChannelType::group) continue;
    for (const auto& r : c.recipients) consider({r.username, r.display_name, {r.username, r.display_name}, r.id});
  }
  return out;
}

ChatAction insert_mention(ChatState& s, const Id& user) {
  // The suggestions are worked out again from the current draft, so a user who no longer matches
  // it changes nothing.
  auto suggestions = mention_suggestions(s);
  auto it = std::find_if(suggestions.begin(), suggestions.end(),
                         [&](const MentionSuggestion& m) { return m.user_id == user; });
  if (it == suggestions.end()) return {};
  // A suggestion was found, so the draft surely holds an @. "oi @ma" is cut to "oi " and becomes
  // "oi @marta " for the username marta; the closing space ends the query and with it the
  // suggestions.
  s.draft.resize(s.draft.rfind('@'));
  s.draft += '@';
  s.draft += it->username;
  s.draft += ' ';
  return {ActionTag::focus_composer, {}};
}

std::optional<UnreadMark> first_unread_message(const ChatState& s) {
  if (!s.unread_divider || s.unread_divider->channel != s.open_conversation || s.unread_divider->count == 0) {
    return std::nullopt;
  }
  auto tree = s.messages.find(s.unread_divider->channel);
  if (tree == s.messages.end()) return std::nullopt;
  std::uint32_t counted = 0;
  // Counts back from the newest message, leaving out own messages and notices. With a count of 3,
  // the third such message from the end is the mark; if fewer are loaded there is none.
  for (auto it = tree->second.rbegin(); it != tree->second.rend(); ++it) {
    const Message& m = it->second;
    if (m.author.id == s.own_user.id || records::is_notice(m.message_type)) continue;
    if (++counted == s.unread_divider->count) return UnreadMark{m.id, counted};
  }
  return std::nullopt;
}

// The codes are 0 offline, 1 online, 2 away, 3 do not disturb and 4 invisible. Only the own user
// can get 4; another person who is invisible gives 0, the same as offline.
std::uint8_t user_presence(const ChatState& s, const Id& user) {
  if (user == s.own_user.id) {
    switch (s.own_status) {
      case OwnStatus::online: return 1;
      case OwnStatus::away: return 2;
      case OwnStatus::do_not_disturb: return 3;
      case OwnStatus::invisible: return 4;
    }
  }
  if (!s.online_users.contains(user)) return 0;
  auto status = s.user_statuses.find(user);
  // Someone online whose status has not been received counts as plainly online.
  if (status == s.user_statuses.end()) return 1;
  switch (status->second) {
    case UserStatus::idle: return 2;
    case UserStatus::do_not_disturb: return 3;
    case UserStatus::invisible:
    case UserStatus::offline: return 0;
    case UserStatus::online: return 1;
  }
  return 1;
}

std::optional<std::vector<MemberSection>> member_list_sections(const ChatState& s) {
  const std::shared_ptr<const MemberListIndex> index = member_list_index(s);
  if (!index) return std::nullopt;
  // The index holds positions in this list and the result holds pointers into it, so the sections
  // must not be kept once the server's members change.
  const std::vector<Member>& members = s.server_members.at(index->server);
  std::vector<MemberSection> sections;
  sections.reserve(index->sections.size());
  for (const auto& section : index->sections) {
    MemberSection out{section.title, {}};
    out.members.reserve(section.members.size());
    for (const std::uint32_t at : section.members) out.members.push_back(&members[at]);
    sections.push_back(std::move(out));
  }
  return sections;
}

// States that agree in the fields below give the same number, whatever else differs. Several
// fields count only as present or absent, such as the notice, whose wording does not matter.
// Adding or reordering a field changes the result for every state.
std::uint64_t view_fingerprint(const ChatState& s) {
  Fingerprint f;
  f.maybe(s.selected_server);
  f.maybe(s.open_conversation);
  f.flag(s.home_selected);
  f.word(s.details_tab);
  f.flag(s.prefs.show_members);
  f.flag(s.pins_open);
  f.word(s.friends_tab);
  f.word(s.sidebar_tab);
  f.flag(s.user_card_full);
  f.flag(s.user_card_menu_open);
  f.flag(s.user_card_role_menu);
  f.maybe(s.friend_menu);
  f.flag(s.add_friend_dialog.has_value());
  f.word(s.add_friend_tab);
  for (auto kind : {LayerKind::new_group, LayerKind::group_dialog, LayerKind::leave_group, LayerKind::join_dialog,
                    LayerKind::channel_editor,
                    LayerKind::user_card, LayerKind::user_menu, LayerKind::settings, LayerKind::server_settings,
                    LayerKind::server_profile, LayerKind::crop_editor, LayerKind::call_picker, LayerKind::voice_rules,
                    LayerKind::report_dialog, LayerKind::block_dialog, LayerKind::media_viewer,
                    LayerKind::accept_invite, LayerKind::switcher}) {
    f.flag(layer_is_open(s, kind));
  }
  f.flag(s.attach_menu_open);
  f.flag(s.picker_open);
  // The tab counts only while the picker is open, so a change behind a closed picker goes
  // unnoticed.
  if (s.picker_open) f.word(s.picker_tab);
  f.maybe(s.message_menu);
  f.flag(!mention_suggestions(s).empty());
  f.flag(s.media_viewer.has_value());
  f.flag(s.notice.has_value());
  f.flag(s.reply_to.has_value());
  f.maybe(s.editing ? std::optional<MessageId>{s.editing->message} : std::nullopt);
  f.word(s.staged_files.size());
  f.word(look_fingerprint(s));
  f.flag(s.side_panel_fits);
  // Whole units only, so widths of 312.2 and 312.7 give the same number. The clamp keeps a
  // negative or huge width within what the integer can hold, as converting an out-of-range float
  // is undefined.
  f.word(static_cast<std::uint64_t>(std::clamp(std::floor(s.side_panel_width), 0.0f, 4294967295.0f)));
  if (s.call_ui) {
    f.id(s.call_ui->channel);
    f.flag(s.call_ui->stage_open);
    f.flag(s.call_ui->live);
    f.word(static_cast<std::uint64_t>(s.prefs.call_layout));
    f.word(s.call_panel);
    f.flag(s.stage_actual_size);
    f.flag(s.call_layout_menu_open);
    const CallUi& call = *s.call_ui;
    for (const calls::StreamKey& key : calls::stage_stream_keys(call.snapshot, call.stage)) {
      f.bytes.append(key.identity);
      // Valid UTF-8 never contains this byte, so it marks where a text identity ends and keeps
      // neighbouring keys from running together.
      f.bytes.push_back('\xff');
      f.bytes.push_back(static_cast<char>(key.kind));
    }
    f.word(call.stage.notices.size());
    f.flag(call.menu_participant.has_value());
    f.flag(call.stage_compact);
    f.flag(call.screen_audio_requested);
    const auto streams = calls::call_streams(call.snapshot);
    f.flag(std::any_of(streams.begin(), streams.end(), [](const calls::StreamKey& k) { return k.kind == calls::screen_stream; }));
  }
  return siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, f.bytes);
}

}  // namespace tegul::chat
