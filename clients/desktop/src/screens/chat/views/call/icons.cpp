/*
 * Draws the call's line icons on a canvas and wraps them, or glyphs of the icon font, into the
 * buttons of the call views. An icon is a list of paths in a 24-unit box that call_icon scales to
 * the requested size and strokes in a colour chosen from its look. The button builders share one
 * pattern: content, then a button with its style and message, then a container that carries the
 * id, and in most of them a tooltip around the whole. They keep no state, so being on, crossed or
 * enabled is passed in anew each time a view is built.
 */
#include "screens/chat/views/call/icons.hpp"

#include <numbers>

#include "i18n/tr.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/canvas.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/colors.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/palette.hpp"
#include "ui/row_button_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using tk::Path;
using tk::Point;

constexpr float view_box = 24;
constexpr float stroke_width = 2;
constexpr float slash_width = 2.5f;
constexpr float control_padding = 10;
constexpr float entry_padding = 4;
constexpr float stage_button_side = 34;
constexpr float stage_glyph = 17;
constexpr float toggle_padding = 8;
constexpr float square_side = 32;
constexpr float square_glyph = 16;
constexpr float leave_label_size = 13;
constexpr tk::Color crossed_red = tk::Color::rgb8(255, 93, 93);
constexpr float pi = std::numbers::pi_v<float>;

// The outline of each icon in the 24-unit box.
std::vector<Path> outline(CallIcon kind) {
  switch (kind) {
    case CallIcon::leave:
      // The handset is symmetric about x = 12: each point on the left has a partner at 24 − x,
      // such as 4.5 and 19.5. Change both sides together.
      return {Path()
                  .move_to({8, 13.5f})
                  .line_to({8, 15.5f})
                  .line_to({4.5f, 16.2f})
                  .cubic_to({3.3f, 16.4f}, {2.5f, 15.4f}, {2.5f, 14.2f})
                  .cubic_to({2.5f, 11.2f}, {7, 8.5f}, {12, 8.5f})
                  .cubic_to({17, 8.5f}, {21.5f, 11.2f}, {21.5f, 14.2f})
                  .cubic_to({21.5f, 15.4f}, {20.7f, 16.4f}, {19.5f, 16.2f})
                  .line_to({16, 15.5f})
                  .line_to({16, 13.5f})
                  .cubic_to({13.5f, 12.5f}, {10.5f, 12.5f}, {8, 13.5f})
                  .close()};
    case CallIcon::microphone:
      // With y pointing down, the arc from 0 to pi runs below its centre, from (19, 10) through
      // (12, 17) to (5, 10). The stand starts at that lowest point.
      return {Path().rounded_rectangle({9, 2, 6, 12}, tk::Radius(3)), Path().arc({12, 10}, 7, 0, pi),
              Path().move_to({12, 17}).line_to({12, 21})};
    case CallIcon::camera:
      // The body spans x from 2 to 2 + 14 = 16, so its right edge closes the lens, whose path
      // begins and ends on x = 16.
      return {Path().rounded_rectangle({2, 6, 14, 12}, tk::Radius(2)),
              Path().move_to({16, 13}).line_to({22, 17}).line_to({22, 7}).line_to({16, 10.5f})};
    case CallIcon::screen:
      return {Path().rounded_rectangle({2, 3, 20, 14}, tk::Radius(2)), Path().move_to({8, 21}).line_to({16, 21}),
              Path().move_to({12, 17}).line_to({12, 21})};
    case CallIcon::headphones:
      // From pi to 2 pi the arc passes over the top, starting at (3, 12), where the first line
      // ends, and finishing at (21, 12) above the right ear.
      return {Path().move_to({3, 18}).line_to({3, 12}).arc({12, 12}, 9, pi, 2 * pi).line_to({21, 18}),
              Path().rounded_rectangle({3, 14, 5, 7}, tk::Radius(2)),
              Path().rounded_rectangle({16, 14, 5, 7}, tk::Radius(2))};
    case CallIcon::speaker:
      return {Path().move_to({11, 4.5f}).line_to({6.5f, 8}).line_to({3, 8}).line_to({3, 16}).line_to({6.5f, 16})
                  .line_to({11, 19.5f}).close(),
              Path().arc({13, 12}, 3.5f, -pi / 3, pi / 3), Path().arc({12, 12}, 8.5f, -pi / 4, pi / 4)};
    case CallIcon::popout:
      // The box outline runs from (18, 13) round to (11, 6) and leaves the upper right corner open
      // for the arrow to pass through.
      return {Path().move_to({15, 3}).line_to({21, 3}).line_to({21, 9}), Path().move_to({10, 14}).line_to({21, 3}),
              Path()
                  .move_to({18, 13})
                  .line_to({18, 19})
                  .quad_to({18, 21}, {16, 21})
                  .line_to({5, 21})
                  .quad_to({3, 21}, {3, 19})
                  .line_to({3, 8})
                  .quad_to({3, 6}, {5, 6})
                  .line_to({11, 6})};
    case CallIcon::swap:
      return {Path().move_to({8, 3}).line_to({4, 7}).line_to({8, 11}), Path().move_to({4, 7}).line_to({20, 7}),
              Path().move_to({16, 21}).line_to({20, 17}).line_to({16, 13}), Path().move_to({20, 17}).line_to({4, 17})};
  }
  // Reached only with a value outside the enumeration, since the switch handles each icon. Nothing
  // is stroked then, apart from the slash of a crossed look.
  return {};
}

Element tooltip_below(Element control, std::string text) { return with_tooltip(std::move(control), std::move(text), true); }

}  // namespace

Element call_icon(CallIcon kind, float size, CallIconLook look) {
  // Icon and look are captured by value because the canvas may run this after call_icon has
  // returned. The colour is picked while drawing, so it follows the theme in use at that time.
  return tk::canvas([kind, look](tk::paint::Frame& f, const tk::Theme& theme) {
           // Crossed wins over active: a control that is both shows red.
           tk::Color colour = look.crossed  ? crossed_red
                              : look.active ? ui::default_accent
                                            : ui::colors_of(theme).text();
           colour = ui::scale_alpha(colour, look.opacity);
           // The shorter side sets the scale, which keeps the whole box visible and undistorted.
           // At 20 px it is 20 / 24, about 0.83.
           const float scale = std::min(f.width(), f.height()) / view_box;
           f.with_transform(tk::Transformation{scale, {}}, [&] {
             for (const Path& p : outline(kind)) f.stroke(p, tk::Stroke::round(colour, stroke_width));
             // Stroked after the outline so that it lies on top, and slightly wider (2.5 against 2
             // units) so that it stands out from the icon's own lines.
             if (look.crossed) {
               f.stroke(Path().move_to({2, 2}).line_to({22, 22}),
                        tk::Stroke::round(ui::scale_alpha(crossed_red, look.opacity), slash_width));
             }
           });
         })
      .width(Length::fixed(size))
      .height(Length::fixed(size));
}

// A disabled control keeps its place, id and tooltip; it only fades to 0.35 and loses its message.
// With the 20 px icon and 10 px of padding on each side, it measures 40 px either way.
Element call_control_button(ControlButton b) {
  CallIconLook look{b.crossed, b.active, b.enabled ? 1.0f : 0.35f};
  std::optional<ChatMessage> press;
  // Left empty when disabled, so on_press_maybe gets no message and the button cannot send the
  // command.
  if (b.enabled) press = std::move(b.press);
  Element button = tk::button(call_icon(b.icon, 20, look))
                       .padding(control_padding)
                       .style(ui::call_control_choice_style(false, b.active, b.crossed ? 1 : 0))
                       .on_press_maybe(std::move(press));
  Element framed = tk::container(std::move(button)).id(std::move(b.id));
  return with_tooltip(std::move(framed), std::move(b.label));
}

Element call_menu_entry(Element icon_element, std::string text, ChatMessage press, std::string id) {
  Element button =
      tk::button(std::move(icon_element)).padding(entry_padding).style(ui::quiet_button_style(6)).on_press(std::move(press));
  return tooltip_below(tk::container(std::move(button)).id(std::move(id)), std::move(text));
}

// The side is fixed, so the padding must be zero and the centring container places the glyph.
// Different glyphs therefore give buttons of the same size.
Element stage_overlay_button(char32_t glyph, std::string tooltip, ChatMessage press, bool on, std::string id) {
  Element button = tk::button(Element(tk::container(Element(icon(glyph, stage_glyph))).center()))
                       .width(Length::fixed(stage_button_side))
                       .height(Length::fixed(stage_button_side))
                       .padding(0)
                       .style(ui::icon_toggle_button_style(on))
                       .on_press(std::move(press));
  return tooltip_below(tk::container(std::move(button)).id(std::move(id)), std::move(tooltip));
}

// Unlike stage_overlay_button, this one has no fixed side: its size follows from the glyph plus 8
// px of padding all round.
Element icon_toggle_button(char32_t glyph, std::string tooltip, ChatMessage press, bool on, std::string id) {
  Element button = tk::button(Element(icon(glyph, stage_glyph).center()))
                       .padding(toggle_padding)
                       .style(ui::call_control_choice_style(false, on, 0))
                       .on_press(std::move(press));
  return tooltip_below(tk::container(std::move(button)).id(std::move(id)), std::move(tooltip));
}

// The one builder here that adds no tooltip; a caller that wants one has to wrap the result.
// Content box and button are both 32 px, which works only with zero padding.
Element call_icon_button(char32_t glyph, ChatMessage press, bool selected, std::string id) {
  Element content = tk::container(Element(icon(glyph, square_glyph)))
                        .width(Length::fixed(square_side))
                        .height(Length::fixed(square_side))
                        .center();
  return tk::container(Element(tk::button(std::move(content))
                                   .width(Length::fixed(square_side))
                                   .height(Length::fixed(square_side))
                                   .padding(0)
                                   .style(ui::icon_toggle_button_style(selected))
                                   .on_press(std::move(press))))
      .id(std::move(id));
}

// An empty `text` selects the icon-only form, and only there does `box` count: the default of 20
// gives a button of 20 + 2 × 8 = 36 px. With a label the size comes from the row and its padding.
Element leave_button(ChatMessage press, std::string text, bool bold, float box, std::string id) {
  Element content;
  tk::Padding padding{8, 14};
  if (text.empty()) {
    content = tk::container(call_icon(CallIcon::leave, 20))
                  .width(Length::fixed(box))
                  .height(Length::fixed(box))
                  .center();
    // Equal padding on all sides keeps the icon-only button square.
    padding = tk::Padding(8);
  } else {
    // The label stays on one line: broken, a one-word label would lose a
    // letter or two to the next line.
    content = tk::row<ChatMessage>({call_icon(CallIcon::leave, 20),
                                    Element(label(std::move(text), leave_label_size, bold).wrapping(tk::Wrapping::None))})
                  .spacing(bold ? 6 : 5)
                  .align_items(Alignment::Center);
  }
  Element button =
      tk::button(std::move(content)).padding(padding).style(&ui::leave_call_button_style).on_press(std::move(press));
  return with_tooltip(tk::container(std::move(button)).id(std::move(id)), i18n::tr("Sair da chamada"));
}

}  // namespace tegul::chat::views
