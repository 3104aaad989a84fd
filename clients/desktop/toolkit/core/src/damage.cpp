// Comparing two frames: which drawing commands appeared, went or moved, and
// which scrolled areas can have their pixels moved instead of drawn again.

#include "tk/damage.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "hasher.hpp"

namespace tk {

namespace {

constexpr std::uint32_t none = std::uint32_t(-1);
// Past this share of the window, drawing it all is as cheap.
constexpr float full_share = 0.6f;
// The drawn commands matched by what they draw, on this thread.
thread_local std::size_t matched = 0;
// Past this many rectangles, the closest are drawn as one; past the
// second count, their bounding box is drawn instead.
constexpr std::size_t max_rects = 12;
constexpr std::size_t max_paired_rects = 96;
// Near rectangles are drawn as one while their union adds no more than this
// share of their own area, nor more than this many times the smaller one's
// area, each plus this many pixels.
constexpr float merge_waste_share = 0.25f;
constexpr float merge_waste_of_smaller = 4;
constexpr float merge_waste_pixels = 64 * 64;
// A rectangle drawn again is cut where an opaque picture hides part of it
// only when that part is at least this share of it and this many pixels,
// into at most this many parts.
constexpr float split_least_share = 0.25f;
constexpr float split_least_pixels = 64 * 64;
constexpr std::size_t max_parts = 9;
// A move is cut into bands only when they leave out more than this share
// of its area.
constexpr float move_bands_share = 0.85f;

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

float area_of(Rect r) { return r.empty() ? 0 : r.width * r.height; }

// The larger of two rectangles.
Rect larger(Rect a, Rect b) { return area_of(b) > area_of(a) ? b : a; }

// The largest part of a that is not in b.
Rect largest_outside(Rect a, Rect b) {
  std::vector<Rect> parts;
  subtract(a, b, parts);
  Rect best;
  for (const Rect& r : parts) best = larger(best, r);
  return best;
}

// A quad of one opaque colour in window pixels, or of any one colour with
// `see_through`: its box, and how far in from each edge its border band and
// its rounded corners reach, the corners alone (`rounding`) and with the
// band (`corner`) (a pixel further for edges rounded to whole pixels).
// `snapped`: the box where the renderer fills it, a snapped quad's edges on
// whole units. None for other quads.
struct PlacedQuad {
  Rect box;
  float band = 0, rounding = 0, corner = 0;
};
std::optional<PlacedQuad> placed_quad(const draw::FillQuad& q, const draw::Extent& e, bool snapped = false,
                                      bool see_through = false) {
  const auto* colour = std::get_if<Color>(&q.background);
  if (!colour || (colour->a < 1 && !see_through)) return std::nullopt;
  const Rect reach = draw::reach(q.quad);
  if (reach.width <= 0) return std::nullopt;
  // `drawn` is the reach in window pixels, moved and scaled alike.
  const float scale = e.drawn.width / reach.width;
  Rect b = q.quad.bounds;
  if (snapped && q.quad.snap) {
    const float l = std::round(b.x), t = std::round(b.y);
    b = {l, t, std::round(b.right()) - l, std::round(b.bottom()) - t};
  }
  PlacedQuad p;
  p.box = {e.drawn.x + (b.x - reach.x) * scale, e.drawn.y + (b.y - reach.y) * scale, b.width * scale, b.height * scale};
  auto inset = [&](float v) { return v > 0 ? v * scale + 1 : 0.f; };
  const Radius& r = q.quad.border.radius;
  p.band = inset(q.quad.border.color.a > 0 ? q.quad.border.width : 0);
  p.rounding = std::max({inset(r.top_left), inset(r.top_right), inset(r.bottom_right), inset(r.bottom_left)});
  p.corner = std::max(p.band, p.rounding);
  return p;
}

// Beside its corners a box is the same from `band` inwards: a wide cross
// bar and a tall one, `corner` in from their ends. The larger of the two as
// far as it overlaps `within` and what the extent draws.
Rect cross_inside(const Rect& box, float band, float corner, const draw::Extent& e, Rect within) {
  const Rect wide{box.x + band, box.y + corner, box.width - 2 * band, box.height - 2 * corner};
  const Rect tall{box.x + corner, box.y + band, box.width - 2 * corner, box.height - 2 * band};
  const Rect clip = e.bounds.intersection(within);
  return larger(wide.intersection(clip), tall.intersection(clip));
}

// The window pixels where a quad of one opaque colour shows that colour
// alone, as far as they overlap `within`: inside its border band, away from
// its rounded corners (its shadow lies under it). Empty for other quads.
Rect plain_inside(const draw::FillQuad& q, const draw::Extent& e, Rect within) {
  const std::optional<PlacedQuad> p = placed_quad(q, e);
  return p ? cross_inside(p->box, p->band, p->corner, e, within) : Rect{};
}

// The window pixels that a quad of one opaque colour paints over whole, as
// far as they overlap `within`: those it covers entirely, away from its
// rounded corners. Its border band counts: drawn over the box's own colour,
// it looks the same there whatever lies under the box. Empty for other quads.
Rect opaque_inside(const draw::FillQuad& q, const draw::Extent& e, Rect within) {
  const std::optional<PlacedQuad> p = placed_quad(q, e, true);
  return p ? cross_inside(inner_pixels(p->box), 0, p->rounding, e, within) : Rect{};
}

// For pixels moved along one axis only: where the quad looks the same all
// along that axis, so that moving its pixels onto themselves leaves them as
// they are. Between its rounded corners a box with an opaque border (or
// none) is so across its whole breadth, the border bands beside the move
// included; its edges count to the pixels they cover whole.
Rect plain_along(const draw::FillQuad& q, const draw::Extent& e, Rect within, Vector delta) {
  const Rect plain = plain_inside(q, e, within);
  const bool up_down = delta.x == 0 && delta.y != 0, sideways = delta.y == 0 && delta.x != 0;
  const float border = q.quad.border.color.a;
  const std::optional<PlacedQuad> p = placed_quad(q, e);
  if (!p || !(up_down || sideways) || (border > 0 && border < 1)) return plain;
  // An edge on a whole pixel stays there; another may be rounded either way.
  auto low = [](float v) { return std::abs(v - std::round(v)) < 1e-3f ? std::round(v) : std::ceil(v) + 1; };
  auto high = [](float v) { return std::abs(v - std::round(v)) < 1e-3f ? std::round(v) : std::floor(v) - 1; };
  const Rect& box = p->box;
  Rect along;
  if (up_down) {
    const float l = low(box.x), r = high(box.right());
    along = {l, box.y + p->corner, r - l, box.height - 2 * p->corner};
  } else {
    const float t = low(box.y), b = high(box.bottom());
    along = {box.x + p->corner, t, box.width - 2 * p->corner, b - t};
  }
  // What is left out beside the move runs its whole length, past the box's
  // corners, and is drawn again on every frame of it; what is left out at
  // its ends lies beside the strip the move uncovers. So the band across the
  // box's whole breadth is taken unless it holds a tenth fewer pixels.
  const Rect across = along.intersection(e.bounds.intersection(within));
  return area_of(across) * 10 >= area_of(plain) * 9 ? across : plain;
}

// Where a command lands and how it looks there: two commands with the same
// placed hash draw the same pixels.
std::uint64_t placed_hash(const draw::Extent& e) { return Hasher{e.styled}.mix(e.drawn).mix(e.bounds).h | 1; }

// A box of one colour without a shadow whose corners and border band stay
// clear of each other: beside the edges that move, it draws the same
// pixels whatever size it is drawn at. Its place, else none.
std::optional<PlacedQuad> resizable_quad(const draw::Command& c, const draw::Extent& e) {
  const auto* q = std::get_if<draw::FillQuad>(&c);
  if (!q || q->quad.shadow.color.a > 0 || !std::holds_alternative<Color>(q->background)) return std::nullopt;
  const Radius& r = q->quad.border.radius;
  const Rect& b = q->quad.bounds;
  // A radius or border as large as half the box is cut to its size.
  const float reach = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left, q->quad.border.width});
  if (2 * reach + 2 > std::min(b.width, b.height)) return std::nullopt;
  return placed_quad(*q, e, false, true);
}

// A box of one look that grew or shrank between two frames (a pane
// narrowed by a panel beside it): its pixels change only in bands around
// the edges that moved, as deep as its border band and rounded corners
// reach, and where a clip let through what it does not let through now.
// Those parts, added to `out`.
void resized_damage(const PlacedQuad& before, const draw::Extent& eb, const PlacedQuad& after, const draw::Extent& ea,
                    std::vector<Rect>& out) {
  const std::size_t first = out.size();
  const float inset = std::max(before.corner, after.corner) + 1, margin = 2;
  const Rect& b = before.box;
  const Rect& a = after.box;
  const Rect all = eb.drawn.unite(ea.drawn);
  auto across = [&](float from, float to) {  // columns between two edges
    out.push_back({std::min(from, to) - margin, all.y, std::abs(to - from) + 2 * margin, all.height});
  };
  auto along = [&](float from, float to) {  // rows between two edges
    out.push_back({all.x, std::min(from, to) - margin, all.width, std::abs(to - from) + 2 * margin});
  };
  if (a.x != b.x) across(std::min(a.x, b.x), std::max(a.x, b.x) + inset);
  if (a.right() != b.right()) across(std::min(a.right(), b.right()) - inset, std::max(a.right(), b.right()));
  if (a.y != b.y) along(std::min(a.y, b.y), std::max(a.y, b.y) + inset);
  if (a.bottom() != b.bottom()) along(std::min(a.bottom(), b.bottom()) - inset, std::max(a.bottom(), b.bottom()));
  // Drawn only where either frame showed it.
  const std::size_t bands = out.size();
  for (std::size_t k = first; k < bands; ++k) {
    const Rect band = out[k];
    out[k] = band.intersection(eb.bounds);
    out.push_back(band.intersection(ea.bounds));
  }
  subtract(eb.bounds, ea.bounds, out);
  subtract(ea.bounds, eb.bounds, out);
}

// What a command is drawn in, as far as hiding what lies under it goes:
// layers that blend, and clips with rounded corners.
class Under {
 public:
  // In a layer that blends or a clip with rounded corners, where even an
  // opaque box does not hide what lies under it everywhere.
  bool blending() const { return !open_.empty(); }
  // In a layer that blends: nothing drawn there hides what lies under it.
  bool see_through() const { return layers_ > 0; }
  // The largest part of `r` clear of the rounded corners of the clips it
  // is drawn in (the painter clips to their shapes exactly there).
  Rect clear_of_corners(Rect r) const {
    for (const Open& o : open_)
      if (!o.layer) r = larger(r.intersection(o.wide), r.intersection(o.tall));
    return r;
  }

 private:
  template <class Visit>
  friend void walk_under(const DisplayList&, std::size_t, const Rect&, Visit, std::size_t);
  struct Open {
    std::uint32_t end;
    bool layer;
    Rect wide, tall;  // for a clip: the bars across it clear of its corners
  };
  std::vector<Open> open_;
  int layers_ = 0;
};

// Walks the commands before `end` that touch `area` (skipping groups that
// lie elsewhere), telling `visit` what each is drawn in (see Under); from
// `begin` on, a command drawn at the window's own level.
template <class Visit>
void walk_under(const DisplayList& list, std::size_t end, const Rect& area, Visit visit, std::size_t begin) {
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  Under under;
  // The scale each open group draws at, to place a rounded clip's corners.
  std::vector<std::pair<std::uint32_t, float>> scales;
  for (std::size_t i = begin; i < end && i < commands.size();) {
    const auto& e = extents[i];
    if (!e.bounds.intersects(area)) {
      i = std::max<std::size_t>(e.end, i + 1);  // a group that lies elsewhere, or a command
      continue;
    }
    while (!under.open_.empty() && i >= under.open_.back().end) {
      under.layers_ -= under.open_.back().layer;
      under.open_.pop_back();
    }
    while (!scales.empty() && i >= scales.back().first) scales.pop_back();
    const float scale = scales.empty() ? 1 : scales.back().second;
    const draw::Command& c = commands[i];
    if (auto* t = std::get_if<draw::PushTransform>(&c)) scales.emplace_back(e.end, scale * t->t.scale);
    if (auto* layer = std::get_if<draw::PushLayer>(&c); layer && layer->opacity < 1) {
      under.open_.push_back({e.end, true, {}, {}});
      ++under.layers_;
    }
    if (auto* clip = std::get_if<draw::PushClip>(&c); clip && !clip->radius.is_zero()) {
      // Its window rectangle, cut by the clips around it, has its corners
      // where the clip's own corners are or beyond them.
      const Radius& r = clip->radius;
      const float corner = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left}) * scale + 1;
      const Rect& b = e.bounds;
      under.open_.push_back({e.end, false, {b.x, b.y + corner, b.width, b.height - 2 * corner},
                             {b.x + corner, b.y, b.width - 2 * corner, b.height}});
    }
    if (draw::is_drawing(c) && !visit(i, c, e, under)) return;
    ++i;
  }
}

template <class Visit>
void walk_under(const DisplayList& list, std::size_t end, const Rect& area, Visit visit) {
  walk_under(list, end, area, visit, 0);
}

// The part of a scope's area under which, before its content is drawn, lies
// what a move by `delta` leaves as it is: the window's background or an
// opaque quad, plain along the move, with nothing else drawn over that part
// before the scope. Moving the pixels of that part moves the backdrop onto
// itself. An opaque quad is plain wherever it covers, whatever lies under
// it (a page over the whole window hides the screen beneath): one drawn at
// the window's own level at `from` that is so over the whole area leaves
// what lies under it unread.
Rect plain_backdrop(const DisplayList& list, const draw::Scope& scope, Vector delta, std::size_t from = 0) {
  std::size_t begin = 0;
  if (from > 0 && from < scope.begin) {
    const auto* q = std::get_if<draw::FillQuad>(&list.commands()[from]);
    if (q && plain_along(*q, list.extents()[from], scope.area, delta).contains(scope.area)) begin = from;
  }
  Rect plain = scope.area;
  walk_under(list, scope.begin, scope.area,
             [&](std::size_t, const draw::Command& c, const draw::Extent& e, const Under& under) {
               const bool blending = under.blending();
               const auto* q = std::get_if<draw::FillQuad>(&c);
               if (!e.bounds.intersects(plain) && (!q || blending)) return true;
               // Where it leaves what was there, or where it covers it plainly.
               Rect keep = largest_outside(plain, e.bounds);
               if (q && !blending) keep = larger(keep, plain_along(*q, e, scope.area, delta));
               plain = keep;
               return true;
             },
             begin);
  return plain;
}

// The bands of a moved area (whole pixels) whose pixels a move along y
// changes: the lines where the frame before draws anything from the moved
// scope on (its content and what lies over it), at a pixel or at the one
// that moves onto it, each as wide as what is drawn on those lines. Under
// the rest lies the backdrop alone, plain along the move. None when a
// sideways move or what is drawn leaves too little out to be worth it.
std::vector<Rect> moving_bands(const DisplayList& list, std::size_t from, std::size_t to, Rect area, Vector delta) {
  if (delta.x != 0 || area.height <= 0) return {};
  const auto lines = std::size_t(area.height);
  std::vector<float> left(lines, area.right()), right(lines, area.x);
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  auto reach = [&](Rect r) {
    for (auto y = std::size_t(r.y - area.y), end = std::size_t(r.bottom() - area.y); y < end && y < lines; ++y) {
      left[y] = std::min(left[y], r.x);
      right[y] = std::max(right[y], r.right());
    }
  };
  for (std::size_t k = from; k < to && k < commands.size(); ++k) {
    if (!draw::is_drawing(commands[k])) continue;
    const Rect& b = extents[k].bounds;
    const Rect at = outer_pixels(b).intersection(area), moved_to = outer_pixels(b.translate(delta)).intersection(area);
    // A command and where it moves to mostly overlap (a move up or down
    // keeps its columns): their lines are walked once, as one span.
    if (!at.empty() && !moved_to.empty() &&
        std::max(at.y, moved_to.y) <= std::min(at.bottom(), moved_to.bottom())) {
      reach(at.unite(moved_to));
      continue;
    }
    if (!at.empty()) reach(at);
    if (!moved_to.empty()) reach(moved_to);
  }
  std::vector<Rect> bands;
  float moved = 0;
  for (std::size_t y = 0; y < lines; ++y) {
    if (right[y] <= left[y]) continue;
    moved += right[y] - left[y];
    const float top = area.y + float(y);
    Rect* last = bands.empty() ? nullptr : &bands.back();
    if (last && last->bottom() == top && last->x == left[y] && last->right() == right[y]) last->height += 1;
    else bands.push_back({left[y], top, right[y] - left[y], 1});
  }
  if (moved > move_bands_share * area.width * area.height) return {};
  return bands;
}

// What drawing the union of two rectangles draws that neither holds
// (below zero when they overlap).
float waste(Rect a, Rect b) { return area_of(a.unite(b)) - area_of(a) - area_of(b); }

// Merges overlapping and near rectangles (one draw is cheaper than two),
// unless their union draws much that neither holds: a thin strip beside a
// wide one would draw the whole box they span, and a small one beside a
// large one (an icon moved beside a panel that opens) the band between
// them, then, one after the other, that of each of its neighbours.
std::vector<Rect> merge(std::vector<Rect> rects) {
  auto worth = [](Rect a, Rect b) {
    if (!a.expand(8).intersects(b)) return false;
    const float wasted = waste(a, b);
    return wasted <= merge_waste_share * (area_of(a) + area_of(b)) + merge_waste_pixels &&
           wasted <= merge_waste_of_smaller * std::min(area_of(a), area_of(b)) + merge_waste_pixels;
  };
  // The first pair worth it, in order, is drawn as one, until none is.
  // After a merge only the grown rectangle can be worth it with one before
  // it: the pairs between those before it were weighed already.
  for (std::size_t i = 0; i < rects.size();) {
    std::size_t j = i + 1;
    while (j < rects.size() && !worth(rects[i], rects[j])) ++j;
    if (j == rects.size()) {
      ++i;
      continue;
    }
    rects[i] = rects[i].unite(rects[j]);
    rects.erase(rects.begin() + long(j));
    for (std::size_t k = 0; k < i;) {
      if (!worth(rects[k], rects[i])) {
        ++k;
        continue;
      }
      rects[k] = rects[k].unite(rects[i]);
      rects.erase(rects.begin() + long(i));
      i = k;
      k = 0;
    }
  }
  if (rects.size() > max_paired_rects) {
    Rect all = rects[0];
    for (auto& r : rects) all = all.unite(r);
    return {all};
  }
  // Too many: the pairs that waste least are drawn as one.
  while (rects.size() > max_rects) {
    std::size_t best_i = 0, best_j = 1;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        if (waste(rects[i], rects[j]) < waste(rects[best_i], rects[best_j])) best_i = i, best_j = j;
    rects[best_i] = rects[best_i].unite(rects[best_j]);
    rects.erase(rects.begin() + long(best_j));
  }
  return rects;
}

}  // namespace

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

std::vector<Rect> without_overlaps(std::span<const Rect> rects) {
  std::vector<Rect> out, pieces, rest;
  for (const Rect& r : rects) {
    pieces.assign(1, r);
    for (const Rect& kept : out) {
      if (!kept.intersects(r)) continue;
      rest.clear();
      for (const Rect& p : pieces) subtract(p, kept, rest);
      pieces.swap(rest);
    }
    for (const Rect& p : pieces)
      if (!p.empty()) out.push_back(p);
  }
  return out;
}

namespace {
// Each of `parts` that the box at command `i` covers plainly starts from it.
void start_under_box(std::span<VisiblePart> parts, std::size_t i, const draw::FillQuad& q, const draw::Extent& e) {
  for (VisiblePart& p : parts)
    if (plain_inside(q, e, p.area).contains(p.area)) p.first = i;
}
}  // namespace

void first_visible(const DisplayList& list, std::span<VisiblePart> parts, std::size_t begin) {
  if (parts.empty()) return;
  Rect area = parts[0].area;
  for (VisiblePart& p : parts) {
    p.first = begin;
    area = area.unite(p.area);
  }
  walk_under(
      list, list.commands().size(), area,
      [&](std::size_t i, const draw::Command& c, const draw::Extent& e, const Under& under) {
        if (const auto* q = std::get_if<draw::FillQuad>(&c); q && !under.blending()) start_under_box(parts, i, *q, e);
        return true;
      },
      begin);
}

std::size_t first_visible(const DisplayList& list, Rect area) {
  VisiblePart part{area};
  first_visible(list, std::span(&part, 1));
  return part.first;
}

std::vector<VisiblePart> visible_parts(const DisplayList& list, Rect area, std::size_t end,
                                       const std::function<bool(const draw::Picture&)>& opaque,
                                       std::size_t begin) {
  std::vector<VisiblePart> parts{{area, begin}};
  walk_under(list, std::min(end, list.commands().size()), area,
             [&](std::size_t i, const draw::Command& c, const draw::Extent& e, const Under& under) {
               if (const auto* q = std::get_if<draw::FillQuad>(&c)) {
                 // Drawn where it covers a part, its border band and a
                 // rounded clip's straight edges included, it hides
                 // everything under it there.
                 if (!under.see_through())
                   for (VisiblePart& p : parts)
                     if (under.clear_of_corners(opaque_inside(*q, e, p.area)).contains(p.area)) p.first = i;
                 return true;
               }
               const auto* picture = std::get_if<draw::Picture>(&c);
               if (!picture || under.see_through() || picture->how.opacity < 1 || !picture->how.radius.is_zero() ||
                   !opaque || !opaque(*picture))
                 return true;
               // The whole pixels it covers (its extent reaches a pixel
               // further), clear of any rounded clip's corners.
               const Rect& b = picture->bounds;
               const float scale = e.drawn.width / (b.width + 2);
               const Rect placed{e.drawn.x + scale, e.drawn.y + scale, b.width * scale, b.height * scale};
               const Rect cover =
                   inner_pixels(under.clear_of_corners(placed.intersection(e.bounds).intersection(area)));
               if (cover.empty()) return true;
               for (std::size_t k = 0, count = parts.size(); k < count; ++k) {
                 VisiblePart& p = parts[k];
                 if (cover.contains(p.area)) {
                   p.first = i;
                   continue;
                 }
                 const Rect hidden = cover.intersection(p.area);
                 if (area_of(hidden) < split_least_share * area_of(p.area) || area_of(hidden) < split_least_pixels ||
                     parts.size() + 4 > max_parts)
                   continue;
                 std::vector<Rect> rest;
                 subtract(p.area, hidden, rest);
                 const std::size_t first = p.first;
                 p = {hidden, i};
                 for (const Rect& r : rest) parts.push_back({r, first});
               }
               return true;
             },
             begin);
  return parts;
}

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

namespace {

// The commands of a list that count: from `begin` up to `end`.
struct Part {
  const DisplayList& list;
  std::size_t begin, end;
  bool holds(std::size_t command) const { return command >= begin && command < end; }
};

// A move writes no line that is drawn again after it anyway: the lines of a
// band that a rectangle drawn again spans across the band's whole width are
// left out of the band (a row lit or put out under a still pointer as the
// feed moves is drawn again whole, so its old pixels need not move first).
// A move keeps its bands when none would be left (no bands would mean the
// whole area). Only a move whose area no other move's meets is cut: moves
// apply in order, and one may read what another wrote.
void leave_out_redrawn(Damage& d) {
  for (Damage::Move& m : d.moves) {
    const bool alone = std::none_of(d.moves.begin(), d.moves.end(), [&](const Damage::Move& other) {
      return &other != &m && other.area.intersects(m.area);
    });
    if (!alone || m.bands.empty()) continue;
    std::vector<Rect> bands = m.bands, rest;
    for (const Rect& r : d.rects) {
      rest.clear();
      for (const Rect& b : bands) {
        const float top = std::max(b.y, r.y), bottom = std::min(b.bottom(), r.bottom());
        if (r.x > b.x || r.right() < b.right() || bottom <= top) {
          rest.push_back(b);
          continue;
        }
        if (top > b.y) rest.push_back({b.x, b.y, b.width, top - b.y});
        if (bottom < b.bottom()) rest.push_back({b.x, bottom, b.width, b.bottom() - bottom});
      }
      bands.swap(rest);
    }
    if (!bands.empty()) m.bands = std::move(bands);
  }
}

Damage diff(const Part& b_part, const Part& a_part, Size window) {
  const DisplayList& before = b_part.list;
  const DisplayList& after = a_part.list;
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
  auto in_b = [&](std::uint32_t scope) { return scope == 0 || b_part.holds(bs[scope].begin); };
  auto in_a = [&](std::uint32_t scope) { return scope == 0 || a_part.holds(as[scope].begin); };

  // Scrolled areas, matched by identity. One moved as a whole inside a
  // parent that stayed, drawn as it is over one colour, has its pixels moved.
  std::unordered_map<std::uint64_t, std::uint32_t> by_identity;
  for (std::uint32_t i = 1; i < bs.size(); ++i)
    if (in_b(i)) by_identity.emplace(bs[i].identity, i);
  std::vector<std::uint32_t> counterpart(as.size(), none), back(bs.size(), none);
  counterpart[0] = back[0] = 0;
  for (std::uint32_t j = 1; j < as.size(); ++j)
    if (auto it = by_identity.find(as[j].identity); in_a(j) && it != by_identity.end() && back[it->second] == none) {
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
    if (delta == Vector{} || !whole(delta) || !parent_still || !as[j].rigid || !bs[i].rigid ||
        !(as[j].area == bs[i].area))
      continue;
    // Only the part over a plain backdrop in both frames moves; the rest of
    // the area (a border band, a rounded corner) is drawn again.
    const Rect area = inner_pixels(as[j].area.intersection(screen)
                                       .intersection(plain_backdrop(before, bs[i], delta, b_part.begin))
                                       .intersection(plain_backdrop(after, as[j], delta, a_part.begin)));
    if (area.empty() || std::abs(delta.x) >= area.width || std::abs(delta.y) >= area.height) continue;
    moved_in[j] = j;
    moves[j] = {area, delta, moving_bands(before, bs[i].begin, b_part.end, area, delta)};
    d.moves.push_back(moves[j]);
    // What of the area stays (edge pixels only partly its own, what lies
    // over a border) is drawn again, and so is what the move uncovers.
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
  for (auto k = std::uint32_t(b_part.begin); k < be.size() && k < b_part.end; ++k)
    if (draw::is_drawing(before.commands()[k])) b.emplace_back(be[k].hash, k);
  for (auto k = std::uint32_t(a_part.begin); k < ae.size() && k < a_part.end; ++k)
    if (draw::is_drawing(after.commands()[k])) a.emplace_back(ae[k].hash, k);
  matched += b.size() + a.size();
  std::sort(b.begin(), b.end());
  std::sort(a.begin(), a.end());
  // Those that went and came outside the moved areas, paired by where they
  // land and how they look: one drawn again at the same pixels changed none
  // (a scrolled area that grew or shrank at its top moves its content's
  // coordinates and leaves the rows where they were). Of the boxes left, one
  // of the same look at the same top left corner in both frames grew or
  // shrank: it is drawn again only where its pixels change.
  std::vector<bool> kept_b, kept_a;  // empty while none is paired
  {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> went, came;
    for (std::size_t x = 0, y = 0; x < b.size() || y < a.size();) {
      if (y == a.size() || (x < b.size() && b[x].first < a[y].first)) {
        const auto& e = be[b[x].second];
        if (e.styled && moved_before(e.scope) == none) went.emplace_back(placed_hash(e), b[x].second);
        ++x;
      } else if (x == b.size() || a[y].first < b[x].first) {
        const auto& e = ae[a[y].second];
        if (e.styled && moved_after(e.scope) == none) came.emplace_back(placed_hash(e), a[y].second);
        ++y;
      } else {
        ++x, ++y;
      }
    }
    auto keep = [&](std::uint32_t in_before, std::uint32_t in_after) {
      if (kept_b.empty()) kept_b.resize(be.size()), kept_a.resize(ae.size());
      kept_b[in_before] = kept_a[in_after] = true;
    };
    std::sort(went.begin(), went.end());
    std::sort(came.begin(), came.end());
    for (std::size_t x = 0, y = 0; x < went.size() && y < came.size();) {
      if (went[x].first < came[y].first) ++x;
      else if (came[y].first < went[x].first) ++y;
      else keep(went[x++].second, came[y++].second);
    }
    // The boxes left, by look and top left corner.
    auto corners = [&](const auto& commands, const auto& extents, auto& listed, const std::vector<bool>& kept) {
      std::size_t n = 0;
      for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::uint32_t k = listed[i].second;
        if (!kept.empty() && kept[k]) continue;
        if (const auto p = resizable_quad(commands[k], extents[k]))
          listed[n++] = {Hasher{extents[k].styled}.mix(p->box.x).mix(p->box.y).h, k};
      }
      listed.resize(n);
      std::sort(listed.begin(), listed.end());
    };
    corners(before.commands(), be, went, kept_b);
    corners(after.commands(), ae, came, kept_a);
    std::vector<Rect> changed;
    for (std::size_t x = 0, y = 0; x < went.size() && y < came.size();) {
      if (went[x].first < came[y].first) ++x;
      else if (came[y].first < went[x].first) ++y;
      else {
        const std::uint32_t i = went[x++].second, j = came[y++].second;
        changed.clear();
        resized_damage(*resizable_quad(before.commands()[i], be[i]), be[i], *resizable_quad(after.commands()[j], ae[j]),
                       ae[j], changed);
        float area = 0;
        for (const Rect& r : changed) area += area_of(r);
        if (area >= area_of(be[i].bounds) + area_of(ae[j].bounds)) continue;
        keep(i, j);
        for (const Rect& r : changed) add(r);
      }
    }
  }
  std::size_t x = 0, y = 0;
  while (x < b.size() || y < a.size()) {
    if (y == a.size() || (x < b.size() && b[x].first < a[y].first)) {
      if (kept_b.empty() || !kept_b[b[x].second]) add(stale(be[b[x].second]));
      ++x;
    } else if (x == b.size() || a[y].first < b[x].first) {
      if (kept_a.empty() || !kept_a[a[y].second]) add(ae[a[y].second].bounds);
      ++y;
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
    for (std::size_t k = as[j].end; k < ae.size() && k < a_part.end; ++k)
      if (draw::is_drawing(after.commands()[k]) && ae[k].bounds.intersects(mv.area)) add(ae[k].bounds.intersection(mv.area));
    const draw::Scope& old = bs[counterpart[j]];
    for (std::size_t k = old.end; k < be.size() && k < b_part.end; ++k)
      if (draw::is_drawing(before.commands()[k]) && be[k].bounds.intersects(mv.area))
        add(be[k].bounds.intersection(mv.area).translate(mv.delta).intersection(mv.area));
  }

  d.rects = merge(std::move(rects));
  if (d.repainted_area(window) > full_share * screen.width * screen.height) return Damage::everything();
  leave_out_redrawn(d);
  return d;
}

// Whether a box of one colour drawn straight covers the window as a layer
// does: see-through over all of it, or opaque over nine tenths of it.
constexpr float cover_share = 0.9f;
bool covers_window(const draw::FillQuad& q, const draw::Extent& e, Rect screen) {
  const auto* colour = std::get_if<Color>(&q.background);
  if (!colour || q.quad.shadow.color.a > 0 || (q.quad.border.width > 0 && q.quad.border.color.a > 0)) return false;
  if (colour->a < 1) return q.quad.border.radius.is_zero() && e.bounds.contains(screen);
  // Opaque: what it shows of its colour alone.
  return area_of(plain_inside(q, e, screen)) >= cover_share * area_of(screen);
}

// Whether the commands before `end` draw the same in both frames, in the
// same scrolled areas at the same offsets: what lies under the layer of a
// page that stays over it, the screen beneath unchanged, is compared in one
// walk of the commands rather than matched command by command.
bool same_until(const DisplayList& before, const DisplayList& after, std::size_t end) {
  const auto& be = before.extents();
  const auto& ae = after.extents();
  if (end > be.size() || end > ae.size()) return false;
  for (std::size_t k = 0; k < end; ++k)
    if (be[k].hash != ae[k].hash || !(be[k].bounds == ae[k].bounds) || be[k].scope != ae[k].scope ||
        be[k].end != ae[k].end)
      return false;
  const auto& bs = before.scopes();
  const auto& as = after.scopes();
  for (std::size_t i = 1; i < bs.size() && i < as.size() && (bs[i].begin < end || as[i].begin < end); ++i)
    if (bs[i].begin != as[i].begin || bs[i].identity != as[i].identity || !(bs[i].area == as[i].area) ||
        !(bs[i].offset == as[i].offset) || bs[i].rigid != as[i].rigid)
      return false;
  // A scope one frame opens before `end` and the other does not.
  const auto opened = [end](const std::vector<draw::Scope>& scopes) {
    std::size_t n = 0;
    while (n + 1 < scopes.size() && scopes[n + 1].begin < end) ++n;
    return n;
  };
  return opened(bs) == opened(as);
}

}  // namespace

Rect plain_part(const DisplayList& list, std::size_t command, Rect within) {
  if (command >= list.commands().size()) return {};
  const auto* q = std::get_if<draw::FillQuad>(&list.commands()[command]);
  return q ? plain_inside(*q, list.extents()[command], within) : Rect{};
}

Rect hidden_part(const DisplayList& list, Rect area, std::size_t from) {
  Rect best;
  walk_under(
      list, list.commands().size(), area,
      [&](std::size_t, const draw::Command& c, const draw::Extent& e, const Under& under) {
        const auto* q = std::get_if<draw::FillQuad>(&c);
        if (!q || under.blending()) return true;
        const Rect plain = inner_pixels(plain_inside(*q, e, area));
        if (!plain.empty() && area_of(plain) >= area_of(best)) best = plain;
        return true;
      },
      from);
  return best;
}

std::optional<std::uint32_t> layer_split(const DisplayList& list, Size window) {
  const Rect screen{0, 0, window.width, window.height};
  const auto& commands = list.commands();
  const auto& extents = list.extents();
  std::optional<std::uint32_t> split;
  // The window's own level: groups are stepped over whole.
  for (std::size_t i = 0; i < commands.size();) {
    const draw::Command& c = commands[i];
    if (draw::is_push(c)) {
      i = std::max<std::size_t>(extents[i].end, i + 1);
      continue;
    }
    if (auto* q = std::get_if<draw::FillQuad>(&c); q && i > 0 && covers_window(*q, extents[i], screen))
      split = std::uint32_t(i);
    ++i;
  }
  return split;
}

std::size_t commands_matched() { return matched; }

Damage damage_between(const DisplayList& before, const DisplayList& after, Size window) {
  const std::size_t nb = before.commands().size(), na = after.commands().size();
  const std::optional<std::uint32_t> under_before = layer_split(before, window);
  const std::optional<std::uint32_t> under_after = layer_split(after, window);
  if (!under_before && !under_after) return diff({before, 0, nb}, {after, 0, na}, window);
  const std::size_t sb = under_before.value_or(std::uint32_t(nb)), sa = under_after.value_or(std::uint32_t(na));
  // The picture of what lies under the layer, from the frame before (all of
  // it, when it had no layer: the window shows it) to this one, and the
  // layer itself.
  const Damage picture = sb == sa && same_until(before, after, sb) ? Damage{} : diff({before, 0, sb}, {after, 0, sa}, window);
  // A layer that came or went changes the window whole: its first box alone
  // covers most of it. Its commands need no matching then.
  const Damage layer = under_before.has_value() != under_after.has_value()
                           ? Damage::everything()
                           : diff({before, sb, nb}, {after, sa, na}, window);
  const Rect screen{0, 0, window.width, window.height};
  // The window is drawn again where the layer changed, and where the
  // picture changed unless an opaque page at the foot of the layer hid it
  // there in both frames; only the layer's own areas move there.
  Damage d;
  std::vector<Rect> rects = layer.full ? std::vector<Rect>{screen} : layer.rects;
  std::vector<Rect> under = picture.full ? std::vector<Rect>{screen} : picture.rects;
  if (!picture.full)
    for (const Damage::Move& m : picture.moves) under.push_back(m.area);
  const Rect hidden = under_before && under_after ? plain_part(before, sb, screen).intersection(plain_part(after, sa, screen))
                                                  : Rect{};
  for (const Rect& r : under) subtract(r, inner_pixels(hidden), rects);
  if (!layer.full) d.moves = layer.moves;
  d.rects = merge(std::move(rects));
  if (layer.full || d.repainted_area(window) > full_share * screen.width * screen.height) d = Damage::everything();
  Damage::Beneath& b = d.beneath.emplace();
  b.split = std::uint32_t(sa);
  b.moves = picture.moves;
  b.rects = picture.rects;
  b.full = picture.full;
  b.from_window = !under_before;
  b.keep = under_after.has_value();
  return d;
}

Damage damage_everything(const DisplayList& after, Size window) {
  Damage d = Damage::everything();
  if (const auto split = layer_split(after, window)) {
    Damage::Beneath& b = d.beneath.emplace();
    b.split = *split;
    b.full = true;
  }
  return d;
}

Damage whole_again(const Damage& d) {
  Damage out = Damage::everything();
  // A layer that went leaves no picture to draw.
  if (d.beneath && d.beneath->keep) {
    Damage::Beneath& b = out.beneath.emplace();
    b.split = d.beneath->split;
    b.full = true;
  }
  return out;
}

Damage moves_on_device(Damage d, float ratio) {
  const auto whole_on_device = [&](float v) {
    const float px = v * ratio;
    return std::abs(px - std::round(px)) < 1e-3f;
  };
  const auto settle = [&](std::vector<Damage::Move>& moves, std::vector<Rect>& rects) {
    std::erase_if(moves, [&](const Damage::Move& m) {
      if (whole_on_device(m.delta.x) && whole_on_device(m.delta.y)) return false;
      if (m.bands.empty()) rects.push_back(m.area);
      else rects.insert(rects.end(), m.bands.begin(), m.bands.end());
      return true;
    });
  };
  // A window drawn whole may still move the picture under its layer (the
  // rows scrolled under a dialog's backdrop): that move is settled too.
  if (!d.full) settle(d.moves, d.rects);
  if (d.beneath && !d.beneath->full) settle(d.beneath->moves, d.beneath->rects);
  return d;
}

}  // namespace tk
