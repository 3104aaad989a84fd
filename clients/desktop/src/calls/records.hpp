#pragma once
// What the call task and the interface exchange: the snapshot of a running
// call with its participants and the latest frame of every video track, and
// the events the call task reports, each tagged by the application with the
// call generation it was started under.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tk/image.hpp"

namespace tegul::calls {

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

// The whole visible state of a call.
struct CallSnapshot {
  std::optional<std::uint64_t> shared_screen;  // the screen of a running whole-screen share
  std::vector<CallParticipant> participants;   // the user first, then the others
  std::vector<VideoFrameEntry> frames;         // the latest picture of every listed track
  bool connected = false;
  bool reconnecting = false;
  bool mic_muted = false;
  bool deafened = false;
  bool camera_on = false;
  bool sharing = false;
  bool screen_sound_on = false;
  friend bool operator==(const CallSnapshot&, const CallSnapshot&) = default;
};

// What the call task reports.
namespace event {
struct State {
  CallSnapshot snapshot;
};
struct Notice {
  std::string text;  // already translated
};
// The call task has finished; its last event.
struct Ended {};
// One video frame of a participant, from outside the call task.
struct Frame {
  std::string identity;
  tk::Image image;
};
}  // namespace event
using CallEvent = std::variant<event::State, event::Notice, event::Ended, event::Frame>;

// What the application keeps of the running call: the generation it was
// started under, which tags every event of its task.
struct CallHandle {
  std::uint64_t generation = 0;
};

}  // namespace tegul::calls
