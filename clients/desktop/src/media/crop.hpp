#pragma once
// The model behind the crop editor: a zoom and a centre turned into a pixel
// rectangle inside the picture, and the session the chat state holds while
// the editor is open, which renders its previews again after every change.
// Everything runs on the user-interface thread, inside the update.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "json/uuid.hpp"
#include "media/icon.hpp"

namespace tegul::media {

// What the crop is for.
enum class CropKind : std::uint8_t {
  profile_photo = 0,
  new_server_icon = 1,
  server_icon = 2,
  group_photo = 3,
  server_photo = 4,
  banner = 5,
};

// The kind and, for server_icon and server_photo, the server; for
// group_photo, the group conversation.
struct CropTarget {
  CropKind kind = CropKind::profile_photo;
  std::optional<json::Uuid> id;
  friend bool operator==(const CropTarget&, const CropTarget&) = default;
};

struct CropState {
  float zoom = 1.0f;      // 1 to 4
  float center_x = 0.0f;  // in pixels of the current picture
  float center_y = 0.0f;
  float aspect = 1.0f;    // 3 for the banner
  friend bool operator==(const CropState&, const CropState&) = default;
};

enum class CropTool : std::uint8_t { rotate_left = 0, rotate_right = 1, mirror = 2, flip = 3, reset = 4 };

struct CropPreview {
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct CropSession {
  ImageHandle preview;                     // the large preview
  std::vector<CropPreview> small_previews;  // 52, 34, 22 px squares, or one 300 × 100 strip
  ImageHandle image;                       // the picture as the tools left it
  ImageHandle picked;                      // as picked; the same object until a tool changes it
  CropState crop;
  std::optional<std::array<float, 2>> last_cursor;
  bool pressed = false;
  CropTarget target;
};

inline constexpr float crop_min_zoom = 1.0f;
inline constexpr float crop_max_zoom = 4.0f;

// The crop rectangle (x, y, w, h) inside a picture of that size.
RectSelection crop_rect(const CropState& crop, std::uint32_t width, std::uint32_t height);
// Moves the centre so that the rectangle stays inside the picture.
void crop_clamp_center(CropState& crop, std::uint32_t width, std::uint32_t height);

// A session on the picked picture, centred at zoom 1, previews rendered.
CropSession crop_session_new(ImageHandle image, CropTarget target);
// The rectangle on the current picture as a square (x, y, side).
SquareSelection crop_square(const CropSession& session);
// The cursor moved over the preview while the button is held.
void crop_drag_to(CropSession& session, float x, float y);
void crop_set_zoom(CropSession& session, float zoom);
void crop_apply_tool(CropSession& session, CropTool tool);
void crop_preview_render(CropSession& session);

// The large preview's width: 480 for the banner, else 260.
float crop_preview_width(CropKind kind);

}  // namespace tegul::media
