#pragma once
// What may move on the chat screen's one animation clock: whether a GIF plays
// now (asked to by its badge, by itself, under the pointer, or as the GIF
// chosen in the picker), whether the 40 ms tick is needed, which frame of an
// animation shows now, and the animated photos and banners of the people
// shown, planned for download and stored once decoded.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

inline constexpr auto animation_tick_period = std::chrono::milliseconds(40);

// Whether the GIF of that animation key plays now: always once its badge
// started it; otherwise only while motion is allowed, as the GIF chosen on
// the picker's GIF tab, and then by itself (one of the newest GIFs in view)
// or under the pointer, as the autoplay setting says.
bool gif_is_animating(const ChatState& state, std::string_view key);

// Whether anything shown can move now: a decoded GIF of several frames that
// plays, or, with motion allowed and the window focused, an animated photo or
// banner of someone shown. Nothing moves while the window is hidden.
bool animation_tick_needed(const ChatState& state);

// Whether what the clock's tick moves is all in the feed's rows: no GIF on
// the picker's GIF tab or in its send confirmation, no animated photo or
// banner of anyone (the card, the user menu, the settings).
bool clock_moves_feed_alone(const ChatState& state);

// Milliseconds on the clock: the last tick less the start, 0 before either.
std::uint64_t animation_elapsed_ms(const GifPickerState& gifs);
// The frame showing `elapsed_ms` into a looping animation of these delays;
// the first while they add up to nothing.
std::size_t animation_frame_index(std::span<const std::uint32_t> delays_ms, std::uint64_t elapsed_ms);
// The frame of a decoded GIF to draw now: the first unless it plays.
std::size_t gif_frame_now(const ChatState& state, std::string_view key, const GifFrames& frames);

// The frame to draw now of the frame set at `index` of a photo or banner;
// the first while motion is not allowed or the window is not in front.
std::optional<themes::ImageHandle> animated_art_frame(const ChatState& state, const std::vector<ArtFrames>& sets,
                                                      std::size_t index);

// One photo or banner to download and decode.
struct ProfileArtRequest {
  Id user;
  ArtSlot slot = ArtSlot::avatar;
  std::string address;
  bool animated = false;
  friend bool operator==(const ProfileArtRequest&, const ProfileArtRequest&) = default;
};

// The people whose art is shown now: the open profile card's, then the
// user's own while the user menu or the profile settings are open.
struct ArtCandidate {
  Id user;
  std::optional<std::string> avatar;
  bool avatar_animated = false;
  std::optional<std::string> banner;
  bool banner_animated = false;
};
std::vector<ArtCandidate> profile_art_candidates(const ChatState& state);

// After every update: the art of the candidates that is not stored yet under
// the same request (a changed one replaces the stored one and its frames);
// art of people no longer shown is dropped.
std::vector<ProfileArtRequest> collect_animated_art(ChatState& state);

// A download's answer: the frame sets of every stored request it answers;
// none on failure, which leaves the request stored so it is not asked again.
void store_profile_art(ChatState& state, ArtSlot slot, const std::string& address, bool animated,
                       std::optional<std::vector<ArtFrames>> sets);

}  // namespace tegul::chat
