// Pick lists: the field, its menu overlay and their default looks.

#include <algorithm>
#include <cmath>

#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/painter.hpp"
#include "tk/widget/pick_list.hpp"
#include "tk/widget/text.hpp"

namespace tk {

namespace style {

// A pick list is a closed field plus a menu overlay that exists while the open flag in the tree
// state is set. PickList::update opens it and seeds the highlighted row, PickList::overlay then
// builds a Menu over the same state, and the menu's own update moves the highlight, scrolls,
// chooses or closes. Choosing publishes the option's index through on_select_; the selection
// itself is not changed here. Menu::layout must run before the menu is drawn or hit tested,
// because it computes the boxes and settles the scroll they rely on.
PickListStyle pick_list(const Theme& theme, PickListStatus status) {
  const auto& ext = theme.extended();
  PickListStyle s;
  s.text_color = theme.palette().text;
  s.placeholder_color = ext.background.strong.color;
  s.handle_color = theme.palette().text;
  s.background = ext.background.base.color;
  // Hovered and Opened share the primary border; only the resting field gets the neutral one.
  s.border = {status == PickListStatus::Active ? ext.background.strong.color : ext.primary.base.color, 1, Radius(2)};
  return s;
}

MenuStyle menu(const Theme& theme) {
  const auto& ext = theme.extended();
  MenuStyle s;
  s.background = ext.background.base.color;
  s.border = {ext.background.strong.color, 1, Radius(2)};
  s.text_color = theme.palette().text;
  s.selected_text_color = ext.primary.base.text;
  s.selected_background = ext.primary.base.color;
  return s;
}

}  // namespace style

namespace widget {

namespace {

// The down arrow at the field's right end.
float arrow_width(float line) { return std::round(line * 0.42f); }

// The span is passed by address, so it has to outlive the use of the spec. That is why callers
// keep a placeholder's Span in a named local.
ParagraphSpec one_line(const Span& span, std::uint64_t hash, const PickList& w) {
  return {{&span, 1}, hash, w.font_, w.text_size_, w.line_height_, Alignment::Start, Wrapping::None, 1};
}

// The open menu: every option in a box against the field, scrolled when it
// does not fit.
class Menu final : public Overlay {
  using State = PickList::State;

 public:
  // The list and the tree are held by reference and must outlive the menu. The field is the closed
  // field's laid out bounds, against which the menu is placed.
  Menu(const PickList& list, Tree& tree, Rect field) : list_(list), tree_(tree), field_(field) {}

  void layout(const LayoutContext& ctx, Size window) override {
    State& s = state();
    const float scale = ctx.theme.text_scale();
    // Options, cuts and elided flags run parallel to the labels, so all three are resized here
    // before anything indexes them.
    s.options.resize(list_.labels_.size());
    for (std::size_t i = 0; i < list_.labels_.size(); ++i) list_.shape_option(s.options[i], i, scale);
    row_ = list_.line_box(scale) + list_.padding_.vertical();
    edge_ = list_.menu_style_(ctx.theme).border.width;
    // The menu is as wide as the field: a longer label ends in an ellipsis.
    const float room = std::max(0.f, field_.width - 2 * edge_ - list_.padding_.horizontal());
    s.option_cuts.resize(list_.labels_.size());
    s.options_elided.assign(list_.labels_.size(), false);
    for (std::size_t i = 0; i < list_.labels_.size(); ++i) {
      const Paragraph& whole = s.options[i].paragraph;
      // Half a pixel of slack keeps rounding from cutting a label that fits: 100.4 in a room of
      // 100 stays whole. Only labels beyond that get a cut paragraph, and the flag tells draw
      // which of the two to use.
      if (whole.size().width <= room + 0.5f) continue;
      shape_elided(s.option_cuts[i], whole, list_.labels_[i], one_line(list_.labels_[i], list_.hashes_[i], list_), room, scale);
      s.options_elided[i] = true;
    }
    // Ten rows of 24 with a border of 1 make 242.
    const float content = row_ * float(list_.labels_.size()) + 2 * edge_;
    const float below = window.height - field_.bottom(), above = field_.y;
    float height = content, y = field_.bottom();
    // Below is preferred, then above, then the larger side with scrolling. For a content of 242
    // and 150 below: with 300 above it opens upwards in full, with 200 above it fills those 200
    // from the window's top, and with 100 above it stays below, cut to 150.
    if (content > below) {
      if (content <= above) y = field_.y - content;
      else if (above > below) height = above, y = 0;
      else height = below;
    }
    box_ = clamp_inside({field_.x, y, field_.width, std::max(0.f, height)}, window);
    inner_ = {box_.x + edge_, box_.y + edge_, std::max(0.f, box_.width - 2 * edge_), std::max(0.f, box_.height - 2 * edge_)};
    // The borders do not scroll, so they are taken off first: a content of 242 in a box of 150
    // with a border of 1 leaves 240 - 148 = 92 to scroll.
    const float overflow = std::max(0.f, content - 2 * edge_ - inner_.height);
    // The highlight lives in the tree and can outlast a longer list of labels, so an index past
    // the end is dropped before it is used.
    if (s.highlighted && *s.highlighted >= list_.labels_.size()) s.highlighted.reset();
    // Scrolls just far enough to show the whole highlighted row. With rows of 24 and an inner
    // height of 100, row 5 spans 120 to 144, so the scroll becomes 44. The flag is cleared after
    // one use; otherwise each layout would pull a wheel scroll back to the highlight.
    if (s.reveal && s.highlighted) {
      const float top = row_ * float(*s.highlighted);
      if (top < s.scroll) s.scroll = top;
      if (top + row_ > s.scroll + inner_.height) s.scroll = top + row_ - inner_.height;
      s.reveal = false;
    }
    // The wheel changes the scroll without knowing the overflow, so the range is enforced here.
    s.scroll = std::clamp(s.scroll, 0.f, overflow);
  }

  void draw(Painter& p, const Theme& theme, const InheritedStyle&, Cursor) const override {
    const MenuStyle ms = list_.menu_style_(theme);
    const State& s = state();
    draw_background(p, box_, ms.background, ms.border, ms.shadow, false);
    const float inset = ms.border.width;
    const Radius& r = ms.border.radius;
    // Rows are clipped to the inside of the border, whose corners are tighter by its width: an
    // outer radius of 2 with a border of 1 leaves 1.
    p.push_clip(inner_, Radius(std::max(0.f, r.top_left - inset), std::max(0.f, r.top_right - inset),
                               std::max(0.f, r.bottom_right - inset), std::max(0.f, r.bottom_left - inset)));
    // Starts at the first row in view and stops at the first one below the box, so a long list
    // costs no more to draw than its visible part.
    for (std::size_t i = first_visible(); i < list_.labels_.size(); ++i) {
      const Rect row = row_box(i);
      if (row.y >= inner_.bottom()) break;
      // An empty highlight equals no index, so then no row is lit.
      const bool lit = s.highlighted == i;
      if (lit) p.fill_quad({row, {}, {}, false}, ms.selected_background);
      const Paragraph& text = s.options_elided[i] ? s.option_cuts[i].paragraph : s.options[i].paragraph;
      p.draw_paragraph(text, {row.x + list_.padding_.left, row.y + (row.height - text.size().height) / 2},
                       lit ? ms.selected_text_color : ms.text_color);
    }
    p.pop_clip();
  }

  Status update(const Event& e, Cursor cursor, Shell& shell) override {
    State& s = state();
    const bool inside = cursor.is_over(box_);
    if (auto* press = mouse_event<ButtonPressed>(e)) {
      // Outside: the menu closes and the press goes no further.
      if (!inside) return close(shell);
      // Remembered so that a release chooses only after a left press inside the menu. The press
      // that opened the field does not count, so letting go of it over a row picks nothing.
      s.pressed_in_menu = press->button == MouseButton::Left;
      return capture(shell);
    }
    if (auto* release = mouse_event<ButtonReleased>(e)) {
      if (!inside) return Status::Ignored;
      const bool chosen = release->button == MouseButton::Left && s.pressed_in_menu;
      s.pressed_in_menu = false;
      // A release on the border hits no entry and is merely captured; the menu stays open.
      if (auto i = chosen ? entry_at(*cursor.position) : std::nullopt) return choose(*i, shell);
      return capture(shell);
    }
    if (mouse_event<CursorMoved>(e)) {
      // The highlight follows the pointer but stays when it leaves, so the arrow keys go on from
      // there. The reveal flag is left alone, so hovering does not scroll the list.
      if (auto i = inside ? entry_at(*cursor.position) : std::nullopt; i && i != s.highlighted) {
        s.highlighted = i;
        shell.request_redraw();
      }
      return Status::Ignored;
    }
    if (auto* wheel = mouse_event<WheelScrolled>(e)) {
      // The open menu keeps the wheel: what lies below stays put, so the
      // menu cannot be left hanging from a field scrolled out of view.
      if (!inside) return capture(shell);
      // Line deltas are turned into rows: -2 lines with rows of 24 give -48, which raises the
      // scroll by 48. Other units are used as they come.
      const float dy = wheel->delta.unit == ScrollDelta::Unit::Lines ? wheel->delta.y * row_ : wheel->delta.y;
      s.scroll -= dy;  // clamped at the next layout
      shell.invalidate_layout();
      return capture(shell);
    }
    if (auto* key = keyboard_event<KeyPressed>(e)) {
      const std::size_t n = list_.labels_.size();
      if (key->key.is(Named::Escape)) return close(shell);
      if (key->key.is(Named::Enter)) return s.highlighted ? choose(*s.highlighted, shell) : close(shell);
      // With no labels, n - 1 would wrap around to a huge index, hence the check on n.
      if (n > 0 && (key->key.is(Named::ArrowDown) || key->key.is(Named::ArrowUp))) {
        const bool down = key->key.is(Named::ArrowDown);
        // Without a highlight, Down starts at the first row and Up at the last. From then on the
        // keys stop at the ends instead of wrapping.
        if (!s.highlighted) s.highlighted = down ? 0 : n - 1;
        else if (down) s.highlighted = std::min(*s.highlighted + 1, n - 1);
        else s.highlighted = *s.highlighted > 0 ? *s.highlighted - 1 : 0;
        s.reveal = true;
        // A redraw would not do: the reveal flag is acted on in layout.
        shell.invalidate_layout();
        return capture(shell);
      }
    }
    return Status::Ignored;
  }

  // Reports just the rows in view, each cut to its visible part, so no text is placed outside the
  // menu.
  void operate(Operation& op) override {
    for (std::size_t i = first_visible(); i < list_.labels_.size(); ++i) {
      const Rect row = row_box(i).intersection(inner_);
      if (row.height <= 0) break;
      op.text(nullptr, row, list_.labels_[i].text);
    }
  }

  Interaction mouse_interaction(Cursor cursor) const override {
    if (!cursor.is_over(box_)) return Interaction::None;
    // The border belongs to the menu but chooses nothing, so it gets Idle and not Pointer.
    return entry_at(*cursor.position) ? Interaction::Pointer : Interaction::Idle;
  }
  bool is_over(Point p) const override { return box_.contains(p); }

 private:
  State& state() { return tree_.state<State>(); }
  const State& state() const { return tree_.state<State>(); }
  // Uses the current scroll and does not clip: a row may lie partly or wholly outside the inner
  // box.
  Rect row_box(std::size_t i) const {
    return {inner_.x, inner_.y + row_ * float(i) - state().scroll, inner_.width, row_};
  }
  std::size_t first_visible() const {
    // A scroll of 50 with rows of 24 gives row 2, which is partly cut off at the top. Between a
    // wheel event and the next layout the scroll may be negative, and converting a negative float
    // to an unsigned index is undefined, hence the lower bound.
    return row_ > 0 ? std::size_t(std::max(0.f, std::floor(state().scroll / row_))) : 0;
  }
  std::optional<std::size_t> entry_at(Point p) const {
    if (!inner_.contains(p) || row_ <= 0) return std::nullopt;
    // A point 10 below the inner top with a scroll of 50 and rows of 24 gives 60 / 24, so row 2.
    // The space below the last row yields nothing.
    const auto i = std::size_t(std::floor((p.y - inner_.y + state().scroll) / row_));
    return i < list_.labels_.size() ? std::optional(i) : std::nullopt;
  }
  Status capture(Shell& shell) {
    shell.capture_event();
    return Status::Captured;
  }
  // Clearing the flag is what ends the menu, since PickList::overlay returns null from then on.
  // The highlight is left, as the next opening sets it afresh.
  Status close(Shell& shell) {
    state().open = false;
    state().pressed_in_menu = false;
    shell.request_redraw();
    return capture(shell);
  }
  Status choose(std::size_t i, Shell& shell) {
    shell.publish(list_.on_select_(i));
    return close(shell);
  }

  const PickList& list_;
  Tree& tree_;
  Rect field_, box_, inner_;
  float row_ = 0, edge_ = 0;
};

}  // namespace

// A text size of zero or less stands for the default size. A size of 16 at a scale of 1.5 and a
// line height of 1.2 gives 28.8. Field and menu both use this, so their rows match.
float PickList::line_box(float text_scale) const {
  return (text_size_ > 0 ? text_size_ : default_text_size()) * text_scale * line_height_;
}

// Shaped without a width limit, so the result has the label's natural width, which the callers
// compare with the room they have.
Paragraph PickList::shape_option(KeptParagraph& kept, std::size_t i, float text_scale) const {
  return shape_kept(kept, one_line(labels_[i], hashes_[i], *this), infinite, text_scale);
}

Size PickList::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  State& s = tree.state<State>();
  const float scale = ctx.theme.text_scale();
  const float line = line_box(scale);
  float widest = 0;
  // Only a shrinking field needs every option measured. For other widths the options are left
  // unshaped until the menu is laid out.
  if (width_.kind == Length::Kind::Shrink) {
    // As wide as the widest option.
    s.options.resize(labels_.size());
    for (std::size_t i = 0; i < labels_.size(); ++i)
      widest = std::max(widest, shape_option(s.options[i], i, scale).size().width);
  }
  Paragraph shown;
  if (selected_ && *selected_ < labels_.size()) {
    shown = shape_option(s.field, *selected_, scale);
  } else if (!placeholder_.empty()) {
    Span span(placeholder_);
    shown = shape_kept(s.field, one_line(span, placeholder_hash_, *this), infinite, scale);
  } else {
    // Nothing to show: the kept paragraph is emptied, or draw would go on showing the previous
    // label.
    s.field = {};
  }
  widest = std::max(widest, shown.size().width);
  Limits l = limits.width(width_);
  const float arrow = arrow_width(line);
  // Half a line separates the label from the arrow. With a line of 20, an arrow of 8, a label of
  // 100 and 20 of horizontal padding the field asks for 138.
  const Size size = l.resolve(width_, Length::shrink(),
                              {widest + line * 0.5f + arrow + padding_.horizontal(), line + padding_.vertical()});
  // A label longer than the field's room ends in an ellipsis before the arrow.
  const float room = std::max(0.f, size.width - padding_.horizontal() - arrow - line * 0.5f);
  // Kept in the state because draw uses it to choose between the cut and the whole paragraph.
  s.field_elided = shown && shown.size().width > room + 0.5f;
  if (s.field_elided) {
    const bool placeholder = !selected_ || *selected_ >= labels_.size();
    Span span(placeholder_);
    const Span& label = placeholder ? span : labels_[*selected_];
    shape_elided(s.field_cut, shown, label, one_line(label, placeholder ? placeholder_hash_ : hashes_[*selected_], *this), room,
                 scale);
  }
  return size;
}

// An open menu outranks hovering.
PickListStatus PickList::status(const Tree& tree, Layout layout, Cursor cursor) const {
  if (tree.state<State>().open) return PickListStatus::Opened;
  return cursor.is_over(layout.bounds()) ? PickListStatus::Hovered : PickListStatus::Active;
}

void PickList::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle&, Layout layout,
                    Cursor cursor, const Rect&) const {
  const Rect b = layout.bounds();
  const PickListStyle s = style_(theme, status(tree, layout, cursor));
  draw_background(p, b, s.background, s.border, {});
  const float line = line_box(theme.text_scale());
  const float arrow = arrow_width(line);
  const State& state = tree.state<State>();
  const Paragraph& text = state.field_elided ? state.field_cut.paragraph : state.field.paragraph;
  if (text) {
    const bool placeholder = !selected_ || *selected_ >= labels_.size();
    // The same sum as the room in layout; if the two differed, the ellipsis would be clipped or
    // run into the arrow.
    const Rect area{b.x + padding_.left, b.y, std::max(0.f, b.width - padding_.horizontal() - arrow - line * 0.5f),
                    b.height};
    p.with_clip(area, [&] {
      p.draw_paragraph(text, {area.x, b.y + (b.height - text.size().height) / 2},
                       placeholder ? s.placeholder_color : s.text_color);
    });
  }
  const float cx = b.right() - padding_.right - arrow / 2, cy = b.center().y;
  Path chevron;
  // The arrow is an open V, as wide as the arrow width and half as high, centred on the field's
  // middle.
  chevron.move_to({cx - arrow / 2, cy - arrow / 4}).line_to({cx, cy + arrow / 4}).line_to({cx + arrow / 2, cy - arrow / 4});
  p.stroke_path(chevron, Stroke::round(s.handle_color, std::max(1.25f, line * 0.08f)));
}

void PickList::operate(Tree& tree, Layout layout, Operation& op) const {
  if (selected_ && *selected_ < labels_.size()) op.text(nullptr, layout.bounds(), labels_[*selected_].text);
  else if (!placeholder_.empty()) op.text(nullptr, layout.bounds(), placeholder_);
}

// This only ever opens the menu. Every other event is ignored here and left to the overlay.
Status PickList::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell, const Rect&) const {
  State& s = tree.state<State>();
  auto* press = mouse_event<ButtonPressed>(event);
  if (!press || press->button != MouseButton::Left || s.open || !cursor.is_over(layout.bounds()))
    return Status::Ignored;
  // (While open, a press here is outside the menu: the menu closes it first.)
  s.open = true;
  // Makes the menu's first layout scroll to the selected option.
  s.reveal = true;
  // A selection past the end of the labels counts as none, as in layout and draw.
  s.highlighted = selected_ && *selected_ < labels_.size() ? selected_ : std::nullopt;
  s.pressed_in_menu = false;
  shell.request_redraw();
  shell.capture_event();
  return Status::Captured;
}

Interaction PickList::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  return cursor.is_over(layout.bounds()) ? Interaction::Pointer : Interaction::None;
}

std::unique_ptr<Overlay> PickList::overlay(Tree& tree, Layout layout, const Rect&) const {
  if (!tree.state<State>().open) return nullptr;
  // Each call makes a new Menu, so whatever has to last between calls, such as scroll and
  // highlight, lives in the tree state.
  return std::make_unique<Menu>(*this, tree, layout.bounds());
}

}  // namespace widget
}  // namespace tk
