/*
 * Turns the answer of a service request or background job into changes of the chat state and
 * follow-up work. apply_request_result picks a handler by message kind; the handler takes the
 * typed payload out of the message, looks up the chat screen, which may be gone by then, and hands
 * the value to an applier of the chat screen. The result is a task, empty when nothing more is to
 * be done; actions that an applier asks for become tasks through run_chat_actions. Small templates
 * hold the shared error rules, while answers that need more than one step have functions of their
 * own.
 */
#include "app/outcomes.hpp"

#include <utility>
#include <vector>

#include "app/call_actions.hpp"
#include "app/core_tasks.hpp"
#include "app/forward.hpp"
#include "app/gateway.hpp"
#include "app_message/payloads.hpp"
#include "app_message/results.hpp"
#include "app/session.hpp"
#include "net/api/service_error.hpp"
#include "screens/chat/looks/account.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/attachment_cache.hpp"
#include "screens/chat/people/avatars.hpp"
#include "screens/chat/servers/icons.hpp"
#include "screens/chat/servers/admin.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/pickers/attachments.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/people/groups.hpp"
#include "screens/chat/servers/dialogs.hpp"
#include "screens/chat/feed/history.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/people/own.hpp"
#include "screens/chat/people/people.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/feed/receipts.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"
#include "tasks/account.hpp"
#include "tasks/banners.hpp"
#include "tasks/conversation.hpp"
#include "tasks/handoff.hpp"
#include "tasks/invitations.hpp"
#include "tasks/safety.hpp"
#include "tasks/servers.hpp"
#include "tasks/editing.hpp"
#include "tasks/fetches.hpp"
#include "tasks/pictures.hpp"
#include "tasks/loading.hpp"
#include "tasks/calls.hpp"
#include "tasks/members.hpp"
#include "tasks/voice.hpp"
#include "tasks/personal.hpp"
#include "tasks/send_files.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;
using chat::ChatAction;
using chat::ChatState;
using K = AppMessageKind;
using Task = tk::Task<AppMessage>;

// The service result rule: an expired session signs out on any screen,
// another error goes to the chat screen's alert line, and a value applies
// only on the chat screen. `apply(chat, value)` gives the follow-up task.
template <class T, class Apply>
Task service_rule(App& app, AppMessage& message, Apply apply) {
  // Two layers are unwrapped here: the outer one is empty when the message holds no payload of
  // this type, the inner one holds either the value or the service error. Hence one star to test
  // the result and two to reach the value.
  auto result = message.take_payload<ServiceResult<T>>();
  if (!result) return {};
  if (!*result) return on_service_error(app, result->error());
  // The chat screen is looked up after the error branch, not before it. With the order turned
  // round, an expired session would be dropped whenever another screen is up.
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  return apply(*chat, std::move(**result));
}

// The same for a value that only changes the chat state.
template <class T, class Apply>
Task service_rule_plain(App& app, AppMessage& message, Apply apply) {
  // Capturing by reference is fine because service_rule calls the lambda before it returns;
  // nothing keeps it for later. The empty task tells the caller that no work follows.
  return service_rule<T>(app, message, [&](ChatState& chat, T value) -> Task {
    apply(chat, std::move(value));
    return {};
  });
}

// A result carried with its error in words: it never signs anybody out, and
// applies only on the chat screen.
template <class T, class Apply>
Task on_chat_screen(App& app, AppMessage& message, Apply apply) {
  // A missing payload and a missing chat screen end the same way, with nothing changed. An error
  // inside the payload is not looked at here, so `apply` must handle it itself.
  auto payload = message.take_payload<T>();
  ChatState* chat = chat_screen(app);
  if (!payload || !chat) return {};
  apply(*chat, std::move(*payload));
  return {};
}

// A result whose error is an expired session.
template <class T>
bool session_expired(const ServiceResult<T>& result) {
  // The test for a missing value comes first because error() may be called only on a result that
  // holds an error.
  return !result && result.error().is(net::ServiceError::Kind::SessionExpired);
}

// The same for a result whose applying gives a chat action to run.
template <class T, class Apply>
Task on_chat_screen_actions(App& app, AppMessage& message, Apply apply) {
  // The applier changes the chat state first, and the action it returns is run afterwards, so the
  // action meets the state already updated.
  auto payload = message.take_payload<T>();
  ChatState* chat = chat_screen(app);
  if (!payload || !chat) return {};
  return run_chat_actions(app, apply(*chat, std::move(*payload)));
}

// A picked profile photo or banner: a failure goes to the alert line, a
// closed dialog changes nothing.
Task on_profile_picture(App& app, AppMessage& message, ChatAction (*apply)(ChatState&, chat::PickedProfileImage)) {
  // The payload has three states: empty for a closed dialog, an error text, or a picture. They are
  // tested in that order, since the inner result can be read only when the outer one is filled.
  // `apply` is either the avatar or the banner applier, which makes one function serve both
  // message kinds.
  return on_chat_screen_actions<tasks::ProfilePicturePicked>(
      app, message, [&](ChatState& c, tasks::ProfilePicturePicked picked) -> ChatAction {
        if (!picked) return {};
        if (!*picked) {
          c.notice = std::move(picked->error());
          return {};
        }
        return apply(c, std::move(**picked));
      });
}

// Nothing on success, else the error's text.
std::optional<std::string> error_of(const TextResult<void>& result) {
  // The empty optional stands for success, so callers can pass the outcome on to the notice
  // functions as "error, if any".
  if (result) return std::nullopt;
  return result.error();
}

// Serves both a plain load and the answer to a reorder. They differ in three ways: a refused
// reorder asks for the server's channels again, and only a plain load fetches voice states and
// rechecks the call's channel.
Task on_channels(App& app, AppMessage& message, bool reordered) {
  auto loaded = message.take_payload<tasks::ChannelsLoaded>();
  if (!loaded) return {};
  if (!loaded->result) {
    // The failed load is recorded as an empty channel list for this server. This comes ahead of
    // on_service_error, which may end the session and take the chat screen with it.
    if (ChatState* chat = chat_screen(app)) chat::place_server_channels(*chat, loaded->id, {});
    Task shown = on_service_error(app, loaded->result.error());
    // The screen is looked up again because on_service_error may have signed the user out, and
    // then there is no chat left to reload. A failed plain load also stops here, without another
    // request.
    if (!reordered || !chat_screen(app)) return shown;
    // The order the service refused is replaced by the service's own.
    return Task::batch({std::move(shown), run_chat_actions(app, {ActionTag::load_server, loaded->id})});
  }
  ChatState* chat = chat_screen(app);
  // A fresh channel list brings the server's voice rooms, whatever the screen.
  Task voice = reordered ? Task{} : start_voice_state_fetch(app, loaded->id);
  // Without a chat screen the list itself is dropped, but the voice fetch still goes out. After a
  // reorder `voice` is an empty task, so nothing happens at all.
  if (!chat) return voice;
  // The call learns of its channel before the chat screen forgets the old list.
  if (!reordered) recheck_call_channel(app, loaded->id, *loaded->result);
  chat = chat_screen(app);
  // The list is moved away here, so everything that reads it, like the recheck of the call's
  // channel, has to run above this line.
  return Task::batch({run_chat_actions(app, chat::apply_channels_loaded(*chat, loaded->id, std::move(*loaded->result))),
                      std::move(voice)});
}

// Both actions are worked out before either one runs: the history goes into the chat state first,
// and the request for the other person's profile is then decided on the chat as it stands after
// that. An error follows the service rule even when no chat screen is up.
Task on_messages_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::MessagesLoaded>();
  if (!loaded) return {};
  if (!loaded->result) return on_service_error(app, loaded->result.error());
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  ChatAction history = chat::apply_history_loaded(*chat, loaded->id, std::move(*loaded->result), tasks::latest_page_size);
  ChatAction peer = chat::dm_peer_profile_request(*chat, loaded->id);
  return Task::batch({run_chat_actions(app, std::move(history)), run_chat_actions(app, std::move(peer))});
}

// An error other than an expired session is not sent to the alert line from here. It reaches
// apply_older_loaded as a page without a value, together with the channel and the position asked
// for, so the applier hears of failures as well as of messages.
Task on_older_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::OlderLoaded>();
  if (!loaded) return {};
  if (session_expired(loaded->result)) return sign_out_expired(app);
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  // Starts out as a failure that carries no reason and becomes a page only if the load succeeded;
  // the error's text is not passed on.
  tl::expected<std::vector<records::Message>, std::monostate> page = tl::unexpected(std::monostate{});
  if (loaded->result) page = std::move(*loaded->result);
  return run_chat_actions(app, chat::apply_older_loaded(*chat, loaded->channel, loaded->before, std::move(page)));
}

// The payload type is the same as for messages_loaded, so only the message kind keeps pins apart
// from history. A failure goes to the pins of that channel in words instead of to the alert line.
Task on_pins_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::MessagesLoaded>();
  if (!loaded) return {};
  if (session_expired(loaded->result)) return sign_out_expired(app);
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  if (loaded->result) {
    chat::apply_pins_loaded(*chat, loaded->id, std::move(*loaded->result));
  } else {
    chat::apply_pins_failed(*chat, loaded->id, net::api_error_text(loaded->result.error()));
  }
  return {};
}

Task on_permissions_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::PermissionsLoaded>();
  ChatState* chat = chat_screen(app);
  // Every error is ignored here, an expired session included.
  if (!loaded || !loaded->result || !chat) return {};
  // Only the lowest four bits are kept: 0x35 is stored as 0x5. A later answer for the same server
  // replaces the value, while a failed one returned above and leaves the old value in place.
  chat->server_permissions[loaded->id] = *loaded->result & 0xFu;
  return {};
}

Task on_unread_loaded(App& app, AppMessage& message) {
  // Answered or not, a later message may ask again.
  if (ChatState* chat = chat_screen(app)) chat->channels_to_place.unread_asked = false;
  // The flag is cleared ahead of this call because service_rule returns early on an error and may
  // sign out. Clearing it inside the lambda would leave it set after each failed request, as the
  // lambda runs only for a value.
  return service_rule<std::vector<records::UnreadChannel>>(
      app, message, [&](ChatState& chat, std::vector<records::UnreadChannel> list) {
        return run_chat_actions(app, chat::apply_unread_loaded(chat, list));
      });
}

// A server created (with a warning when a later step failed) or joined.
Task on_guild_joined(App& app, ServiceResult<records::Guild> result, std::optional<std::string> warning) {
  // Shared by creating and joining. The chat screen may be missing, so it is tested separately on
  // each path: an expired session must sign out even without one.
  ChatState* chat = chat_screen(app);
  if (!result) {
    const net::ServiceError& error = result.error();
    if (error.is(net::ServiceError::Kind::SessionExpired)) return sign_out_expired(app);
    if (!chat) return {};
    std::string text = net::api_error_text(error);
    // The error is shown in one place only, by precedence: the join dialog if it is open, else the
    // invitation dialog, else the alert line. In a dialog the busy mark is cleared too, so that it
    // no longer counts as waiting for this answer.
    if (chat->join_dialog) {
      chat->join_dialog->busy = false;
      chat->join_dialog->error = std::move(text);
    } else if (chat->accept_invite) {
      chat->accept_invite->joining = false;
      chat->accept_invite->error = std::move(text);
    } else {
      chat->notice = std::move(text);
    }
    return {};
  }
  if (!chat) return {};
  ChatAction open = chat::apply_guild_joined(*chat, std::move(*result));
  // Set after apply_guild_joined so that the warning is what remains in the alert line, whatever
  // the applier put there. The server counts as joined either way, and the returned action still
  // runs.
  if (warning) chat->notice = std::move(warning);
  return run_chat_actions(app, std::move(open));
}

Task on_guild_created(App& app, AppMessage& message) {
  auto created = message.take_payload<tasks::GuildCreated>();
  if (!created) return {};
  // A created server arrives in a struct with its warning, so the failed result has another type
  // than on_guild_joined takes. The error is therefore moved into a new result; on success the
  // struct is split into its two parts.
  if (!created->result) return on_guild_joined(app, tl::unexpected(std::move(created->result.error())), std::nullopt);
  return on_guild_joined(app, std::move(created->result->guild), std::move(created->result->warning));
}

// An invitation's preview reaches both server dialogs; the server's icon and
// banner card are fetched for a dialog that still shows that code.
Task on_invite_preview_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::InvitePreviewLoaded>();
  ChatState* chat = chat_screen(app);
  if (!loaded || !chat) return {};
  // A reference into the payload, valid to the end of the function because only the payload's
  // result is moved from, not its code.
  const std::string& code = loaded->code;
  // Decided before the two appliers run, so the answer rests on the dialogs as they were when the
  // preview came. If both dialogs have moved on to other codes, no picture is fetched.
  const bool shown = (chat->join_dialog && chat->join_dialog->pending_code == code) ||
                     (chat->accept_invite && chat->accept_invite->code == code);
  std::vector<Task> art;
  if (shown && loaded->result) {
    // The addresses serve only as a sign that a picture exists; the task asks by invitation code,
    // with the last argument choosing icon (false) or banner card (true). This must come before
    // the result is moved below.
    if (loaded->result->icon_url) art.push_back(chat_scoped(app, tasks::invite_art_task(app.api, code, false)));
    if (loaded->result->banner_url) art.push_back(chat_scoped(app, tasks::invite_art_task(app.api, code, true)));
  }
  // The first dialog gets the result without a move and the second one takes it over. Swapping the
  // two moves would leave the later dialog with an emptied preview.
  chat::apply_join_dialog_preview(*chat, code, loaded->result);
  chat::apply_accept_invite_preview(*chat, code, std::move(loaded->result));
  return Task::batch(std::move(art));
}

// Where the feed found a message asked for: the feed scrolls there and the
// message stays highlighted for 1.6 s.
Task on_message_located(App& app, AppMessage& message) {
  auto located = message.take_payload<MessageLocated>();
  ChatState* chat = chat_screen(app);
  if (!located || !chat) return {};
  Task highlight;
  // The pending target is cleared whether or not the message was found, which ends the search. An
  // answer about another message leaves the pending target and the highlight alone.
  if (chat->scroll_target == located->message) {
    chat->scroll_target.reset();
    if (located->found) {
      chat->highlighted_message = located->message;
      highlight = chat_scoped(app, clear_highlight_task(located->message));
    }
  }
  // The scroll depends only on the message having been found; the highlight also needs it to be
  // the pending target. When the message was not found, `highlight` is still the empty task.
  if (!located->found) return highlight;
  return Task::batch({tk::widget::snap_to("feed", 0.0f, located->position), std::move(highlight)});
}

// The room permission editor's load or save: only for the channel it shows.
Task on_voice_policy_loaded(App& app, AppMessage& message) {
  auto loaded = message.take_payload<tasks::VoicePolicyLoaded>();
  if (!loaded) return {};
  if (session_expired(loaded->result)) return sign_out_expired(app);
  ChatState* chat = chat_screen(app);
  if (!chat || !chat->room_permissions_editor) return {};
  // The message does not say whether it answers a load or a save, so this is read from the editor,
  // and before the applier gets a chance to change it.
  const bool was_save = chat->room_permissions_editor->saving;
  // A placeholder, since the result needs some starting value; both branches below replace it.
  tl::expected<records::VoicePolicy, std::string> result = tl::unexpected(std::string());
  if (loaded->result) {
    result = std::move(*loaded->result);
  } else {
    result = tl::unexpected(net::api_error_text(loaded->result.error()));
  }
  // The channel id goes along so that the applier can tell an answer for another channel from one
  // for the channel in the editor. An editor closed in the meantime was already handled by the
  // return above.
  chat::apply_voice_policy_result(*chat, loaded->id, was_save, std::move(result));
  return {};
}

// A new group: the waiting dialog closes on success and shows a refusal
// itself, keeping what was typed and picked.
Task on_group_created(App& app, AppMessage& message) {
  auto result = message.take_payload<ServiceResult<records::Channel>>();
  if (!result) return {};
  ChatState* chat = chat_screen(app);
  if (!*result) {
    const net::ServiceError& error = result->error();
    // group_create_failed both tries to show the text in the dialog and reports whether it did.
    // When it returns false, the error falls through to the usual service rule. An expired session
    // skips the dialog altogether, because it must end in a sign-out.
    if (!error.is(net::ServiceError::Kind::SessionExpired) && chat &&
        chat::group_create_failed(*chat, net::api_error_text(error))) {
      return {};
    }
    return on_service_error(app, error);
  }
  if (!chat) return {};
  return run_chat_actions(app, chat::apply_group_created(*chat, std::move(**result)));
}

// The profile is stored before username_prompt_on_self runs, so the prompt is decided on the fresh
// user and not on the earlier one. The profile style is requested on every successful load.
Task on_self_loaded(App& app, AppMessage& message) {
  return service_rule<records::SelfProfile>(app, message, [&](ChatState& chat, records::SelfProfile profile) {
    chat::apply_self_user(chat, std::move(profile));
    return Task::batch({run_chat_actions(app, chat::username_prompt_on_self(chat)),
                        run_chat_actions(app, {ActionTag::load_profile_style, {}})});
  });
}

}  // namespace

// An empty task and an empty optional mean different things here: the first says the message was
// handled and needs no more work, the second that it is of another kind. That is why the cases
// write Task{} on an early exit; a bare {} would make an empty optional and report the message as
// not handled.
std::optional<tk::Task<AppMessage>> apply_request_result(App& app, AppMessage& message) {
  switch (message.kind) {
    case K::guilds_loaded:
      return service_rule_plain<std::vector<records::Guild>>(
          app, message, [](ChatState& c, std::vector<records::Guild> list) { chat::apply_guilds(c, std::move(list)); });
    case K::channels_loaded: return on_channels(app, message, false);
    case K::channels_reordered: return on_channels(app, message, true);
    case K::messages_loaded: return on_messages_loaded(app, message);
    case K::older_loaded: return on_older_loaded(app, message);
    case K::pins_loaded: return on_pins_loaded(app, message);
    case K::guild_created: return on_guild_created(app, message);
    // Joining has no later step that could fail by itself, so no warning is passed. The error, if
    // there is one, stays in the result for on_guild_joined to place.
    case K::guild_joined: {
      auto joined = message.take_payload<tasks::GuildJoined>();
      if (!joined) return Task{};
      return on_guild_joined(app, std::move(*joined), std::nullopt);
    }
    case K::members_loaded: {
      auto loaded = message.take_payload<tasks::MembersLoaded>();
      if (!loaded) return Task{};
      if (!loaded->result) {
        // A failed member load is reported twice: to the member list of that server and then
        // through the service rule. The list is left out for an expired session. The text is made
        // first, as on_service_error may end the chat screen.
        const net::ServiceError& error = loaded->result.error();
        if (ChatState* chat = chat_screen(app); chat && !error.is(net::ServiceError::Kind::SessionExpired))
          chat::apply_members_failed(*chat, loaded->id, net::api_error_text(error));
        return on_service_error(app, error);
      }
      if (ChatState* chat = chat_screen(app)) chat::apply_members_loaded(*chat, loaded->id, std::move(*loaded->result));
      return Task{};
    }
    // A failed load writes nothing to the roles held in the chat state; the error just follows the
    // service rule.
    case K::roles_loaded: {
      auto loaded = message.take_payload<tasks::RolesLoaded>();
      if (!loaded) return Task{};
      if (!loaded->result) return on_service_error(app, loaded->result.error());
      if (ChatState* chat = chat_screen(app)) chat::apply_roles_loaded(*chat, loaded->id, std::move(*loaded->result));
      return Task{};
    }
    case K::permissions_loaded: return on_permissions_loaded(app, message);
    case K::dm_opened:
      return service_rule<records::Channel>(app, message, [&](ChatState& c, records::Channel channel) {
        return run_chat_actions(app, chat::apply_dm_opened(c, std::move(channel)));
      });
    case K::group_created: return on_group_created(app, message);
    case K::member_profile_loaded:
      return service_rule<records::MemberProfile>(app, message, [&](ChatState& c, records::MemberProfile profile) {
        return run_chat_actions(app, chat::apply_member_profile(c, std::move(profile)));
      });
    case K::message_edited: {
      // A refused edit goes to the alert line as every error does, and its
      // text is not lost: the edit opens again.
      const auto* result = message.boxed_as<ServiceResult<records::Message>>();
      ChatState* chat = chat_screen(app);
      // Runs for a success as well as for a refusal, told apart by has_value(). The outcome is
      // kept in a bool because the pointer into the payload must not be used once the payload has
      // been taken.
      const bool again = chat && result && chat::apply_edit_answered(*chat, result->has_value());
      Task answered = service_rule_plain<records::Message>(
          app, message, [](ChatState& c, records::Message m) { chat::apply_message_edited(c, std::move(m)); });
      if (!again) return answered;
      return Task::batch({std::move(answered), run_chat_actions(app, {ActionTag::focus_edit, {}})});
    }
    case K::action_done: {
      // Success needs nothing; the error follows the service result rule.
      auto done = message.take_payload<tasks::Done>();
      if (!done || *done) return Task{};
      return on_service_error(app, done->error());
    }
    case K::guild_renamed:
      // The renamed server goes through the same applier as a full server list, here as a list of
      // one. The confirmation is set last, so it is what the alert line shows.
      return service_rule_plain<records::Guild>(app, message, [](ChatState& c, records::Guild server) {
        chat::apply_guilds(c, {std::move(server)});
        c.notice = chat::tr("Alterações salvas.");
      });
    case K::self_loaded: return on_self_loaded(app, message);
    case K::relationships_loaded:
      return service_rule_plain<std::vector<records::Relationship>>(
          app, message,
          [](ChatState& c, std::vector<records::Relationship> list) { chat::apply_relationships_loaded(c, std::move(list)); });
    case K::blocks_loaded:
      return service_rule_plain<std::vector<records::UserProfile>>(
          app, message, [](ChatState& c, std::vector<records::UserProfile> list) { chat::apply_blocks_loaded(c, std::move(list)); });
    case K::sessions_loaded:
      return service_rule_plain<std::vector<records::SessionInfo>>(
          app, message, [](ChatState& c, std::vector<records::SessionInfo> list) { c.account_dialogs.sessions = std::move(list); });
    case K::friend_requested:
      // The lambda captures the app to read its clock at the moment the answer is applied, not
      // when the request was sent.
      return service_rule_plain<records::Relationship>(app, message, [&](ChatState& c, records::Relationship r) {
        chat::friend_request_result(c, std::move(r), app.now());
      });
    case K::unread_loaded: return on_unread_loaded(app, message);
    case K::receipts_loaded:
      return service_rule_plain<std::vector<records::ReadReceipt>>(
          app, message, [](ChatState& c, std::vector<records::ReadReceipt> list) { chat::apply_read_receipts(c, list); });
    case K::read_marked:
      return service_rule_plain<records::UnreadChannel>(
          app, message, [](ChatState& c, records::UnreadChannel u) { chat::apply_unread_channel(c, u); });
    case K::invite_preview_loaded: return on_invite_preview_loaded(app, message);
    case K::message_located: return on_message_located(app, message);
    case K::voice_policy_loaded: return on_voice_policy_loaded(app, message);
    case K::voice_loaded: {
      auto loaded = message.take_payload<tasks::VoiceLoaded>();
      if (!loaded) return Task{};
      // Other errors leave the rooms as they were, without a word.
      if (session_expired(*loaded)) return sign_out_expired(app);
      if (!*loaded) return Task{};
      // The rooms are applied through the app and not through the chat state, so no chat screen is
      // needed. This fits on_channels, which asks for them on any screen.
      for (records::VoiceRoom& room : (*loaded)->rooms) apply_voice_room(app, std::move(room));
      return Task{};
    }
    case K::calls_recovered: {
      // Each record in turn, as the gateway would have brought it.
      auto recovered = message.take_payload<tasks::CallsRecovered>();
      if (!recovered) return Task{};
      if (session_expired(*recovered)) return sign_out_expired(app);
      if (!*recovered) return Task{};
      std::vector<Task> tasks;
      // The calls are updated one after another in the order received, while the follow-up tasks
      // are gathered and started together in one batch.
      for (records::CallSession& call : **recovered) tasks.push_back(apply_call_update(app, std::move(call)));
      return Task::batch(std::move(tasks));
    }
    case K::report_sent:
      return on_chat_screen<tasks::ReportSent>(app, message, [](ChatState& c, tasks::ReportSent sent) {
        std::optional<std::string> error = error_of(sent.result);
        // One notice covers two steps, and a failed report wins over a failed block. If the report
        // went through but the block did not, the block's error is shown; if both went well, the
        // notice function gets an empty error.
        chat::report_sent_notice(c, error ? std::move(error) : std::move(sent.block_failed), sent.form);
      });
    case K::password_changed:
      return on_chat_screen<tasks::PasswordChanged>(app, message, [](ChatState& c, tasks::PasswordChanged r) {
        chat::password_changed_notice(c, error_of(r));
      });
    case K::export_finished:
      return on_chat_screen<tasks::ExportFinished>(app, message, [](ChatState& c, tasks::ExportFinished r) {
        // The layers lie the other way round than for a picked picture: the result is outside and
        // the optional inside. An error is shown, a filled value is announced as saved, and a
        // success with nothing in it changes nothing.
        if (!r) {
          chat::export_saved_notice(c, tl::unexpected(std::move(r.error())));
        } else if (*r) {
          chat::export_saved_notice(c, std::move(**r));
        }
      });
    case K::account_deleted: {
      auto deleted = message.take_payload<tasks::AccountDeleted>();
      if (!deleted) return Task{};
      // Signing out does not depend on the chat screen, since the account is gone whatever is
      // shown. A refusal, by contrast, has only the account dialog to go to and is dropped without
      // a chat screen.
      if (*deleted) return sign_out(app, chat::tr("Sua conta foi excluída."));
      if (ChatState* chat = chat_screen(app)) chat::account_dialog_error(*chat, std::move(deleted->error()));
      return Task{};
    }
    case K::files_sent:
      return on_chat_screen<tasks::FilesSent>(
          app, message, [](ChatState& c, tasks::FilesSent sent) { chat::message_sent_result(c, std::move(sent)); });
    case K::avatar_changed: {
      auto changed = message.take_payload<tasks::AvatarChanged>();
      ChatState* chat = chat_screen(app);
      if (!changed || !chat) return Task{};
      if (!*changed) {
        chat->notice = std::move(changed->error());
        return Task{};
      }
      // Stored first, because the checks below read the user's id from the chat state.
      chat::apply_self_user(*chat, std::move(**changed));
      // The own card shows the new picture once the public profile is known.
      if (chat->public_profiles.contains(chat->own_user.id) || !chat->profile_requests.insert(chat->own_user.id).second) {
        return Task{};
      }
      // Reached only when the public profile is neither known nor already requested. The insert in
      // the condition has by now recorded the request, so a second picture change before the
      // answer comes does not fetch the profile twice.
      return run_chat_actions(app, {ActionTag::fetch_public_profile, chat->own_user.id});
    }
    case K::files_picked:
      // The whole result is handed over, error included, so add_picked_attachments decides what a
      // failed pick does.
      return on_chat_screen_actions<tasks::Made<std::vector<chat::StagedFile>>>(
          app, message, [](ChatState& c, chat::PickedFiles picked) { return chat::add_picked_attachments(c, std::move(picked)); });
    case K::avatar_picked: return on_profile_picture(app, message, chat::apply_picked_avatar);
    case K::profile_banner_picked: return on_profile_picture(app, message, chat::apply_picked_banner);
    case K::icon_picked:
      return on_chat_screen<tasks::Made<tasks::NewServerIcon>>(app, message, [](ChatState& c, tasks::Made<tasks::NewServerIcon> icon) {
        if (icon) {
          chat::apply_create_icon_picked(c, std::move(icon->preview.image), std::move(icon->jpeg));
        } else {
          chat::apply_create_icon_failed(c, std::move(icon.error()));
        }
      });
    case K::guild_icon_saved:
      return on_chat_screen<tasks::Made<records::Guild>>(app, message, [](ChatState& c, tasks::Made<records::Guild> saved) {
        if (saved) {
          chat::apply_guild(c, std::move(*saved));
        } else {
          c.notice = std::move(saved.error());
        }
      });
    case K::profile_art_loaded:
      return on_chat_screen<tasks::ProfileArtLoaded>(app, message, [](ChatState& c, tasks::ProfileArtLoaded loaded) {
        // An empty optional stands for a failed load. The store function is called in that case
        // too, with the same slot and path, so it learns that this picture did not come.
        std::optional<std::vector<chat::ArtFrames>> sets;
        if (loaded.result) sets = std::move(*loaded.result);
        // Any kind other than banner lands in the avatar slot, so a new kind of art would need its
        // own branch here.
        const auto slot = loaded.kind == tasks::ProfileArtKind::banner ? chat::ArtSlot::banner : chat::ArtSlot::avatar;
        chat::store_profile_art(c, slot, loaded.path, loaded.animate, std::move(sets));
      });
    case K::avatar_loaded:
      return on_chat_screen<tasks::AvatarLoaded>(app, message, [&](ChatState& c, tasks::AvatarLoaded loaded) {
        // As with profile art, a failure is passed on as an empty optional, here with the current
        // time, instead of being dropped.
        std::optional<themes::AvatarPictures> pictures;
        if (loaded.result) pictures = std::move(*loaded.result);
        chat::apply_avatar_loaded(c, loaded.key, loaded.path, std::move(pictures), app.now());
      });
    case K::attachment_image_loaded:
      return on_chat_screen<tasks::AttachmentImageLoaded>(app, message, [](ChatState& c, tasks::AttachmentImageLoaded loaded) {
        // Unlike the avatar and icon cases, the error text is kept, so the attachment's applier
        // receives the reason. The starting value is replaced in both branches.
        tl::expected<themes::ImageHandle, std::string> image = tl::unexpected(std::string());
        if (loaded.result) {
          image = std::move(loaded.result->image);
        } else {
          image = tl::unexpected(std::move(loaded.result.error()));
        }
        chat::attachment_media_loaded(c, loaded.attachment, std::move(image));
      });
    case K::guild_icon_loaded:
      return on_chat_screen<tasks::GuildIconLoaded>(app, message, [](ChatState& c, tasks::GuildIconLoaded loaded) {
        std::optional<themes::ImageHandle> image;
        if (loaded.result) image = std::move(loaded.result->image);
        chat::apply_guild_icon_loaded(c, loaded.target, loaded.path, std::move(image));
      });
    case K::invite_art_loaded:
      return on_chat_screen<tasks::InviteArtLoaded>(app, message, [](ChatState& c, tasks::InviteArtLoaded art) {
        // A picture that could not be loaded is passed as a null image, with the code and the
        // icon-or-banner flag still naming which one it was.
        chat::apply_invite_art(c, art.code, art.banner, art.picture ? std::move(art.picture->image) : nullptr);
      });
    case K::attachment_opened:
      return on_chat_screen<tasks::AttachmentOpened>(app, message, [](ChatState& c, tasks::AttachmentOpened e) {
        // A filled payload is an error text here; an empty one means the attachment opened. The
        // test keeps a success from wiping a notice already on show.
        if (e) c.notice = std::move(e);
      });
    // Because of this default, a result kind added without a case of its own is not flagged by the
    // compiler; it simply comes back as not handled.
    default: return std::nullopt;
  }
}

tk::Task<AppMessage> start_active_calls_fetch(App& app) {
  return chat_scoped(app, tasks::recover_calls_task(app.api));
}

tk::Task<AppMessage> start_voice_state_fetch(App& app, const json::Uuid& server) {
  // Starting the fetch changes no state; the rooms change when the answer is applied. on_channels
  // calls this after a plain load, even with no chat screen up.
  return chat_scoped(app, tasks::voice_state_task(app.api, server));
}

}  // namespace tegul::app
