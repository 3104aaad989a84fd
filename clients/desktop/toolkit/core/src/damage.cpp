// Comparing two frames: which drawing commands appeared, went or moved, and
// which scrolled areas can have their pixels moved instead of drawn again.

#include "tk/damage.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tk {

namespace {

constexpr std::uint32_t none = std::uint32_t(-1);
// Past this share of the window, drawing it all is as cheap.
constexpr float full_share = 0.6f;
// Past this many rectangles, their bounding box is drawn instead.
constexpr std::size_t max_rects = 12;

bool whole(Vector v) { return v.x == std::round(v.x) && v.y == std::round(v.y); }

// The whole pixels a rectangle touches, and those it covers entirely.
Rect outer_pixels(Rect r) {
  float l = std::floor(r.x), t = std::floor(r.y);
  return {l, t, std::ceil(r.right()) - l, std::ceil(r.bottom()) - t};
}
Rect inner_pixels(Rect r) {
  float l = std::ceil(r.x), t = std::ceil(r.y);
  return {l, t, std::max(0.f, std::floor(r.right()) - l), std::max(0.f, std::floor(r.bottom()) - t)};
}

// The parts of a that are not in b, as up to four rectangles.
void subtract(Rect a, Rect b, std::vector<Rect>& out) {
  Rect cut = a.intersection(b);
  if (cut.empty()) {
    if (!a.empty()) out.push_back(a);
    return;
  }
  auto keep = [&](Rect r) {
    if (!r.empty()) out.push_back(r);
  };
  keep({a.x, a.y, a.width, cut.y - a.y});
  keep({a.x, cut.bottom(), a.width, a.bottom() - cut.bottom()});
  keep({a.x, cut.y, cut.x - a.x, cut.height});
  keep({cut.right(), cut.y, a.right() - cut.right(), cut.height});
}

// Whether what lies under a scope's area before its content is drawn is one
// colour all over: the window's background, or an opaque rectangle that
// covers the area, with nothing else drawn over the area before the scope.
bool plain_backdrop(const DisplayList& list, const draw::Scope& scope) {
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  const Rect area = scope.area;
  bool plain = true;
  for (std::size_t i = 0; i < scope.begin;) {
    const auto& e = extents[i];
    if (!e.bounds.intersects(area)) {
      i = e.end;  // a group that lies elsewhere, or a command
      continue;
    }
    if (auto* q = std::get_if<draw::FillQuad>(&commands[i])) {
      const auto* c = std::get_if<Color>(&q->background);
      const float radius = std::max({q->quad.border.radius.top_left, q->quad.border.radius.top_right,
                                     q->quad.border.radius.bottom_right, q->quad.border.radius.bottom_left});
      const bool border = q->quad.border.width > 0 && q->quad.border.color.a > 0;
      plain = c && c->a >= 1 && q->quad.shadow.color.a <= 0 && !border && e.bounds.contains(area) &&
              e.drawn.expand(-1 - radius).contains(area);
    } else if (draw::is_drawing(commands[i])) {
      plain = false;
    }
    ++i;
  }
  return plain;
}

// Merges overlapping rectangles (and near ones: one draw is cheaper than two).
std::vector<Rect> merge(std::vector<Rect> rects) {
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < rects.size() && !again; ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (!rects[i].expand(8).intersects(rects[j])) continue;
        rects[i] = rects[i].unite(rects[j]);
        rects.erase(rects.begin() + long(j));
        again = true;
        break;
      }
  }
  if (rects.size() > max_rects) {
    Rect all = rects[0];
    for (auto& r : rects) all = all.unite(r);
    rects = {all};
  }
  return rects;
}

}  // namespace

bool Damage::repaints(Point p) const {
  if (full) return true;
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(p); });
}

float Damage::repainted_area(Size window) const {
  if (full) return window.width * window.height;
  float sum = 0;
  for (auto& r : rects) sum += r.width * r.height;
  return sum;
}

Damage damage_between(const DisplayList& before, const DisplayList& after, Size window) {
  const Rect screen{0, 0, window.width, window.height};
  const auto& bs = before.scopes();
  const auto& as = after.scopes();
  const auto& be = before.extents();
  const auto& ae = after.extents();
  Damage d;
  std::vector<Rect> rects;
  auto add = [&](Rect r) {
    r = r.intersection(screen);
    if (!r.empty()) rects.push_back(outer_pixels(r));
  };

  // Scrolled areas, matched by identity. One moved as a whole inside a
  // parent that stayed, drawn as it is over one colour, has its pixels moved.
  std::unordered_map<std::uint64_t, std::uint32_t> by_identity;
  for (std::uint32_t i = 1; i < bs.size(); ++i) by_identity.emplace(bs[i].identity, i);
  std::vector<std::uint32_t> counterpart(as.size(), none), back(bs.size(), none);
  counterpart[0] = back[0] = 0;
  for (std::uint32_t j = 1; j < as.size(); ++j)
    if (auto it = by_identity.find(as[j].identity); it != by_identity.end() && back[it->second] == none) {
      counterpart[j] = it->second;
      back[it->second] = j;
    }
  // For each scope of `after`, the moved scope it lies in (itself or an ancestor).
  std::vector<std::uint32_t> moved_in(as.size(), none);
  std::vector<Damage::Move> moves(as.size());
  for (std::uint32_t j = 1; j < as.size(); ++j) {
    moved_in[j] = moved_in[as[j].parent];
    const std::uint32_t i = counterpart[j], parent = counterpart[as[j].parent];
    if (moved_in[j] != none || i == none || parent == none) continue;
    const Vector delta{as[j].offset.x - bs[i].offset.x, as[j].offset.y - bs[i].offset.y};
    const bool parent_still = as[as[j].parent].offset == bs[parent].offset;
    const Rect area = inner_pixels(as[j].area.intersection(screen));
    if (delta == Vector{} || !whole(delta) || !parent_still || !as[j].rigid || !bs[i].rigid ||
        !(as[j].area == bs[i].area) || area.empty() || std::abs(delta.x) >= area.width ||
        std::abs(delta.y) >= area.height || !plain_backdrop(before, bs[i]) || !plain_backdrop(after, as[j]))
      continue;
    moved_in[j] = j;
    moves[j] = {area, delta};
    d.moves.push_back(moves[j]);
    // The area's edge pixels are only partly its own; what the move uncovers is new.
    subtract(outer_pixels(as[j].area.intersection(screen)), area, rects);
    subtract(area, area.translate(delta), rects);
  }
  auto moved_after = [&](std::uint32_t scope) { return moved_in[scope]; };
  auto moved_before = [&](std::uint32_t scope) { return back[scope] == none ? none : moved_in[back[scope]]; };
  // Where a command of `before` left its pixels: moved along with its area.
  auto stale = [&](const draw::Extent& e) {
    std::uint32_t m = moved_before(e.scope);
    if (m == none) return e.bounds;
    return e.bounds.translate(moves[m].delta).intersection(moves[m].area);
  };

  // Commands matched by what they draw: those that appeared, went, or moved
  // otherwise than the pixels under them did.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> b, a;
  for (std::uint32_t k = 0; k < be.size(); ++k)
    if (draw::is_drawing(before.commands()[k])) b.emplace_back(be[k].hash, k);
  for (std::uint32_t k = 0; k < ae.size(); ++k)
    if (draw::is_drawing(after.commands()[k])) a.emplace_back(ae[k].hash, k);
  std::sort(b.begin(), b.end());
  std::sort(a.begin(), a.end());
  std::size_t x = 0, y = 0;
  while (x < b.size() || y < a.size()) {
    if (y == a.size() || (x < b.size() && b[x].first < a[y].first)) {
      add(stale(be[b[x++].second]));
    } else if (x == b.size() || a[y].first < b[x].first) {
      add(ae[a[y++].second].bounds);
    } else {
      const auto& eb = be[b[x++].second];
      const auto& ea = ae[a[y++].second];
      const Vector moved{as[ea.scope].offset.x - bs[eb.scope].offset.x, as[ea.scope].offset.y - bs[eb.scope].offset.y};
      const std::uint32_t m = moved_after(ea.scope);
      const Vector expected = m == none ? Vector{} : moves[m].delta;
      if (moved == expected && moved_before(eb.scope) == m) continue;
      add(stale(eb));
      add(ea.bounds);
    }
  }

  // What is drawn over a moved area after its content moved along with it:
  // it is drawn again where it is, and where its moved copy went.
  for (std::uint32_t j = 1; j < as.size(); ++j) {
    if (moved_in[j] != j) continue;
    const Damage::Move& mv = moves[j];
    for (std::size_t k = as[j].end; k < ae.size(); ++k)
      if (draw::is_drawing(after.commands()[k]) && ae[k].bounds.intersects(mv.area)) add(ae[k].bounds.intersection(mv.area));
    const draw::Scope& old = bs[counterpart[j]];
    for (std::size_t k = old.end; k < be.size(); ++k)
      if (draw::is_drawing(before.commands()[k]) && be[k].bounds.intersects(mv.area))
        add(be[k].bounds.intersection(mv.area).translate(mv.delta).intersection(mv.area));
  }

  d.rects = merge(std::move(rects));
  if (d.repainted_area(window) > full_share * screen.width * screen.height) return Damage::everything();
  return d;
}

}  // namespace tk
