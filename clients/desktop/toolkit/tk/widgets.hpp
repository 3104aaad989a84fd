/*
 * Views are assembled here by chaining setters that write straight into one heap-allocated widget,
 * which the builder holds by shared pointer and hands over as an element when converted. The
 * message type M exists only in the builders: widgets keep messages as std::any, the form
 * Shell::publish takes. Layout has to come before drawing and events, because both are given the
 * placed boxes it produced. Styles are functions called with the theme, so a look is not fixed
 * when the view is built. What must outlive a rebuild, such as a held press, lives in the Tree
 * under the widget's tag, while settings live in the widget itself.
 */
#pragma once
// The toolkit's built-in widgets and the builders views use to make them:
// column, row, container, stack, text, button, space, image and mouse area.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/color.hpp"
#include "tk/element.hpp"
#include "tk/image.hpp"
#include "tk/painter.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"

namespace tk {

// ---- styles: evaluated at draw time from the theme and the widget's status ----

struct ContainerStyle {
  std::optional<Color> text_color;  // nothing: inherited
  // May be empty, though Painter::fill_quad needs a background, so draw_background takes the
  // optional as it is and deals with the empty case itself.
  std::optional<Background> background;
  Border border{};
  Shadow shadow{};
  // Same meaning as Quad::snap, which draw_background receives along with the rest of the style.
  bool snap = true;
};
using ContainerStyleFn = std::function<ContainerStyle(const Theme&)>;

// The status is an argument of the style function, so one function covers all four looks.
// Widget::layout is given no theme, so a look chosen per status is not known while sizes are
// worked out.
enum class ButtonStatus : std::uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
  std::optional<Background> background;
  // Not optional, unlike the container's: a button style always yields a text colour, black if the
  // function leaves it alone, so a button's text does not fall back to the inherited one.
  Color text_color = Color::black();
  Border border{};
  Shadow shadow{};
  bool snap = true;
};
using ButtonStyleFn = std::function<ButtonStyle(const Theme&, ButtonStatus)>;

namespace style {
// Its signature matches ButtonStyleFn, so it can be stored in Button::style_ directly.
// ButtonBuilder installs this one by default.
ButtonStyle primary_button(const Theme& theme, ButtonStatus status);
ButtonStyle text_button(const Theme& theme, ButtonStatus status);
}  // namespace style

// Draws the quad of a container or button style.
void draw_background(Painter& p, Rect bounds, const std::optional<Background>& background, const Border& border,
                     const Shadow& shadow, bool snap);

// ---- widgets ----

// Base of widgets with a list of children: their state trees, diffing,
// operations and overlays.
class MultiChild : public Widget {
 public:
  // Elements are held without their message type, which the builders have already checked. The
  // order matters: without ids, Tree::diff_children matches old state to children by position and
  // tag, so inserting at the front can shift state between siblings.
  std::vector<ElementBase> children_;
  std::vector<Tree> children() const override;
  // Needed because Widget::diff clears the child trees, which would lose the state of everything
  // below on each rebuild.
  void diff(Tree& tree) const override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;
};

// Base of widgets that wrap one element.
class SingleChild : public Widget {
 public:
  // Unlike MultiChild, this base does not override operate. The default in Widget does nothing, so
  // a subclass has to supply its own if operations are to reach the content, as Container, Button
  // and MouseArea do.
  ElementBase content_;
  std::vector<Tree> children() const override;
  void diff(Tree& tree) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;
};

// A column or a row: children along one axis.
class Flex final : public MultiChild {
 public:
  enum class Axis : std::uint8_t { Vertical, Horizontal };
  explicit Flex(Axis axis) : axis_(axis) {}

  // Set by the constructor, with no setter in the builders. Column and row use the same stateless
  // tag, so a rebuild that swaps one for the other keeps the tree and reconciles the children
  // instead of starting afresh.
  Axis axis_;
  float spacing_ = 0;  // may be negative
  Padding padding_{};
  Length width_{}, height_{};
  // Infinite means no cap. These limits are separate from the lengths, so a flex can ask to fill
  // its parent and still stop at a maximum.
  float max_width_ = infinite, max_height_ = infinite;
  Alignment align_items_ = Alignment::Start;
  bool clip_ = false;

  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

class Container final : public SingleChild {
 public:
  // Empty means no id. Giving one lets the parent's diff find this container's state again after
  // it has moved among its siblings.
  std::string id_;
  Length width_{}, height_{};
  float max_width_ = infinite, max_height_ = infinite;
  Padding padding_{};
  Alignment align_x_ = Alignment::Start, align_y_ = Alignment::Start;
  bool clip_ = false;
  // Empty unless set: the builder installs no default here, in contrast to the button's.
  ContainerStyleFn style_;

  Lengths size() const override;
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  // Turns the empty string into null, the interface's way of saying there is no id. The pointer
  // refers to the member, so it is valid only while this widget lives.
  const std::string* id() const override { return id_.empty() ? nullptr : &id_; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

// Layers drawn bottom to top; events reach the top layer first and a
// captured event goes no lower.
class Stack final : public MultiChild {
 public:
  // The layers themselves are in children_, first at the bottom. For children {page, dialog}, the
  // dialog is drawn last and offered events first.
  Length width_{}, height_{};

  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

class TextWidget final : public Widget {
 public:
  TextSpec spec_;
  // Kept out of TextSpec because colour plays no part in shaping: Painter::draw_paragraph takes it
  // separately, so recolouring a text can reuse the cached paragraph.
  std::optional<Color> color_;  // nothing: inherited
  Length width_{}, height_{};
  // Held here and not in the spec, since layout_text is given a width but no height. Horizontal
  // alignment is in the spec because it is part of the paragraph cache key.
  Alignment align_y_ = Alignment::Start;
  // Starts empty in each new widget, and draw is const, so layout has to run on this same object
  // before it is drawn.
  Paragraph paragraph_;  // from the last layout

  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
};

class Button final : public SingleChild {
 public:
  // Lives in the Tree and not in the button, because a press can begin before a rebuild and end
  // after it, when a new Button object stands in its place.
  struct State {
    bool pressed = false;
  };
  std::optional<std::any> on_press_;  // nothing: disabled
  Padding padding_{5, 10};
  Length width_{}, height_{};
  bool clip_ = false;
  // Empty in a Button made directly; ButtonBuilder's constructor is what fills it.
  ButtonStyleFn style_;

  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  // Must name the same type that state() returns: Tree::state<T>() throws std::bad_any_cast on a
  // mismatch. Button::State and MouseArea::State are distinct types, so replacing one widget by
  // the other discards the old tree.
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  // Takes the tree because the pressed flag is there, and the layout with the cursor because
  // hovering depends on where the button was placed.
  ButtonStatus status(const Tree& tree, Layout layout, Cursor cursor) const;
};

class Space final : public Widget {
 public:
  Length width_{}, height_{};
  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  // Draws nothing; a space matters only through the box its layout returns.
  void draw(const Tree&, Painter&, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {}
};

class ImageWidget final : public Widget {
 public:
  explicit ImageWidget(Image handle) : handle_(std::move(handle)) {}
  Image handle_;
  Length width_{}, height_{};
  ContentFit fit_ = ContentFit::Contain;
  // Passed along with the picture's rectangle when painting. The crop inside it is in image
  // pixels, while that rectangle is in layout coordinates.
  ImageDraw how_{};

  Lengths size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  // Where the picture lands inside the bounds for the fit.
  Rect placement(Rect bounds) const;
};

// Mouse events over its content that the content did not capture.
class MouseArea final : public SingleChild {
 public:
  struct State {
    // Remembered between events so that entering and leaving can be told apart from further moves
    // inside the area.
    bool hovered = false;
    std::optional<Point> last_position;
  };
  // Each is optional on its own; an unset one means there is no message for that event. A message
  // may be sent many times, so it has to stay here and be copied out on publishing.
  std::optional<std::any> on_press_, on_release_, on_right_press_, on_right_release_, on_middle_press_,
      on_middle_release_, on_double_click_, on_enter_, on_exit_;
  // The message is made per event because it depends on the point. With the area at (100, 50), a
  // cursor at (130, 60) in the window is passed as (30, 10).
  std::function<std::any(Point)> on_move_;          // relative to the area
  std::function<std::any(ScrollDelta)> on_scroll_;
  // Optional so that "not set" stays distinct from an explicit Interaction::None.
  std::optional<Interaction> interaction_;

  // There are no width or height fields here and the builder offers no setters for them, so size
  // the content to size the area.
  Lengths size() const override;
  Node layout(Tree& tree, const Limits& limits) override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

// ---- builders ----

template <class W, class M, class Self>
class Builder {
 public:
  // Passes on a pointer to the widget w_ still holds; nothing is cloned. A setter called on the
  // builder afterwards changes that same widget, and converting twice gives two elements over one
  // widget.
  operator Element<M>() const { return Element<M>(std::static_pointer_cast<Widget>(w_)); }
  Element<M> into() const { return *this; }

 protected:
  // Protected, so only a concrete builder can supply the widget. Copying a builder copies the
  // pointer, not the widget.
  explicit Builder(std::shared_ptr<W> w) : w_(std::move(w)) {}
  // Valid only when Self is the derived builder or one of its bases. For a Row it is Column<M>.
  Self& self() { return static_cast<Self&>(*this); }
  std::shared_ptr<W> w_;
};

// The setters use the comma operator: they assign first, then return the builder for chaining.
// They go through this-> because the base class depends on M, and a plain w_ would not be found in
// it.
template <class M>
class Column : public Builder<Flex, M, Column<M>> {
  using B = Builder<Flex, M, Column<M>>;

 public:
  explicit Column(std::vector<Element<M>> children = {}, Flex::Axis axis = Flex::Axis::Vertical)
      : B(std::make_shared<Flex>(axis)) {
    // Copies the elements into ElementBase entries, dropping M. The typed vector parameter is what
    // keeps elements of another message type out.
    this->w_->children_.assign(children.begin(), children.end());
  }
  Column& push(Element<M> e) { return this->w_->children_.push_back(std::move(e)), *this; }
  Column& spacing(float s) { return this->w_->spacing_ = s, *this; }
  Column& padding(Padding p) { return this->w_->padding_ = p, *this; }
  Column& width(Length l) { return this->w_->width_ = l, *this; }
  Column& height(Length l) { return this->w_->height_ = l, *this; }
  Column& max_width(float v) { return this->w_->max_width_ = v, *this; }
  Column& max_height(float v) { return this->w_->max_height_ = v, *this; }
  Column& align_items(Alignment a) { return this->w_->align_items_ = a, *this; }
  Column& clip(bool c) { return this->w_->clip_ = c, *this; }
};

// Inherited setters return Column<M>&, so a chained row continues as a Column. It still lays out
// horizontally, since the axis is stored in the shared Flex and not in the builder's type.
template <class M>
class Row : public Column<M> {
 public:
  explicit Row(std::vector<Element<M>> children = {}) : Column<M>(std::move(children), Flex::Axis::Horizontal) {}
};

// M cannot be deduced from a missing argument or a braced list, so such calls name it:
// column<Msg>({a, b}).
template <class M>
Column<M> column(std::vector<Element<M>> children = {}) {
  return Column<M>(std::move(children));
}
template <class M>
Row<M> row(std::vector<Element<M>> children = {}) {
  return Row<M>(std::move(children));
}

template <class M>
class ContainerBuilder : public Builder<Container, M, ContainerBuilder<M>> {
  using B = Builder<Container, M, ContainerBuilder<M>>;

 public:
  explicit ContainerBuilder(Element<M> content) : B(std::make_shared<Container>()) {
    // Content is assigned after construction because Container has no constructor taking it.
    this->w_->content_ = std::move(content);
  }
  ContainerBuilder& id(std::string id) { return this->w_->id_ = std::move(id), *this; }
  ContainerBuilder& width(Length l) { return this->w_->width_ = l, *this; }
  ContainerBuilder& height(Length l) { return this->w_->height_ = l, *this; }
  ContainerBuilder& max_width(float v) { return this->w_->max_width_ = v, *this; }
  ContainerBuilder& max_height(float v) { return this->w_->max_height_ = v, *this; }
  ContainerBuilder& padding(Padding p) { return this->w_->padding_ = p, *this; }
  ContainerBuilder& align_x(Alignment a) { return this->w_->align_x_ = a, *this; }
  ContainerBuilder& align_y(Alignment a) { return this->w_->align_y_ = a, *this; }
  // Overwrites both alignments set earlier, while a later call still wins:
  // center().align_x(Alignment::Start) ends up at the start horizontally and centred vertically.
  ContainerBuilder& center() { return align_x(Alignment::Center).align_y(Alignment::Center); }
  ContainerBuilder& clip(bool c) { return this->w_->clip_ = c, *this; }
  ContainerBuilder& style(ContainerStyleFn f) { return this->w_->style_ = std::move(f), *this; }
};

// Deduction ignores user conversions, so passing a builder instead of an Element<M> needs the type
// spelled out: container<Msg>(text("Hi")).
template <class M>
ContainerBuilder<M> container(Element<M> content) {
  return ContainerBuilder<M>(std::move(content));
}

template <class M>
class StackBuilder : public Builder<Stack, M, StackBuilder<M>> {
  using B = Builder<Stack, M, StackBuilder<M>>;

 public:
  explicit StackBuilder(std::vector<Element<M>> layers) : B(std::make_shared<Stack>()) {
    this->w_->children_.assign(layers.begin(), layers.end());
  }
  // Adds above the layers already present, so the newest layer is the first to be offered events.
  StackBuilder& push(Element<M> e) { return this->w_->children_.push_back(std::move(e)), *this; }
  StackBuilder& width(Length l) { return this->w_->width_ = l, *this; }
  StackBuilder& height(Length l) { return this->w_->height_ = l, *this; }
};

template <class M>
StackBuilder<M> stack(std::vector<Element<M>> layers = {}) {
  return StackBuilder<M>(std::move(layers));
}

// Builders of widgets that publish nothing convert to elements of any message type.
template <class W, class Self>
class PlainBuilder {
 public:
  // A template, so the target element picks M. This suits widgets that hold no message, whereas
  // Builder fixes M when it is created.
  template <class M>
  operator Element<M>() const {
    return Element<M>(std::static_pointer_cast<Widget>(w_));
  }

 protected:
  explicit PlainBuilder(std::shared_ptr<W> w) : w_(std::move(w)) {}
  std::shared_ptr<W> w_;
};

// PlainBuilder is not a dependent base here, so w_ is found without this->.
class Text : public PlainBuilder<TextWidget, Text> {
 public:
  explicit Text(std::string content) : PlainBuilder(std::make_shared<TextWidget>()) {
    w_->spec_.content = std::move(content);
  }
  // In pixels; leaving it at 0 selects the process-wide default size.
  Text& size(float px) { return w_->spec_.size = px, *this; }
  Text& font(Font f) { return w_->spec_.font = std::move(f), *this; }
  Text& line_height(float relative) { return w_->spec_.line_height = relative, *this; }
  Text& color(Color c) { return w_->color_ = c, *this; }
  Text& align_x(Alignment a) { return w_->spec_.align_x = a, *this; }
  Text& align_y(Alignment a) { return w_->align_y_ = a, *this; }
  Text& wrapping(Wrapping w) { return w_->spec_.wrapping = w, *this; }
  Text& width(Length l) { return w_->width_ = l, *this; }
  Text& height(Length l) { return w_->height_ = l, *this; }
};
inline Text text(std::string content) { return Text(std::move(content)); }

class SpaceBuilder : public PlainBuilder<Space, SpaceBuilder> {
 public:
  SpaceBuilder(Length w, Length h) : PlainBuilder(std::make_shared<Space>()) {
    w_->width_ = w;
    w_->height_ = h;
  }
};
// Without arguments both lengths shrink. Pass a length for each axis to make a gap of a chosen
// size.
inline SpaceBuilder space(Length w = Length::shrink(), Length h = Length::shrink()) { return {w, h}; }
// Meant for a row, where it takes the width left over and pushes later children to the far end.
// Two children 100 wide in a row of 500, with no spacing or padding, leave it 300.
inline SpaceBuilder horizontal_space() { return {Length::fill(), Length::shrink()}; }
inline SpaceBuilder vertical_space() { return {Length::shrink(), Length::fill()}; }

class ImageBuilder : public PlainBuilder<ImageWidget, ImageBuilder> {
 public:
  explicit ImageBuilder(Image handle) : PlainBuilder(std::make_shared<ImageWidget>(std::move(handle))) {}
  ImageBuilder& width(Length l) { return w_->width_ = l, *this; }
  ImageBuilder& height(Length l) { return w_->height_ = l, *this; }
  ImageBuilder& content_fit(ContentFit f) { return w_->fit_ = f, *this; }
  ImageBuilder& filter(FilterMethod f) { return w_->how_.filter = f, *this; }
  ImageBuilder& opacity(float o) { return w_->how_.opacity = o, *this; }
  ImageBuilder& border_radius(Radius r) { return w_->how_.radius = r, *this; }
  // Selects part of the image by image pixels, so the rectangle does not depend on the size at
  // which the picture is shown.
  ImageBuilder& crop(Rect source) { return w_->how_.source = source, *this; }
};
inline ImageBuilder image(Image handle) { return ImageBuilder(std::move(handle)); }

template <class M>
class ButtonBuilder : public Builder<Button, M, ButtonBuilder<M>> {
  using B = Builder<Button, M, ButtonBuilder<M>>;

 public:
  explicit ButtonBuilder(Element<M> content) : B(std::make_shared<Button>()) {
    this->w_->content_ = std::move(content);
    // The member function style does not get in the way: a name before :: is looked up only among
    // namespaces, types and templates of types, so this finds the namespace.
    this->w_->style_ = &style::primary_button;
  }
  // Enables the button. The std::any holds exactly an M, so it has to be read back as M, and M
  // must be copyable for std::any to accept it.
  ButtonBuilder& on_press(M m) { return this->w_->on_press_ = std::any(std::move(m)), *this; }
  // For a button that is available only at times: a value enables it, and nothing clears a message
  // set earlier in the chain, leaving it disabled.
  ButtonBuilder& on_press_maybe(std::optional<M> m) {
    if (m) this->w_->on_press_ = std::any(std::move(*m));
    else this->w_->on_press_.reset();
    return *this;
  }
  ButtonBuilder& padding(Padding p) { return this->w_->padding_ = p, *this; }
  ButtonBuilder& width(Length l) { return this->w_->width_ = l, *this; }
  ButtonBuilder& height(Length l) { return this->w_->height_ = l, *this; }
  ButtonBuilder& clip(bool c) { return this->w_->clip_ = c, *this; }
  ButtonBuilder& style(ButtonStyleFn f) { return this->w_->style_ = std::move(f), *this; }
};

template <class M>
ButtonBuilder<M> button(Element<M> content) {
  return ButtonBuilder<M>(std::move(content));
}

template <class M>
class MouseAreaBuilder : public Builder<MouseArea, M, MouseAreaBuilder<M>> {
  using B = Builder<MouseArea, M, MouseAreaBuilder<M>>;

 public:
  // Sets no handlers, so the area has no messages of its own to publish until some are added.
  explicit MouseAreaBuilder(Element<M> content) : B(std::make_shared<MouseArea>()) {
    this->w_->content_ = std::move(content);
  }
  MouseAreaBuilder& on_press(M m) { return this->w_->on_press_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_release(M m) { return this->w_->on_release_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_right_press(M m) { return this->w_->on_right_press_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_right_release(M m) { return this->w_->on_right_release_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_middle_press(M m) { return this->w_->on_middle_press_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_middle_release(M m) { return this->w_->on_middle_release_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_double_click(M m) { return this->w_->on_double_click_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_enter(M m) { return this->w_->on_enter_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_exit(M m) { return this->w_->on_exit_ = std::any(std::move(m)), *this; }
  MouseAreaBuilder& on_move(std::function<M(Point)> f) {
    // Wraps the typed function so that its result is stored as std::any. Pass a callable one: the
    // wrapper makes on_move_ non-empty even around an empty f, and calling it would then throw
    // std::bad_function_call.
    this->w_->on_move_ = [f = std::move(f)](Point p) { return std::any(f(p)); };
    return *this;
  }
  MouseAreaBuilder& on_scroll(std::function<M(ScrollDelta)> f) {
    // Wrapped like on_move, with the same need for a callable f; the scroll delta is passed
    // through unchanged.
    this->w_->on_scroll_ = [f = std::move(f)](ScrollDelta d) { return std::any(f(d)); };
    return *this;
  }
  MouseAreaBuilder& interaction(Interaction i) { return this->w_->interaction_ = i, *this; }
};

template <class M>
MouseAreaBuilder<M> mouse_area(Element<M> content) {
  return MouseAreaBuilder<M>(std::move(content));
}

}  // namespace tk
