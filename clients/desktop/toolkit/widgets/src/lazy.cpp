// Kept drawings of lazy elements, and the memo check: the kept element and
// a fresh build drawn side by side, and what differs between the two drawings.

#include "tk/widget/lazy.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <variant>

#include "tk/display_list.hpp"

namespace tk {

LazyWork& lazy_work() {
  static LazyWork work;
  return work;
}

namespace {

MemoCheck& installed() {
  static MemoCheck check;
  return check;
}

// The texts a subtree shows, in walking order.
class TextList final : public Operation {
 public:
  std::vector<std::string> texts;
  void text(const std::string*, Rect, const std::string& content) override { texts.push_back(content); }
};

std::vector<std::string> texts_of(const ElementBase& element, const Tree& tree, Vector at) {
  Tree copy = tree;  // operations take the tree to change; this one only reads
  TextList op;
  element.widget().operate(copy, Layout(copy, at), op);
  return op.texts;
}

std::string readable(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string rect_text(Rect r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
         " × " + std::to_string(int(r.height)) + ")";
}

const char* command_name(const draw::Command& c) {
  static constexpr const char* names[] = {"a box", "a text", "a picture", "a filled path", "a stroked path",
                                          "a clip", "a transform", "a layer", "a scrolled area", "a pop"};
  return names[c.index()];
}

// Where two drawings part: the first command whose hash differs.
std::string first_difference(const DisplayList& kept, const DisplayList& fresh) {
  const auto& a = kept.extents();
  const auto& b = fresh.extents();
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i].hash == b[i].hash) ++i;
  if (i == n) {
    return "the kept element draws " + std::to_string(a.size()) + " commands, the fresh one " +
           std::to_string(b.size());
  }
  return "command " + std::to_string(i) + ": kept " + command_name(kept.commands()[i]) + " at " +
         rect_text(a[i].drawn) + ", fresh " + command_name(fresh.commands()[i]) + " at " + rect_text(b[i].drawn);
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    if (!out.empty()) out += " | ";
    out += t;
    if (out.size() > 400) return out.substr(0, 400) + "…";
  }
  return out;
}

}  // namespace

MemoCheck set_memo_check(MemoCheck check) { return std::exchange(installed(), std::move(check)); }

namespace detail {

namespace {

// Counts the themes drawn with, one after the other: a kept drawing holds
// while the count it was drawn at does. For the interface thread.
std::uint64_t theme_count(const Theme& theme) {
  static std::optional<Theme> last;
  static std::uint64_t count = 0;
  if (!last || !(theme == *last)) {
    last = theme;
    ++count;
  }
  return count;
}

}  // namespace

void draw_kept(KeptDrawing& kept, Painter& p, const Theme& theme, const InheritedStyle& style, bool holds_focus,
               const Rect& bounds, Cursor cursor, const Rect& viewport, const std::function<void(Painter&)>& draw) {
  auto* frame = dynamic_cast<DisplayList*>(&p);
  if (!frame || kept.kept_not) return draw(p);
  const std::uint64_t themes = theme_count(theme);
  // The pointer matters where it lies over what the element may touch; the
  // viewport where it cuts that.
  const Rect reach = kept.reach.translate({bounds.x, bounds.y});
  const bool over = cursor.is_over(reach), was_over = Cursor{kept.cursor}.is_over(reach);
  // Only a focused field draws otherwise when the focus is not shown.
  const bool same = kept.clean && kept.bounds == bounds && kept.theme == themes &&
                    kept.style.text_color == style.text_color &&
                    (kept.style.focus_shown == style.focus_shown || !holds_focus) &&
                    (kept.viewport == viewport || (viewport.contains(reach) && kept.viewport.contains(reach))) &&
                    (kept.cursor == cursor.position || (!over && !was_over));
  if (!same) {
    kept.list.reset();
    kept.clean = true;
    kept.bounds = bounds;
    kept.reach = {0, 0, bounds.width, bounds.height};
    kept.viewport = viewport;
    kept.cursor = cursor.position;
    kept.style = style;
    kept.theme = themes;
    return draw(p);
  }
  // What the element draws of what waits for the end of the scope draws
  // what others around it deferred as well: drawn straight while they wait.
  if (kept.list && kept.flushes && frame->defers_here()) return draw(p);
  if (!kept.list) {
    // Unchanged since the last frame: likely to stay so. It is recorded
    // with what it defers to the end of the scope after it.
    auto list = std::make_shared<DisplayList>();
    draw(*list);
    const std::size_t later = list->commands().size();
    if (list->defers()) list->run_deferred();
    const std::size_t end = list->commands().size();
    // One that draws what changes between frames by itself (a video's
    // newest frame) is drawn afresh each frame, as one that defers twice.
    if (list->defers() || list->live() || !list->balanced(0, later) || !list->balanced(later, end)) {
      kept.kept_not = true;
      return draw(p);
    }
    Rect touched = bounds;
    for (std::size_t i = 0; i < end; ++i)
      if (draw::is_drawing(list->commands()[i])) touched = touched.unite(list->extents()[i].drawn);
    kept.reach = touched.translate({-bounds.x, -bounds.y});
    kept.list = std::move(list);
    kept.later = later;
    kept.flushes = kept.list->top_flushes() > 0;
    // Kept for the frames after, when nothing waits around it.
    if (kept.flushes && frame->defers_here()) return draw(p);
  }
  ++lazy_work().appended;
  frame->append(*kept.list, 0, kept.later);
  if (kept.later < kept.list->commands().size())
    frame->defer([frame, list = kept.list, later = kept.later] { frame->append(*list, later, list->commands().size()); });
}

bool leaves_drawing(const Event& event, const Tree& tree, const KeptDrawing& kept, const Rect& bounds, Cursor cursor) {
  if (!std::holds_alternative<MouseEvent>(event) || mouse_event<CursorEntered>(event)) return false;
  return !cursor.is_over(kept.reach.translate({bounds.x, bounds.y})) && !cursor.is_over(bounds) && !tree.wants(Tree::Interest::Pointer) && !tree.wants(Tree::Interest::Focus);
}

bool redraw_may_leave_drawing(const Event& event, const Tree& tree) {
  return is_redraw(event) && !tree.wants(Tree::Interest::Focus);
}

bool redraw_left_drawing(const Shell& inner) {
  return !inner.redraw_requested() && !inner.redraw_requested_at() && !inner.interests_changed() &&
         !inner.layout_invalidated() && inner.layout_requests() == 0;
}

bool memo_check_installed() { return static_cast<bool>(installed()); }

void check_memo(const ElementBase& kept, const Tree& tree, const ElementBase& fresh, const Limits& limits,
                const Theme& theme, const InheritedStyle& style, Layout layout, Cursor cursor, const Rect& viewport,
                const std::type_info& key_type) {
  // The fresh build goes into a copy of the kept tree: the state it keeps
  // (hover, focus, scroll offsets) is the same for both.
  Tree copy = tree;
  copy.diff(fresh);
  const Size size = layout_child(fresh, copy, limits, LayoutContext{theme});
  const Vector at{layout.bounds().x - tree.bounds().x, layout.bounds().y - tree.bounds().y};
  DisplayList a, b;
  kept.widget().draw(tree, a, theme, style, layout, cursor, viewport);
  a.flush_deferred();
  fresh.widget().draw(copy, b, theme, style, Layout(copy, at), cursor, viewport);
  b.flush_deferred();
  const bool same_size = size == tree.size();
  if (same_size && a.fingerprint() == b.fingerprint()) return;
  std::string what = "a lazy element (key " + readable(key_type) + ") at " + rect_text(layout.bounds()) +
                     " is not what its build makes now: ";
  if (!same_size) what += "its size is " + rect_text(tree.bounds()) + ", a fresh build's " + rect_text(copy.bounds()) + "; ";
  what += first_difference(a, b);
  const std::vector<std::string> kept_texts = texts_of(kept, tree, at);
  const std::vector<std::string> fresh_texts = texts_of(fresh, copy, at);
  if (kept_texts != fresh_texts) what += "; kept texts: " + joined(kept_texts) + "; fresh texts: " + joined(fresh_texts);
  installed()(what);
}

}  // namespace detail
}  // namespace tk
