#include "screens/chat/servers/select_guild.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "screens/chat/pickers/art.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/navigation.hpp"

namespace tegul::chat {
namespace {

constexpr std::uint8_t overview_section = 0;
constexpr std::uint8_t art_section = 6;

}  // namespace

const Channel* server_settings_channel(const ChatState& s, const Id& server) {
  auto channels = s.server_channels.find(server);
  if (channels == s.server_channels.end()) return nullptr;
  const Channel* best = nullptr;
  auto key = [](const Channel& c) { return std::tuple{c.parent_id.has_value(), c.position}; };
  for (const Channel& c : channels->second) {
    if (c.channel_type != records::ChannelType::text) continue;
    if (!best || key(c) < key(*best)) best = &c;
  }
  return best;
}

void select_guild(ChatAction& action, ChatState& s, const Id& server) {
  s.server_menu.reset();
  if (!is_guild_owner(s, server, records::role_permission::manage_art)) return;
  ChatAction selected = select_server(s, server);  // nothing when it already is the selected one

  // Read, not changed: the list keeps its revision, and what is kept of it
  // (the rail, the page's header) stays as it was.
  const std::vector<Guild>& servers = std::as_const(s.servers);
  auto guild = std::find_if(servers.begin(), servers.end(), [&](const Guild& g) { return g.id == server; });
  const bool owner = guild != servers.end() && guild->owner_id == s.own_user.id;
  ServerSettings settings;
  settings.server_id = server;
  settings.section = owner ? overview_section : art_section;
  if (guild != servers.end()) settings.edited_name = guild->name;
  if (const Channel* channel = server_settings_channel(s, server)) settings.edited_topic = channel->topic.value_or("");
  s.server_settings = std::move(settings);

  ChatAction art = owner ? ChatAction{} : load_own_art_unless_known(s);
  // The page takes what is typed next in its search, away from the field
  // beneath it that had the keys.
  action = batch_of({std::move(selected), std::move(art), ChatAction{ActionTag::focus_server_settings_search, {}}});
}

}  // namespace tegul::chat
