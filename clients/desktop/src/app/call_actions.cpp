#include "app/call_actions.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/action_families.hpp"
#include "app/audio_settings.hpp"
#include "app/calls.hpp"
#include "app/core_tasks.hpp"
#include "app/forward.hpp"
#include "app/call_stage.hpp"
#include "app/popout.hpp"
#include "app/share_picker_actions.hpp"
#include "app/updates.hpp"
#include "screens/chat/message.hpp"
#include "app/session.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/state.hpp"
#include "settings/settings.hpp"
#include "tasks/calls.hpp"
#include "tasks/loading.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;
using chat::ChatState;

constexpr std::uint8_t join_command = 0;
constexpr std::uint8_t volume_command = 13;
constexpr std::uint8_t mute_person_command = 14;
constexpr std::uint16_t volume_max = 200;
constexpr std::size_t volumes_max = 512;
constexpr std::uint8_t voice_section = 7;
// How many call records the chat screen keeps before ended ones are dropped.
constexpr std::size_t calls_kept = 127;

// A conversation or server channel by its id.
const records::Channel* find_call_channel(const ChatState& chat, const json::Uuid& id) {
  for (const records::Channel& c : chat.conversations) {
    if (c.id == id) return &c;
  }
  for (const auto& [server, channels] : chat.server_channels) {
    for (const records::Channel& c : channels) {
      if (c.id == id) return &c;
    }
  }
  return nullptr;
}

// The engine's form of a command that goes to the running call unchanged.
std::optional<calls::CallCommand> engine_command(const chat::CallCommand& command) {
  namespace c = calls::command;
  switch (command.command) {
    case 2: return c::ToggleMute{};
    case 3: return c::PushToTalk{command.pressed};
    case 4: return c::ToggleDeafen{};
    case 5: return c::ToggleCamera{};
    case 6: return c::ToggleShare{};
    case 17: return c::ScreenSound{command.pressed};
    case 28: return c::RunAudioTest{{command.pressed, command.byte == 1}};
    case 29: return c::ReportAudioStatus{command.pressed};
    case 31: return c::LimitShareRate{command.value};
    case 32: return c::ShowOwnShare{command.pressed};
    default: return std::nullopt;
  }
}

// Hands the command to the running call; a refusal shows its text.
Task forward(App& app, calls::CallCommand command) {
  if (!app.call) return {};
  if (auto refused = calls::call_command_send(*app.call, std::move(command))) {
    if (ChatState* chat = chat_screen(app)) chat->notice = std::move(*refused);
  }
  return {};
}

bool own_state_is(const records::CallSession& call, const json::Uuid& own, std::string_view state) {
  for (const records::CallPerson& p : call.participants) {
    if (p.user.id == own) return p.state == state;
  }
  return false;
}

// The live call of `channel` that invites the user: the banner's own record
// when the banner shows that channel and came from one, else the newest such
// record of the channel. A call that ended is never named.
std::optional<json::Uuid> find_invited_call(const ChatState& chat, const json::Uuid& channel) {
  const json::Uuid& own = chat.own_user.id;
  const auto invites = [&](const records::CallSession& call) {
    return call.channel_id == channel && (call.state == "active" || call.state == "ringing") &&
           own_state_is(call, own, "invited");
  };
  if (chat.ringing_call && chat.ringing_call->invite.channel_id == channel && chat.ringing_call->call) {
    auto own_record = chat.calls.find(*chat.ringing_call->call);
    if (own_record != chat.calls.end() && invites(own_record->second)) return own_record->first;
  }
  const records::CallSession* newest = nullptr;
  for (const auto& [id, call] : chat.calls) {
    if (!invites(call)) continue;
    if (!newest || std::tie(newest->expires_at, newest->id) < std::tie(call.expires_at, call.id)) newest = &call;
  }
  if (!newest) return std::nullopt;
  return newest->id;
}

// The banner for that call record.
void raise_banner(App& app, ChatState& chat, const records::CallSession& call) {
  const json::Uuid& own = chat.own_user.id;
  const bool handled = own_state_is(call, own, "accepted") || own_state_is(call, own, "left");
  chat.ringing_call = chat::RingingCall{records::CallInvite{call.channel_id, call.caller, call.video}, app.now(),
                                        handled, call.id};
}

Task join(App& app, ChatState& chat, const json::Uuid& channel, bool video, bool start_new) {
  // Only one call at a time: the shown call's channel again changes nothing.
  if (chat.call_ui) {
    if (chat.call_ui->channel != channel) chat.notice = i18n::tr("Encerre a chamada atual antes de entrar em outra.");
    return {};
  }
  const records::Channel* found = find_call_channel(chat, channel);
  if (!found) return {};
  const bool server = found->guild_id.has_value();
  // The ringing call of this conversation is answered rather than a new one placed.
  const std::optional<json::Uuid> invited = find_invited_call(chat, channel);
  chat::CallUi ui;
  ui.channel = channel;
  ui.title = server ? found->name : chat::conversation_title(chat, *found);
  ui.camera_requested = video;
  ui.dialing = !server;
  chat.call_ui = std::move(ui);
  chat.ringing_call.reset();
  chat.notice.reset();
  Task open = run_chat_actions(app, chat::goto_channel(chat, channel));
  app.audio_test.reset();
  ++app.call_generation;
  const bool accept = invited && !start_new;
  Task signal = server ? tasks::join_room_task(app.api, channel, video, app.call_generation)
                       : tasks::call_session_start_task(app.api, channel, video, !accept,
                                                        accept ? invited : std::nullopt, app.call_generation);
  return Task::batch({std::move(signal), std::move(open)});
}

Task leave(App& app) {
  std::optional<json::Uuid> channel;
  std::optional<json::Uuid> session;
  if (const ChatState* chat = chat_screen(app); chat && chat->call_ui) {
    channel = chat->call_ui->channel;
    if (chat->call_ui->call) session = chat->call_ui->call->id;
  }
  end_call_locally(app);
  if (!channel) return {};
  return tasks::leave_call_task(app.api, session, channel);
}

// Declining takes the ringing banner down and tells the service when its
// record of the call is known.
Task decline(App& app, ChatState& chat) {
  if (!chat.ringing_call) return {};
  const std::optional<json::Uuid> call = find_invited_call(chat, chat.ringing_call->invite.channel_id);
  chat.ringing_call.reset();
  if (!call) return {};
  return tasks::decline_call_task(app.api, call);
}

bool has_own_entry(const records::CallSession& call, const json::Uuid& own) {
  for (const records::CallPerson& p : call.participants) {
    if (p.user.id == own) return true;
  }
  return false;
}

// A person's volume (13) or mute for me (14): kept with the voice settings,
// an unchanged person (100 %, heard) leaves the list, and the list keeps at
// most 512 people, the smallest key making room. The running call hears of it.
Task set_person_volume(App& app, ChatState& chat, const chat::CallCommand& command) {
  if (command.participant.empty() || command.byte > 1) return {};
  settings::Volumes& volumes = chat.prefs.audio.volumes;
  const settings::VolumeKey key{command.participant, static_cast<settings::VolumeKind>(command.byte)};
  auto found = volumes.find(key);
  settings::Level level = found == volumes.end() ? settings::Level{} : found->second;
  if (command.command == volume_command) {
    level.percent = std::min(command.value, volume_max);
    level.muted = false;
  } else {
    level.muted = !level.muted;
  }
  if (level == settings::Level{}) {
    if (found != volumes.end()) volumes.erase(found);
  } else {
    if (found == volumes.end() && volumes.size() >= volumes_max) volumes.erase(volumes.begin());
    volumes[key] = level;
  }
  // A volume is saved when its slider is let go and the call hears of it
  // now; muting is saved at once, and the save hands the settings to the call.
  if (command.command != mute_person_command) {
    send_audio_settings(app);
    return {};
  }
  return save_settings_now(app);
}

std::string ended_notice(std::string_view state) {
  if (state == "missed") return i18n::tr("Sem resposta");
  if (state == "busy") return i18n::tr("Ocupado");
  if (state == "declined") return i18n::tr("Chamada recusada");
  return i18n::tr("Chamada encerrada");
}

// An incoming call rings: the banner shows it (or is refreshed), and a
// toast tells a user who is looking elsewhere the first time.
Task ring(App& app, ChatState& chat, const records::CallSession& call) {
  const bool was_ringing = chat.ringing_call.has_value();
  raise_banner(app, chat, call);
  if (was_ringing || chat.window_focused || app.settings.tray.mute_notifications) return {};
  std::string title = i18n::fill_placeholders(i18n::tr("{name} está ligando"), {{"name", call.caller.display_name}});
  std::string body = call.video ? i18n::tr("Chamada com vídeo") : i18n::tr("Chamada de voz");
  return toast_task({std::move(title), std::move(body), app.settings.notify_sound, std::nullopt});
}

// The voice and video settings open over the call, and the device listing starts.
Task open_voice_settings(App& app, ChatState& chat) {
  chat.user_menu_open = false;
  if (chat.call_ui) chat.call_ui->device_menu_open = false;
  Task open = forward_chat_message(app, chat::ChatMessage{chat::MessageTag::open_settings_section, voice_section});
  return Task::batch({std::move(open), apply_audio_settings_change(app, {0, std::nullopt})});
}

}  // namespace

Task run_call_command(App& app, const chat::CallCommand& command) {
  if (auto popout = run_popout_command(app, command)) return std::move(*popout);
  ChatState* chat = chat_screen(app);
  chat::CallUi* ui = chat && chat->call_ui ? &*chat->call_ui : nullptr;
  switch (command.command) {
    case join_command:
      if (!chat || !command.channel) return {};
      return join(app, *chat, *command.channel, command.pressed, command.byte == 1);
    case 1: return leave(app);
    case 5:
      if (ui) ui->camera_requested = true;
      break;
    case 6:
      // Not sharing: the picker opens; sharing: the share stops.
      if (ui && !ui->snapshot.sharing) return open_share_picker(app, *chat);
      if (ui) ui->camera_requested = false;
      break;
    case 7:
      if (ui && ui->share_picker) {
        ui->share_picker.reset();
      } else if (ui) {
        ui->camera_choices.reset();
      }
      return {};
    case 8: return chat ? open_voice_settings(app, *chat) : Task{};
    case 9:
      // A camera of the chooser, by its place in the list.
      if (ui && ui->camera_choices && command.value < ui->camera_choices->size())
        return share_source(app, (*ui->camera_choices)[command.value].target);
      return {};
    case 10: return chat ? decline(app, *chat) : Task{};
    case 11:
      if (ui && command.stage) apply_stage_command(*ui, *command.stage);
      return {};
    case volume_command:
    case mute_person_command: return ui ? set_person_volume(app, *chat, command) : Task{};
    case 15: return ui ? save_settings_now(app) : Task{};
    case 16:
      if (ui && ui->share_picker && command.picker) return share_picker_event(app, *command.picker);
      return {};
    case 17:
      if (ui) ui->screen_audio_requested = command.pressed;
      break;
    case 21:
      if (ui) {
        ui->menu_participant = command.participant.empty() ? std::nullopt : std::optional(command.participant);
        ui->device_menu_open = false;
      }
      return {};
    case 22:
      if (ui) ui->stage_compact = !ui->stage_compact;
      return {};
    case 23:
      if (!ui) return {};
      ui->device_menu_open = command.pressed;
      ui->menu_participant.reset();
      if (command.pressed) return apply_audio_settings_change(app, {0, std::nullopt});
      return {};
    case 24:
      if (ui) {
        ui->camera_options_open = command.pressed;
        ui->device_menu_open = false;
        ui->menu_participant.reset();
      }
      return {};
    case 25:
      if (!ui) return {};
      return run_chat_actions(app, chat::goto_channel(*chat, ui->channel));
    case 26:
      if (ui) ui->stage_open = command.pressed;
      return {};
    case 33:
      // A tile laid out at a new size; no box (a picture at its actual
      // size, or too small to show) lets the frames keep their own.
      if (!ui || !ui->frames.feeds.contains(command.participant)) return {};
      if (command.value < 2 || command.height < 2) ui->video_boxes.erase(command.participant);
      else ui->video_boxes[command.participant] = {command.value, command.height};
      return {};
    default: break;
  }
  if (auto engine = engine_command(command)) return forward(app, std::move(*engine));
  return {};
}

Task on_call_authorized(App& app, tasks::CallAuthorized authorized) {
  if (authorized.generation != app.call_generation) return {};
  if (!authorized.result) {
    if (authorized.result.error().kind == net::ServiceError::Kind::SessionExpired) return sign_out_expired(app);
    end_call_locally(app);
    if (ChatState* chat = chat_screen(app)) chat->notice = net::api_error_text(authorized.result.error());
    return {};
  }
  ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  chat::CallUi& ui = *chat->call_ui;
  app.audio_test.reset();
  chat->audio_status.reset();
  calls::CallStart start = calls::call_start_from(*authorized.result);
  ui.can_speak = start.permissions.speak;
  ui.can_camera = start.permissions.camera;
  ui.can_share = start.permissions.share;
  ui.screen_max_fps = start.screen_max_fps;
  ui.screen_max_height = start.screen_max_height;
  calls::CallHandle handle = calls::call_handle_new(std::move(start), app.call_generation);
  handle.settings = chat->prefs.audio;
  // What the call starts with; a refusal of these changes nothing.
  (void)calls::call_command_send(handle, calls::command::ApplySettings{chat->prefs.audio});
  (void)calls::call_command_send(handle, calls::command::ReportAudioStatus{chat->settings_section == voice_section});
  if (ui.camera_requested) (void)calls::call_command_send(handle, calls::command::ToggleCamera{});
  app.call = std::move(handle);
  return {};
}

void recheck_call_channel(App& app, const json::Uuid& server, const std::vector<records::Channel>& channels) {
  ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return;
  chat::CallUi& ui = *chat->call_ui;
  const auto is_call = [&](const records::Channel& c) { return c.id == ui.channel; };
  bool lived_here = false;
  if (auto old = chat->server_channels.find(server); old != chat->server_channels.end())
    lived_here = std::any_of(old->second.begin(), old->second.end(), is_call);
  auto found = std::find_if(channels.begin(), channels.end(), is_call);
  if (found == channels.end()) {
    if (lived_here) end_call_locally(app);
    return;
  }
  apply_call_permissions(app, *found);
  // Losing the right to see or to join the room ends the call.
  if ((found->voice_permissions & 3) != 3) end_call_locally(app);
}

void apply_call_permissions(App& app, const records::Channel& channel) {
  ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui || chat->call_ui->channel != channel.id) return;
  chat::CallUi& ui = *chat->call_ui;
  const std::uint8_t allowed = channel.voice_permissions;
  ui.can_speak = allowed & 4;
  ui.can_camera = allowed & 8;
  ui.can_share = allowed & 16;
  if (app.call) {
    (void)calls::call_command_send(*app.call,
                                   calls::command::SetPermissions{{ui.can_speak, ui.can_camera, ui.can_share}});
  }
}

Task on_call_signaled(App& app, tasks::CallSignaled signaled) {
  if (signaled.generation != app.call_generation) {
    // The attempt was given up meanwhile: a call the service made for it is left.
    if (signaled.result) return tasks::leave_stale_session_task(app.api, signaled.result->id);
    return {};
  }
  if (!signaled.result) {
    if (signaled.result.error().kind == net::ServiceError::Kind::SessionExpired) return sign_out_expired(app);
    end_call_locally(app);
    if (ChatState* chat = chat_screen(app)) chat->notice = net::api_error_text(signaled.result.error());
    return {};
  }
  return apply_call_update(app, std::move(*signaled.result));
}

Task apply_call_update(App& app, records::CallSession call) {
  ChatState* chat = chat_screen(app);
  if (!chat) return {};
  chat::CallUi* shown = chat->call_ui ? &*chat->call_ui : nullptr;
  // Records come through the gateway and the polls in any order: an older
  // one changes nothing, and the same one again only completes the shown
  // call that has no record yet.
  if (auto stored = chat->calls.find(call.id); stored != chat->calls.end()) {
    if (stored->second.version > call.version) return {};
    if (stored->second.version == call.version &&
        !(shown && shown->channel == call.channel_id && !shown->call)) {
      return {};
    }
  }
  const json::Uuid own = chat->own_user.id;
  if (!has_own_entry(call, own)) return {};
  const bool current = shown && shown->channel == call.channel_id && (!shown->call || shown->call->id == call.id);
  if (current && shown->call && shown->call->version > call.version) return {};
  const bool live = call.state == "active" || call.state == "ringing";
  const bool invited = own_state_is(call, own, "invited");
  const bool accepted = own_state_is(call, own, "accepted");
  const bool left_while_active = call.state == "active" && own_state_is(call, own, "left");

  // Past the bound, the records of ended calls make room.
  if (chat->calls.size() > calls_kept) {
    std::erase_if(chat->calls, [](const auto& entry) {
      return entry.second.state != "active" && entry.second.state != "ringing";
    });
  }
  chat->calls[call.id] = call;
  if (!live) chat::record_missed_call(*chat, call, app.now());

  if (live && invited) {
    if (!shown) return ring(app, *chat, call);
    if (current) shown->call = std::move(call);
    return {};
  }
  // Any other record of the banner's channel takes the banner down.
  if (chat->ringing_call && chat->ringing_call->invite.channel_id == call.channel_id) chat->ringing_call.reset();
  if (live && accepted) {
    // Taking part in an active call that is not shown here: it can be joined from the banner.
    if (!shown) {
      if (call.state == "active") raise_banner(app, *chat, call);
      return {};
    }
    if (!current) return {};
    const bool join_now = call.state == "active" && !app.call && !shown->room_join_started;
    if (call.state == "active") shown->dialing = false;
    const json::Uuid session = call.id;
    const bool video = call.video;
    shown->call = std::move(call);
    if (!join_now) return {};
    shown->room_join_started = true;
    return tasks::join_session_task(app.api, session, shown->channel, video, app.call_generation);
  }
  // The call is over for this user.
  if (current) {
    std::string notice = ended_notice(call.state);
    end_call_locally(app);
    if (ChatState* still = chat_screen(app)) still->notice = std::move(notice);
  }
  // Left while the call goes on: it can be joined again from the banner.
  if (ChatState* still = chat_screen(app); still && !still->call_ui && left_while_active) {
    raise_banner(app, *still, call);
  }
  return {};
}

ActionTask call_action(App& app, chat::ChatAction& action) {
  switch (action.tag) {
    case chat::ActionTag::call_command:
      return with_action_payload<chat::CallCommand>(action,
                                                    [&](const chat::CallCommand& c) { return run_call_command(app, c); });
    // The user card's call: in the direct conversation with that person,
    // which is opened first when there is none yet.
    case chat::ActionTag::call_user:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) -> Task {
        const ChatState* chat = chat_screen(app);
        if (!chat) return {};
        for (const records::Channel& c : chat->conversations) {
          if (c.channel_type != records::ChannelType::direct) continue;
          for (const records::UserProfile& r : c.recipients) {
            if (r.id == user) return run_call_command(app, {join_command, c.id, false});
          }
        }
        return tasks::open_dm_task(app.api, user);
      });
    default: return {};
  }
}

}  // namespace tegul::app
