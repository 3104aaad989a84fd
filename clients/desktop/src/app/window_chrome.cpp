/*
 * Builds the widgets of the main window's own frame with functions that keep no state.
 * window_controls lays out the caption buttons, with a badge that update_badge derives from the
 * update status, and resize_frame lays strips and corners along the borders. A press changes
 * nothing here: it becomes a window message, which on_window_message carries out, or for the badge
 * an update message with ApplyNow.
 */
#include "app/window_chrome.hpp"

#include <utility>
#include <vector>

#include "assets/icons.hpp"
#include "screens/chat/feed/entrance.hpp"
#include "tk/widgets.hpp"
#include "ui/fonts.hpp"
#include "ui/styles.hpp"

namespace tegul::app {

namespace {

using Element = tk::Element<AppMessage>;
using tk::Length;
using tk::Padding;

constexpr float button_width = 40;
constexpr float button_height = 32;
constexpr float badge_padding = 12;
constexpr float badge_spacing = 6;
constexpr float minimise_bar_width = 11;
constexpr float minimise_bar_height = 1.5f;
constexpr float maximise_square = 10;
constexpr float controls_top = 13;
constexpr float controls_right = 8;
constexpr float edge_thickness = 5;
constexpr float corner_size = 12;
constexpr float glyph_line_height = 1.3f;

// Window operations of the `window` message.
constexpr std::uint8_t op_minimise = 1;
// The numbers must agree with the cases of on_window_message, which gets them as the first byte of
// the payload; it also handles 0 and 5, which are not sent from here.
constexpr std::uint8_t op_maximise = 2;
constexpr std::uint8_t op_close = 3;
constexpr std::uint8_t op_resize = 4;

AppMessage window_op(std::uint8_t operation, std::uint8_t argument = 0) {
  return {AppMessageKind::window, TwoBytes{operation, argument}};
}

tk::Text glyph(char32_t code_point, float size) {
  return tk::text(ui::icon_text(code_point))
      .font(ui::icon_font())
      .size(size)
      .line_height(glyph_line_height)
      .align_x(tk::Alignment::Center);
}

// kind goes to window_control_button_style: 0 for minimise and maximise, 1 for close. The mark
// sits in a container that fills the button and centres it; with no padding it has the full 40 by
// 32.
Element caption_button(Element mark, std::uint8_t kind, AppMessage message) {
  Element centred = tk::container(std::move(mark)).width(Length::fill()).height(Length::fill()).center();
  return tk::button(std::move(centred))
      .width(Length::fixed(button_width))
      .height(Length::fixed(button_height))
      .padding(Padding(0))
      .style(ui::window_control_button_style(kind))
      .on_press(std::move(message));
}

Element mark(float width, float height, tk::ContainerStyle (*style)(const tk::Theme&, tk::ContainerStatus)) {
  return tk::container<AppMessage>(tk::space(Length::fixed(width), Length::fixed(height))).style(style);
}

Element badge_button(const UpdateBadge& badge) {
  Element content = tk::row<AppMessage>({glyph(assets::icon_arrow_down, 14),
                                         tk::text(badge.text).size(13).line_height(glyph_line_height)})
                        .spacing(badge_spacing)
                        .align_items(tk::Alignment::Center);
  std::optional<AppMessage> press;
  // Without clickable the optional stays empty and the button gets no message, so the badge only
  // shows its text.
  if (badge.clickable) press = update_message(update::event::ApplyNow{});
  Element button = tk::button(std::move(content))
                       .on_press_maybe(std::move(press))
                       .height(Length::fixed(button_height))
                       .padding(Padding(0, badge_padding))
                       .style(ui::window_control_button_style(badge.warning ? 1 : 0));
  return tk::container(std::move(button)).id("window-update-badge");
}

// The resize cursor of each edge, in the order of the edge bytes: top,
// bottom, right, left, top-right, top-left, bottom-right, bottom-left.
constexpr tk::Interaction edge_cursors[] = {
    tk::Interaction::ResizeVertical,     tk::Interaction::ResizeVertical,    tk::Interaction::ResizeHorizontal,
    tk::Interaction::ResizeHorizontal,   tk::Interaction::ResizeDiagonalUp,  tk::Interaction::ResizeDiagonalDown,
    tk::Interaction::ResizeDiagonalDown, tk::Interaction::ResizeDiagonalUp};

// edge picks the cursor here without a range check and the direction in on_window_message, so it
// must be 0 to 7 and both tables must keep the same order. Edge 4, for example, gives
// ResizeDiagonalUp here and NorthEast there.
Element resize_handle(std::uint8_t edge, Length width, Length height) {
  return tk::mouse_area<AppMessage>(tk::space(width, height))
      .on_press(window_op(op_resize, edge))
      .interaction(edge_cursors[edge])
      .into();
}

Element corner(std::uint8_t edge) {
  return resize_handle(edge, Length::fixed(corner_size), Length::fixed(corner_size));
}

}  // namespace

std::optional<UpdateBadge> update_badge(const update::UpdateStatus& status) {
  std::optional<chat::UpdateBanner> banner = chat::update_banner_label(status);
  if (!banner) return std::nullopt;
  // An old version gives the warning look; only an update offer makes the badge clickable.
  return UpdateBadge{std::move(banner->text), banner->old_version, banner->update_offer};
}

Element window_controls(const std::optional<UpdateBadge>& badge) {
  std::vector<Element> buttons;
  // The badge comes first and the row is aligned to the right, so the three buttons keep their
  // place with or without it: 3 times 40 wide, ending 8 from the right edge.
  if (badge) buttons.push_back(badge_button(*badge));
  buttons.push_back(caption_button(mark(minimise_bar_width, minimise_bar_height, &ui::window_mark_fill_style), 0,
                                   window_op(op_minimise)));
  buttons.push_back(caption_button(mark(maximise_square, maximise_square, &ui::window_mark_outline_style), 0,
                                   window_op(op_maximise)));
  buttons.push_back(caption_button(glyph(assets::icon_x, 15), 1, window_op(op_close)));
  return tk::container(tk::row<AppMessage>(std::move(buttons)).align_items(tk::Alignment::Center).into())
      .id("window-controls")
      .width(Length::fill())
      .height(Length::fill())
      .align_x(tk::Alignment::End)
      .align_y(tk::Alignment::Start)
      .padding(Padding(controls_top, controls_right, 0, 0));
}

Element resize_frame() {
  const Length thin = Length::fixed(edge_thickness);
  // The outer rows are 12 high for the corners but their strips only 5, so the top row aligns to
  // its start and the bottom row to its end, which keeps the strips on the window's outer border.
  // In a window 800 wide the top strip gets 800 - 12 - 12 = 776.
  Element top = tk::row<AppMessage>({corner(5), resize_handle(0, Length::fill(), thin), corner(4)})
                    .height(Length::fixed(corner_size))
                    .align_items(tk::Alignment::Start)
                    .into();
  Element middle = tk::row<AppMessage>({resize_handle(3, thin, Length::fill()),
                                        tk::space(Length::fill(), Length::fill()),
                                        resize_handle(2, thin, Length::fill())})
                       .height(Length::fill())
                       .into();
  Element bottom = tk::row<AppMessage>({corner(7), resize_handle(1, Length::fill(), thin), corner(6)})
                       .height(Length::fixed(corner_size))
                       .align_items(tk::Alignment::End)
                       .into();
  return tk::column<AppMessage>({std::move(top), std::move(middle), std::move(bottom)})
      .width(Length::fill())
      .height(Length::fill())
      .into();
}

}  // namespace tegul::app
