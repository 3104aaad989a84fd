/*
 * Decides what moves on the chat screen, picks the frame to draw, and keeps the animated photos
 * and banners of the people shown. GIFs and profile art share the clock in s.gifs, so the same
 * elapsed time drives them all and a frame is computed from it, not stored. For profile art,
 * collect_animated_art turns the candidates into stored requests and lists the new ones,
 * store_profile_art fills in the decoded frames, and animated_art_frame chooses among them. An
 * entry without frames therefore means that its request was already listed.
 */
#include "screens/chat/pickers/animation.hpp"

#include <algorithm>
#include <chrono>
#include <set>

#include "perf/counters.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

// A GIF that is still loading, failed or has a single frame gives false, so it does not keep the
// tick running.
bool several_frames(const GifPickerState& g, std::string_view key) {
  auto it = g.cache.find(std::string(key));
  return it != g.cache.end() && it->second.kind == GifCacheEntry::Kind::loaded && it->second.frames &&
         it->second.frames->frames.size() > 1;
}

bool art_moves(const ChatState& s, const Id& user, ArtSlot slot) {
  auto it = s.profile_art.find({user, slot});
  if (it == s.profile_art.end()) return false;
  return std::ranges::any_of(it->second.sets, [](const ArtFrames& f) { return f.frames.size() > 1; });
}

// Keeps an unchanged request as it is (its frames too); a changed one
// replaces it and is listed; none removes what was stored.
void store_request(ChatState& s, const Id& user, ArtSlot slot, std::optional<ProfileArtRequest> wanted,
                   std::vector<ProfileArtRequest>& listed) {
  const std::pair key{user, slot};
  if (!wanted) {
    s.profile_art.erase(key);
    return;
  }
  auto it = s.profile_art.find(key);
  if (it != s.profile_art.end() && it->second.address == wanted->address && it->second.animated == wanted->animated) {
    return;
  }
  // Stored before any download answers, with no frames: this entry is what stops the next pass
  // from listing the same request again. The fields are copied here because wanted is moved on the
  // next line.
  s.profile_art[key] = ProfileArtEntry{wanted->address, wanted->animated, {}, 0};
  listed.push_back(std::move(*wanted));
}

void publish_art_bytes(const ChatState& s) {
  std::uint64_t total = 0;
  for (const auto& [key, entry] : s.profile_art) total += entry.byte_size;
  perf::cache_stats()[perf::Cache::foto].bytes.store(total, std::memory_order_relaxed);
}

}  // namespace

bool gif_is_animating(const ChatState& s, std::string_view key) {
  const GifPickerState& g = s.gifs;
  // Comes before the motion check on purpose: a GIF the user started plays even where motion is
  // not allowed.
  if (g.started.contains(std::string(key))) return true;
  if (!settings::motion_allowed()) return false;
  const bool viewer = s.picker_open && s.picker_tab == picker_tab_gifs && g.selected && g.selected->gif_url == key;
  if (s.prefs.gif_autoplay) return viewer || std::ranges::find(g.autoplay_keys, key) != g.autoplay_keys.end();
  return viewer || (g.hovered && *g.hovered == key);
}

bool animation_tick_needed(const ChatState& s) {
  if (!s.window_shown) return false;
  const GifPickerState& g = s.gifs;
  // Only these can play: the started, the autoplay and the hovered GIFs and
  // the one chosen in the picker.
  std::vector<std::string_view> playable(g.started.begin(), g.started.end());
  // The views point into strings owned by the state, which stays unchanged during this call. A key
  // listed twice costs only a second check.
  playable.insert(playable.end(), g.autoplay_keys.begin(), g.autoplay_keys.end());
  if (g.hovered) playable.push_back(*g.hovered);
  if (g.selected) playable.push_back(g.selected->gif_url);
  for (std::string_view key : playable) {
    if (several_frames(g, key) && gif_is_animating(s, key)) return true;
  }
  // The focus matters only from here on: GIFs keep the tick running in an unfocused window,
  // profile art does not.
  if (!settings::motion_allowed() || !s.window_focused) return false;
  for (const ArtCandidate& c : profile_art_candidates(s)) {
    if (art_moves(s, c.user, ArtSlot::avatar) || art_moves(s, c.user, ArtSlot::banner)) return true;
  }
  return false;
}

bool clock_moves_feed_alone(const ChatState& s) {
  if (s.picker_open && s.picker_tab == picker_tab_gifs) return false;
  // Counts stored art of several frames even while motion or focus holds it still, so the answer
  // may be false when only the feed moves, but not the reverse.
  return std::ranges::none_of(s.profile_art, [](const auto& entry) {
    return std::ranges::any_of(entry.second.sets, [](const ArtFrames& f) { return f.frames.size() > 1; });
  });
}

std::uint64_t animation_elapsed_ms(const GifPickerState& g) {
  // A tick at or before the start gives 0; a negative difference would turn into a huge unsigned
  // number.
  if (!g.clock_start || !g.last_tick || *g.last_tick <= *g.clock_start) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(*g.last_tick - *g.clock_start).count());
}

std::size_t animation_frame_index(std::span<const std::uint32_t> delays, std::uint64_t elapsed_ms) {
  // Summed in 64 bits, so long animations never wrap.
  std::uint64_t total = 0;
  for (std::uint32_t d : delays) total += d;
  if (total == 0) return 0;
  // With delays 100, 50 and 200, 470 ms leaves 120 after one round of 350; taking off 100 leaves
  // 20, which is below 50, so frame 1 shows. The rest is always below the total, so some frame
  // matches, and a frame with delay 0 is never chosen.
  std::uint64_t left = elapsed_ms % total;
  for (std::size_t i = 0; i < delays.size(); ++i) {
    if (left < delays[i]) return i;
    left -= delays[i];
  }
  return 0;
}

std::size_t gif_frame_now(const ChatState& s, std::string_view key, const GifFrames& frames) {
  if (frames.frames.size() < 2 || !gif_is_animating(s, key)) return 0;
  // Only frames that have a delay take part, so the index stays inside both lists even when their
  // lengths differ.
  const std::size_t n = std::min(frames.frames.size(), frames.delays_ms.size());
  return animation_frame_index(std::span(frames.delays_ms).first(n), animation_elapsed_ms(s.gifs));
}

std::optional<themes::ImageHandle> animated_art_frame(const ChatState& s, const std::vector<ArtFrames>& sets,
                                                      std::size_t index) {
  if (index >= sets.size() || sets[index].frames.empty()) return std::nullopt;
  const ArtFrames& f = sets[index];
  if (f.frames.size() == 1 || !settings::motion_allowed() || !s.window_focused || !s.window_shown) {
    return f.frames.front();
  }
  const std::size_t n = std::min(f.frames.size(), f.delays_ms.size());
  return f.frames[animation_frame_index(std::span(f.delays_ms).first(n), animation_elapsed_ms(s.gifs))];
}

std::vector<ArtCandidate> profile_art_candidates(const ChatState& s) {
  std::vector<ArtCandidate> out;
  auto profile_of = [&](const Id& user) -> const records::PublicProfile* {
    auto it = s.public_profiles.find(user);
    return it == s.public_profiles.end() ? nullptr : &it->second;
  };
  if (s.user_card) {
    // The card alone gives a still avatar and no banner; the banner and both animated flags need
    // the person's public profile to be loaded.
    ArtCandidate c{s.user_card->id, s.user_card->avatar_url, false, std::nullopt, false};
    if (const auto* p = profile_of(c.user)) {
      c.banner = p->banner_url;
      c.avatar_animated = p->avatar_animated;
      c.banner_animated = p->banner_animated;
    }
    out.push_back(std::move(c));
  }
  const bool own_shown = s.user_menu_open || s.settings_section == std::uint8_t{0};
  // The user's own card already covers them. A second candidate with other addresses would share
  // its storage keys, and the two would replace each other and be listed again on every pass.
  if (own_shown && (out.empty() || out.front().user != s.own_user.id)) {
    ArtCandidate c{s.own_user.id, s.own_profile ? s.own_profile->user.avatar_url : s.own_user.avatar_url, false,
                   s.saved_banner.banner_url, false};
    if (const auto* p = profile_of(c.user)) {
      c.avatar_animated = p->avatar_animated;
      c.banner_animated = p->banner_animated;
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<ProfileArtRequest> collect_animated_art(ChatState& s) {
  const bool motion = settings::motion_allowed();
  const std::vector<ArtCandidate> candidates = profile_art_candidates(s);
  std::vector<ProfileArtRequest> listed;
  std::set<Id> shown;
  for (const ArtCandidate& c : candidates) {
    shown.insert(c.user);
    std::optional<ProfileArtRequest> avatar;
    // A still avatar gets no request here, while a banner is requested either way. Turning motion
    // off thus drops the stored avatar and asks for an animated banner again as a still one.
    if (c.avatar && c.avatar_animated && motion) avatar = ProfileArtRequest{c.user, ArtSlot::avatar, *c.avatar, true};
    store_request(s, c.user, ArtSlot::avatar, std::move(avatar), listed);
    std::optional<ProfileArtRequest> banner;
    if (c.banner) banner = ProfileArtRequest{c.user, ArtSlot::banner, *c.banner, motion && c.banner_animated};
    store_request(s, c.user, ArtSlot::banner, std::move(banner), listed);
  }
  std::erase_if(s.profile_art, [&](const auto& entry) { return !shown.contains(entry.first.first); });
  publish_art_bytes(s);
  return listed;
}

void store_profile_art(ChatState& s, ArtSlot slot, const std::string& address, bool animated,
                       std::optional<std::vector<ArtFrames>> sets) {
  if (!sets) return;
  std::uint64_t bytes = 0;
  // Four bytes per pixel and frame, widened before multiplying: ten frames of 64 by 64 make
  // 163,840 bytes.
  for (const ArtFrames& f : *sets) bytes += std::uint64_t(f.width) * f.height * 4 * f.frames.size();
  for (auto& [key, entry] : s.profile_art) {
    // Matched by request, not by user: two people with the same address both get the frames, hence
    // the copy below, and a late answer to a replaced request matches nothing.
    if (key.second != slot || entry.address != address || entry.animated != animated) continue;
    entry.sets = *sets;
    entry.byte_size = bytes;
  }
  publish_art_bytes(s);
}

}  // namespace tegul::chat
