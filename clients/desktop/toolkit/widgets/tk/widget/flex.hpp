#pragma once
// What columns and rows share: children along one axis sharing its space.

#include <optional>

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk::widget {

class Flex : public MultiChild {
 public:
  enum class Axis : std::uint8_t { Vertical, Horizontal };
  explicit Flex(Axis axis) : axis_(axis) {}

  Axis axis_;
  float spacing_ = 0;  // may be negative: children overlap
  Padding padding_{};
  Length width_{}, height_{};
  float max_width_ = infinite, max_height_ = infinite;
  Alignment align_items_ = Alignment::Start;
  bool clip_ = false;
  // Rows only: children flow onto further lines when the width runs out.
  std::optional<float> wrap_line_spacing_;

  Lengths size() const override { return {width_, height_}; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;

 private:
  Size wrap(Tree& tree, const Limits& limits, const LayoutContext& ctx) const;
};

}  // namespace tk::widget

namespace tk {

// The setters columns and rows share.
template <class W, class M, class Self>
class FlexBuilder : public Builder<W, M, Self>,
                    public with::Size<Self>,
                    public with::MaxSize<Self>,
                    public with::Padding<Self>,
                    public with::Clip<Self> {
 public:
  Self& push(Element<M> e) {
    this->widget().children_.push_back(std::move(e));
    return this->self();
  }
  // A child with a key: it keeps its state when others are inserted or removed around it.
  Self& push(ElementKey key, Element<M> e) { return push(e.keyed(key)); }
  Self& spacing(float s) {
    this->widget().spacing_ = s;
    return this->self();
  }
  Self& align_items(Alignment a) {
    this->widget().align_items_ = a;
    return this->self();
  }

 protected:
  FlexBuilder(std::shared_ptr<W> w, std::vector<Element<M>> children) : Builder<W, M, Self>(std::move(w)) {
    this->w_->children_.assign(std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
  }
};

}  // namespace tk
