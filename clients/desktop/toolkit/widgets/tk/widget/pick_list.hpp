#pragma once
// A pick list: a field showing the selected option's label (or a
// placeholder) that opens a menu of every option below it (above when it
// does not fit below), kept inside the window and scrolled when it is
// taller than the room there is. Choosing an option publishes on_select and
// closes the menu; a press outside the menu, or Escape, closes it without
// reaching what lies below. In the open menu the arrow keys move the
// highlight and Enter chooses it. The program owns the selection.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tk/builder.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"

namespace tk {

enum class PickListStatus : std::uint8_t { Active, Hovered, Opened };

// The field's look.
struct PickListStyle {
  Color text_color = Color::black();
  Color placeholder_color = Color::black();
  Color handle_color = Color::black();  // the arrow
  Background background = Color::transparent();
  Border border{};
};
using PickListStyleFn = std::function<PickListStyle(const Theme&, PickListStatus)>;

// The open menu's look; the highlighted entry takes the selected colours.
struct MenuStyle {
  Background background = Color::white();
  Border border{};
  Color text_color = Color::black();
  Color selected_text_color = Color::white();
  Background selected_background = Color::black();
  Shadow shadow{};
};
using MenuStyleFn = std::function<MenuStyle(const Theme&)>;

namespace style {
PickListStyle pick_list(const Theme& theme, PickListStatus status);
MenuStyle menu(const Theme& theme);
}  // namespace style

namespace widget {

class PickList final : public Widget {
 public:
  struct State {
    bool open = false;
    bool reveal = false;  // scroll the highlight into view at the next menu layout
    std::optional<std::size_t> highlighted;
    bool pressed_in_menu = false;
    float scroll = 0;  // of the menu's entries
    KeptParagraph field;
    std::vector<KeptParagraph> options;
    // Labels longer than their room, ending in an ellipsis where it runs out.
    KeptParagraph field_cut;
    bool field_elided = false;
    std::vector<KeptParagraph> option_cuts;
    std::vector<bool> options_elided;
  };
  std::vector<Span> labels_;
  std::vector<std::uint64_t> hashes_;
  std::optional<std::size_t> selected_;
  std::function<std::any(std::size_t)> on_select_;
  std::string placeholder_;
  std::uint64_t placeholder_hash_ = 0;
  Font font_;
  float text_size_ = 0;  // 0: the default size
  float line_height_ = 1.3f;
  Padding padding_{5, 10};
  Length width_{};
  PickListStyleFn style_ = &style::pick_list;
  MenuStyleFn menu_style_ = &style::menu;

  Lengths size() const override { return {width_, Length::shrink()}; }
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
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;

  // An option's label shaped on one line.
  Paragraph shape_option(KeptParagraph& kept, std::size_t i, float text_scale) const;
  // The height of one line of text, and of one menu entry.
  float line_box(float text_scale) const;
  PickListStatus status(const Tree& tree, Layout layout, Cursor cursor) const;
};

}  // namespace widget

template <class M>
class PickList : public Builder<widget::PickList, M, PickList<M>>,
                 public with::Padding<PickList<M>>,
                 public with::Width<PickList<M>>,
                 public with::TextFont<PickList<M>>,
                 public with::Style<PickList<M>, PickListStyleFn> {
 public:
  // The options, each shown by the label label_of gives it, the selected
  // one if any (compared with ==), and what choosing one becomes.
  template <class T, class F, class L>
  PickList(std::vector<T> options, const std::optional<T>& selected, F on_select, L label_of)
      : Builder<widget::PickList, M, PickList<M>>(std::make_shared<widget::PickList>()) {
    auto& w = *this->w_;
    for (std::size_t i = 0; i < options.size(); ++i) {
      w.labels_.emplace_back(std::string(label_of(options[i])));
      w.hashes_.push_back(hash_spans({&w.labels_.back(), 1}));
      if (selected && !w.selected_ && options[i] == *selected) w.selected_ = i;
    }
    auto shared = std::make_shared<const std::vector<T>>(std::move(options));
    w.on_select_ = [shared, f = std::move(on_select)](std::size_t i) { return std::any(M(f((*shared)[i]))); };
  }
  PickList& placeholder(std::string text) {
    auto& w = this->widget();
    w.placeholder_ = std::move(text);
    w.placeholder_hash_ = hash_text(w.placeholder_);
    return *this;
  }
  PickList& text_size(float px) {
    this->widget().text_size_ = px;
    return *this;
  }
  PickList& menu_style(MenuStyleFn f) {
    this->widget().menu_style_ = std::move(f);
    return *this;
  }
};

// A pick list of options shown by the label label_of gives each.
template <class M, class T, class F, class L>
PickList<M> pick_list(std::vector<T> options, const std::optional<T>& selected, F on_select, L label_of) {
  return PickList<M>(std::move(options), selected, std::move(on_select), std::move(label_of));
}
// A pick list of texts, each its own label.
template <class M, class F>
PickList<M> pick_list(std::vector<std::string> options, const std::optional<std::string>& selected, F on_select) {
  return PickList<M>(std::move(options), selected, std::move(on_select), [](const std::string& s) { return s; });
}

}  // namespace tk
