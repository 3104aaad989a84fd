#pragma once
// The chat theme and the own background: picking files, removing them, the
// background's fit, opacity and blur, the other look options, and when the
// background must be rendered again for the window size.

#include <cstdint>
#include <optional>
#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"
#include "settings/applied_theme.hpp"

namespace tegul::chat {

// A loaded own background, as the look tasks report it.
struct LoadedBackground {
  settings::SavedBackground record;
  BackgroundPicture image;
};

// A loaded theme package, as the look tasks report it.
struct LoadedTheme {
  settings::SavedTheme record;
  settings::ThemePalettes palettes;
  BackgroundPicture background;  // none when the theme brings no background
  std::optional<double> glass_pct;
  std::optional<settings::Density> density;
};

struct LookMessage {
  enum class Kind : std::uint8_t {
    pick_theme,
    pick_background,
    pick_cancelled,      // generation
    theme_loaded,        // generation, theme or error
    background_loaded,   // generation, background or error
    render_done,         // target, image or error
    remove_theme,
    remove_background,
    set_option,          // option, value
    save_due,            // generation
    ask_reset,
    cancel_reset,
    confirm_reset,
    scroll_to_top,
    dismiss_notice,
    show_notice,         // text
    shown_size,          // width, height: the size the background is shown at
    render_finished,     // generation
    frame_tick,          // frame time
  };
  Kind kind = Kind::dismiss_notice;
  std::uint64_t generation = 0;
  std::optional<LoadedTheme> theme;            // theme_loaded: none with `text` on failure
  std::optional<LoadedBackground> background;  // background_loaded: none with `text` on failure
  std::string text;
  // render_done: the slot the picture was made for, recognised by the
  // background record or the theme hash.
  std::optional<settings::SavedBackground> for_background;
  std::optional<std::string> for_theme;
  BackgroundPicture image;    // render_done: none with `text` on failure
  std::uint8_t option = 0;    // set_option: 0 fit, 1 opacity, 2 blur, 3 animate, 4 glass, 5 unfocused, 6 overlay
  double value = 0;           // set_option
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Instant frame_time{};  // frame_tick
};

ChatAction look_update(ChatState& state, LookMessage message);

struct CoverJob {
  themes::ImageHandle source;
  std::shared_ptr<themes::CoverCacheSlot> slot;  // where the picture lands
  theme::BackgroundFit fit = theme::BackgroundFit::cover;
  std::uint64_t generation = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// The picture to make now for the size the background is shown at, if one
// is due: none while one is being made, nor when the live slot holds one of
// that size (rounded up to 32 px).
std::optional<CoverJob> background_render_due(ChatState& state);

// The background the chat screen shows: the own one when ready, else the
// theme's; none under high contrast.
const BackgroundSlot* shown_background_slot(const ChatState& state);

// Whether the animated background shown plays now: switched on, the window
// focused or playing while unfocused allowed, motion allowed, the rich
// graphics mode, no high contrast, and its frames loaded and moving.
bool look_animation_plays(const ChatState& state);

// The frame an animation shows at `clock_ms` of playing: the clock taken
// modulo the frames' total length; the first frame when they last nothing.
std::size_t background_frame_at(const std::vector<BackgroundFrame>& frames, std::uint64_t clock_ms);

// A hash of what the look shows: the applied theme, the picture shown, the
// notice kind, the reset confirmation and the pending pick.
std::uint64_t look_fingerprint(const ChatState& state);

// Uses the theme's background only when no own background is set and the
// applied theme has a background that did not fail at start.
void theme_background_check(ChatState& state);

}  // namespace tegul::chat
