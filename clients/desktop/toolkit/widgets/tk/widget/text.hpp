#pragma once
// A text: one run of characters in one look. Its shaped paragraph stays in
// its state: a text whose content, look and width did not change is not
// shaped again, and a one-line text that fits is not shaped again when only
// the width changes.

#include <functional>
#include <optional>
#include <string>

#include "tk/builder.hpp"
#include "tk/text.hpp"

namespace tk {

class Theme;

// A text's look chosen while drawing, from the theme in scope (programs keep
// their palettes there), so the same element follows a themer or a change of
// palette without being built again.
struct TextStyle {
  std::optional<Color> color;  // nothing: inherited
};
using TextStyleFn = std::function<TextStyle(const Theme&)>;

namespace widget {

// The longest start of a one-line text that fits the room, in whole
// graphemes, followed by "…", shaped into `cut`; `whole` is the text shaped
// on one line with `spec`.
Paragraph shape_elided(KeptParagraph& cut, const Paragraph& whole, const Span& span, ParagraphSpec spec, float room,
                       float scale);

class Text final : public Widget {
 public:
  explicit Text(std::string content);

  Span span_;
  std::uint64_t hash_ = 0;  // of the content, computed once
  Font font_;
  float size_ = 0;  // pixels before the theme's text scale; 0: the default size
  float line_height_ = 1.3f;
  std::optional<Color> color_;  // nothing: the style's, else inherited
  TextStyleFn style_;
  Alignment align_x_ = Alignment::Start, align_y_ = Alignment::Start;
  Wrapping wrapping_ = Wrapping::Word;
  bool elide_ = false;  // one line, cut with an ellipsis where it does not fit
  float fit_floor_ = 0;  // more than 0: one line, smaller down to this size where it does not fit
  Length width_{}, height_{};

  struct State {
    KeptParagraph whole, cut;  // cut: the start that fits, with the ellipsis
    KeptParagraph smaller;     // at the size that fits, when the own size does not
    bool elided = false, fitted = false;
  };

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  // The colour it is drawn in: its own, else its style's, else the inherited one.
  Color color(const Theme& theme, const InheritedStyle& style) const;
  // The paragraph of the last layout, as drawn.
  static const Paragraph& paragraph(const Tree& tree) {
    const State& s = tree.state<State>();
    return s.elided ? s.cut.paragraph : s.fitted ? s.smaller.paragraph : s.whole.paragraph;
  }
};

}  // namespace widget

class Text : public PlainBuilder<widget::Text, Text>, public with::Size<Text> {
 public:
  explicit Text(std::string content) : PlainBuilder(std::make_shared<widget::Text>(std::move(content))) {}
  Text& size(float px) { return widget().size_ = px, *this; }
  Text& font(Font f) { return widget().font_ = std::move(f), *this; }
  Text& line_height(float relative) { return widget().line_height_ = relative, *this; }
  Text& color(Color c) { return widget().color_ = c, *this; }
  Text& style(TextStyleFn f) { return widget().style_ = std::move(f), *this; }
  Text& align_x(Alignment a) { return widget().align_x_ = a, *this; }
  Text& align_y(Alignment a) { return widget().align_y_ = a, *this; }
  Text& center() { return align_x(Alignment::Center).align_y(Alignment::Center); }
  Text& wrapping(Wrapping w) { return widget().wrapping_ = w, *this; }
  // On one line, ending in "…" where the room it is given is too narrow.
  Text& elide() { return widget().elide_ = true, widget().wrapping_ = Wrapping::None, *this; }
  // On one line, drawn as much smaller as the room it is given needs, but
  // not below `floor` pixels (before the theme's text scale); with elide(),
  // a text still too long at that size ends in "…".
  Text& fit(float floor) { return widget().fit_floor_ = floor, widget().wrapping_ = Wrapping::None, *this; }
};
inline Text text(std::string content) { return Text(std::move(content)); }

}  // namespace tk
