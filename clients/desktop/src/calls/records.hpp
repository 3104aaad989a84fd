#pragma once
// What the call task and the interface exchange: the snapshot of a running
// call with its participants and the latest frame of every video track, and
// the events the call task reports, each tagged by the application with the
// call generation it was started under.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tk/image.hpp"

namespace tegul::calls {

// A stream of the call: a participant's identity and the stream's kind
// (0 camera, 1 screen).
struct StreamKey {
  std::string identity;
  std::uint8_t kind = 0;
  friend auto operator<=>(const StreamKey&, const StreamKey&) = default;
  friend bool operator==(const StreamKey&, const StreamKey&) = default;
};

// One video track a participant sends.
struct ParticipantTrack {
  std::string track_id;
  bool is_screen = false;  // a screen or window share; false for a camera
  friend bool operator==(const ParticipantTrack&, const ParticipantTrack&) = default;
};

// One person in the call room; the user's own entry comes first in a snapshot.
struct CallParticipant {
  std::string identity;  // the user id as text
  std::string name;
  std::vector<ParticipantTrack> tracks;
  bool muted = false;
  bool deafened = false;
  bool speaking = false;
  bool screen_sound = false;
  friend bool operator==(const CallParticipant&, const CallParticipant&) = default;
};

// The picture shown for a track that has no frame yet: 2 x 2 dark pixels,
// made once; every call gives a handle with the same id.
tk::Image placeholder_frame();

// The latest picture of one video track, as the call views draw it.
struct VideoFrameEntry {
  tk::Image image = placeholder_frame();
  // Present only for an own camera frame mirrored for display; then `image`
  // is the same picture.
  std::optional<tk::Image> mirrored;
  std::string key;  // the track id
  std::string identity;
  std::string name;
  bool is_screen = false;
  bool is_local = false;
  // Images compare by id, so a new frame makes the entry different.
  friend bool operator==(const VideoFrameEntry&, const VideoFrameEntry&) = default;
};

// The state of the camera background effect.
struct BackgroundStatus {
  enum class Kind : std::uint8_t { idle, starting, failed };
  Kind kind = Kind::idle;
  std::string failure;  // the user text of a failure
  friend bool operator==(const BackgroundStatus&, const BackgroundStatus&) = default;
};

// The call's connection figures, measured every 2 s.
struct CallStats {
  std::optional<std::uint32_t> rtt_ms;
  std::optional<std::uint32_t> loss_permille;  // received voice, last interval
  std::optional<std::uint32_t> jitter_ms;
  std::optional<std::uint32_t> send_kbps;
  std::optional<std::uint32_t> receive_kbps;
  bool relayed = false;
  std::uint8_t quality = 0;  // 0 measuring, 1 good, 2 fair, 3 poor
  friend bool operator==(const CallStats&, const CallStats&) = default;
};

// A microphone, audio output or camera as the call engine names and selects it.
struct MediaDevice {
  std::string id;
  std::string name;
  friend bool operator==(const MediaDevice&, const MediaDevice&) = default;
};

// What the voice settings and the call's device menu offer.
struct DeviceLists {
  std::vector<MediaDevice> microphones;
  std::vector<MediaDevice> outputs;
  std::vector<MediaDevice> cameras;
  friend bool operator==(const DeviceLists&, const DeviceLists&) = default;
};

// What the audio engine reports.
struct AudioStatus {
  std::optional<std::string> notice;  // the latest notice not yet taken
  std::uint64_t overflow_resets = 0;
  std::uint16_t input_level = 0;  // 0 to 1000
  bool mic_test = false;
  bool tone_test = false;
  bool input_open = false;
  bool output_open = false;
  friend bool operator==(const AudioStatus&, const AudioStatus&) = default;
};

// What a video capture opens: a camera by its index or its device text, or
// a screen or window by the desktop capturer's id.
struct CaptureTarget {
  enum class Kind : std::uint8_t { camera, screen, window };
  Kind kind = Kind::screen;
  std::uint64_t id = 0;          // screen or window; a camera index when `camera` is empty
  std::string camera;            // a camera's device text
  static CaptureTarget screen_of(std::uint64_t id) { return {Kind::screen, id, {}}; }
  static CaptureTarget window_of(std::uint64_t id) { return {Kind::window, id, {}}; }
  static CaptureTarget camera_index(std::uint64_t index) { return {Kind::camera, index, {}}; }
  static CaptureTarget camera_text(std::string text) { return {Kind::camera, 0, std::move(text)}; }
  // A camera's identifier written as text: its device text, else its index.
  std::string camera_identifier() const { return camera.empty() ? std::to_string(id) : camera; }
  friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

// The whole visible state of a call.
struct CallSnapshot {
  std::optional<std::uint64_t> shared_screen;  // the screen of a running whole-screen share
  std::vector<CallParticipant> participants;   // the user first, then the others
  std::vector<VideoFrameEntry> frames;         // the latest picture of every listed track
  BackgroundStatus background_status;
  std::optional<CallStats> stats;  // absent until the first measurement
  bool connected = false;
  bool reconnecting = false;
  bool mic_muted = false;
  bool deafened = false;
  bool camera_on = false;
  bool sharing = false;
  bool screen_sound_on = false;
  friend bool operator==(const CallSnapshot&, const CallSnapshot&) = default;
};

// A listing offered to the interface: titles with their targets, or why
// there is none.
struct SourceEntry {
  std::string title;
  CaptureTarget target;
  friend bool operator==(const SourceEntry&, const SourceEntry&) = default;
};
using SourceListing = std::variant<std::vector<SourceEntry>, std::string>;

// What the call task reports.
namespace event {
struct State {
  CallSnapshot snapshot;
};
// Screens and windows to share, or cameras to choose from.
struct Sources {
  SourceListing listing;
};
struct Notice {
  std::string text;  // already translated
};
// The call task has finished; its last event.
struct Ended {};
struct AudioReport {
  AudioStatus status;
};
// One video frame of a participant, from outside the call task.
struct Frame {
  std::string identity;
  tk::Image image;
};
// The interface's upload of a track's frame finished; no allocation when it failed.
struct FrameAllocated {
  tk::Image image;
  std::optional<tk::Allocation> allocation;
  std::string track_key;
};
}  // namespace event
using CallEvent = std::variant<event::State, event::Notice, event::Ended, event::Frame, event::Sources,
                               event::AudioReport, event::FrameAllocated>;

}  // namespace tegul::calls

// The handle the application keeps of the running call, with the commands.
#include "calls/commands.hpp"
