// The crop editor: a large live preview that follows the mouse, the zoom
// slider, the tools, the small previews and the buttons that pick another
// picture, cancel or save. Everything it shows comes from the session; every
// press, drag and wheel turn goes back to the update as a message.

#include "screens/chat/views/settings/crop_editor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/view_messages.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using media::CropKind;
using media::CropSession;
using media::CropTool;
using tk::Alignment;
using tk::Length;

constexpr float dialog_width = 520;
constexpr float square_side = 260;
constexpr float banner_width = 480, banner_height = 160;
constexpr float frame_padding = 3;
constexpr float well_padding = 12;
constexpr float hint_size = 13;
constexpr float zoom_glyph = 14;
constexpr float zoom_text = 12;
constexpr float slider_height = 16;
constexpr float tool_glyph = 14;
constexpr float tool_label = 12.5f;
constexpr tk::Padding tool_padding{6, 10};
constexpr float tool_radius = 8;
constexpr float small_gap = 12;
constexpr std::array<float, 3> small_sides{52, 34, 22};
constexpr float banner_strip_width = 300, banner_strip_height = 100;
constexpr tk::Padding pick_padding{9, 14};
constexpr float pick_glyph = 14;
constexpr float pick_label = 13;
constexpr float wheel_line_step = 0.1f;
constexpr float wheel_pixels_per_step = 400;
// What the dialog's body leaves beside the preview's well: the body's
// padding of 22 and 20 px.
constexpr float body_sides = 42;

struct KindTexts {
  const char* title;
  const char* save;
  float radius;
};

KindTexts texts_of(CropKind kind) {
  switch (kind) {
    case CropKind::profile_photo: return {"Ajustar foto", "Salvar foto", 57.2f};
    case CropKind::new_server_icon: return {"Ajustar ícone", "Usar imagem", 78};
    case CropKind::server_icon: return {"Ajustar ícone", "Salvar ícone", 78};
    case CropKind::group_photo: return {"Foto do grupo", "Salvar foto", 78};
    case CropKind::server_photo: return {"Foto neste servidor", "Salvar foto", 57.2f};
    case CropKind::banner: return {"Ajustar banner", "Salvar banner", 14};
  }
  return {"Ajustar foto", "Salvar foto", 57.2f};
}

tk::Size preview_size(CropKind kind) {
  return kind == CropKind::banner ? tk::Size{banner_width, banner_height} : tk::Size{square_side, square_side};
}

ChatMessage close_message() { return message(MessageTag::escape); }

// The picture as the tools, the zoom and the centre left it: the session
// starts there and "Redefinir" leads back to it.
bool in_reset_state(const CropSession& s) {
  return s.image == s.picked && s.image && s.crop.zoom == 1.0f && s.crop.center_x == static_cast<float>(s.image->width) * 0.5f &&
         s.crop.center_y == static_cast<float>(s.image->height) * 0.5f && s.crop.aspect >= 0.1f;
}

// The zoom a wheel turn leads to: a tenth a line, a step per 400 pixels,
// within the editor's range.
float wheel_zoom(float zoom, tk::ScrollDelta delta) {
  const float step = delta.unit == tk::ScrollDelta::Unit::Lines ? delta.y * wheel_line_step : delta.y / wheel_pixels_per_step;
  const float next = zoom + step;
  return std::isnan(next) ? media::crop_min_zoom : std::clamp(next, media::crop_min_zoom, media::crop_max_zoom);
}

// "1.5×": the zoom with one decimal, the same in every language.
std::string zoom_text_of(float zoom) {
  const long tenths = std::lround(std::clamp(zoom, media::crop_min_zoom, media::crop_max_zoom) * 10.0f);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "\u00d7";
}

Element preview_box(const CropSession& s) {
  const KindTexts texts = texts_of(s.target.kind);
  const tk::Size size = preview_size(s.target.kind);
  Element picture = tk::image(toolkit_image(s.preview))
                        .width(Length::fixed(size.width))
                        .height(Length::fixed(size.height))
                        .border_radius(texts.radius);
  Element framed = tk::container(std::move(picture)).padding(frame_padding).style(ui::crop_frame_style(texts.radius));
  const float zoom = s.crop.zoom;
  Element pointer = tk::mouse_area(std::move(framed))
                        .on_press(message(MessageTag::crop_drag_start))
                        .on_release(message(MessageTag::crop_drag_end))
                        .on_exit(message(MessageTag::crop_drag_end))
                        .on_move([](tk::Point p) { return message(MessageTag::crop_drag, TwoFloats{p.x, p.y}); })
                        .on_scroll([zoom](tk::ScrollDelta d) { return message(MessageTag::crop_zoom, wheel_zoom(zoom, d)); })
                        .interaction(s.pressed ? tk::Interaction::Grabbing : tk::Interaction::Grab);
  return tk::container(std::move(pointer))
      .id("crop-preview")
      .width(Length::fill())
      .center_x()
      .padding(well_padding)
      .style(&ui::well_box_style);
}

Element zoom_row(const CropSession& s) {
  const float zoom = std::clamp(s.crop.zoom, media::crop_min_zoom, media::crop_max_zoom);
  Element slider = tk::slider<ChatMessage>(media::crop_min_zoom, media::crop_max_zoom, zoom, &crop_zoom_slider_message)
                       .step(0.01)
                       .height(Length::fixed(slider_height))
                       .width(Length::fill())
                       .style(&ui::accent_slider_style);
  return tk::row<ChatMessage>({icon(assets::icon_minus, zoom_glyph).style(&ui::muted_text_style), std::move(slider),
                               icon(assets::icon_plus, zoom_glyph).style(&ui::muted_text_style),
                               label(zoom_text_of(zoom), zoom_text).style(&ui::muted_text_style)})
      .spacing(10)
      .align_items(Alignment::Center)
      .width(Length::fill());
}

Element tool_row(const CropSession& s) {
  struct Tool {
    char32_t glyph;
    const char* label;
    bool translated;
    CropTool tool;
  };
  static constexpr std::array<Tool, 5> tools{{
      {assets::icon_rotate_ccw, "-90°", false, CropTool::rotate_left},
      {assets::icon_rotate_cw, "+90°", false, CropTool::rotate_right},
      {assets::icon_flip_horizontal, "Espelhar", true, CropTool::mirror},
      {assets::icon_flip_vertical, "Inverter", true, CropTool::flip},
      {assets::icon_undo, "Redefinir", true, CropTool::reset},
  }};
  tk::Row<ChatMessage> row;
  row.spacing(6).wrap(6).align_items(Alignment::Center);
  for (const Tool& t : tools) {
    const bool enabled = t.tool != CropTool::reset || !in_reset_state(s);
    row.push(crop_tool_button(t.glyph, t.translated ? tr(t.label) : std::string(t.label), t.tool, enabled));
  }
  return row;
}

Element small_previews(const CropSession& s) {
  tk::Row<ChatMessage> row;
  row.spacing(small_gap).align_items(Alignment::Center);
  row.push(label(tr("Assim vai aparecer"), 12.5f, true));
  const bool banner = s.target.kind == CropKind::banner;
  const std::size_t shown = std::min(s.small_previews.size(), banner ? std::size_t{1} : small_sides.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const float w = banner ? banner_strip_width : small_sides[i];
    const float h = banner ? banner_strip_height : small_sides[i];
    row.push(tk::image(toolkit_image(s.small_previews[i].image)).width(Length::fixed(w)).height(Length::fixed(h)));
  }
  return row;
}

Element pick_another_button() {
  Element content = tk::row<ChatMessage>({icon(assets::icon_image, pick_glyph), label(tr("Trocar imagem"), pick_label, true)})
                        .spacing(6)
                        .align_items(Alignment::Center);
  return tk::button(std::move(content))
      .padding(pick_padding)
      .style(ui::secondary_radius_button_style(8))
      .on_press(message(MessageTag::crop_pick_another));
}

}  // namespace

Element crop_tool_button(char32_t glyph, std::string text, CropTool tool, bool enabled) {
  Element content = tk::row<ChatMessage>({icon(glyph, tool_glyph), label(std::move(text), tool_label, true)})
                        .spacing(6)
                        .align_items(Alignment::Center);
  return tk::button(std::move(content))
      .padding(tool_padding)
      .style(ui::secondary_radius_button_style(tool_radius))
      .on_press_maybe(enabled ? std::optional(message(MessageTag::crop_setting, static_cast<std::uint8_t>(tool)))
                              : std::nullopt);
}

Element crop_editor_view(const ChatState& state, const CropSession& s) {
  const KindTexts texts = texts_of(s.target.kind);
  const std::string hint = s.target.kind == CropKind::banner
                               ? tr("Arraste para mover · roda do mouse aproxima · proporção 3:1")
                               : tr("Arraste para mover · roda do mouse aproxima");
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr(texts.title), close_message()));
  body.push(plain(hint, hint_size).style(&ui::muted_text_style).width(Length::fill()));
  body.push(preview_box(s));
  body.push(zoom_row(s));
  body.push(tool_row(s));
  body.push(small_previews(s));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close_message()));
  buttons.push_back(action_button(assets::icon_check, tr(texts.save), message(MessageTag::crop_confirm), false));
  // The banner's preview is wider than the card's body leaves it: the card
  // grows by what the well needs, so the preview keeps its size and a drag
  // moves the picture as far as the pointer.
  // Larger text widens the card, so the footer's three buttons keep their
  // labels on one line.
  const float well = preview_size(s.target.kind).width + 2 * (frame_padding + well_padding);
  return dialog_with_actions({tr("Perfil"), assets::icon_image, false}, std::move(body), pick_another_button(),
                             std::move(buttons), std::max(text_room(state.prefs.text_scale, dialog_width), well + body_sides));
}

std::optional<Element> crop_editor_layer(const ChatState& s) {
  const CropEditor* session = layer_record(s, LayerKind::crop_editor, s.crop_session);
  if (!session) return std::nullopt;
  // Centred with no margin of its own: a card taller than the window still
  // starts below the window's own buttons (modal_frame) and reaches its foot.
  return modal_frame(s, LayerKind::crop_editor, crop_editor_view(s, *session), close_message(),
                     ModalPlacement::centered(0));
}

}  // namespace tegul::chat::views
