#pragma once
// Widget operations: a visitor that walks the widget tree and acts on the
// state of widgets with a given id (focus, scroll, select, ...).

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tk/element_key.hpp"
#include "tk/geometry.hpp"

namespace tk {

// A scroll position relative to the scrollable range: 0 at the anchor, 1 at the other end.
struct RelativeOffset {
  std::optional<float> x, y;
  friend bool operator==(const RelativeOffset&, const RelativeOffset&) = default;
};
// A scroll position in pixels from the anchor.
struct AbsoluteOffset {
  std::optional<float> x, y;
  friend bool operator==(const AbsoluteOffset&, const AbsoluteOffset&) = default;
};

namespace operation {

// Implemented by the state of widgets that can take the keyboard focus.
class Focusable {
 public:
  virtual ~Focusable() = default;
  virtual bool is_focused() const = 0;
  virtual void focus() = 0;
  virtual void unfocus() = 0;
};

// Implemented by the state of scrollables.
class Scrollable {
 public:
  virtual ~Scrollable() = default;
  virtual void snap_to(RelativeOffset offset) = 0;
  virtual void scroll_to(AbsoluteOffset offset) = 0;
  virtual void scroll_by(AbsoluteOffset delta, Rect bounds, Rect content_bounds) = 0;
  // Brings the row with the key into view, its top at the view's top
  // (Start), its middle at the middle (Center) or its bottom at the bottom
  // (End). Only lists of keyed rows have rows to bring.
  virtual void scroll_to_row(ElementKey key, Alignment align) {}
  // Scrolls by the least that brings the target inside the view, both in
  // the coordinates the operation sees; a target larger than the view shows
  // its start. Answers how far the content moved up and left. Scrollables
  // that keep no offset of their own ignore it.
  virtual Vector scroll_into_view(Rect target, Rect view) { return {}; }
};

class TextEditing {
 public:
  virtual ~TextEditing() = default;
  virtual void move_cursor_to_front() = 0;
  virtual void move_cursor_to_end() = 0;
  // A byte offset into the value; moved back to a character boundary.
  virtual void move_cursor_to(std::size_t position) = 0;
  virtual void select_all() = 0;
  virtual void select_range(std::size_t from, std::size_t to) = 0;
};

}  // namespace operation

class Operation {
 public:
  virtual ~Operation() = default;

  // A widget with children: the operation decides whether to walk into them.
  virtual void container(const std::string* id, Rect bounds, const std::function<void(Operation&)>& children) {
    children(*this);
  }
  // A container that draws a box of its own (a background or a border)
  // says so just before it walks into its children, with its bounds.
  virtual void box(Rect bounds) {}
  virtual void focusable(operation::Focusable& state, const std::string* id) {}
  virtual void scrollable(operation::Scrollable& state, const std::string* id, Rect bounds, Rect content_bounds,
                          Vector translation) {}
  virtual void text_editing(operation::TextEditing& state, const std::string* id) {}
  virtual void text(const std::string* id, Rect bounds, const std::string& content) {}
  // Program-defined state that custom operations look for.
  virtual void custom(std::any& state, const std::string* id) {}

  // The answer once the walk has ended; nothing for operations with no answer.
  virtual std::any finish() { return {}; }
};

namespace operation {
// Focuses the field with the id, takes the focus from the others and
// scrolls the scrollables around the field by the least that shows it:
// with its box when it sits alone in one (the border and the padding that
// frame it) and the box fits the view, else the field itself.
std::unique_ptr<Operation> focus(std::string id);
std::unique_ptr<Operation> unfocus_all();
std::unique_ptr<Operation> select_all(std::string id);
std::unique_ptr<Operation> move_cursor_to_end(std::string id);
std::unique_ptr<Operation> move_cursor_to_front(std::string id);
// Scrolls the scrollables around the focused field by the least that shows
// it (with its box, as `focus` does), the innermost first (the keys moved
// onto a field out of view); answers whether one of them moved.
std::unique_ptr<Operation> reveal_focused();
// Answers the id of the focused widget, if one has the focus.
std::unique_ptr<Operation> focused();
std::unique_ptr<Operation> snap_to(std::string id, RelativeOffset offset);
std::unique_ptr<Operation> scroll_to(std::string id, AbsoluteOffset offset);
std::unique_ptr<Operation> scroll_to_row(std::string id, ElementKey key, Alignment align);
// Scrolls the scrollable with the id so that its widget with the target id
// stands inside its view (a keyboard choice in a list).
std::unique_ptr<Operation> scroll_into_view(std::string id, std::string target);
// Answers the bounds of the widget with the id, or nothing.
std::unique_ptr<Operation> find_bounds(std::string id);
// Answers the bounds of the first text with exactly this content, or nothing
// (the invisible marks that isolate a bidirectional run are not compared).
std::unique_ptr<Operation> find_text(std::string content);
}  // namespace operation

}  // namespace tk
