/*
 * Updates friends, the activity inbox and plugin state as answers and events come in. Relationship
 * changes refresh the known statuses and, when an own request is accepted, add an inbox entry;
 * reactions and group additions reach the same inbox through activity_add, which drops duplicates
 * and caps the list. Plugin runs pass through start_plugin_run, which lets one run at a time by
 * setting plugin_busy. apply_plugin_result clears it and, by the entry the run came from, fills
 * the outbox, the draft or the answers kept by message.
 */
#include "screens/chat/people/social.hpp"

#include <algorithm>

#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using records::RelationshipKind;

bool blocked(const ChatState& s, const Id& user) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                     [&](const UserProfile& u) { return u.id == user; });
}

const InstalledPlugin* installed(const ChatState& s, const std::string& id) {
  for (const auto& p : s.installed_plugins) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

void friend_request_result(ChatState& s, records::Relationship r, Instant now) {
  // The answer can already be a friendship rather than a pending request, so the text follows the
  // kind that came back.
  std::string text = r.kind == RelationshipKind::friend_ ? tr("Agora você e {display_name} são amigos.")
                                                         : tr("Pedido enviado para {display_name}.");
  s.add_friend_notice = fill_placeholder(std::move(text), "{display_name}", r.user.display_name);
  if (s.add_friend_dialog) *s.add_friend_dialog = r.user;
  // Last, because r is moved away here and the notice and the dialog above still read it.
  apply_relationship(s, std::move(r), now);
}

void apply_relationship(ChatState& s, records::Relationship r, Instant now) {
  // The own id is kept out of user_statuses; the own status is held in own_status.
  if (r.user.id != s.own_user.id) s.user_statuses[r.user.id] = r.user.status;
  auto it = std::find_if(s.relationships.begin(), s.relationships.end(),
                         [&](const records::Relationship& old) { return old.user.id == r.user.id; });
  if (it == s.relationships.end()) {
    s.relationships.push_back(std::move(r));
    return;
  }
  // Only the step from outgoing to friend counts as an acceptance. The old kind must be read
  // before the assignment below replaces it, and a person not in the list before has returned
  // above without an entry.
  if (it->kind == RelationshipKind::outgoing && r.kind == RelationshipKind::friend_ && s.prefs.activity.friends) {
    activity_add(s.activity_entries, r.user, ActivityKind{}, now);
    s.new_friend_card = r.user;
  }
  *it = std::move(r);
}

void apply_relationships_loaded(ChatState& s, std::vector<records::Relationship> relationships) {
  for (const auto& r : relationships) {
    if (r.user.id != s.own_user.id) s.user_statuses[r.user.id] = r.user.status;
  }
  // The list is replaced whole, and no inbox entry is added even for a request that was accepted
  // in the meantime.
  s.relationships = std::move(relationships);
}

ChatAction submit_add_friend(ChatState& s) {
  std::string name(trim(s.add_friend_input));
  // A refused name stays in the input, so that the user can correct it; clearing comes after this
  // test.
  if (name.empty() || add_friend_input_error(s)) return {};
  s.add_friend_input.clear();
  s.add_friend_notice.reset();
  return {ActionTag::send_friend_request, std::move(name)};
}

// Searches relationships, then conversation recipients, then server members, and returns a copy of
// the first match. The result is empty for a person in none of them.
std::optional<UserProfile> find_user_profile(const ChatState& s, const Id& user) {
  for (const auto& r : s.relationships) {
    if (r.user.id == user) return r.user;
  }
  for (const auto& c : s.conversations) {
    for (const auto& r : c.recipients) {
      if (r.id == user) return r;
    }
  }
  for (const auto& [server, members] : s.server_members) {
    for (const auto& m : members) {
      if (m.user.id == user) return m.user;
    }
  }
  return std::nullopt;
}

void activity_add(std::vector<ActivityEntry>& list, UserProfile user, ActivityKind kind, Instant at) {
  bool known = std::any_of(list.begin(), list.end(),
                           [&](const ActivityEntry& e) { return e.user.id == user.id && e.kind == kind; });
  // The time is not part of the comparison, so a repeat keeps the first entry with its place and
  // time.
  if (known) return;
  list.insert(list.begin(), ActivityEntry{std::move(user), std::move(kind), at, false});
  // New entries go in at the front, so the cut drops the oldest.
  if (list.size() > activity_limit) list.resize(activity_limit);
}

void reaction_activity(ChatState& s, const records::ReactionPayload& p, Instant now) {
  if (p.user_id == s.own_user.id || !s.prefs.activity.reactions || blocked(s, p.user_id)) return;
  // Only a reaction to an own message held in s.messages counts; one to a message not held there
  // is ignored.
  auto tree = s.messages.find(p.channel_id);
  if (tree == s.messages.end()) return;
  auto m = tree->second.find(p.message_id);
  if (m == tree->second.end() || m->second.author.id != s.own_user.id) return;
  auto who = find_user_profile(s, p.user_id);
  if (!who) return;
  ActivityKind kind;
  kind.tag = ActivityKindTag::reaction;
  kind.first = p.emoji;
  kind.conversation = p.channel_id;
  kind.message = p.message_id;
  activity_add(s.activity_entries, std::move(*who), std::move(kind), now);
}

void group_added_activity(ChatState& s, const Channel& c, Instant now) {
  if (c.channel_type != records::ChannelType::group || !s.prefs.activity.groups) return;
  // A group already listed is not news, so this must run before the channel is added to
  // s.conversations.
  bool known =
      std::any_of(s.conversations.begin(), s.conversations.end(), [&](const Channel& k) { return k.id == c.id; });
  if (known || !c.owner_id || *c.owner_id == s.own_user.id || blocked(s, *c.owner_id)) return;
  // The entry is shown under the group's owner. The channel's own recipients are searched first,
  // then the people known elsewhere; without a profile there is no entry.
  std::optional<UserProfile> owner;
  for (const auto& r : c.recipients) {
    if (r.id == *c.owner_id) owner = r;
  }
  if (!owner) owner = find_user_profile(s, *c.owner_id);
  if (!owner) return;
  ActivityKind kind;
  kind.tag = ActivityKindTag::added_to_group;
  kind.first = conversation_title(s, c);
  kind.conversation = c.id;
  activity_add(s.activity_entries, std::move(*owner), std::move(kind), now);
}

std::size_t plugin_message_char_limit(const std::vector<InstalledPlugin>& plugins) {
  // composer_chars is the floor, and the largest limit wins rather than the sum: enabled plugins
  // with 5000 and 8000 give 8000 if composer_chars is lower.
  std::uint64_t limit = composer_chars;
  for (const auto& p : plugins) {
    if (p.enabled && p.max_message_chars) limit = std::max(limit, *p.max_message_chars);
  }
  return static_cast<std::size_t>(limit);
}

ChatAction send_long_message(ChatState& s, std::string text, const Id& conversation) {
  for (const auto& p : s.installed_plugins) {
    // The first enabled plugin with a character limit takes the text and ends the loop, so the
    // order of installed_plugins decides and text is moved at most once.
    if (!p.enabled || !p.max_message_chars) continue;
    PluginRun run;
    run.plugin = p.id;
    run.text = std::move(text);
    run.entry = PluginEntry::fit_to_limit;
    run.conversation = conversation;
    if (s.reply_to) run.reply_to = s.reply_to->message;
    return start_plugin_run(s, std::move(run));
  }
  s.notice =
      fill_placeholder(tr("A mensagem passa de {max_content_chars} caracteres. Ligue o plugin Mensagem longa para "
                          "enviá-la em partes."),
                       "{max_content_chars}", std::to_string(composer_chars));
  return {};
}

ChatAction run_plugin_action(ChatState& s, const std::string& plugin, const std::string& action, PluginEntry entry,
                             std::optional<MessageId> message) {
  PluginRun run;
  run.plugin = plugin;
  run.action = action;
  run.entry = entry;
  // A run from a message uses that message's content and ends quietly if it is not in the open
  // channel. The other entries use the trimmed draft.
  if (entry != PluginEntry::message) {
    run.text = std::string(trim(s.draft));
  } else {
    const Message* m = message ? message_in_open_channel(s, *message) : nullptr;
    if (!m) return {};
    run.text = m->content;
    run.message = m->id;
    const InstalledPlugin* p = installed(s, plugin);
    // The label is stored now for the answer to come; the plugin's id stands in when it is not in
    // the installed list.
    run.label = p ? p->name : plugin;
  }
  if (run.text.empty()) {
    s.notice = tr("Não há texto para o plugin usar.");
    return {};
  }
  return start_plugin_run(s, std::move(run));
}

ChatAction start_plugin_run(ChatState& s, PluginRun run) {
  // The flag is cleared in apply_plugin_result, so a run started here needs an answer, even a
  // failed one, before another can start.
  if (s.plugin_busy) {
    s.notice = tr("Um plugin ainda está trabalhando. Aguarde um instante.");
    return {};
  }
  s.plugin_busy = true;
  s.notice.reset();
  s.message_menu.reset();
  return {ActionTag::run_plugin_action, std::move(run)};
}

void apply_plugin_result(ChatState& s, const PluginRun& context, PluginResult result) {
  // Cleared before the result is looked at, so an error also frees the way for the next run.
  s.plugin_busy = false;
  if (auto* error = std::get_if<PluginError>(&result)) {
    s.notice = std::move(error->text);
    return;
  }
  auto* parts = std::get_if<std::vector<std::string>>(&result);
  auto* text = std::get_if<PluginText>(&result);
  if (context.entry == PluginEntry::fit_to_limit && parts && context.conversation) {
    std::size_t used = s.outbox.entries.size();
    // The sizes are unsigned, so an outbox above its capacity is caught first instead of wrapping
    // to a huge number. With a capacity of 10 and 8 used, 2 are free and a text in 3 parts is
    // refused whole, with the draft kept.
    std::size_t free = used > outbox_capacity ? 0 : outbox_capacity - used;
    if (free < parts->size()) {
      s.notice = tr("Há mensagens demais na fila de envio. Tente de novo.");
      return;
    }
    bool first = true;
    for (auto& part : *parts) {
      // Only the first part answers the message replied to; the others follow as plain messages.
      send_queue_push(s.outbox, *context.conversation, std::move(part), first ? context.reply_to : std::nullopt);
      first = false;
    }
    s.draft.clear();
    s.reply_to.reset();
    return;
  }
  if (context.entry == PluginEntry::compose && text) {
    // Cut to the limit the enabled plugins allow, which can be above composer_chars.
    s.draft = truncate_chars(text->text, plugin_message_char_limit(s.installed_plugins));
    return;
  }
  if (context.entry == PluginEntry::message && text && context.message) {
    s.plugin_answers[*context.message] = PluginAnswer{context.label, std::move(text->label), std::move(text->text)};
    return;
  }
  // Reached when the result does not suit the entry, such as a list of parts for a compose run.
  // Draft and outbox stay as they were.
  s.notice = tr("O plugin respondeu algo que não cabe aqui.");
}

void apply_plugins_changed(ChatState& s, std::vector<InstalledPlugin> plugins,
                           std::optional<std::vector<records::IndexPlugin>> catalogue) {
  // No catalogue given means that the one already held is kept.
  if (catalogue) s.plugin_catalogue = std::move(*catalogue);
  // Values go with a plugin that is no longer installed, while a disabled one keeps its values.
  // This has to read plugins before the last line moves it away.
  std::erase_if(s.plugin_values, [&](const auto& entry) {
    return std::none_of(plugins.begin(), plugins.end(),
                        [&](const InstalledPlugin& p) { return p.id == entry.first.first; });
  });
  s.enabled_plugins.clear();
  for (const auto& p : plugins) {
    if (p.enabled) s.enabled_plugins.push_back(p.id);
  }
  s.installed_plugins = std::move(plugins);
}

void set_plugin_value(ChatState& s, std::string plugin, std::string key, std::string value) {
  s.plugin_values[{std::move(plugin), std::move(key)}] = std::move(value);
}

// Hands over the plugin's values and removes them from the state, so a second call returns an
// empty map unless new values were set between.
std::map<std::string, std::string> take_plugin_values(ChatState& s, const std::string& plugin) {
  std::map<std::string, std::string> out;
  for (auto it = s.plugin_values.begin(); it != s.plugin_values.end();) {
    if (it->first.first == plugin) {
      out[it->first.second] = std::move(it->second);
      // erase returns the next position; advancing the erased iterator instead would be invalid.
      it = s.plugin_values.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

}  // namespace tegul::chat
