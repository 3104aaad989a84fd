// The call's own video: the camera and a shared screen or window as room
// tracks with fixed encodings, parked (muted, still published) when stopped
// so the next start reuses them, and the sound of a shared screen or window.
#include <algorithm>

#include "calls/call_state.hpp"
#include "i18n/tr.hpp"
#include "perf/log.hpp"
#include "perf/marks.hpp"
#include "runtime/blocking.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t tier_fps[] = {15, 20, 30, 60};

VideoKind kind_of(const CaptureTarget& t) {
  return t.kind == CaptureTarget::Kind::camera ? VideoKind::camera : VideoKind::screen;
}

std::string label_of(const CaptureTarget& t) {
  switch (t.kind) {
    case CaptureTarget::Kind::screen: return "tela";
    case CaptureTarget::Kind::window: return "janela";
    case CaptureTarget::Kind::camera: return i18n::tr("câmera");
  }
  return {};
}

// Both instants are offsets from the same clock, so an injected test clock drives these measures
// as well as the real one.
double ms_since(CallState& s, plat::rt::Instant at) {
  return std::chrono::duration<double, std::milli>(s.clock->now().since_start - at.since_start).count();
}

void measure(CallState& s, std::string_view name, double ms, std::optional<std::string_view> detail) {
  if (s.env->perf) {
    s.env->perf(name, ms, detail);
  } else {
    perf::perf_event(name, ms, detail);
  }
}

// Asks the room's current track list rather than trusting a held pointer, since a track can vanish
// from the room while its object lives on. A null track gives false.
bool still_published(CallState& s, const std::shared_ptr<LocalTrack>& track) {
  auto ids = s.room->local().track_ids;
  return track && std::find(ids.begin(), ids.end(), track->track_id()) != ids.end();
}

// The track id is the key that ties the reader to the track, so stop_video_source must pass the
// same id to stop the reader. The stream is taken from the track before the track moves into the
// live slot.
void install_local_video(CallState& s, VideoKind kind, CaptureHandle capture, std::shared_ptr<LocalTrack> track) {
  const std::string key = track->track_id();
  FrameMeta meta{key, s.room->local().identity, i18n::tr("Você"), kind == VideoKind::screen, true};
  start_video_reader(s, key, std::move(meta), s.room->local_video_stream(track));
  s.of(kind).live = LiveVideo{std::move(capture), std::move(track)};
}

// Empties the parked slot before the first suspension, so no state still points at the track while
// the room removes it. Forgetting the screen tier lets the next publish record its own.
plat::rt::Task<void> unpublish_parked_track(CallState& s, VideoKind kind) {
  auto parked = std::move(s.of(kind).parked);
  s.of(kind).parked.reset();
  s.of(kind).parked_source.reset();
  if (kind == VideoKind::screen) s.published_screen_tier.reset();
  if (parked) {
    const std::string id = parked->track_id();
    co_await s.room->unpublish(id);
  }
}

// Creates a source only when the caller has none. A reused track passes the source it was made
// with, which keeps its earlier size even if the height limit has changed since; a new one is
// handed back through the reference.
plat::rt::Task<tl::expected<CaptureHandle, std::string>> open_capture(CallState& s, const CaptureTarget& target,
                                                                       std::shared_ptr<VideoSource>& source,
                                                                       std::uint8_t tier) {
  if (!source) {
    auto [w, h] = video_source_size(target, s.max_share_height);
    source = s.room->new_video_source(w, h, target.kind != CaptureTarget::Kind::camera);
  }
  CaptureRequest request{target, source, s.max_share_height, tier, *s.capture_events, s.background};
  co_return co_await s.env->open_capture(std::move(request));
}

// Forwards the screen sound's chunks to its source, in order.
plat::rt::Task<void> screen_audio_forward(plat::rt::Receiver<SoundChunk> chunks, std::shared_ptr<AudioSource> source) {
  while (auto chunk = co_await chunks.recv()) {
    // A refused frame ends the task. Otherwise it runs until the channel yields no more chunks.
    if (!co_await source->capture_frame(std::move(*chunk), 48000, 2)) co_return;
  }
}

}  // namespace

// Lowers the chosen tier to what the allowed rate can carry, as an index into tier_fps. With a
// limit of 25, choice 2 becomes 1 (20 fps); with a limit of 30, choice 3 becomes 2 (30 fps); below
// 20 the result is 0 (15 fps).
std::uint8_t frame_rate_tier(std::uint32_t max_fps, std::uint8_t chosen) {
  if (max_fps < 20) return 0;
  if (max_fps < 30) return chosen != 0 ? 1 : 0;
  if (chosen == 3 && max_fps >= 60) return 3;
  return std::min<std::uint8_t>(chosen, 2);
}

// The mask keeps the index inside the four entries. Tier 2 gives 1,700,000 at a height of 720 and
// 4,000,000 at 1080.
std::uint32_t screen_bitrate(std::uint32_t max_height, std::uint8_t tier) {
  static constexpr std::uint32_t low[] = {1'000'000, 1'300'000, 1'700'000, 2'500'000};
  static constexpr std::uint32_t high[] = {2'500'000, 3'000'000, 4'000'000, 6'000'000};
  return max_height <= 720 ? low[tier & 3] : high[tier & 3];
}

// Moves the live track to the parked slot without touching the publication, so it needs no await.
// For a screen it also clears the sound target and share key, so callers that still need them must
// copy them first. With nothing live, an already parked track stays as it was.
void stop_video_source(CallState& s, VideoKind kind) {
  if (kind == VideoKind::screen) {
    stop_screen_audio(s);
    s.sound_target.reset();
    s.share_key.reset();
  }
  PerKind& k = s.of(kind);
  auto live = std::move(k.live);
  k.live.reset();
  if (k.started) {
    measure(s, "share_stop", ms_since(s, k.started->at), k.started->label);
    k.started.reset();
  }
  if (live) {
    live->track->set_muted(true);
    const std::string key = live->track->track_id();
    auto track = std::move(live->track);
    // Taken before the capture is released, because releasing the handle drops its source, and the
    // parked track needs that source for its next start.
    k.parked_source = live->capture.source();
    live.reset();  // the capture stops
    stop_video_reader(s, key);
    k.parked = std::move(track);
  }
}

// Unlike a stop, this leaves nothing published for the kind: it parks whatever is live, then
// unpublishes the parked track. For a screen the sound track goes too.
plat::rt::Task<void> withdraw_video_source(CallState& s, VideoKind kind) {
  stop_video_source(s, kind);
  co_await unpublish_parked_track(s, kind);
  if (kind == VideoKind::screen && s.screen_sound) {
    auto slot = std::move(*s.screen_sound);
    s.screen_sound.reset();
    if (slot.stop) slot.stop->store(true);
    if (slot.track) {
      const std::string id = slot.track->track_id();
      co_await s.room->unpublish(id);
    }
  }
}

// Returns a text on failure and nothing on success. Permission is checked before anything is
// stopped, so a refusal leaves the current video running. After that the old video is parked
// first, which is what makes its track available for reuse below.
plat::rt::Task<std::optional<std::string>> publish_video_source(CallState& s, const CaptureTarget& asked) {
  const CaptureTarget target = asked;  // the caller's may live in a slot stopped below
  const VideoKind kind = kind_of(target);
  if (kind == VideoKind::camera ? !s.permissions.camera : !s.permissions.share) {
    co_return i18n::tr("Você não tem permissão para publicar esta fonte.");
  }
  stop_video_source(s, kind);
  const plat::rt::Instant began = s.clock->now();
  const std::string label = label_of(target);
  const std::uint8_t tier = frame_rate_tier(s.max_share_fps, static_cast<std::uint8_t>(s.settings.screen_fps));
  // The bitrate and frame rate are fixed at publishing, so a track published at a lower tier can't
  // serve a higher one. Going from tier 1 to 3 unpublishes and starts afresh; going from 3 to 1
  // reuses the track.
  if (kind == VideoKind::screen && s.published_screen_tier && *s.published_screen_tier < tier) {
    co_await unpublish_parked_track(s, VideoKind::screen);
  }
  PerKind& k = s.of(kind);
  std::shared_ptr<LocalTrack> parked = std::move(k.parked);
  k.parked.reset();
  if (parked && !still_published(s, parked)) parked.reset();  // the server removed it

  bool reused = false;
  if (parked) {
    // The old track stays; only the capture is new.
    auto source = std::move(k.parked_source);
    auto capture = co_await open_capture(s, target, source, tier);
    if (!capture) {
      // Parked as it was: the track keeps playing the source it was made with.
      k.parked = std::move(parked);
      k.parked_source = std::move(source);
      co_return capture.error();
    }
    // Unmuted only once the capture has opened, so a failed open leaves the track muted and
    // parked.
    parked->set_muted(false);
    install_local_video(s, kind, std::move(*capture), std::move(parked));
    if (kind == VideoKind::screen) s.share_key = ShareKey{target, tier};
    reused = true;
  } else {
    std::shared_ptr<VideoSource> fresh;
    auto capture = co_await open_capture(s, target, fresh, tier);
    // From here a failure leaves no track parked, and the next attempt takes this path again.
    if (!capture) co_return capture.error();
    auto track = s.room->new_video_track(kind == VideoKind::camera ? "Câmera" : "Tela", capture->source());
    PublishOptions options;
    options.source = kind == VideoKind::camera ? TrackSource::camera : TrackSource::screen_share;
    options.simulcast = kind == VideoKind::camera;
    options.max_bitrate = kind == VideoKind::camera ? 600'000 : screen_bitrate(s.max_share_height, tier);
    options.max_framerate = kind == VideoKind::camera ? 30.0 : double(tier_fps[tier]);
    auto published = co_await s.room->publish(track, options);
    // Returning destroys the capture handle, which sets its stop flag, so a refused publish
    // doesn't leave the capture running.
    if (!published) {
      co_return i18n::tr("Não consegui publicar o vídeo. Tente de novo.");
    }
    install_local_video(s, kind, std::move(*capture), std::move(track));
    if (kind == VideoKind::screen) {
      s.share_key = ShareKey{target, tier};
      s.published_screen_tier = tier;
    }
  }
  std::optional<std::uint32_t> fps;
  if (kind == VideoKind::screen) fps = tier_fps[tier];
  if (s.env->perf) {
    s.env->perf("share_start", ms_since(s, began),
                perf::share_start_detail(label, reused, fps, [](std::string_view t) { return i18n::tr(t); }));
  } else {
    perf::share_start_mark(began, label, reused, fps, [](std::string_view t) { return i18n::tr(t); });
  }
  // Counted from the end of the start, so the later share_stop measure excludes the time spent
  // opening and publishing.
  k.started = ShareStartRecord{s.clock->now(), label};
  co_return std::nullopt;
}

// The sound target is set after the video is published, because publishing stops the previous
// share and clears it. A text returned from the sound step doesn't undo the video: the share stays
// live without sound.
plat::rt::Task<std::optional<std::string>> start_share(CallState& s, const CaptureTarget& asked) {
  const CaptureTarget target = asked;
  if (auto failed = co_await publish_video_source(s, target)) co_return failed;
  if (target.kind == CaptureTarget::Kind::camera) co_return std::nullopt;
  s.sound_target = ScreenSoundTarget{target.kind == CaptureTarget::Kind::window, target.id};
  co_return co_await publish_screen_audio(s);
}

// Restarts the share only if the effective tier changed. A share at tier 2 whose limit drops to 20
// fps now maps to tier 1, so it is started again; a choice that the limit maps to the same tier
// does nothing.
plat::rt::Task<std::optional<std::string>> reapply_share_rate(CallState& s) {
  if (!s.share_key) co_return std::nullopt;
  std::uint8_t tier = frame_rate_tier(s.max_share_fps, static_cast<std::uint8_t>(s.settings.screen_fps));
  if (tier == s.share_key->tier) co_return std::nullopt;
  const CaptureTarget target = s.share_key->target;
  co_return co_await start_share(s, target);
}

// A set stop flag marks the sound as running, so a second call returns at once. The slot and its
// muted track remain for the next start to reuse.
void stop_screen_audio(CallState& s) {
  if (!s.screen_sound || !s.screen_sound->stop) return;
  s.screen_sound->forward.reset();
  s.screen_sound->stop->store(true);
  s.screen_sound->stop.reset();
  if (s.screen_sound->track) s.screen_sound->track->set_muted(true);
}

// Brings the sound in line with what is wanted: it stops it when unwanted or when no screen is
// live, leaves a running one alone, and otherwise starts it.
plat::rt::Task<std::optional<std::string>> publish_screen_audio(CallState& s) {
  const bool running = s.screen_sound && s.screen_sound->stop;
  if (!s.screen_sound_wanted || !s.screen.live) {
    if (running) stop_screen_audio(s);
    co_return std::nullopt;
  }
  if (running || !s.sound_target) co_return std::nullopt;
  const plat::rt::Instant began = s.clock->now();
  // At 10 ms a chunk, the 32 slots hold about 320 ms of sound.
  auto [tx, rx] = plat::rt::channel<SoundChunk>(sound_chunk_capacity);
  auto start = [env = s.env, target = *s.sound_target, tx = std::move(tx)]() mutable {
    return env->start_screen_sound(target, std::move(tx));
  };
  auto started = co_await plat::rt::blocking(std::move(start));
  std::optional<std::string> failure;
  // The outer result tells whether the blocking call itself completed; the inner one carries the
  // start's own error text.
  if (!started) {
    failure = i18n::tr("O som da tela não respondeu.");
  } else if (!*started) {
    failure = started->error();
  } else {
    auto stop = **started;
    if (!s.screen_sound || !still_published(s, s.screen_sound->track)) {
      auto source = s.room->new_audio_source(48000, 2, 100);
      auto track = s.room->new_audio_track(i18n::tr("Som da tela"), source);
      PublishOptions options;
      options.source = TrackSource::screen_share_audio;
      options.max_bitrate = 96'000;
      auto published = co_await s.room->publish(track, options);
      if (!published) {
        // The sound was already started before the publish was tried, so it has to be told to stop
        // here.
        stop->store(true);
        failure = i18n::tr("A tela está sendo transmitida, mas sem o som (o servidor ainda não aceita).");
      } else {
        // Stored without a stop flag, which means not running; the shared step below fills it in
        // for new and reused tracks alike.
        s.screen_sound = ScreenSoundSlot{std::move(track), std::move(source), nullptr, std::nullopt};
      }
    }
    if (!failure) {
      auto& slot = *s.screen_sound;
      auto forward = plat::rt::spawn(screen_audio_forward(std::move(rx), slot.source));
      slot.track->set_muted(false);
      if (slot.stop) slot.stop->store(true);
      slot.forward.emplace(forward.abort_handle());
      slot.stop = std::move(stop);
    }
  }
  measure(s, "screen_audio", ms_since(s, began), failure ? "erro" : "ok");
  co_return failure;
}

}  // namespace tegul::calls
