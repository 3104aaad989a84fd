#include "app/call_actions.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/action_families.hpp"
#include "app/calls.hpp"
#include "app/core_tasks.hpp"
#include "app/forward.hpp"
#include "app/session.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/inbox.hpp"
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
constexpr std::uint8_t leave_command = 1;
constexpr std::uint8_t share_command = 6;
constexpr std::uint8_t decline_command = 10;
constexpr std::uint8_t volume_command = 13;
constexpr std::uint8_t mute_person_command = 14;
constexpr std::uint16_t volume_max = 200;
constexpr std::size_t volumes_max = 512;
constexpr std::uint8_t full_view_command = 26;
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

// The command of that number with the view's one flag where it takes one.
std::optional<calls::CallCommand> engine_command(std::uint8_t number, bool pressed) {
  namespace c = calls::command;
  switch (number) {
    case 2: return c::ToggleMute{};
    case 3: return c::PushToTalk{pressed};
    case 4: return c::ToggleDeafen{};
    case 5: return c::ToggleCamera{};
    case share_command: return c::ToggleShare{};
    case 17: return c::ScreenSound{pressed};
    case 29: return c::ReportAudioStatus{pressed};
    case 32: return c::ShowOwnShare{pressed};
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

// The service's id of the call the banner shows, when a record of it came.
std::optional<json::Uuid> ringing_call_id(const App& app, const ChatState& chat) {
  if (!chat.ringing_call || !app.ringing_record) return std::nullopt;
  if (app.ringing_record->first != chat.ringing_call->invite.channel_id) return std::nullopt;
  return app.ringing_record->second;
}

// The banner for that call record.
void raise_banner(App& app, ChatState& chat, const records::CallSession& call) {
  chat.ringing_call = chat::RingingCall{records::CallInvite{call.channel_id, call.caller, call.video}, app.now()};
  app.ringing_record = std::pair{call.channel_id, call.id};
}

Task join(App& app, ChatState& chat, const json::Uuid& channel) {
  // Only one call at a time: the shown call's channel again changes nothing.
  if (chat.call_ui) {
    if (chat.call_ui->channel != channel) chat.notice = i18n::tr("Encerre a chamada atual antes de entrar em outra.");
    return {};
  }
  const records::Channel* found = find_call_channel(chat, channel);
  if (!found) return {};
  const bool server = found->guild_id.has_value();
  // The ringing call of this conversation is answered rather than a new one placed.
  std::optional<json::Uuid> invited;
  if (chat.ringing_call && chat.ringing_call->invite.channel_id == channel) invited = ringing_call_id(app, chat);
  chat.ringing_call.reset();
  chat.call_ui = chat::CallUi{};
  chat.call_ui->channel = channel;
  ++app.call_generation;
  Task open = run_chat_actions(app, chat::goto_channel(chat, channel));
  Task signal = server ? tasks::join_room_task(app.api, channel, false, app.call_generation)
                       : tasks::call_session_start_task(app.api, channel, false, !invited, invited, app.call_generation);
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
  const std::optional<json::Uuid> call = ringing_call_id(app, chat);
  chat.ringing_call.reset();
  if (!call) return {};
  return tasks::decline_call_task(app.api, call);
}

bool own_state_is(const records::CallSession& call, const json::Uuid& own, std::string_view state) {
  for (const records::CallPerson& p : call.participants) {
    if (p.user.id == own) return p.state == state;
  }
  return false;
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
  // Muting is saved at once, and the save hands the settings to the call; a
  // volume is saved when its slider is let go, and the call hears of it now.
  if (command.command != mute_person_command) {
    if (app.call) (void)calls::call_command_send(*app.call, calls::command::ApplySettings{chat.prefs.audio});
    return {};
  }
  auto record = std::make_shared<const settings::Settings>(chat::settings_snapshot(chat));
  return run_chat_actions(app, {chat::ActionTag::save_settings, chat::SettingsBox{std::move(record)}});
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

}  // namespace

Task run_call_command(App& app, const chat::CallCommand& command) {
  ChatState* chat = chat_screen(app);
  switch (command.command) {
    case join_command:
      if (!chat || !command.channel) return {};
      return join(app, *chat, *command.channel);
    case leave_command: return leave(app);
    case decline_command: return chat ? decline(app, *chat) : Task{};
    case share_command:
      // Not sharing: the picker opens; sharing: the share stops.
      if (chat && chat->call_ui && !chat->call_ui->snapshot.sharing) {
        chat->call_ui->share_picker = true;
        return {};
      }
      return forward(app, calls::command::ToggleShare{});
    case volume_command:
    case mute_person_command: return chat ? set_person_volume(app, *chat, command) : Task{};
    case full_view_command:
      if (chat && chat->call_ui) chat->call_ui->full_view = command.pressed;
      return {};
    default:
      if (auto engine = engine_command(command.command, command.pressed)) return forward(app, std::move(*engine));
      return {};
  }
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
  calls::CallHandle handle = calls::call_handle_new(calls::call_start_from(*authorized.result), app.call_generation);
  handle.settings = chat->prefs.audio;
  // What the call starts with; a refusal of these changes nothing.
  (void)calls::call_command_send(handle, calls::command::ApplySettings{chat->prefs.audio});
  (void)calls::call_command_send(handle, calls::command::ReportAudioStatus{false});
  app.call = std::move(handle);
  return {};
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
    const bool join_now = call.state == "active" && !app.call && !shown->live &&
                          !(shown->call && shown->call->state == "active");
    const json::Uuid session = call.id;
    const bool video = call.video;
    shown->call = std::move(call);
    if (!join_now) return {};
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

Task apply_call_event(App& app, calls::CallEvent event) {
  // The call task has finished: the call ends here too, whatever the screen,
  // and the service is told.
  if (std::holds_alternative<calls::event::Ended>(event)) return leave(app);
  ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  chat::CallUi& ui = *chat->call_ui;
  if (auto* state = std::get_if<calls::event::State>(&event)) {
    // The service hears of the deafened state when it changes, and once connected.
    const bool report = state->snapshot.deafened != ui.snapshot.deafened ||
                        (state->snapshot.connected && !ui.snapshot.connected);
    ui.live = state->snapshot.connected || state->snapshot.reconnecting;
    ui.snapshot = std::move(state->snapshot);
    if (!report) return {};
    return tasks::call_state_report_task(app.api, ui.channel, ui.snapshot.deafened);
  }
  if (auto* notice = std::get_if<calls::event::Notice>(&event)) {
    chat->notice = std::move(notice->text);
    return {};
  }
  if (auto* sources = std::get_if<calls::event::Sources>(&event)) {
    if (auto* why = std::get_if<std::string>(&sources->listing)) chat->notice = std::move(*why);
    return {};
  }
  if (auto* audio = std::get_if<calls::event::AudioReport>(&event)) {
    if (audio->status.notice) chat->device_error = std::move(audio->status.notice);
    return {};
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
