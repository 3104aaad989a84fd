#pragma once
// Friends and their requests, the activity inbox's entries, and plug-in runs
// on the composer text or on a message.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/records/gateway.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void friend_request_result(ChatState& state, records::Relationship relationship, Instant now);
void apply_relationship(ChatState& state, records::Relationship relationship, Instant now);
void apply_relationships_loaded(ChatState& state, std::vector<records::Relationship> relationships);
ChatAction submit_add_friend(ChatState& state);
std::optional<UserProfile> find_user_profile(const ChatState& state, const Id& user);
void reaction_activity(ChatState& state, const records::ReactionPayload& payload, Instant now);
void group_added_activity(ChatState& state, const Channel& channel, Instant now);
void activity_add(std::vector<ActivityEntry>& list, UserProfile user, ActivityKind kind, Instant at);

std::size_t plugin_message_char_limit(const std::vector<InstalledPlugin>& plugins);
ChatAction send_long_message(ChatState& state, std::string text, const Id& conversation);
ChatAction run_plugin_action(ChatState& state, const std::string& plugin, const std::string& action, PluginEntry entry,
                             std::optional<MessageId> message);
ChatAction start_plugin_run(ChatState& state, PluginRun run);
// A plug-in's answer: an error text, message parts, or one text with its label.
struct PluginError {
  std::string text;
};
struct PluginText {
  std::string label;
  std::string text;
};
using PluginResult = std::variant<PluginError, std::vector<std::string>, PluginText>;
void apply_plugin_result(ChatState& state, const PluginRun& context, PluginResult result);
// The plug-ins listed again; the catalogue's entries too when the listing
// brought them (the last ones stay otherwise).
void apply_plugins_changed(ChatState& state, std::vector<InstalledPlugin> plugins,
                           std::optional<std::vector<records::IndexPlugin>> catalogue = std::nullopt);
void set_plugin_value(ChatState& state, std::string plugin, std::string key, std::string value);
std::map<std::string, std::string> take_plugin_values(ChatState& state, const std::string& plugin);

}  // namespace tegul::chat
