// The call task's handling of one command, to its end, before the loop
// serves anything else.
#include "calls/call_state.hpp"
#include "i18n/tr.hpp"
#include "runtime/blocking.hpp"

namespace tegul::calls {

namespace {

plat::rt::Task<bool> notice(EventSender& events, std::uint64_t generation, std::optional<std::string> text) {
  if (!text) co_return true;
  co_return co_await events.send(TaggedEvent{generation, event::Notice{std::move(*text)}});
}

plat::rt::Task<bool> toggle_camera(CallState& s, EventSender& events) {
  if (s.camera.live) {
    stop_video_source(s, VideoKind::camera);
    co_return true;
  }
  if (!s.permissions.camera) {
    co_return co_await notice(events, s.generation, i18n::tr("Você não tem permissão para publicar esta fonte."));
  }
  background_effect_set(*s.background, background_effect_get(*s.background));
  const std::optional<std::string> wanted = s.settings.camera;
  auto list = [env = s.env] { return env->list_cameras(); };
  auto listed = co_await plat::rt::blocking(std::move(list));
  if (!listed) co_return co_await notice(events, s.generation, i18n::tr("Não consegui listar as câmeras."));
  if (!*listed) co_return co_await notice(events, s.generation, listed->error());
  const std::vector<SourceEntry>& cameras = **listed;
  const SourceEntry* chosen = nullptr;
  for (auto& entry : cameras) {
    if (!wanted || entry.target.camera_identifier() == *wanted) {
      chosen = &entry;
      break;
    }
  }
  if (!chosen) {
    co_return co_await events.send(TaggedEvent{s.generation, event::Sources{cameras}});
  }
  co_return co_await notice(events, s.generation, co_await publish_video_source(s, chosen->target));
}

plat::rt::Task<bool> toggle_share(CallState& s, EventSender& events) {
  if (s.screen.live) {
    stop_video_source(s, VideoKind::screen);
    co_return true;
  }
  if (!s.permissions.share) {
    co_return co_await notice(events, s.generation, i18n::tr("Você não tem permissão para publicar esta fonte."));
  }
  auto list = [env = s.env] { return env->list_screens(); };
  auto listed = co_await plat::rt::blocking(std::move(list));
  if (!listed) co_return co_await notice(events, s.generation, i18n::tr("Não consegui listar as fontes de captura."));
  co_return co_await events.send(TaggedEvent{s.generation, event::Sources{std::move(*listed)}});
}

plat::rt::Task<bool> apply_settings(CallState& s, settings::AudioSettings settings, EventSender& events) {
  s.engine->set_volumes(volume_map_from(settings.volumes));
  s.settings = std::move(settings);
  s.frames->set_mirror(s.settings.mirror_camera);
  background_effect_set(*s.background, effect_value(s.settings.camera_effect));
  s.engine->set_settings(s.settings);
  apply_mic_rule(s);
  co_return co_await notice(events, s.generation, co_await reapply_share_rate(s));
}

plat::rt::Task<bool> set_permissions(CallState& s, records::CallPermissions p, EventSender& events) {
  const bool could_speak = s.permissions.speak;
  s.permissions = p;
  bool alive = true;
  if (!could_speak && p.speak) {
    PublishOptions options;
    options.source = TrackSource::microphone;
    options.max_bitrate = 32'000;
    if (!co_await s.room->publish(s.mic_track, options)) {
      alive = co_await notice(events, s.generation, i18n::tr("Não consegui ativar o microfone. Entre novamente na chamada."));
    }
  } else if (could_speak && !p.speak) {
    s.mic_track->set_muted(true);
    co_await s.room->unpublish(s.mic_track->track_id());
  }
  if (!p.camera) co_await withdraw_video_source(s, VideoKind::camera);
  if (!p.share) co_await withdraw_video_source(s, VideoKind::screen);
  co_return alive;
}

}  // namespace

plat::rt::Task<bool> handle_command(CallState& s, CallCommand command, EventSender& events) {
  if (std::holds_alternative<command::Leave>(command)) co_return false;
  bool alive = true;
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
    case 9:
      alive = co_await notice(events, s.generation, co_await start_share(s, std::get<command::StartShare>(command).target));
      break;
    case 12:
      s.focus = std::get<command::SetFocus>(command).focus;
      apply_subscriptions(s);
      break;
    case 17:
      s.screen_sound_wanted = std::get<command::ScreenSound>(command).on;
      alive = co_await notice(events, s.generation, co_await publish_screen_audio(s));
      break;
    case 27:
      alive = co_await apply_settings(s, std::move(std::get<command::ApplySettings>(command).settings), events);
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
      s.max_share_fps = std::min(s.max_share_fps, std::get<command::LimitShareRate>(command).max_fps);
      alive = co_await notice(events, s.generation, co_await reapply_share_rate(s));
      break;
    case 32:
      s.frames->set_own_share_hidden(!std::get<command::ShowOwnShare>(command).visible);
      apply_subscriptions(s);
      break;
    default:
      break;
  }
  // The refresh after every command.
  s.engine->store_voice_flags(voice_flags_of(s));
  apply_mic_rule(s);
  co_return alive;
}

}  // namespace tegul::calls
