#pragma once
// The chat screen's animated layers (dialogs, overlays and panels) and the
// small engine that opens and closes them with a short animation.

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tegul::chat {

enum class LayerKind : std::uint8_t {
  call_picker = 0,
  voice_rules = 1,
  pins = 2,
  new_group = 3,
  group_dialog = 4,
  join_dialog = 5,
  channel_editor = 6,
  crop_editor = 7,
  user_card = 8,
  user_menu = 9,
  settings = 10,
  server_settings = 11,
  server_profile = 12,
  report_dialog = 13,
  block_dialog = 14,
  media_viewer = 15,
  accept_invite = 16,
  switcher = 17,
  leave_group = 18,
};

inline constexpr std::size_t layer_kind_count = 19;

// The order in which layers are snapshotted, animated and drawn, the last on
// top. The channel editor and the crop editor come after the settings and
// the server settings, which open them.
inline constexpr std::array<LayerKind, layer_kind_count> layer_order{
    LayerKind::pins,            LayerKind::new_group,       LayerKind::group_dialog,    LayerKind::leave_group,
    LayerKind::join_dialog,     LayerKind::user_card,       LayerKind::user_menu,       LayerKind::settings,
    LayerKind::server_settings, LayerKind::server_profile,  LayerKind::channel_editor,  LayerKind::crop_editor,
    LayerKind::call_picker,     LayerKind::voice_rules,     LayerKind::report_dialog,   LayerKind::block_dialog,
    LayerKind::media_viewer,    LayerKind::accept_invite,   LayerKind::switcher,
};

// Whether an open layer of the kind blocks and dims what lies beneath it:
// every kind but the pinned messages, the profile card, the user menu, the
// settings screen and the server settings.
constexpr bool layer_is_modal(LayerKind kind) {
  switch (kind) {
    case LayerKind::pins:
    case LayerKind::user_card:
    case LayerKind::user_menu:
    case LayerKind::settings:
    case LayerKind::server_settings: return false;
    default: return true;
  }
}

using Instant = std::chrono::steady_clock::time_point;

// A rectangle of the window in its pixels: where a pressed element lies,
// for a layer that opens beside it.
struct ScreenRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct LayerAnimation {
  LayerKind kind = LayerKind::pins;
  std::optional<Instant> last_tick;
  float progress = 0.0f;
  bool closing = false;
};

// A closing layer keeps what it showed so that it can still be drawn while it
// fades: a copy of the record its view draws (nothing for a layer opened by
// a flag alone).
struct ClosingLayer {
  LayerKind kind = LayerKind::pins;
  LayerAnimation animation;
  std::any content;
};

struct LayerAnimations {
  std::vector<LayerAnimation> opening;
  std::vector<ClosingLayer> closing;
  LayerAnimation standalone{LayerKind::pins, std::nullopt, 1.0f, false};  // the message menu's
  bool motion_allowed = true;
};

void start_open_animation(LayerAnimations& animations, LayerKind kind);
void start_close_animation(LayerAnimations& animations, ClosingLayer content);
void tick_animations(LayerAnimations& animations, Instant now);
float animation_progress(const LayerAnimations& animations, LayerKind kind);
// The closing entry of the kind, if it is closing.
const ClosingLayer* closing_layer(const LayerAnimations& animations, LayerKind kind);
bool animations_running(const LayerAnimations& animations);

}  // namespace tegul::chat
