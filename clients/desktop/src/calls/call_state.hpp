#pragma once
// Inside the call task: the call's own record, touched by the call task
// alone, and the operations its loop runs on it.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "calls/call_task.hpp"
#include "calls/frame_store.hpp"
#include "calls/stats.hpp"
#include "runtime/spawn.hpp"

namespace tegul::calls {

enum class VideoKind : std::uint8_t { camera, screen };

struct LiveVideo {
  CaptureHandle capture;
  std::shared_ptr<LocalTrack> track;
};

struct ShareStartRecord {
  plat::rt::Instant at;
  std::string label;
};

struct ShareKey {
  CaptureTarget target;
  std::uint8_t tier = 0;
};

struct ScreenSoundSlot {
  std::shared_ptr<LocalTrack> track;
  std::shared_ptr<AudioSource> source;
  std::shared_ptr<std::atomic<bool>> stop;  // of the running capture
  std::optional<plat::rt::AbortOnDrop> forward;
};

struct PerKind {
  std::optional<LiveVideo> live;
  std::shared_ptr<LocalTrack> parked;
  std::shared_ptr<VideoSource> parked_source;  // what the parked track plays
  std::optional<ShareStartRecord> started;
};

struct CallState {
  CallState() = default;
  CallState(const CallState&) = delete;
  ~CallState();  // the call's clean-up

  std::shared_ptr<MediaRoom> room;
  std::shared_ptr<AudioSource> mic_source;
  std::shared_ptr<LocalTrack> mic_track;
  std::optional<AudioEngine> engine;
  std::optional<plat::rt::AbortOnDrop> mic_forward;
  std::shared_ptr<FrameStore> frames;
  std::shared_ptr<BackgroundControl> background;
  settings::AudioSettings settings;
  records::CallPermissions permissions;
  std::uint32_t max_share_fps = 30;
  std::uint32_t max_share_height = 1080;
  bool muted = false;
  bool deafened = false;
  bool push_to_talk_held = false;
  bool report_audio_status = false;
  std::optional<bool> told_input_open;  // the microphone's presence last told
  bool screen_sound_wanted = false;
  bool reconnecting = false;
  std::optional<SubscriptionFocus> focus;
  PerKind camera, screen;
  std::optional<ShareKey> share_key;
  std::optional<std::uint8_t> published_screen_tier;
  std::optional<ScreenSoundTarget> sound_target;
  std::optional<ScreenSoundSlot> screen_sound;
  std::map<std::string, plat::rt::AbortOnDrop> video_readers;
  std::map<std::string, plat::rt::AbortOnDrop> remote_audio;
  std::optional<plat::rt::Sender<CaptureEnded>> capture_events;
  std::optional<CallStats> stats;
  std::optional<StatsSample> previous_sample;
  plat::rt::Instant created_at;
  CallEnvironment* env = nullptr;
  plat::rt::Clock* clock = nullptr;
  std::uint64_t generation = 0;

  PerKind& of(VideoKind kind) { return kind == VideoKind::camera ? camera : screen; }
};

// Whether the microphone track is unmuted: not muted, not deafened, allowed
// to speak, and push-to-talk off or held.
bool mic_rule_open(const CallState& s);
void apply_mic_rule(CallState& s);
std::uint8_t voice_flags_of(const CallState& s);

// Room handling (call_room.cpp).
void apply_subscriptions(CallState& s);
CallSnapshot build_call_snapshot(CallState& s);
void handle_room_event(CallState& s, const RoomEvent& event);
void start_video_reader(CallState& s, const std::string& key, FrameMeta meta, std::unique_ptr<VideoStream> stream);
void stop_video_reader(CallState& s, const std::string& key);

// Local video (call_video.cpp).
// The coroutines below take references to named values of the caller:
// g++ 12 mishandles temporaries inside a co_await expression.
plat::rt::Task<std::optional<std::string>> publish_video_source(CallState& s, const CaptureTarget& target);
void stop_video_source(CallState& s, VideoKind kind);
plat::rt::Task<void> withdraw_video_source(CallState& s, VideoKind kind);
plat::rt::Task<std::optional<std::string>> start_share(CallState& s, const CaptureTarget& target);
plat::rt::Task<std::optional<std::string>> reapply_share_rate(CallState& s);
plat::rt::Task<std::optional<std::string>> publish_screen_audio(CallState& s);
void stop_screen_audio(CallState& s);
std::uint8_t frame_rate_tier(std::uint32_t max_fps, std::uint8_t chosen);
std::uint32_t screen_bitrate(std::uint32_t max_height, std::uint8_t tier);

// Commands (call_commands.cpp); false when the loop is to end.
plat::rt::Task<bool> handle_command(CallState& s, CallCommand& command, EventSender& events);

// Sends an event and waits until the channel takes it; false when the
// interface side is gone. The event is taken from `event`.
plat::rt::Task<bool> deliver(EventSender& events, TaggedEvent& event);
// Publishes the microphone track as at the join.
plat::rt::Task<bool> publish_microphone(CallState& s);
// A notice, when there is a text.
plat::rt::Task<bool> deliver_notice(EventSender& events, std::uint64_t generation, std::optional<std::string>& text);

}  // namespace tegul::calls
