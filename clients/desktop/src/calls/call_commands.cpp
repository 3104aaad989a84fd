// The call task's handling of one command, to its end, before the loop
// serves anything else.
#include "calls/call_state.hpp"
#include "i18n/tr.hpp"
#include "runtime/blocking.hpp"

namespace tegul::calls {

namespace {

// Returns false only when an event could not be delivered; refusals and capture failures become
// notices and the call goes on. Switching off comes before the permission check, so a live camera
// can be stopped even once the permission is gone.
plat::rt::Task<bool> toggle_camera(CallState& s, EventSender& events) {
  if (s.camera.live) {
    stop_video_source(s, VideoKind::camera);
    co_return true;
  }
  if (!s.permissions.camera) {
    std::optional<std::string> refused = i18n::tr("Você não tem permissão para publicar esta fonte.");
    co_return co_await deliver_notice(events, s.generation, refused);
  }
  background_effect_set(*s.background, background_effect_get(*s.background));
  const std::optional<std::string> wanted = s.settings.camera;
  // The job gets the environment pointer rather than the call state, because it runs off the call
  // task and the state belongs to that task alone.
  auto list = [env = s.env] { return env->list_cameras(); };
  auto listed = co_await plat::rt::blocking(std::move(list));
  std::optional<std::string> failure;
  // Two layers can fail: an empty outer result means the blocking job gave nothing, so a general
  // text is used, while an error inside it carries the listing's own text.
  if (!listed) failure = i18n::tr("Não consegui listar as câmeras.");
  else if (!*listed) failure = listed->error();
  if (failure) co_return co_await deliver_notice(events, s.generation, failure);
  const std::vector<SourceEntry>& cameras = **listed;
  // With no camera saved, the first entry wins. With one saved, only an exact identifier match
  // does: if "b" is wanted and "a" and "c" are present, nothing is chosen and both are offered to
  // the interface instead of opening another camera.
  const SourceEntry* chosen = nullptr;
  for (auto& entry : cameras) {
    if (!wanted || entry.target.camera_identifier() == *wanted) {
      chosen = &entry;
      break;
    }
  }
  if (!chosen) {
    TaggedEvent offered{s.generation, event::Sources{cameras}};
    co_return co_await deliver(events, offered);
  }
  const CaptureTarget target = chosen->target;
  auto published = co_await publish_video_source(s, target);
  co_return co_await deliver_notice(events, s.generation, published);
}

// Switching on only lists the screens and offers them; capture begins later, when the interface
// answers with a StartShare command.
plat::rt::Task<bool> toggle_share(CallState& s, EventSender& events) {
  if (s.screen.live) {
    stop_video_source(s, VideoKind::screen);
    co_return true;
  }
  if (!s.permissions.share) {
    std::optional<std::string> refused = i18n::tr("Você não tem permissão para publicar esta fonte.");
    co_return co_await deliver_notice(events, s.generation, refused);
  }
  auto list = [env = s.env] { return env->list_screens(); };
  auto listed = co_await plat::rt::blocking(std::move(list));
  if (!listed) {
    std::optional<std::string> failure = i18n::tr("Não consegui listar as fontes de captura.");
    co_return co_await deliver_notice(events, s.generation, failure);
  }
  TaggedEvent offered{s.generation, event::Sources{std::move(*listed)}};
  co_return co_await deliver(events, offered);
}

plat::rt::Task<bool> apply_settings(CallState& s, settings::AudioSettings& settings, EventSender& events) {
  // The volumes are read before the next line moves the settings away; everything after that must
  // read s.settings, not the parameter.
  s.engine->set_volumes(volume_map_from(settings.volumes));
  s.settings = std::move(settings);
  s.frames->set_mirror(s.settings.mirror_camera);
  background_effect_set(*s.background, effect_value(s.settings.camera_effect));
  s.engine->set_settings(s.settings);
  // Push-to-talk may have been switched by the new settings, which changes whether the track is
  // open.
  apply_mic_rule(s);
  auto failed = co_await reapply_share_rate(s);
  co_return co_await deliver_notice(events, s.generation, failed);
}

plat::rt::Task<bool> set_permissions(CallState& s, records::CallPermissions p, EventSender& events) {
  const bool could_speak = s.permissions.speak;
  s.permissions = p;
  bool alive = true;
  // Only a change of the speak permission acts here: a repeated grant does not publish the
  // microphone a second time. The new permissions are already stored, so the mute rule that
  // handle_command applies afterwards sees them.
  if (!could_speak && p.speak) {
    if (!co_await publish_microphone(s)) {
      std::optional<std::string> failure = i18n::tr("Não consegui ativar o microfone. Entre novamente na chamada.");
      alive = co_await deliver_notice(events, s.generation, failure);
    }
  } else if (could_speak && !p.speak) {
    // Muted first, so that nothing more is heard while the unpublish is awaited.
    s.mic_track->set_muted(true);
    const std::string id = s.mic_track->track_id();
    co_await s.room->unpublish(id);
  }
  // The withdrawals run even when the notice above could not be delivered; that result is kept in
  // alive and returned last.
  if (!p.camera) co_await withdraw_video_source(s, VideoKind::camera);
  if (!p.share) co_await withdraw_video_source(s, VideoKind::screen);
  co_return alive;
}

}  // namespace

plat::rt::Task<bool> handle_command(CallState& s, CallCommand& command, EventSender& events) {
  if (std::holds_alternative<command::Leave>(command)) co_return false;
  bool alive = true;
  // The case numbers are positions in the CallCommand variant. Inserting or reordering
  // alternatives shifts them: cases that read a payload would then throw from std::get, and those
  // without one would silently run the wrong action.
  switch (command.index()) {
    case 2:
      s.muted = !s.muted;
      apply_mic_rule(s);
      break;
    case 3:
      s.push_to_talk_held = std::get<command::PushToTalk>(command).held;
      apply_mic_rule(s);
      break;
    case 4:
      // The user's own mute is left as it was, so after deafening and undeafening a muted
      // microphone is still muted.
      s.deafened = !s.deafened;
      apply_mic_rule(s);
      apply_subscriptions(s);
      break;
    case 5:
      alive = co_await toggle_camera(s, events);
      break;
    case 6:
      alive = co_await toggle_share(s, events);
      break;
    case 9: {
      auto failed = co_await start_share(s, std::get<command::StartShare>(command).target);
      alive = co_await deliver_notice(events, s.generation, failed);
      break;
    }
    case 12:
      s.focus = std::get<command::SetFocus>(command).focus;
      apply_subscriptions(s);
      break;
    case 17:
    {
      // Stored before the call, since publish_screen_audio is given nothing but the state.
      s.screen_sound_wanted = std::get<command::ScreenSound>(command).on;
      auto failed = co_await publish_screen_audio(s);
      alive = co_await deliver_notice(events, s.generation, failed);
      break;
    }
    case 27:
      alive = co_await apply_settings(s, std::get<command::ApplySettings>(command).settings, events);
      break;
    case 28:
      s.engine->request_test(std::get<command::RunAudioTest>(command).test);
      break;
    case 29:
      s.report_audio_status = std::get<command::ReportAudioStatus>(command).on;
      break;
    case 30:
      alive = co_await set_permissions(s, std::get<command::SetPermissions>(command).permissions, events);
      break;
    case 31:
    {
      // The limit can only go down during a call: from 30, a limit of 15 gives 15, and a later 60
      // still gives 15.
      s.max_share_fps = std::min(s.max_share_fps, std::get<command::LimitShareRate>(command).max_fps);
      auto failed = co_await reapply_share_rate(s);
      alive = co_await deliver_notice(events, s.generation, failed);
      break;
    }
    case 32:
      s.frames->set_own_share_hidden(!std::get<command::ShowOwnShare>(command).visible);
      apply_subscriptions(s);
      break;
    case 33:
      s.frames->set_shown_sizes(std::move(std::get<command::ShowSizes>(command).sizes));
      break;
    default:
      break;
  }
  // The refresh after every command.
  s.engine->store_voice_flags(voice_flags_of(s));
  // set_permissions relies on this: it publishes the microphone without setting its mute state,
  // which is settled here.
  apply_mic_rule(s);
  co_return alive;
}

}  // namespace tegul::calls
