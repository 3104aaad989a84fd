#pragma once
// Rich text: a paragraph of spans, each with its own font, size, colour,
// underline, highlight (a rounded box behind it, grown sideways by its
// padding) and link value. Pressing and releasing a link publishes its
// value; the cursor shows a pointing hand over links.

#include <any>
#include <optional>
#include <vector>

#include "tk/builder.hpp"
#include "tk/text.hpp"

namespace tk {

// A box behind a span, drawn wider than the glyphs by the padding on the left and right.
struct Highlight {
  Color color;
  Radius radius{};
  float padding = 0;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};

// One span of a rich text, with what it publishes when clicked.
template <class M>
class RichSpan {
 public:
  explicit RichSpan(std::string text) { span_.text = std::move(text); }
  RichSpan& font(Font f) { return span_.font = std::move(f), *this; }
  RichSpan& size(float px) { return span_.size = px, *this; }
  RichSpan& color(Color c) { return span_.color = c, *this; }
  RichSpan& underline(bool u = true) { return span_.underline = u, *this; }
  RichSpan& link(M value) { return link_ = std::move(value), *this; }
  RichSpan& highlight(Highlight h) { return highlight_ = h, *this; }

  const Span& span() const { return span_; }
  const std::optional<M>& link() const { return link_; }
  const std::optional<Highlight>& highlight() const { return highlight_; }

 private:
  Span span_;
  std::optional<M> link_;
  std::optional<Highlight> highlight_;
};

template <class M>
RichSpan<M> span(std::string text) {
  return RichSpan<M>(std::move(text));
}

namespace widget {

class RichText final : public Widget {
 public:
  std::vector<Span> spans_;
  std::vector<std::optional<std::any>> links_;
  std::vector<std::optional<Highlight>> highlights_;
  std::uint64_t hash_ = 0;  // of the spans, computed once
  Font font_;
  float size_ = 0;  // 0: the default size
  float line_height_ = 1.3f;
  std::optional<Color> color_;
  Alignment align_x_ = Alignment::Start;
  Wrapping wrapping_ = Wrapping::Word;
  Length width_{}, height_{};

  struct State {
    KeptParagraph kept;
    std::optional<std::size_t> pressed;  // the link span a press began on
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
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  // The link span under the cursor, if any.
  std::optional<std::size_t> link_at(const Tree& tree, Layout layout, Cursor cursor) const;

 private:
  Point origin(const Tree& tree, Layout layout) const;
};

}  // namespace widget

template <class M>
class RichText : public Builder<widget::RichText, M, RichText<M>>, public with::Size<RichText<M>> {
 public:
  explicit RichText(std::vector<RichSpan<M>> spans)
      : Builder<widget::RichText, M, RichText<M>>(std::make_shared<widget::RichText>()) {
    auto& w = *this->w_;
    for (auto& s : spans) {
      w.spans_.push_back(s.span());
      w.links_.push_back(s.link() ? std::optional<std::any>(std::any(*s.link())) : std::nullopt);
      w.highlights_.push_back(s.highlight());
    }
    w.hash_ = hash_spans(w.spans_);
  }
  RichText& size(float px) { return this->widget().size_ = px, *this; }
  RichText& font(Font f) { return this->widget().font_ = std::move(f), *this; }
  RichText& line_height(float relative) { return this->widget().line_height_ = relative, *this; }
  RichText& color(Color c) { return this->widget().color_ = c, *this; }
  RichText& align_x(Alignment a) { return this->widget().align_x_ = a, *this; }
  RichText& wrapping(Wrapping w) { return this->widget().wrapping_ = w, *this; }
};

template <class M>
RichText<M> rich_text(std::vector<RichSpan<M>> spans) {
  return RichText<M>(std::move(spans));
}

}  // namespace tk
