/*
 * Turns one gateway event into changes of the chat state and a task for what has to be fetched or
 * shown next. apply_gateway_event finds the chat screen and visits the event: short cases are
 * settled in their lambda, longer ones in the helpers above it. State changes happen during the
 * call itself, while chat actions come back as tasks through run(), which ties them to the current
 * chat generation. Payloads may be moved into the state, so a handler has to read what it needs
 * from one before passing it on.
 */
#include "app/gateway.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/actions.hpp"
#include "app/call_actions.hpp"
#include "app/calls.hpp"
#include "app/core_tasks.hpp"
#include "app/forward.hpp"
#include "app/outcomes.hpp"
#include "app/send.hpp"
#include "app/session.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/dialogs/menus.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/notify.hpp"
#include "screens/chat/people/people.hpp"
#include "screens/chat/feed/receipts.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/typing.hpp"

namespace tegul::app {

namespace {

namespace ev = records::event;
using chat::ActionTag;
using chat::ChatAction;
using chat::ChatState;
using Task = tk::Task<AppMessage>;

// The reconnect banner counts 1, 2, 4, 8, 16, 32 and then 60 seconds, the
// gateway client's back-off without its jitter.
constexpr std::uint32_t reconnect_wait_limit = 60;

// Joins several lambdas into one callable whose overloads std::visit chooses from by the event's
// type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A payload part taken from the event: moved when this handler is the
// event's only holder, copied otherwise.
template <class T>
T take(T& value, bool owned) {
  // After a move the event still exists but its part is emptied, so a handler must not read the
  // same part again.
  if (owned) return std::move(value);
  return value;
}

std::int64_t dispatch_latency_ms(json::Time now, json::Time created) {
  // The nanosecond difference may be negative and then corrects the whole seconds. Created at 10 s
  // 900,000,000 ns and received at 12 s 100,000,000 ns gives 2000 - 800 = 1200 ms.
  const std::int64_t ms = (now.seconds - created.seconds) * 1000 +
                          (static_cast<std::int64_t>(now.nanos) - static_cast<std::int64_t>(created.nanos)) / 1'000'000;
  // The two times can come from different clocks. A local clock that runs behind would give a
  // negative delay, which is counted as 0.
  return std::max<std::int64_t>(ms, 0);
}

tk::Task<AppMessage> run(App& app, ChatAction action) { return run_chat_actions(app, std::move(action)); }

// A server's channel list holds the channel.
bool server_has_channel(const ChatState& chat, const json::Uuid& server, const json::Uuid& channel) {
  auto list = chat.server_channels.find(server);
  if (list == chat.server_channels.end()) return false;
  return std::any_of(list->second.begin(), list->second.end(),
                     [&](const records::Channel& c) { return c.id == channel; });
}

tk::Task<AppMessage> on_message_created(App& app, ChatState& chat, records::Message message) {
  app.record("dispatch_latency", static_cast<double>(dispatch_latency_ms(chat.utc_now(), message.created_at)));
  // Only the user's own messages can answer a send from here. The time is recorded when
  // echo_match_gateway returns one, and skipped otherwise.
  if (message.author.id == chat.own_user.id) {
    if (auto took = echo_match_gateway(app, message.id, app.now())) app.record("send_to_echo", milliseconds(*took));
  }
  const tk::Instant now = app.now();
  // The notification, the mention and the unread state all read the message, so they come before
  // apply_message_created, which takes it over.
  std::optional<chat::ChatNotification> notification = chat::notification_text(chat, message, now);
  chat::record_mention(chat, message, now);
  ChatAction read = chat::apply_message_unread_state(chat, message);
  // Kept apart because the toast's target needs the channel after the message has been moved away.
  const json::Uuid conversation = message.channel_id;
  chat::apply_message_created(chat, std::move(message));
  Task toast;
  if (notification) {
    toast = toast_task({std::move(notification->title), std::move(notification->body), notification->sound,
                        notify::ToastTarget{conversation, app.chat_generation}});
  }
  return tk::Task<AppMessage>::batch({std::move(toast), run(app, std::move(read))});
}

// The action, or one of its batch, is `tag` for that id.
bool asks(const ChatAction& action, ActionTag tag, const json::Uuid& id) {
  // A batch may hold further batches, so the search goes down into each of them and stops at the
  // first match.
  if (action.tag == ActionTag::batch) {
    const auto& list = action.as<chat::ActionList>();
    return std::any_of(list.begin(), list.end(), [&](const ChatAction& a) { return asks(a, tag, id); });
  }
  // Tag and id must both match. An action with the right tag but another id, or with a payload
  // that is not an id, does not count as asking.
  const auto* payload = std::get_if<json::Uuid>(&action.payload);
  return action.tag == tag && payload && *payload == id;
}

bool is_voice_room(const ChatState& chat, const json::Uuid& channel) {
  // A channel that is not found counts as no voice room, so on_ready still loads its messages.
  const records::Channel* found = chat::find_channel_by_id(chat, channel);
  return found && found->channel_type == records::ChannelType::voice;
}

// Rebuilds the chat state from a fresh snapshot and asks again for what the snapshot does not
// bring. The order matters: the lists are applied before a server is selected from them, and the
// selected ids are read after that selection because it may change them.
tk::Task<AppMessage> on_ready(App& app, ChatState& chat, records::ReadyPayload ready) {
  ChatAction summary = chat::reconnect_outbox_summary(chat);
  // PresenceSync only adds users. Without this, someone who went offline while the connection was
  // down would stay marked as online.
  chat::clear_online_users(chat);
  chat::apply_ready(chat, std::move(ready.guilds), std::move(ready.private_channels));
  ChatAction first = chat::select_first_guild(chat);
  const std::optional<json::Uuid> server = chat.selected_server;
  const std::optional<json::Uuid> open = chat.open_conversation;
  // The first selection or the summary may already load the server or the
  // conversation: each is asked for once. A voice room has no messages to load.
  const auto asked = [&](ActionTag tag, const json::Uuid& id) { return asks(first, tag, id) || asks(summary, tag, id); };
  // For example, when the first selection already carries load_server for the selected server,
  // this is false and one request goes out instead of two.
  const bool load_server = server && !asked(ActionTag::load_server, *server);
  // Both flags must be settled before `first` and `summary` are moved into tasks below: the lambda
  // holds references to them and would otherwise search emptied actions.
  const bool load_messages = open && !asked(ActionTag::fetch_newest, *open) && !is_voice_room(chat, *open);

  std::vector<tk::Task<AppMessage>> tasks;
  tasks.push_back(run(app, std::move(first)));
  tasks.push_back(start_active_calls_fetch(app));
  if (load_server) tasks.push_back(run(app, {ActionTag::load_server, *server}));
  tasks.push_back(run(app, {ActionTag::load_unread, {}}));
  tasks.push_back(run(app, {ActionTag::load_read_receipts, {}}));
  tasks.push_back(run(app, {ActionTag::load_gif_config, {}}));
  tasks.push_back(run(app, std::move(summary)));
  tasks.push_back(run(app, {ActionTag::load_self, {}}));
  tasks.push_back(run(app, {ActionTag::load_relationships, {}}));
  tasks.push_back(run(app, {ActionTag::load_blocks, {}}));
  if (load_messages) tasks.push_back(run(app, {ActionTag::fetch_newest, *open}));
  return tk::Task<AppMessage>::batch(std::move(tasks));
}

void on_reconnecting(ChatState& chat) {
  chat.connection_state = 2;
  chat.timed_banner.reset();
  // The count lives in chat.reconnect, so it grows over successive events and starts at 0 again
  // once that has been cleared.
  const std::uint32_t attempt = chat.reconnect ? chat.reconnect->attempt : 0;
  // Six is enough, since 2^6 = 64 is already over the limit. Without the cap a long outage would
  // shift by 32 bits or more, which is undefined.
  const std::uint32_t power = std::min<std::uint32_t>(attempt, 6);
  // With a stored attempt of 3 the wait is 8 s and 4 is stored; from a stored 6 on, 64 is cut to
  // 60. At the largest value the count stays put, because wrapping to 0 would bring the wait back
  // to 1 s.
  chat.reconnect = chat::Reconnect{attempt == UINT32_MAX ? attempt : attempt + 1,
                                   std::min<std::uint32_t>(1u << power, reconnect_wait_limit)};
}

// The gateway ended over a message too large to take: the banner says so
// and waits for the user instead of counting down to an attempt.
void on_gateway_too_large(ChatState& chat) {
  chat.connection_state = 2;
  chat.timed_banner.reset();
  // The attempt count is carried over, so a later Reconnecting goes on with the back-off from
  // where it stood.
  chat.reconnect = chat::Reconnect{chat.reconnect ? chat.reconnect->attempt : 0, 0, true};
}

tk::Task<AppMessage> on_guild_deleted(App& app, ChatState& chat, const json::Uuid& server) {
  // Decided before the server is removed, because the test looks the call's channel up in that
  // server's channel list.
  const bool ends_call = chat.call_ui && server_has_channel(chat, server, chat.call_ui->channel);
  chat::apply_guild_deleted(chat, server);
  if (ends_call) end_call_locally(app);
  return {};
}

tk::Task<AppMessage> on_channel_deleted(App& app, ChatState& chat, const json::Uuid& channel) {
  chat.voice_rooms.erase(channel);
  // Compared before the channel is taken out of the state, and acted on only afterwards, so the
  // call is ended against lists that no longer hold the channel.
  const bool ends_call = chat.call_ui && chat.call_ui->channel == channel;
  ChatAction action = chat::apply_channel_deleted(chat, channel);
  if (ends_call) end_call_locally(app);
  return run(app, std::move(action));
}

tk::Task<AppMessage> on_channel_created(App& app, ChatState& chat, records::Channel channel) {
  std::optional<json::Uuid> voice_server;
  // Noted now because the channel is moved into the state below. A voice channel without a server
  // leaves this empty, and then no participants are fetched.
  if (channel.guild_id && channel.channel_type == records::ChannelType::voice) voice_server = channel.guild_id;
  // This and the activity entry read the channel, so both have to stay ahead of the upsert that
  // takes it.
  apply_call_permissions(app, channel);
  chat::group_added_activity(chat, channel, app.now());
  chat::apply_channel_upsert(chat, std::move(channel));
  return voice_server ? start_voice_state_fetch(app, *voice_server) : tk::Task<AppMessage>{};
}

tk::Task<AppMessage> on_members_changed(App& app, ChatState& chat, const json::Uuid& server) {
  ChatAction refresh = chat::members_changed_refresh(chat, server);
  ChatAction fetches = chat::guild_members_refresh_actions(chat, server);
  // Both actions were worked out from the same state before either one is started.
  return tk::Task<AppMessage>::batch({run(app, std::move(refresh)), run(app, std::move(fetches))});
}

}  // namespace

void apply_voice_room(App& app, records::VoiceRoom room) {
  ChatState* chat = chat_screen(app);
  if (!chat) return;
  auto stored = chat->voice_rooms.find(room.channel_id);
  // Revisions put the snapshots in order, however late they arrive. With revision 7 held, an
  // incoming 6 or 7 is dropped and 8 replaces it; a room not held yet is stored whatever its
  // revision.
  if (stored != chat->voice_rooms.end() && stored->second.revision >= room.revision) return;
  const json::Uuid channel = room.channel_id;
  chat->voice_rooms[channel] = std::move(room);
}

tk::Task<AppMessage> apply_gateway_event(App& app, GatewayEventBox box) {
  if (!box) return {};
  // A count of 1 means this parameter is the only holder, so take() may move parts out. With
  // another holder it copies, or that holder would find the event emptied.
  const bool owned = box.use_count() == 1;
  records::GatewayEvent& event = *box;
  // Tested before the chat screen is looked up, since signing out has to work on screens where the
  // lookup below returns nothing.
  if (std::holds_alternative<ev::SessionExpired>(event)) return sign_out_expired(app);
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  ChatState& s = *chat;
  const tk::Instant now = app.now();

  // There is no catch-all lambda, so an event type added to the variant without a handler here
  // fails to compile. Lambdas that return an empty task spell out the return type, because `{}`
  // alone gives the compiler nothing to deduce it from.
  return std::visit(
      Overloaded{
          [&](ev::Ready& e) -> tk::Task<AppMessage> {
            // Larger payloads are held through a pointer-like member that can be empty. An event
            // without its payload is ignored.
            if (!e.payload) return {};
            return on_ready(app, s, take(*e.payload, owned));
          },
          [&](ev::ReadyMutes& e) { return run(app, chat::apply_mutes_snapshot(s, e.mutes, s.utc_now())); },
          [&](ev::Resumed&) { return run(app, chat::reconnect_outbox_summary(s)); },
          [&](ev::Reconnecting&) -> tk::Task<AppMessage> {
            on_reconnecting(s);
            return {};
          },
          [&](ev::SessionExpired&) { return sign_out_expired(app); },
          [&](ev::TooLarge&) -> tk::Task<AppMessage> {
            on_gateway_too_large(s);
            return {};
          },
          [&](ev::MessageCreate& e) -> tk::Task<AppMessage> {
            if (!e.message) return {};
            return on_message_created(app, s, take(*e.message, owned));
          },
          [&](ev::MessageUpdate& e) -> tk::Task<AppMessage> {
            if (e.message) chat::apply_message_edited(s, take(*e.message, owned));
            return {};
          },
          [&](ev::MessageDelete& e) -> tk::Task<AppMessage> {
            chat::apply_message_deleted(s, records::MessageDeletePayload{e.id, e.channel_id});
            return {};
          },
          [&](ev::MessageReactionAdd& e) -> tk::Task<AppMessage> {
            // Has to come first: the next line may move the reaction out of the event.
            chat::reaction_activity(s, e.reaction, now);
            chat::apply_reaction_event(s, take(e.reaction, owned), true);
            return {};
          },
          [&](ev::MessageReactionRemove& e) -> tk::Task<AppMessage> {
            chat::apply_reaction_event(s, take(e.reaction, owned), false);
            return {};
          },
          [&](ev::MessagePin& e) -> tk::Task<AppMessage> {
            chat::apply_pin_update(s, e.pin);
            return {};
          },
          [&](ev::TypingStart& e) -> tk::Task<AppMessage> {
            chat::apply_typing(s, e.typing, now);
            return {};
          },
          [&](ev::ChannelCreate& e) -> tk::Task<AppMessage> {
            if (!e.channel) return {};
            return on_channel_created(app, s, take(*e.channel, owned));
          },
          [&](ev::ChannelUpdate& e) -> tk::Task<AppMessage> {
            if (!e.channel) return {};
            // Reads the channel for the running call before the update below may take it.
            apply_call_permissions(app, *e.channel);
            chat::apply_channel_update(s, take(*e.channel, owned));
            return {};
          },
          [&](ev::ChannelDelete& e) { return on_channel_deleted(app, s, e.id); },
          [&](ev::ChannelRead& e) -> tk::Task<AppMessage> {
            chat::apply_unread_channel(s, e.unread);
            return {};
          },
          [&](ev::ReadReceipt& e) -> tk::Task<AppMessage> {
            // Someone else's receipts stay unknown while the own are off.
            if (!s.own_profile || s.own_profile->read_receipts) chat::store_read_receipt(s, e.receipt);
            return {};
          },
          [&](ev::ReadReceiptsUpdate& e) {
            return run(app, chat::apply_read_receipts_update(s, {e.user_id, e.visible}));
          },
          [&](ev::GuildCreate& e) -> tk::Task<AppMessage> {
            if (e.guild) chat::apply_guild(s, take(*e.guild, owned));
            return {};
          },
          [&](ev::GuildUpdate& e) -> tk::Task<AppMessage> {
            if (e.guild) chat::apply_guild(s, take(*e.guild, owned));
            return {};
          },
          [&](ev::GuildDelete& e) { return on_guild_deleted(app, s, e.guild_id); },
          [&](ev::GuildEmojisUpdate&) { return run(app, chat::apply_guild_emojis_changed(s)); },
          [&](ev::GuildMembersChanged& e) { return on_members_changed(app, s, e.guild_id); },
          [&](ev::GuildMemberAdd& e) -> tk::Task<AppMessage> {
            chat::apply_guild_member(s, e.guild_id);
            return {};
          },
          [&](ev::GuildMemberProfileUpdate& e) -> tk::Task<AppMessage> {
            chat::apply_server_profile_update(s, e.profile);
            return {};
          },
          [&](ev::UserUpdate& e) -> tk::Task<AppMessage> {
            if (e.user) chat::apply_user_update(s, take(*e.user, owned));
            return {};
          },
          [&](ev::BlockAdd& e) -> tk::Task<AppMessage> {
            if (e.user) chat::apply_block_event(s, take(*e.user, owned));
            return {};
          },
          [&](ev::BlockRemove& e) -> tk::Task<AppMessage> {
            // Removal goes by user id, so a repeated event finds no entry and changes nothing.
            std::erase_if(s.blocked_users, [&](const records::UserProfile& u) { return u.id == e.user_id; });
            return {};
          },
          [&](ev::RelationshipAdd& e) -> tk::Task<AppMessage> {
            if (e.relationship) chat::apply_relationship(s, take(*e.relationship, owned), now);
            return {};
          },
          [&](ev::RelationshipRemove& e) -> tk::Task<AppMessage> {
            std::erase_if(s.relationships, [&](const records::Relationship& r) { return r.user.id == e.user_id; });
            return {};
          },
          [&](ev::PresenceUpdate& e) -> tk::Task<AppMessage> {
            chat::set_user_online(s, e.user_id, e.online);
            return {};
          },
          [&](ev::PresenceSync& e) -> tk::Task<AppMessage> {
            // Users missing from the list are not marked offline here; on_ready emptied the set
            // beforehand.
            for (const json::Uuid& user : e.presence.online) s.online_users.insert(user);
            return {};
          },
          [&](ev::CallUpdate& e) -> tk::Task<AppMessage> { return apply_call_update(app, std::move(e.call)); },
          [&](ev::CallInvite& e) -> tk::Task<AppMessage> {
            // Only a direct or group conversation rings, and never over a call.
            const bool conversation = std::any_of(s.conversations.begin(), s.conversations.end(),
                                                  [&](const auto& c) { return c.id == e.invite.channel_id; });
            // An invite that arrives while another is ringing replaces it and gets its own start
            // time.
            if (!s.call_ui && conversation) s.ringing_call = chat::RingingCall{std::move(e.invite), now};
            return {};
          },
          [&](ev::VoiceStateUpdate& e) -> tk::Task<AppMessage> {
            // Goes through the revision check, so a pushed room cannot overwrite a newer one that
            // is already held.
            apply_voice_room(app, take(e.room, owned));
            return {};
          },
          [&](ev::MuteUpdate& e) { return run(app, chat::apply_mute_update(s, e.mute)); },
      },
      event);
}

}  // namespace tegul::app
