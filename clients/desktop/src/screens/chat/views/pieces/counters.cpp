/*
 * Builds small marks and texts from a few private helpers: one caps a number, one sets bold text
 * on a coloured pill, one makes a muted caption and one centres content in a fixed square. The
 * public builders mostly choose sizes, padding and styles for these. They keep no state and attach
 * no messages, so a mark shows exactly the value it was built with and must be built again when
 * that value changes.
 */
#include "screens/chat/views/pieces/counters.hpp"

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;
using tk::Padding;

constexpr float radio_side = 18;
constexpr float radio_dot = 8;
constexpr float checkbox_side = 20;
constexpr float check_glyph = 13;
constexpr float quote_bar_width = 3;

// `below` is the first count that no longer fits: with 10, a count of 9 gives "9" and 10 gives
// "9+". It must be at least 1, since the subtraction is unsigned.
std::string capped(std::uint64_t count, std::uint64_t below) {
  return count < below ? std::to_string(count) : std::to_string(below - 1) + "+";
}

Element pill(std::string text, float size, Padding padding, tk::ContainerStyleFn style, tk::TextStyleFn colour) {
  tk::Text t = label(std::move(text), size, true);
  // A null colour function leaves the text without a style of its own; the counter pills pass
  // nullptr for that.
  if (colour) t.style(std::move(colour));
  return tk::container(Element(t)).padding(padding).style(std::move(style));
}

tk::TextStyle on_accent(const tk::Theme&) { return {ui::on_accent_text}; }

Element caption(std::string text, float size, Padding padding) {
  return tk::container(Element(label(std::move(text), size, true).style(&ui::muted_text_style))).padding(padding);
}

// The side is fixed whatever the content, so a mark takes the same room whether it is set or not.
Element fixed_box(Element content, float side, tk::ContainerStyleFn style) {
  return tk::container(std::move(content))
      .width(Length::fixed(side))
      .height(Length::fixed(side))
      .center()
      .style(std::move(style));
}

}  // namespace

// Zero is drawn as "0" here as in the other counters: a caller that wants no pill must leave it
// out.
Element count_pill_9(std::uint64_t count) {
  return pill(capped(count, 10), 11, {1, 5}, &ui::count_pill_style, nullptr);
}

Element count_pill_99(std::uint32_t count) {
  return pill(capped(count, 100), 11, {1, 6}, &ui::accent_pill_style, &on_accent);
}

Element count_pill_99_muted(std::uint32_t count) {
  return pill(capped(count, 100), 11, {1, 6}, &ui::border_pill_style, &ui::muted_text_style);
}

Element count_pill_small(std::uint32_t count) {
  return pill(capped(count, 100), 10.5f, {1, 5}, &ui::count_pill_style, nullptr);
}

Element shortcut_keycap(const std::string& key) {
  return tk::container(Element(label(key, 11.5f, true))).padding({1, 6}).style(&ui::shortcut_keycap_style);
}

// The three captions differ only in text size and in the padding that sets them off from their
// lists.
Element section_caption(std::string text) { return caption(std::move(text), 12.5f, {0, 10, 6, 10}); }
Element sidebar_section_caption(std::string text) { return caption(std::move(text), 12, {14, 10, 6, 10}); }
Element switcher_section_caption(std::string text) { return caption(std::move(text), 12, {6, 4, 4, 4}); }

Element switcher_hint_text(const std::string& text) {
  return tk::container(Element(plain(text, 12).style(&ui::muted_text_style))).padding({0, 8, 0, 0});
}

Element muted_note(const std::string& text) { return label(text, 12, true).style(&ui::muted_text_style); }

Element group_tag() {
  // Translated here, unlike the other texts, which arrive ready from the caller.
  return pill(tr("Grupo"), 10.5f, {1, 7}, &ui::group_tag_style, &ui::muted_text_style);
}

Element radio_indicator(bool selected) {
  // The dot is a filled box around an empty space, 8 px in an 18 px ring, which leaves 5 px on
  // each side.
  Element dot = selected ? fixed_box(Element(tk::space()), radio_dot, &ui::accent_dot_style) : Element(tk::space());
  return fixed_box(std::move(dot), radio_side, ui::radio_ring_style(selected));
}

Element checkbox_indicator(bool checked) {
  // Unchecked, an empty space stands in for the glyph, and the outer box keeps its 20 px.
  Element mark = checked ? Element(icon(assets::icon_check, check_glyph).style(&on_accent)) : Element(tk::space());
  return fixed_box(std::move(mark), checkbox_side, ui::checkbox_box_style(checked));
}

Element quote_bar() {
  return tk::container(Element(tk::space()))
      .width(Length::fixed(quote_bar_width))
      .height(Length::fill())
      .style(&ui::accent_bar_style);
}

Element rounded_bar(float width, float height, tk::Color color) {
  // The height is also handed to the style for the rounding, so the ends follow the bar's
  // thickness.
  return tk::container(Element(tk::space()))
      .width(Length::fixed(width))
      .height(Length::fixed(height))
      .style(ui::rounded_fill_style(color, height));
}

}  // namespace tegul::chat::views
