#pragma once
// Readers of JSON arrays of records, element by element with the record's
// own reader (object and array forms mixed freely); the first element that
// fails fails the whole list. Also the plain lists of texts and text pairs
// and the text-to-text map of a translation table.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/records/account.hpp"
#include "net/records/call.hpp"
#include "net/records/catalog.hpp"
#include "net/records/channel.hpp"
#include "net/records/common.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

using TextPair = std::pair<std::string, std::string>;
using TextMap = std::unordered_map<std::string, std::string>;

Read<std::vector<ReadReceipt>> parse_read_receipt_list(std::string_view text);
Read<std::vector<SessionInfo>> parse_session_info_list(std::string_view text);
Read<std::vector<UnreadChannel>> parse_unread_channel_list(std::string_view text);
Read<std::vector<ServerProfile>> parse_server_profile_list(std::string_view text);
Read<std::vector<CallSession>> parse_call_session_list(std::string_view text);
Read<std::vector<UserProfile>> parse_user_profile_list(std::string_view text);
Read<std::vector<Relationship>> parse_relationship_list(std::string_view text);
Read<std::vector<Role>> parse_role_list(std::string_view text);
Read<std::vector<Guild>> parse_guild_list(std::string_view text);
Read<std::vector<Member>> parse_member_list(std::string_view text);
Read<std::vector<StoreTheme>> parse_store_theme_list(std::string_view text);
Read<std::vector<GuildInvite>> parse_guild_invite_list(std::string_view text);
Read<std::vector<Channel>> parse_channel_list(std::string_view text);
Read<std::vector<Message>> parse_message_list(std::string_view text);
Read<std::vector<SeenCount>> parse_seen_count_list(std::string_view text);
Read<std::vector<UpdatePackage>> parse_update_package_list(std::string_view text);
Read<std::vector<IndexPlugin>> parse_index_plugin_list(std::string_view text);
Read<std::vector<Item>> parse_item_list(std::string_view text);

// Every element a JSON string.
Read<std::vector<std::string>> parse_text_list(std::string_view text);
// Every element an array of exactly two strings, such as a header and its value.
Read<std::vector<TextPair>> parse_text_pair_list(std::string_view text);
// A JSON object of strings; a key given twice keeps its last value.
Read<TextMap> parse_text_map(std::string_view text);

}  // namespace tegul::records
