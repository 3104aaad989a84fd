// The room side of the call task: subscriptions, the snapshot of who is in
// the call, the room's events and the tasks that read received media.
#include <algorithm>

#include "calls/call_state.hpp"
#include "calls/subscriptions.hpp"
#include "i18n/tr.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

// Own previews share this map but are started without a check against the limit, so with the own
// camera and screen both being read, six places are left for remote videos.
constexpr std::size_t max_video_readers = 8;
// Counts remote audio tracks of both sorts, voices and screen sound. A track beyond the limit gets
// no reading task.
constexpr std::size_t max_remote_voices = 16;

// Reads one video track into the frame store at its pace; its frames leave
// the store with it, however it ends.
plat::rt::Task<void> video_track_reader(FrameMeta meta, std::unique_ptr<VideoStream> stream,
                                        std::shared_ptr<FrameStore> store, plat::rt::Clock* clock, bool rich) {
  // Held in the coroutine's frame, so its destructor runs when the stream ends and also when an
  // abort destroys the frame. It has its own copies of the store pointer and the key.
  struct Guard {
    std::shared_ptr<FrameStore> store;
    std::string key;
    ~Guard() { store->remove_track(key); }
  } guard{store, meta.key};
  // At most about 8 frames a second without rich graphics, whoever the track belongs to; otherwise
  // 10 for the own preview and 40 for remote video.
  const plat::rt::Duration interval = !rich ? 125ms : meta.is_local ? 100ms : 25ms;
  // One second in the past, longer than the longest interval, so the first frame is always kept.
  plat::rt::Instant last{clock->now().since_start - 1s};
  while (auto frame = co_await stream->next()) {
    plat::rt::Instant now = clock->now();
    // Measured from the last frame kept, not the last one received. For an own preview with frames
    // every 40 ms, those at 40 and 80 ms are dropped and the one at 120 ms is stored.
    if (now.since_start - last.since_start < interval) continue;  // skipped, never queued
    last = now;
    store->store_pending(std::move(*frame), meta);
  }
}

// Plays one remote track until its stream ends or its entry in remote_audio is dropped. The key
// tells a participant's voice from their screen sound, so the two stay separate in the engine.
plat::rt::Task<void> remote_audio_task(std::unique_ptr<AudioStream> stream, SourceKey key, AudioEngine engine) {
  while (auto samples = co_await stream->next()) engine.push_remote(key, *samples);
}

bool is_screen_source(TrackSource source) { return source == TrackSource::screen_share; }

// Builds the entry from what the room reports. Only the exact attribute value "true" counts as
// deafened, and a participant with no microphone publication is shown as muted.
CallParticipant remote_entry(const RemoteParticipantInfo& p) {
  CallParticipant e;
  e.identity = p.identity;
  e.name = p.name;
  auto attr = p.attributes.find("tegul.deafened");
  e.deafened = attr != p.attributes.end() && attr->second == "true";
  bool mic_open = std::any_of(p.publications.begin(), p.publications.end(), [](auto& pub) {
    return pub.source == TrackSource::microphone && !pub.muted;
  });
  // The room's speaking flag is overruled for a participant who is deafened or has no open
  // microphone, so nobody appears muted and speaking at once.
  e.speaking = p.speaking && !e.deafened && mic_open;
  e.muted = e.deafened || !mic_open;
  e.screen_sound = std::any_of(p.publications.begin(), p.publications.end(), [](auto& pub) {
    return pub.source == TrackSource::screen_share_audio && !pub.muted;
  });
  for (auto& pub : p.publications) {
    // Muted videos are left out, which also keeps their last stored frames out of the snapshot.
    if (pub.kind == TrackKind::video && !pub.muted) e.tracks.push_back({pub.track_id, is_screen_source(pub.source)});
  }
  std::stable_sort(e.tracks.begin(), e.tracks.end(), [](auto& a, auto& b) { return a.track_id < b.track_id; });
  // A stable sort over the order by id: cameras come first and each group keeps that order, so
  // screen "a", camera "c" and camera "b" end as "b", "c", "a". A fixed order matters because the
  // call loop compares each snapshot with the last one sent.
  std::stable_sort(e.tracks.begin(), e.tracks.end(), [](auto& a, auto& b) { return !a.is_screen && b.is_screen; });
  return e;
}

}  // namespace

// Any reader under the same key is stopped first. The map entry owns the task: erasing or
// replacing it aborts the reader. The graphics setting is read here, so it holds for the whole
// life of that reader.
void start_video_reader(CallState& s, const std::string& key, FrameMeta meta, std::unique_ptr<VideoStream> stream) {
  stop_video_reader(s, key);
  auto handle = plat::rt::spawn(video_track_reader(std::move(meta), std::move(stream), s.frames, s.clock,
                                                   s.env->rich_graphics));
  s.video_readers.insert_or_assign(key, plat::rt::AbortOnDrop(handle.abort_handle()));
}

// Does nothing harmful for a key without a reader, so callers need not check first.
void stop_video_reader(CallState& s, const std::string& key) {
  s.video_readers.erase(key);  // aborts it
  s.frames->remove_track(key);
}

// The room sends each change of a subscription on its own, so two changes in
// a row may reach the server in either order: a publication is asked only
// when it is not already as wanted (an unwatched share announced and watched
// a moment later would otherwise be asked off, then on, and may end off).
void apply_subscriptions(CallState& s) {
  struct Candidate {
    SubscriptionCandidate c;
    std::string track_id;
    bool subscribed = false;
  };
  std::vector<Candidate> candidates;
  for (auto& p : s.room->remotes()) {
    for (auto& pub : p.publications) {
      if (pub.kind == TrackKind::video) {
        candidates.push_back({{p.identity, is_screen_source(pub.source)}, pub.track_id, pub.subscribed});
      } else {
        // Audio stays outside the plan and is always subscribed. Deafening only disables the
        // track, so hearing again needs no new subscription. A publication without a track yet is
        // handled when its TrackSubscribed event brings control back here.
        if (!pub.subscribed) s.room->set_subscribed(p.identity, pub.track_id, true);
        if (pub.has_track) s.room->set_audio_enabled(p.identity, pub.track_id, !s.deafened);
      }
    }
  }
  // Sorted so that the plan does not depend on the order in which the room lists participants and
  // tracks.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.c.identity, a.c.is_screen, a.track_id) < std::tie(b.c.identity, b.c.is_screen, b.track_id);
  });
  std::vector<SubscriptionCandidate> plain;
  for (auto& c : candidates) plain.push_back(c.c);
  // Levels come back in the order of the candidates, so index i must mean the same track in both
  // lists. 0 means not subscribed, 1 low, 2 medium and anything above that high quality.
  auto levels = plan_subscriptions(plain, s.focus, 6);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto& c = candidates[i];
    if (c.subscribed != (levels[i] != 0)) s.room->set_subscribed(c.c.identity, c.track_id, levels[i] != 0);
    if (levels[i] != 0) {
      s.room->set_video_quality(c.c.identity, c.track_id,
                                levels[i] == 1 ? VideoQuality::low : levels[i] == 2 ? VideoQuality::medium
                                                                                    : VideoQuality::high);
    }
  }
}

// The local participant goes in first and the others follow by name, those with equal names in the
// room's order. The screen sound flag near the end reads front() and depends on this.
CallSnapshot build_call_snapshot(CallState& s) {
  CallSnapshot snap;
  LocalParticipantInfo local = s.room->local();
  CallParticipant own;
  own.identity = local.identity;
  own.name = local.name;
  own.deafened = s.deafened;
  if (s.muted || s.deafened || !s.permissions.speak) {
    own.muted = true;
  } else {
    // Unmuted and allowed to speak, the user still shows as muted while no input device is open.
    // The engine updates that status elsewhere, hence the lock, held for this read alone.
    std::lock_guard guard(s.engine->shared()->status_lock);
    own.muted = !s.engine->shared()->status.input_open;
  }
  own.speaking = local.speaking && !s.muted && !s.deafened;
  own.screen_sound = s.screen_sound && s.screen_sound->track && s.screen_sound->stop;
  if (s.camera.live) own.tracks.push_back({s.camera.live->track->track_id(), false});
  if (s.screen.live) own.tracks.push_back({s.screen.live->track->track_id(), true});
  snap.participants.push_back(std::move(own));

  std::vector<CallParticipant> others;
  for (auto& p : s.room->remotes()) others.push_back(remote_entry(p));
  std::stable_sort(others.begin(), others.end(), [](auto& a, auto& b) { return a.name < b.name; });
  for (auto& o : others) snap.participants.push_back(std::move(o));

  for (auto& entry : s.frames->collect()) {
    bool listed = std::any_of(snap.participants.begin(), snap.participants.end(), [&](auto& p) {
      return std::any_of(p.tracks.begin(), p.tracks.end(), [&](auto& t) { return t.track_id == entry.key; });
    });
    // A stored frame is passed on only if its track is listed above; a remote camera that was just
    // muted may still have a frame in the store, but it is not shown.
    if (listed) snap.frames.push_back(std::move(entry));
  }
  if (s.screen.live) snap.shared_screen = s.screen.live->capture.screen();
  snap.background_status = background_worker_status(*s.background);
  snap.stats = s.stats;
  snap.connected = true;
  snap.reconnecting = s.reconnecting;
  // Unlike the participant's own muted flag, this ignores the device: with no input open and no
  // mute set, that one is true and this one false.
  snap.mic_muted = s.muted || !s.permissions.speak;
  snap.deafened = s.deafened;
  snap.camera_on = s.camera.live.has_value();
  snap.sharing = s.screen.live.has_value();
  snap.screen_sound_on = snap.participants.front().screen_sound;
  return snap;
}

// Updates the state for one event and then plans the subscriptions again, since any event may have
// changed the publications. The call loop handles Disconnected itself before calling this.
void handle_room_event(CallState& s, const RoomEvent& event) {
  if (auto* published = std::get_if<room_event::LocalTrackPublished>(&event)) {
    if (published->kind == TrackKind::video) {
      std::shared_ptr<LocalTrack> track;
      for (PerKind* k : {&s.camera, &s.screen}) {
        // Matches the event to a source that is still live; if the source was stopped before its
        // event arrived, no preview is started.
        if (k->live && k->live->track->track_id() == published->track_id) track = k->live->track;
      }
      if (track) {
        FrameMeta meta{published->track_id, s.room->local().identity, i18n::tr("Você"),
                       is_screen_source(published->source), true};
        start_video_reader(s, published->track_id, std::move(meta), s.room->local_video_stream(track));
      }
    }
  } else if (auto* sub = std::get_if<room_event::TrackSubscribed>(&event)) {
    if (sub->kind == TrackKind::audio) {
      // Dropped before the count, so a track subscribed again replaces its own task: with 16 held
      // including this one, 15 remain and it fits.
      s.remote_audio.erase(sub->track_id);
      if (s.remote_audio.size() < max_remote_voices) {
        auto stream = s.room->audio_stream(sub->identity, sub->track_id, 48000, 1);
        SourceKey key{sub->identity, sub->source == TrackSource::screen_share_audio};
        auto handle = plat::rt::spawn(remote_audio_task(std::move(stream), std::move(key), *s.engine));
        s.remote_audio.insert_or_assign(sub->track_id, plat::rt::AbortOnDrop(handle.abort_handle()));
      }
    } else {
      stop_video_reader(s, sub->track_id);
      if (s.video_readers.size() < max_video_readers) {
        FrameMeta meta{sub->track_id, sub->identity, sub->name, is_screen_source(sub->source), false};
        start_video_reader(s, sub->track_id, std::move(meta), s.room->video_stream(sub->identity, sub->track_id));
      } else {
        s.room->set_subscribed(sub->identity, sub->track_id, false);
      }
    }
  } else if (auto* unsub = std::get_if<room_event::TrackUnsubscribed>(&event)) {
    // The kind of track is not looked at: both removals are harmless when the id is not there.
    stop_video_reader(s, unsub->track_id);
    s.remote_audio.erase(unsub->track_id);
  } else if (std::holds_alternative<room_event::Reconnecting>(event)) {
    s.reconnecting = true;
  } else if (std::holds_alternative<room_event::Reconnected>(event)) {
    s.reconnecting = false;
  }
  apply_subscriptions(s);
}

}  // namespace tegul::calls
