#pragma once
// A probe around a row that publishes its message at the moment the row
// reaches the top edge of the visible area (it did not cover that edge at
// the last redraw and covers it now). The feed wraps each message row in one
// to know which message is at the top while the user scrolls.

#include <any>

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tegul::ui {

namespace widget {

class TopProbe final : public tk::SingleChild {
 public:
  struct State {
    bool covering = false;
    tk::Instant last_seen{};  // the last redraw it saw
  };
  std::any message_;

  tk::Tag tag() const override { return tk::Tag::of<State>(); }
  std::any state() const override { return State{}; }
  std::vector<tk::Tree> children() const override { return tk::Tree::make_each(content_); }
  void diff(tk::Tree& tree) const override;
  tk::Size layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
            tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, cursor, viewport);
  }
  // Follows its place at each redraw.
  bool takes_redraws() const override { return true; }
  tk::Status update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor, tk::Shell& shell,
                    const tk::Rect& viewport) const override;
};

}  // namespace widget

// Whether a row spanning [top, top + height) covers the visible area's top edge.
bool covers_top_edge(float top, float height, float visible_top);

template <class M>
class TopProbe : public tk::Builder<widget::TopProbe, M, TopProbe<M>> {
 public:
  TopProbe(M message, tk::Element<M> content)
      : tk::Builder<widget::TopProbe, M, TopProbe<M>>(std::make_shared<widget::TopProbe>()) {
    this->w_->message_ = std::any(std::move(message));
    this->w_->content_ = std::move(content);
  }
};

template <class M>
TopProbe<M> top_probe(M message, tk::Element<M> content) {
  return TopProbe<M>(std::move(message), std::move(content));
}

}  // namespace tegul::ui
