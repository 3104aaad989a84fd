/*
 * Turns JSON text into whole lists of records, and into lists and maps of plain text. Each public
 * function only fixes the result type; the shared template hands the text to json::read_text,
 * which builds the elements from the descriptions of their types. The result comes back as a Read,
 * so callers must handle failure before using the list.
 */
#include "net/records/lists.hpp"

#include "json/json.hpp"
#include "json/maps.hpp"

namespace tegul::records {

namespace {
// T appears only in the return type and cannot be deduced, so each caller names the full
// container, not just the element.
template <class T>
Read<T> read(std::string_view text) {
  return json::read_text<T>(text);
}
}  // namespace

// An empty array has no element that could fail, so it gives an empty list.
Read<std::vector<ReadReceipt>> parse_read_receipt_list(std::string_view t) { return read<std::vector<ReadReceipt>>(t); }
Read<std::vector<SessionInfo>> parse_session_info_list(std::string_view t) { return read<std::vector<SessionInfo>>(t); }
Read<std::vector<UnreadChannel>> parse_unread_channel_list(std::string_view t) {
  return read<std::vector<UnreadChannel>>(t);
}
Read<std::vector<ServerProfile>> parse_server_profile_list(std::string_view t) {
  return read<std::vector<ServerProfile>>(t);
}
Read<std::vector<CallSession>> parse_call_session_list(std::string_view t) { return read<std::vector<CallSession>>(t); }
Read<std::vector<UserProfile>> parse_user_profile_list(std::string_view t) { return read<std::vector<UserProfile>>(t); }
Read<std::vector<Relationship>> parse_relationship_list(std::string_view t) {
  return read<std::vector<Relationship>>(t);
}
Read<std::vector<Role>> parse_role_list(std::string_view t) { return read<std::vector<Role>>(t); }
// Defaults apply per element: guilds with and without the boost keys can share one array.
Read<std::vector<Guild>> parse_guild_list(std::string_view t) { return read<std::vector<Guild>>(t); }
Read<std::vector<Member>> parse_member_list(std::string_view t) { return read<std::vector<Member>>(t); }
Read<std::vector<StoreTheme>> parse_store_theme_list(std::string_view t) { return read<std::vector<StoreTheme>>(t); }
Read<std::vector<GuildInvite>> parse_guild_invite_list(std::string_view t) { return read<std::vector<GuildInvite>>(t); }
Read<std::vector<Channel>> parse_channel_list(std::string_view t) { return read<std::vector<Channel>>(t); }
// No partial result comes back: one unreadable message among 50 loses the other 49 too.
Read<std::vector<Message>> parse_message_list(std::string_view t) { return read<std::vector<Message>>(t); }
Read<std::vector<SeenCount>> parse_seen_count_list(std::string_view t) { return read<std::vector<SeenCount>>(t); }
Read<std::vector<UpdatePackage>> parse_update_package_list(std::string_view t) {
  return read<std::vector<UpdatePackage>>(t);
}
Read<std::vector<IndexPlugin>> parse_index_plugin_list(std::string_view t) { return read<std::vector<IndexPlugin>>(t); }
Read<std::vector<Item>> parse_item_list(std::string_view t) { return read<std::vector<Item>>(t); }

Read<std::vector<std::string>> parse_text_list(std::string_view t) { return read<std::vector<std::string>>(t); }
// Keeps order and repeated first texts: [["a","1"],["a","2"]] gives two pairs.
Read<std::vector<TextPair>> parse_text_pair_list(std::string_view t) { return read<std::vector<TextPair>>(t); }
// Unlike the pair list, the map is unordered, so iteration need not follow the order in the text.
Read<TextMap> parse_text_map(std::string_view t) { return read<TextMap>(t); }

}  // namespace tegul::records
