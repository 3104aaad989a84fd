/*
 * Draws the camera control of a call: a camera button joined to an arrow that opens a card with a
 * preview, the background effects and the mirror switch. camera_panel_view puts the control
 * together and builds the card only while camera_options_open holds. Presses send messages, and
 * the next build shows whatever the call snapshot and the preferences then say. Effects are
 * numbered in two ways: camera_effect_value turns the stored effect into a cell number for the
 * grid, and settings_value turns a cell number into the settings' one when a choice is sent.
 */
#include "screens/chat/views/call/camera_panel.hpp"

#include <array>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/call_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float segment_height = 46;
constexpr float camera_button_side = 46;
constexpr float options_button_width = 24;
// The dot spans 37 to 47 from the left, so it sits on the right edge of the camera button, which
// ends at 46.
constexpr float dot_side = 10, dot_left = 37;
constexpr float card_width = 336;
constexpr float preview_height = 176;
// From this view height up the card has room for the preview: 560 shows it, 559 does not.
constexpr float short_window = 560;
constexpr float cell_height = 36;
// Cell numbers just after the backdrops' 0 to 7. A ninth backdrop would take 8 and be mistaken for
// no_effect, so these would have to move first.
constexpr std::uint8_t no_effect = 8, blur = 9, strong_blur = 10;
// Cell numbers in reading order, three to a row: 8 9 10, then 0 1 2, 3 4 5, and 6 7 with one gap.
// Each appears once, so at most one cell is selected.
constexpr std::array<std::uint8_t, 11> effect_order{8, 9, 10, 0, 1, 2, 3, 4, 5, 6, 7};

tk::TextStyle white(const tk::Theme&) { return {tk::Color::white()}; }
// The theme's own text colour at 40 percent, so a disabled glyph stays faint in light and dark
// themes alike.
tk::TextStyle faint_text(const tk::Theme& theme) { return {ui::colors_of(theme).text().with_alpha(0.4f)}; }

// The settings count 0 off, 1 and 2 the blurs, 3 to 10 the backdrops.
std::uint8_t settings_value(std::uint8_t value) {
  // Backdrop 0 becomes 3 and backdrop 7 becomes 10, while cell 8 becomes 0 and cell 10 becomes 2.
  // Expects a cell number; a value already converted would be shifted again.
  return value == no_effect ? 0 : value == blur ? 1 : value == strong_blur ? 2 : static_cast<std::uint8_t>(value + 3);
}

// Takes a cell number and sends the settings' number, so callers must not convert it beforehand.
ChatMessage effect_message(std::uint8_t value) {
  VoiceSettingsEdit edit;
  edit.kind = VoiceSettingsEdit::Kind::camera_effect;
  edit.value = settings_value(value);
  return message(MessageTag::voice_settings, std::move(edit));
}

// Carries the state wanted after the press. It is handed to kit_switch as the function that makes
// the message for the switch's new value.
ChatMessage mirror_message(bool on) {
  VoiceSettingsEdit edit;
  edit.kind = VoiceSettingsEdit::Kind::mirror_camera;
  edit.flag = on;
  return message(MessageTag::voice_settings, std::move(edit));
}

Element caption_pill(Element content) {
  return tk::container(std::move(content)).padding({5, 10}).style(&ui::camera_status_chip_style);
}

Element segment(const CallUi& call) {
  const bool on = call.snapshot.camera_on;
  const bool open = call.camera_options_open;
  // Both are needed: a connection, and leave to use the camera in this call.
  const bool enabled = call.snapshot.connected && call.can_camera;
  tk::Text glyph = icon(on ? assets::icon_video : assets::icon_video_off, 20);
  // Being disabled is tested before being on, so a camera still marked on without a connection
  // keeps its video glyph but is drawn faint.
  if (!enabled) {
    glyph.style(&faint_text);
  } else if (on) {
    glyph.style(&ui::accent_soft_text_style);
  } else {
    glyph.style(&ui::body_text_style);
  }
  // Stays empty while disabled, which gives on_press_maybe no message and leaves the button
  // without an action.
  std::optional<ChatMessage> toggle;
  if (enabled) toggle = call_message(command::camera);
  Element camera = tk::button(Element(tk::container(Element(glyph)).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(camera_button_side))
                       .height(Length::fixed(camera_button_side))
                       .padding(0)
                       .style(&ui::overlay_hover_button_style)
                       .on_press_maybe(std::move(toggle));
  camera = with_tooltip(tk::container(std::move(camera)).id("call-camera"),
                        on ? tr("Desligar a câmera") : tr("Ligar a câmera"));
  // Built without regard to enabled, so an effect can be chosen before the camera may be turned
  // on. The message carries the wanted state, the opposite of the one drawn.
  Element options = tk::button(Element(tk::container(Element(icon(open ? assets::icon_chevron_down : assets::icon_chevron_up, 14)
                                                                   .style(open ? &ui::accent_soft_text_style
                                                                               : &ui::muted_text_style)))
                                           .width(Length::fill())
                                           .height(Length::fill())
                                           .center()))
                        .width(Length::fixed(options_button_width))
                        .height(Length::fixed(segment_height))
                        .padding(0)
                        .style(ui::segment_end_button_style(open))
                        .on_press(call_message(command::camera_options, !open));
  options = with_tooltip(tk::container(std::move(options)).id("call-camera-options"), tr("Opções da câmera"));
  Element divider = tk::container(Element(tk::space()))
                        .width(Length::fixed(1))
                        .height(Length::fixed(22))
                        .style(&ui::segment_divider_style);
  Element row = tk::row<ChatMessage>({std::move(camera), std::move(divider), std::move(options)}).align_items(Alignment::Center);
  // Clipping cuts the buttons' hover fill to the segment's own box. Its width comes from its
  // children: 46 + 1 + 24 = 71.
  return tk::container(std::move(row))
      .height(Length::fixed(segment_height))
      .clip(true)
      .style(ui::effect_tile_style(on, open));
}

Element camera_preview_box() {
  Element head = tk::container(Element(tk::space()))
                     .width(Length::fixed(110))
                     .height(Length::fixed(110))
                     .style(&ui::camera_placeholder_head_style);
  return tk::container(std::move(head))
      .width(Length::fill())
      .height(Length::fixed(preview_height))
      .center()
      .clip(true)
      .style(&ui::camera_placeholder_box_style);
}

// As tall as the preview, so the card does not change size when an effect fails. Trying again
// sends the same command as the camera button.
Element background_effect_error() {
  Element lines = tk::column<ChatMessage>({icon(assets::icon_triangle_alert, 22).style(&ui::danger_text_style),
                                           label(tr("Não consegui ligar o efeito de fundo."), 13, true),
                                           plain(tr("A câmera parou para não mostrar o fundo real."), 12.5f)
                                               .style(&ui::muted_text_style),
                                           tk::button(Element(label(tr("Tentar de novo"), 12.5f, true)))
                                               .padding({5, 12})
                                               .style(ui::secondary_button_style(false))
                                               .on_press(call_message(command::camera))})
                      .spacing(8)
                      .align_items(Alignment::Center);
  return tk::container(std::move(lines))
      .id("camera-effect-error")
      .width(Length::fill())
      .height(Length::fixed(preview_height))
      .padding(12)
      .center()
      .style(&ui::effect_error_box_style);
}

// The own picture with "Você" (or the effect starting), the error card, or
// the placeholder that asks to turn the camera on.
Element preview(const ChatState& s, const CallUi& call) {
  const std::string own = own_call_identity(s, call);
  const calls::VideoFrameEntry* tile = nullptr;
  for (const calls::VideoFrameEntry& t : call.snapshot.frames) {
    // A shared screen can carry the same identity as the camera, so screens are passed over and
    // the first camera frame is taken. The pointer looks into the snapshot's frames and is good
    // only as long as those are.
    if (t.identity == own && !t.is_screen) {
      tile = &t;
      break;
    }
  }
  const auto& status = call.snapshot.background_status;
  // A picture comes before the status: while an own frame exists it is shown even if the status
  // says failed.
  if (tile) {
    // The mirrored picture needs both the preference and a mirrored copy in the frame; with either
    // lacking the plain image is shown.
    const tk::Image& picture = s.prefs.audio.mirror_camera && tile->mirrored ? *tile->mirrored : tile->image;
    Element frame = tk::container(Element(tk::image(picture).width(Length::fill()).height(Length::fill())))
                        .width(Length::fill())
                        .height(Length::fixed(preview_height))
                        .clip(true)
                        .style(&ui::surface_card_style);
    Element badge;
    if (status.kind == calls::BackgroundStatus::Kind::starting) {
      badge = caption_pill(tk::row<ChatMessage>({icon(assets::icon_loader, 12).style(&white),
                                                  label(tr("Ligando o efeito…"), 12.5f, true).style(&white)})
                               .spacing(6)
                               .align_items(Alignment::Center));
    } else {
      badge = caption_pill(label(tr("Você"), 12.5f, true).style(&white));
    }
    // Given the picture's full width and height so that start and end alignment put the badge in
    // the lower left corner, 10 from the edges.
    Element over = tk::container(std::move(badge))
                       .width(Length::fill())
                       .height(Length::fixed(preview_height))
                       .padding(10)
                       .align_x(Alignment::Start)
                       .align_y(Alignment::End);
    return tk::stack<ChatMessage>({std::move(frame), std::move(over)}).width(Length::fill());
  }
  // Reached only without an own camera frame, so the error card takes the place of the placeholder
  // and never covers a picture.
  if (status.kind == calls::BackgroundStatus::Kind::failed) return background_effect_error();
  Element hint = tk::container(Element(plain(tr("Ligue a câmera para ver o efeito"), 12.5f).style(&white)))
                     .width(Length::fill())
                     .height(Length::fixed(preview_height))
                     .padding(12)
                     .align_x(Alignment::Center)
                     .align_y(Alignment::End);
  return tk::stack<ChatMessage>({camera_preview_box(), std::move(hint)}).width(Length::fill());
}

// value is a cell number throughout: it picks the swatch, the label and the id, and effect_message
// converts it for sending. Strong blur has the id "camera-effect-10", although the settings call
// it 2.
Element effect_choice(std::uint8_t value, bool selected, float height) {
  Element swatch;
  if (value == no_effect) {
    swatch = icon(assets::icon_ban, 12);
  } else if (value == blur || value == strong_blur) {
    swatch = tk::container(Element(tk::space())).width(Length::fixed(10)).height(Length::fixed(10)).style(&ui::muted_mark_style);
  } else {
    // What is left here are the backdrops 0 to 7, whose number chooses the swatch's style.
    swatch = tk::container(Element(tk::space()))
                 .width(Length::fixed(14))
                 .height(Length::fixed(14))
                 .style(ui::backdrop_swatch_style(value));
  }
  // A label too long for the cell takes a second line; two fit its height.
  Element row = tk::row<ChatMessage>({std::move(swatch), plain(camera_effect_label(value), 12)})
                    .spacing(5)
                    .align_items(Alignment::Center);
  return tk::container(Element(tk::button(Element(tk::container(std::move(row)).width(Length::fill()).height(Length::fill()).center()))
                                   .width(Length::fill())
                                   .height(Length::fixed(height))
                                   .padding({0, 6})
                                   .style(ui::option_button_style(selected))
                                   .on_press(effect_message(value))))
      .id("camera-effect-" + std::to_string(value))
      .width(Length::fill());
}

// The card and its cells grow with larger text, so the names keep their words.
Element effect_grid(std::uint8_t current, float height) {
  tk::Column<ChatMessage> rows;
  rows.spacing(5);
  // Starts rows at 0, 3, 6 and 9. The last row holds entries 9 and 10, the backdrops 6 and 7, and
  // index 11 lies past the end.
  for (std::size_t first = 0; first < effect_order.size(); first += 3) {
    tk::Row<ChatMessage> row;
    row.spacing(5).width(Length::fill());
    for (std::size_t i = first; i < first + 3; ++i) {
      if (i < effect_order.size()) {
        // Both sides are cell numbers; comparing with the settings' number would mark the wrong
        // cell.
        row.push(effect_choice(effect_order[i], effect_order[i] == current, height));
      } else {
        // The empty place fills like a cell, so the two cells of the last row stay a third of the
        // width instead of growing to half.
        row.push(tk::space(Length::fill(), Length::fixed(height)));
      }
    }
    rows.push(Element(row));
  }
  return tk::container(Element(rows.width(Length::fill()))).width(Length::fill()).padding(6).style(&ui::card_well_style);
}

// Stacks preview, effects, mirror switch and the link to the voice settings; only the preview and
// the note beside the title depend on the window's height.
Element options_card(const ChatState& s, const CallUi& call) {
  const bool tall = call.view_height >= short_window;
  const bool failed = call.snapshot.background_status.kind == calls::BackgroundStatus::Kind::failed;
  tk::Column<ChatMessage> column;
  column.spacing(14).width(Length::fill());
  // A failed effect brings the preview part in even in a short window, so that its error and the
  // button to try again can be reached.
  if (tall || failed) column.push(preview(s, call));
  Element title = label(tr("Efeito no fundo"), 13, true);
  if (tall) {
    column.push(std::move(title));
  } else {
    column.push(tk::row<ChatMessage>({std::move(title), plain(tr("· sem prévia nesta janela"), 12.5f).style(&ui::muted_text_style)})
                    .spacing(6)
                    .align_items(Alignment::Center));
  }
  // text_room fits the cell height to the text scale, and the stored effect is turned into the
  // cell number the grid compares with.
  column.push(effect_grid(camera_effect_value(s.prefs.audio.camera_effect), text_room(s.prefs.text_scale, cell_height)));
  // The words fill the row, which wraps the long explanation and keeps the switch at the right
  // end.
  Element words = tk::column<ChatMessage>({plain(tr("Espelhar minha câmera"), 13.5f),
                                           tk::text(tr("Você se vê como num espelho. Quem assiste continua vendo o vídeo normal."))
                                               .size(12)
                                               .line_height(1.4f)
                                               .style(&ui::muted_text_style)})
                      .spacing(2)
                      .width(Length::fill());
  column.push(tk::row<ChatMessage>({icon(assets::icon_flip_horizontal, 16).style(&ui::muted_text_style), std::move(words),
                                    kit_switch(s.prefs.audio.mirror_camera, std::function<ChatMessage(bool)>(mirror_message))})
                  .spacing(10)
                  .align_items(Alignment::Center));
  Element link = tk::row<ChatMessage>({icon(assets::icon_settings, 14), label(tr("Mais opções de câmera"), 12.5f, true),
                                       icon(assets::icon_chevron_right, 14).style(&ui::muted_text_style)})
                     .spacing(8)
                     .align_items(Alignment::Center);
  column.push(tk::container(Element(tk::button(std::move(link))
                                        .width(Length::fill())
                                        .padding({10, 14})
                                        .style(&ui::option_card_button_style)
                                        .on_press(call_message(command::voice_settings))))
                  .id("camera-more-options")
                  .width(Length::fill()));
  // The width goes through text_room as the cells' height does, so both follow the same text
  // scale.
  return tk::container(Element(column))
      .id("camera-options")
      .width(Length::fixed(text_room(s.prefs.text_scale, card_width)))
      .padding(12)
      .style(&ui::floating_menu_style);
}

}  // namespace

// The way back from the stored effect to a cell. A backdrop's own number is its cell number:
// backdrop 4 is cell 4 here, and settings_value makes it 7 when it is sent.
std::uint8_t camera_effect_value(const settings::Effect& effect) {
  switch (effect.kind) {
    case settings::Effect::Kind::off: return no_effect;
    case settings::Effect::Kind::blur_light: return blur;
    case settings::Effect::Kind::blur_strong: return strong_blur;
    case settings::Effect::Kind::backdrop: return static_cast<std::uint8_t>(effect.backdrop);
  }
  // Reached only by a kind outside the four cases, which then counts as no effect.
  return no_effect;
}

// A cell holds a third of the grid beside its swatch: the names the voice
// settings' effect tiles use with larger text, whose blurs may break at a
// hyphen.
std::string camera_effect_label(std::uint8_t value) { return chat::camera_effect_label(settings_value(value), true); }

// Layers the dot over the segment, then hangs the card on that stack, so the card is placed by the
// whole control and not by the arrow alone.
Element camera_panel_view(const ChatState& s, const CallUi& call) {
  tk::Stack<ChatMessage> stack;
  // Three of padding on top lowers the segment, so the dot, which starts at the top of the stack,
  // stands out above it.
  stack.push(tk::container(segment(call)).padding({3, 0, 0, 0}));
  // Follows the saved preference and not the camera, so the dot also shows while the camera is
  // off.
  if (camera_effect_value(s.prefs.audio.camera_effect) != no_effect) {
    // The outer container's padding moves the dot to the right; padding on the inner one would be
    // taken from its fixed side of 10.
    stack.push(tk::container(Element(tk::container(Element(tk::space()))
                                         .width(Length::fixed(dot_side))
                                         .height(Length::fixed(dot_side))
                                         .style(&ui::effect_dot_style)))
                   .padding({0, 0, 0, dot_left}));
  }
  Element anchor = stack;
  // With the card closed nothing of it is built, the search for the own frame included.
  if (!call.camera_options_open) return anchor;
  // Dismissing sends false outright and not the opposite of the present state, so a second
  // dismissal cannot open the card again.
  return ui::anchored(std::move(anchor), options_card(s, call), true, false)
      .on_dismiss(call_message(command::camera_options, false));
}

}  // namespace tegul::chat::views
