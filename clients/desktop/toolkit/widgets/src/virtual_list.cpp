// Virtual lists: rows built, laid out and drawn only around the view.

#include "tk/widget/virtual_list.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "scrolling.hpp"
#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/painter.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"

namespace tk::widget {

namespace {

constexpr std::size_t none = std::size_t(-1);
constexpr float default_estimate = 40;
// How close to the anchored end counts as being there.
constexpr double at_end = 0.5;

// Where each new key was before: its old index, or none. A common start and
// end, rows dropped or added at the front of what is left (older pages
// loaded, the oldest rows let go) and a block inserted or removed are found
// by scans in step; whatever else moved, through a hash of the old keys.
void match_keys(const std::vector<std::uint64_t>& old, const std::vector<std::uint64_t>& next,
                std::vector<std::size_t>& at) {
  const std::size_t no = old.size(), nn = next.size();
  at.assign(nn, none);
  std::size_t p = 0;
  while (p < no && p < nn && old[p] == next[p]) at[p] = p, ++p;
  std::size_t s = 0;
  while (s < no - p && s < nn - p && old[no - 1 - s] == next[nn - 1 - s]) at[nn - 1 - s] = no - 1 - s, ++s;
  const std::size_t ob = p, oe = no - s, nb = p, ne = nn - s;
  if (ob == oe || nb == ne) return;

  std::size_t run_from = oe, run_to = oe;  // the old rows the run took
  auto run = [&](std::size_t o, std::size_t n) {
    run_from = o;
    for (; o < oe && n < ne && old[o] == next[n]; ++o, ++n) at[n] = o;
    run_to = o;
  };
  if (auto f = std::find(old.begin() + long(ob), old.begin() + long(oe), next[nb]); f != old.begin() + long(oe))
    run(std::size_t(f - old.begin()), nb);
  else if (auto g = std::find(next.begin() + long(nb), next.begin() + long(ne), old[ob]); g != next.begin() + long(ne))
    run(ob, std::size_t(g - next.begin()));

  std::unordered_map<std::uint64_t, std::size_t> by_key;
  for (std::size_t n = nb; n < ne; ++n) {
    if (at[n] != none) continue;
    if (by_key.empty()) {
      by_key.reserve(oe - ob);
      for (std::size_t o = ob; o < oe; ++o)
        if (o < run_from || o >= run_to) by_key.try_emplace(old[o], o);
      if (by_key.empty()) break;
    }
    if (auto it = by_key.find(next[n]); it != by_key.end()) {
      at[n] = it->second;
      by_key.erase(it);
    }
  }
}

// The row's point a hold keeps, and the view's, as fractions of their heights.
double fraction(Alignment a) { return a == Alignment::Start ? 0 : a == Alignment::Center ? 0.5 : 1; }

}  // namespace

// ---- state ----

double VirtualList::State::top(std::size_t i) {
  for (std::size_t& j = prefix_valid; j < i; ++j) {
    known[j + 1] = known[j] + (measured[j] ? heights[j] : 0.0);
    unknown[j + 1] = unknown[j] + (measured[j] ? 0 : 1);
  }
  return known[i] + double(unknown[i]) * estimate + double(i) * spacing;
}

double VirtualList::State::content_height() {
  const std::size_t n = keys.size();
  return n == 0 ? 0 : top(n) - spacing;
}

void VirtualList::State::move_origin(std::size_t i) {
  bool kept = origin < keys.size();
  for (std::size_t k = std::min(origin, i); kept && k < std::max(origin, i); ++k) kept = measured[k];
  // Far from where they started, coordinates start again (float precision).
  origin_at = kept ? origin_at + (top(i) - top(origin)) : 0.0;
  if (std::abs(origin_at) > 1e5) origin_at = 0;
  origin = i;
}

std::size_t VirtualList::State::row_at(double y) {
  const std::size_t n = keys.size();
  if (n == 0) return 0;
  top(n);
  // The last row starting at or above y.
  std::size_t lo = 0, hi = n;  // top(lo) <= y is kept, or lo is 0
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (top(mid) <= y) lo = mid;
    else hi = mid;
  }
  return lo;
}

// ---- widget ----

std::any VirtualList::state() const {
  State s;
  s.anchor = anchor_;
  return s;
}

scrolling::Frame VirtualList::frame() const { return {ScrollDirection::Vertical, scrollbar_, scrollbar_}; }

float VirtualList::estimate(const State& s) const {
  if (estimate_) return *estimate_;
  return s.measured_count ? float(s.measured_total / double(s.measured_count)) : default_estimate;
}

void VirtualList::diff(Tree& tree) const {
  // The rows follow the new view at the next layout.
  auto& s = tree.state<State>();
  ++s.generation;
  s.synced = false;
}

void VirtualList::sync(State& s, std::vector<Tree>& trees) const {
  s.synced = true;
  if (revision_ && s.revision == revision_ && s.keys.size() == count_) return;
  s.revision = revision_;
  // Into buffers kept from one view to the next: no allocation once they are as long.
  auto& keys = s.scratch.keys;
  keys.resize(count_);
  for (std::size_t i = 0; i < count_; ++i) keys[i] = key_(i).value;
  if (keys == s.keys) return;

  const std::size_t old_count = s.keys.size(), n = keys.size();
  std::size_t first_moved = n;
  // Rows let go at the front and rows added at the end (a feed that grows,
  // or keeps its length) need no map: the rows kept only move up.
  std::size_t dropped = none;
  if (old_count > 0 && n > 0) {
    const std::size_t d = std::size_t(std::find(s.keys.begin(), s.keys.end(), keys[0]) - s.keys.begin());
    if (d < old_count && old_count - d <= n && std::equal(s.keys.begin() + long(d), s.keys.end(), keys.begin()))
      dropped = d;
  }
  auto& to_new = s.scratch.to_new;
  if (dropped != none) {
    s.heights.erase(s.heights.begin(), s.heights.begin() + long(dropped));
    s.measured.erase(s.measured.begin(), s.measured.begin() + long(dropped));
    s.heights.resize(n, 0.f);
    s.measured.resize(n, 0);
    first_moved = dropped == 0 ? old_count : 0;
  } else {
    auto& at = s.scratch.at;
    match_keys(s.keys, keys, at);
    auto& heights = s.scratch.heights;
    auto& measured = s.scratch.measured;
    to_new.assign(old_count, none);
    heights.assign(n, 0.f);
    measured.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (at[i] != i && first_moved == n) first_moved = i;
      if (at[i] == none) continue;
      to_new[at[i]] = i;
      heights[i] = s.heights[at[i]];
      measured[i] = s.measured[at[i]];
    }
    std::swap(s.heights, heights);
    std::swap(s.measured, measured);
  }
  auto moved = [&](std::size_t old) {
    if (old >= old_count) return none;
    if (dropped != none) return old < dropped ? none : old - dropped;
    return to_new[old];
  };

  // Built rows follow their keys; those whose rows went are let go.
  bool in_order = true;
  for (std::size_t k = s.built.size(); k-- > 0;) {
    const std::size_t ni = moved(s.built[k].index);
    if (ni == none) {
      s.built.erase(s.built.begin() + long(k));
      trees.erase(trees.begin() + long(k));
      continue;
    }
    s.built[k].index = ni;
    in_order = in_order && (k + 1 >= s.built.size() || s.built[k + 1].index > ni);
  }
  if (!in_order) {
    std::vector<std::size_t> order(s.built.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return s.built[a].index < s.built[b].index; });
    std::vector<State::Built> built;
    std::vector<Tree> sorted;
    for (std::size_t k : order) {
      built.push_back(std::move(s.built[k]));
      sorted.push_back(std::move(trees[k]));
    }
    s.built = std::move(built);
    trees = std::move(sorted);
  }

  // The row the view is held by, or the nearest one left of it.
  if (s.hold) {
    const std::size_t old = s.hold->index, count = old_count;
    std::size_t found = none;
    for (std::size_t d = 0; old < count && found == none && (d <= old || old + d < count); ++d) {
      if (old + d < count && moved(old + d) != none) found = moved(old + d);
      else if (d <= old && moved(old - d) != none) found = moved(old - d);
    }
    if (found == none) s.hold.reset();
    else s.hold->index = found;
  }
  s.origin = moved(s.origin);

  std::swap(s.keys, keys);
  s.known.resize(n + 1);
  s.unknown.resize(n + 1);
  s.prefix_valid = std::min({s.prefix_valid, first_moved, n});
}

double VirtualList::view_top_of(State& s, float vh) const {
  const double content = s.content_height();
  const double end = content - vh;
  // A bottom-anchored list shorter than its view rests on its bottom edge.
  const double lo = anchor_ == ScrollAnchor::End ? std::min(0.0, end) : 0.0;
  const double hi = std::max(lo, end);
  double top = lo;
  if (s.pending_snap || s.wanted_offset) {
    // An offset asked for is where the view goes, once the rows there are measured.
    const double max = std::max(0.0, end);
    double offset = s.wanted_offset ? std::clamp(double(*s.wanted_offset), 0.0, max) : 0;
    if (s.pending_snap && s.pending_snap->y) offset = std::clamp(double(*s.pending_snap->y), 0.0, 1.0) * max;
    top = anchor_ == ScrollAnchor::End ? hi - offset : offset;
  } else if (s.stuck || !s.hold || s.hold->index >= s.keys.size()) {
    top = anchor_ == ScrollAnchor::End ? hi : lo;
  } else {
    const auto& h = *s.hold;
    top = s.top(h.index) + h.row_fraction * s.height(h.index) - h.view_fraction * vh - h.delta;
  }
  return std::clamp(top, lo, hi);
}

void VirtualList::hold_at(State& s, double view_top, float vh) const {
  const std::size_t n = s.keys.size();
  const double max = std::max(0.0, s.content_height() - vh);
  const double offset = anchor_ == ScrollAnchor::End ? max - std::clamp(view_top, 0.0, max) : view_top;
  s.stuck = offset <= at_end;
  if (n == 0) {
    s.hold.reset();
    return;
  }
  // The row at the anchored edge of the view.
  const bool end = anchor_ == ScrollAnchor::End;
  const double edge = end ? view_top + vh : view_top;
  const std::size_t i = s.row_at(end ? edge - at_end : edge);
  s.hold = State::Hold{i, 0, end ? 1.0 : 0.0, s.top(i) - edge};
}

void VirtualList::resolve_position(State& s, float vh) const {
  if (s.wanted_row) {
    auto [key, align] = *s.wanted_row;
    s.wanted_row.reset();
    auto it = std::find(s.keys.begin(), s.keys.end(), key.value);
    if (it != s.keys.end()) {
      s.hold = State::Hold{std::size_t(it - s.keys.begin()), fraction(align), fraction(align), 0};
      s.stuck = false;
      s.pending_snap.reset();
      s.wanted_offset.reset();
      return;
    }
  }
  // Offsets asked for are kept until the rows are measured (view_top_of).
  if (s.pending_snap || s.wanted_offset || s.offset == s.placed) return;
  // Scrolled by the wheel or a drag: the view is held by the row now at its
  // edge, so that rows measured on the way in do not move it.
  const double max = std::max(0.0, s.content_height() - vh);
  const double offset = std::clamp(double(s.offset.y), 0.0, max);
  const double top = anchor_ == ScrollAnchor::End ? (max > 0 ? max - offset : s.content_height() - vh) : offset;
  hold_at(s, top, vh);
}

bool VirtualList::measure(State& s, std::vector<Tree>& trees, double from, double to, float vh,
                          const LayoutContext& ctx) const {
  const std::size_t n = s.keys.size();
  bool changed = false;
  if (n > 0) {
    // Build the rows the window holds that are not built yet.
    const std::size_t first = s.row_at(std::max(0.0, from)), last = s.row_at(to);
    std::size_t k = 0;
    for (std::size_t i = first; i <= last; ++i) {
      while (k < s.built.size() && s.built[k].index < i) ++k;
      if (k < s.built.size() && s.built[k].index == i) continue;
      State::Built b{i, row_(i), s.generation, false, {}, 0};
      trees.insert(trees.begin() + long(k), Tree::make(b.element));
      s.built.insert(s.built.begin() + long(k), std::move(b));
    }
  }
  // Every built row follows the current view and is laid out at the
  // width; after a resize, those out of view keep their layout (and height)
  // until they come into view. Rows go from the anchored edge on, so that
  // rows pushed out of view by those laid out before them are left be.
  const Limits row_limits{{0, 0}, {s.width, infinite}};
  const std::uint64_t key = ctx.theme.layout_key() ^ (text_settings_generation() * 0x9e3779b97f4a7c15ull);
  const bool from_end = anchor_ == ScrollAnchor::End;
  for (std::size_t step = 0; step < s.built.size(); ++step) {
    const std::size_t k = from_end ? s.built.size() - 1 - step : step;
    auto& b = s.built[k];
    if (b.generation != s.generation) {
      b.element = row_(b.index);
      trees[k].diff(b.element);
      b.generation = s.generation;
      b.laid_out = false;
    }
    const double top = s.top(b.index), view_top = view_top_of(s, vh);
    const bool in_view = top + s.height(b.index) >= view_top && top <= view_top + vh;
    if (b.laid_out && b.layout_key == key && (b.limits == row_limits || !in_view)) continue;
    const float h = layout_child(b.element, trees[k], row_limits, ctx).height;
    b.laid_out = true;
    b.limits = row_limits;
    b.layout_key = key;
    s.measured_total += h;
    ++s.measured_count;
    if (!s.measured[b.index] || s.heights[b.index] != h) {
      s.measured[b.index] = 1;
      s.heights[b.index] = h;
      s.moved_from(b.index);
      changed = true;
    }
  }
  // Rows not measured yet count at the mean of those that were.
  const float guess = estimate(s);
  changed |= guess != s.estimate;
  s.estimate = guess;
  return changed;
}

void VirtualList::place(State& s, std::vector<Tree>& trees, float vh) const {
  const double view_top = view_top_of(s, vh);
  hold_at(s, view_top, vh);
  s.pending_snap.reset();
  s.wanted_offset.reset();
  s.view_top = view_top;
  const double content = s.content_height();
  const double max = std::max(0.0, content - vh);
  s.offset = {0, float(anchor_ == ScrollAnchor::End ? max - std::clamp(view_top, 0.0, max) : view_top)};
  s.placed = s.offset;
  s.bounds = {s.width, vh};
  s.content = {s.width, float(content)};
  if (s.built.empty()) {
    s.origin = none;
    return;
  }
  // Rows keep their coordinates while the list scrolls, so that a scroll
  // only moves them all together; the origin follows the view.
  auto near = [&](std::size_t i) {
    const double top = s.top(i);
    return i < s.keys.size() && top + s.height(i) >= view_top - margin_ && top <= view_top + vh + margin_ &&
           std::any_of(s.built.begin(), s.built.end(), [i](const State::Built& b) { return b.index == i; });
  };
  if (s.origin == none || !near(s.origin)) s.move_origin(s.hold && near(s.hold->index) ? s.hold->index : s.built[0].index);
  s.origin_top = s.top(s.origin);
  s.shift = float(std::round(s.origin_top - s.origin_at - view_top));
  for (std::size_t k = 0; k < s.built.size(); ++k)
    trees[k].move_to({0, float(s.top(s.built[k].index) - s.origin_top + s.origin_at)});
}

Size VirtualList::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  auto& s = tree.state<State>();
  auto& trees = tree.children();
  if (!s.synced) sync(s, trees);
  s.anchor = anchor_;
  s.estimate = estimate(s);
  if (s.spacing != spacing_) {
    s.spacing = spacing_;
    s.moved_from(0);
  }
  const Limits l = limits.width(width_).height(height_);
  const float width = std::isfinite(l.max.width) ? l.max.width : l.min.width;
  if (width != s.width) {
    // Rows measured at another width keep their heights as estimates until
    // they are in view again.
    s.width = width;
  }
  // Without a height of its own, the list is as tall as its rows (all of them
  // built when nothing bounds it).
  const bool unbounded = !std::isfinite(l.max.height) && height_.kind != Length::Kind::Fixed;
  auto view_height = [&] { return l.resolve(width_, height_, {width, float(s.content_height())}).height; };

  float vh = view_height();
  resolve_position(s, vh);
  // Measuring rows moves those after them: go again until the rows around
  // the view are measured where they lie.
  for (int pass = 0; pass < 8; ++pass) {
    const double top = unbounded ? 0 : view_top_of(s, vh);
    const double from = unbounded ? 0 : top - margin_, to = unbounded ? infinite : top + vh + margin_;
    const bool changed = measure(s, trees, from, to, unbounded ? infinite : vh, ctx);
    vh = view_height();
    if (!changed) break;
  }
  place(s, trees, vh);
  return l.resolve(width_, height_, {width, vh});
}

Layout VirtualList::row_layout(const Tree& tree, Layout layout, std::size_t k) const {
  return layout.child(k, {0, tree.state<State>().shift});
}

Viewport VirtualList::viewport_of(const State& s, Layout layout) const {
  Rect bounds = layout.bounds();
  return {s.offset, bounds, Rect{bounds.x, bounds.y - float(s.view_top), s.content.width, s.content.height}, anchor_};
}

void VirtualList::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                       Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  const scrolling::Bars bars = scrolling::bars(frame(), s, bounds);
  ScrollableStyle look = style_ ? style_(theme, scrolling::status(s, bars, cursor, bounds)) : ScrollableStyle{};
  draw_background(p, bounds, look.container.background, look.container.border, look.container.shadow,
                  look.container.snap);
  InheritedStyle inner = style;
  if (look.container.text_color) inner.text_color = *look.container.text_color;
  // The rows are drawn where they lie relative to the origin row, moved as a
  // whole: a scroll moves the pixels shown and draws only what comes into view.
  const Vector shift{0, s.shift};
  Cursor rows_cursor = cursor.is_over(bounds) && !bars.over(cursor) ? cursor : Cursor::unavailable();
  if (rows_cursor.position) rows_cursor.position = *rows_cursor.position - shift;
  const Rect view = viewport.intersection(bounds).translate(-shift);
  p.push_scroll(bounds, shift);
  for (std::size_t k = 0; k < s.built.size(); ++k) {
    Layout row = layout.child(k);
    if (row.bounds().intersects(view))
      s.built[k].element.widget().draw(tree.children()[k], p, theme, inner, row, rows_cursor, view);
  }
  p.pop_scroll();
  scrolling::draw_bars(p, bars, look);
}

void VirtualList::drop_far_rows(Tree& tree, Layout layout, Shell& shell, const Rect& viewport) const {
  auto& s = tree.state<State>();
  auto& trees = tree.children();
  const double from = s.view_top - 2 * margin_, to = s.view_top + s.bounds.height + 2 * margin_;
  for (std::size_t k = s.built.size(); k-- > 0;) {
    const std::size_t i = s.built[k].index;
    const double top = s.top(i);
    // A focused row stays, so that typing into it goes on.
    if ((top + s.height(i) >= from && top <= to) || trees[k].wants(Tree::Interest::Focus)) continue;
    if (trees[k].wants(Tree::Interest::Pointer)) {
      // A hovered row sees the cursor leave before it goes.
      s.built[k].element.widget().update(trees[k], MouseEvent{CursorLeft{}}, row_layout(tree, layout, k),
                                         Cursor::unavailable(), shell, viewport);
      shell.interests_moved();
    }
    if (s.origin == i && s.hold) s.move_origin(s.hold->index);
    if (s.origin == i) s.origin = none;
    trees.erase(trees.begin() + long(k));
    s.built.erase(s.built.begin() + long(k));
  }
}

Status VirtualList::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                           const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  drop_far_rows(tree, layout, shell, viewport);
  const scrolling::Bars bars = scrolling::bars(frame(), s, bounds);
  const Vector before = s.offset;
  Status status = scrolling::handle_bars(frame(), s, tree, event, bars, cursor, shell);
  if (status == Status::Ignored) {
    const Cursor rows_cursor = cursor.is_over(bounds) && !bars.over(cursor) ? cursor : Cursor::unavailable();
    const Rect view = viewport.intersection(bounds);
    auto& trees = tree.children();
    status = route_children(
        event, s.built.size(), [&](std::size_t k) { return rows_cursor.is_over(row_layout(tree, layout, k).bounds()); },
        [&](std::size_t k) {
          Layout row = row_layout(tree, layout, k);
          if (!reaches(event, trees[k], row.bounds(), view)) return Status::Ignored;
          Status st = s.built[k].element.widget().update(trees[k], event, row, rows_cursor, shell, view);
          return shell.is_event_captured() ? Status::Captured : st;
        });
    if (status == Status::Ignored && !shell.is_event_captured()) {
      auto* w = mouse_event<WheelScrolled>(event);
      if (w && cursor.is_over(bounds) && scrolling::wheel(frame(), s, *w)) status = Status::Captured;
    }
  }
  if (!(s.offset == before)) {
    // Other rows come into view: they are built and placed at the next layout.
    shell.invalidate_layout();
    shell.request_redraw();
  }
  if (status == Status::Captured) shell.capture_event();
  if (on_scroll_ && (!(s.offset == before) || is_redraw(event) || !s.notified))
    scrolling::report(s, viewport_of(s, layout), on_scroll_, shell);
  return status;
}

void VirtualList::operate(Tree& tree, Layout layout, Operation& op) const {
  auto& s = tree.state<State>();
  const Viewport v = viewport_of(s, layout);
  op.scrollable(s, id(), v.bounds, v.content_bounds, {0, -float(s.view_top)});
  op.container(id(), layout.bounds(), [&](Operation& o) {
    for (std::size_t k = 0; k < s.built.size(); ++k)
      s.built[k].element.widget().operate(tree.children()[k], row_layout(tree, layout, k), o);
  });
}

Interaction VirtualList::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  if (s.drag == State::Drag::None && !cursor.is_over(bounds)) return Interaction::None;
  if (auto bar = scrolling::interaction(s, scrolling::bars(frame(), s, bounds), cursor)) return *bar;
  const Rect view = viewport.intersection(bounds);
  for (std::size_t k = s.built.size(); k-- > 0;) {
    Layout row = row_layout(tree, layout, k);
    if (!cursor.is_over(row.bounds())) continue;
    auto it = s.built[k].element.widget().mouse_interaction(tree.children()[k], row, cursor, view);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

std::unique_ptr<Overlay> VirtualList::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect view = viewport.intersection(layout.bounds());
  std::vector<std::unique_ptr<Overlay>> out;
  for (std::size_t k = 0; k < s.built.size(); ++k) {
    Layout row = row_layout(tree, layout, k);
    if (!row.bounds().intersects(view)) continue;
    if (auto o = s.built[k].element.widget().overlay(tree.children()[k], row, view)) out.push_back(std::move(o));
  }
  return overlay_group(std::move(out));
}

}  // namespace tk::widget
