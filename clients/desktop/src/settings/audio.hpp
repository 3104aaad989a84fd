#pragma once
// Voice and video settings: devices, levels, voice processing, screen share,
// the camera effect, per-person volumes and the push-to-talk key.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace tegul::settings {

// 15, 20, 30 or 60 frames per second; stored as the number.
enum class ScreenFps : std::uint8_t { fps15, fps20, fps30, fps60 };
unsigned frames_per_second(ScreenFps fps);

enum class Backdrop : std::uint8_t { slate, black, tegul, forest, ocean, plum, sunset, aurora };

// The camera background effect: "off", "blur_light", "blur_strong", or
// {"backdrop": name}.
struct Effect {
  enum class Kind : std::uint8_t { off, blur_light, blur_strong, backdrop };
  Kind kind = Kind::off;
  Backdrop backdrop = Backdrop::slate;  // meaningful for Kind::backdrop only
  friend bool operator==(const Effect&, const Effect&) = default;
};

// The camera effect read from a parsed value; anything that is not one of
// the effects, or a backdrop that is not one of the eight, gives off.
Effect effect_from_value(json::Value value);

enum class PushToTalkKey : std::uint8_t { f8, f9, f10, backquote };

// One person's volume: 0 to 200 per cent after reading, 100 unchanged.
struct Level {
  std::uint16_t percent = 100;
  bool muted = false;
  friend bool operator==(const Level&, const Level&) = default;
};

// Voice orders before the sound of the person's screen share.
enum class VolumeKind : std::uint8_t { voice, stream };

// An id of 1 to 64 bytes without "|", and the kind; ordered by id bytes, then kind.
struct VolumeKey {
  std::string id;
  VolumeKind kind = VolumeKind::voice;
  friend auto operator<=>(const VolumeKey&, const VolumeKey&) = default;
  friend bool operator==(const VolumeKey&, const VolumeKey&) = default;
};

using Volumes = std::map<VolumeKey, Level>;

struct AudioSettings {
  std::optional<std::string> microphone;  // none: the system's default device
  std::optional<std::string> speaker;
  std::optional<std::string> camera;
  std::uint8_t input_volume = 100;
  std::uint8_t output_volume = 75;
  bool echo_cancellation = true;
  bool noise_suppression = true;
  bool hide_in_screen_share = false;
  ScreenFps screen_fps = ScreenFps::fps15;
  bool mirror_camera = true;
  Effect camera_effect;
  Volumes volumes;
  std::optional<PushToTalkKey> push_to_talk;  // none: push-to-talk off
  friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

// A stored member ("{id}|voz" or "{id}|transmissao" with its level) as an
// in-memory entry, or none when it is dropped: a malformed key, or 100 per
// cent and not muted. A percent above 200 becomes 200.
std::optional<std::pair<VolumeKey, Level>> volume_entry_from_stored(std::string key, Level level);
// The stored key texts of the map's entries, in map order.
std::vector<std::pair<std::string, Level>> volume_key_text(const Volumes& volumes);

}  // namespace tegul::settings
