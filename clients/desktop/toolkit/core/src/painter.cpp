// Paths, the style box helper and the recording display list.

#include <cmath>
#include <cstring>
#include <iterator>

#include "tk/display_list.hpp"
#include "hasher.hpp"

namespace tk {

// ---- paths ----

Path& Path::move_to(Point p) {
  // A segment has room for three points, and its kind says how many count. The unused ones keep
  // their default value, which lets equality compare all three.
  segments_.push_back({Segment::Kind::Move, {p}});
  return *this;
}
Path& Path::line_to(Point p) {
  segments_.push_back({Segment::Kind::Line, {p}});
  return *this;
}
Path& Path::quad_to(Point c, Point to) {
  segments_.push_back({Segment::Kind::Quad, {c, to}});
  return *this;
}
Path& Path::cubic_to(Point c1, Point c2, Point to) {
  segments_.push_back({Segment::Kind::Cubic, {c1, c2, to}});
  return *this;
}
Path& Path::close() {
  segments_.push_back({Segment::Kind::Close, {}});
  return *this;
}

// Also takes a negative sweep: the step and the handle length both turn negative, so the curve
// runs the other way round.
Path& Path::arc(Point c, float r, float start, float end) {
  // Cubic pieces of at most a quarter turn each.
  const float sweep = end - start;
  // At least one piece, so a sweep of zero does not divide by zero below. Three quarters of a turn
  // take three pieces, a full turn four.
  const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (3.14159265f / 2))));
  const float step = sweep / float(pieces);
  // Handle length, as a share of the radius, for a cubic that follows a circle: about 0.5523 for a
  // quarter turn.
  const float k = 4.f / 3.f * std::tan(step / 4);
  auto at = [&](float a) { return Point{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
  Point first = at(start);
  // An open path is joined to the arc's start by a straight line; the rounded rectangle is built
  // on this.
  if (segments_.empty() || segments_.back().kind == Segment::Kind::Close) move_to(first);
  else line_to(first);
  for (int i = 0; i < pieces; ++i) {
    float a0 = start + step * float(i), a1 = a0 + step;
    Point p0 = at(a0), p1 = at(a1);
    Point c1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
    Point c2{p1.x + k * r * std::sin(a1), p1.y - k * r * std::cos(a1)};
    cubic_to(c1, c2, p1);
  }
  return *this;
}

Path& Path::rectangle(Rect r) {
  return move_to(r.position()).line_to({r.right(), r.y}).line_to({r.right(), r.bottom()}).line_to({r.x, r.bottom()}).close();
}

Path& Path::rounded_rectangle(Rect r, Radius radius) {
  // No corner may pass half the shorter side, or neighbours would overlap: 100 by 20 with a radius
  // of 30 gets 10.
  const float limit = std::min(r.width, r.height) / 2;
  const float tl = std::min(radius.top_left, limit), tr = std::min(radius.top_right, limit);
  const float br = std::min(radius.bottom_right, limit), bl = std::min(radius.bottom_left, limit);
  const float pi = 3.14159265f;
  move_to({r.x + tl, r.y});
  line_to({r.right() - tr, r.y});
  // A corner of radius zero needs no arc, since the two sides already meet in its point.
  if (tr > 0) arc({r.right() - tr, r.y + tr}, tr, -pi / 2, 0);
  line_to({r.right(), r.bottom() - br});
  if (br > 0) arc({r.right() - br, r.bottom() - br}, br, 0, pi / 2);
  line_to({r.x + bl, r.bottom()});
  if (bl > 0) arc({r.x + bl, r.bottom() - bl}, bl, pi / 2, pi);
  line_to({r.x, r.y + tl});
  if (tl > 0) arc({r.x + tl, r.y + tl}, tl, pi, 3 * pi / 2);
  return close();
}

Path& Path::circle(Point c, float r) {
  move_to({c.x + r, c.y});
  arc(c, r, 0, 2 * 3.14159265f);
  return close();
}

Path Path::transformed(const Transformation& t) const {
  Path out = *this;
  for (auto& s : out.segments_)
    for (auto& p : s.points) p = t.apply(p);
  return out;
}

bool operator==(const Path& a, const Path& b) {
  if (a.segments_.size() != b.segments_.size()) return false;
  for (std::size_t i = 0; i < a.segments_.size(); ++i) {
    const auto &x = a.segments_[i], &y = b.segments_[i];
    if (x.kind != y.kind || !(x.points[0] == y.points[0]) || !(x.points[1] == y.points[1]) ||
        !(x.points[2] == y.points[2]))
      return false;
  }
  return true;
}

// ---- style boxes ----

void draw_background(Painter& p, Rect bounds, const std::optional<Background>& background, const Border& border,
                     const Shadow& shadow, bool snap) {
  // Nothing is drawn unless a fill, a border or a shadow has some alpha. A gradient counts as a
  // fill without a look at its stops.
  const bool has_shadow = shadow.color.a > 0;
  const bool has_border = border.width > 0 && border.color.a > 0;
  bool has_fill = false;
  if (background) {
    if (auto* c = std::get_if<Color>(&*background)) has_fill = c->a > 0;
    else has_fill = true;
  }
  if (!has_fill && !has_border && !has_shadow) return;
  // The quad carries border and shadow as well, so these are still drawn, over a transparent fill,
  // when there is no visible background.
  p.fill_quad(Quad{bounds, border, shadow, snap}, has_fill ? *background : Background{Color::transparent()});
}

// ---- display list ----

namespace {

// The clip before anything narrows it; the list is not told the window's size.
constexpr Rect everywhere{-1e9f, -1e9f, 2e9f, 2e9f};

// A transform here only scales and moves, so a rectangle stays upright: 10 by 5 at scale 2 becomes
// 20 by 10.
Rect map(const Transformation& t, Rect r) {
  Point p = t.apply(r.position());
  return {p.x, p.y, r.width * t.scale, r.height * t.scale};
}

// The points a path goes through or is pulled towards: its curves stay inside.
Rect path_bounds(const Path& path) {
  bool any = false;
  float l = 0, t = 0, r = 0, b = 0;
  for (auto& s : path.segments()) {
    // Only the points its kind uses may count; the spare ones would pull the bounds towards the
    // origin.
    int n = s.kind == Path::Segment::Kind::Close ? 0
            : s.kind == Path::Segment::Kind::Cubic ? 3
            : s.kind == Path::Segment::Kind::Quad  ? 2
                                                   : 1;
    for (int i = 0; i < n; ++i) {
      const Point& p = s.points[i];
      // The first point sets all four edges, so that the zeros they start from are not taken as a
      // point. A path without points gives an empty rectangle.
      if (!any) l = r = p.x, t = b = p.y, any = true;
      l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
  }
  return {l, t, r - l, b - t};
}

}  // namespace

Rect draw::reach(const Quad& q) {
  // Edges rounded to whole pixels and smoothed reach a pixel further; a
  // blurred shadow about three standard deviations.
  Rect bounds = q.bounds.expand(1);
  // A blur radius of 10 widens the moved shadow by 15 + 2 = 17 on each side.
  if (q.shadow.color.a > 0)
    bounds = bounds.unite(q.bounds.translate({q.shadow.offset_x, q.shadow.offset_y})
                              .expand(std::ceil(1.5f * q.shadow.blur_radius) + 2));
  return bounds;
}

DisplayList::DisplayList() { clear(); }

// Leaves one root scope and one root frame. The rest of the list counts on frames_ never being
// empty, and pop() never removes the last one.
void DisplayList::clear() {
  commands_.clear();
  extents_.clear();
  const std::uint64_t seed = Hasher{}.mix(std::uint64_t{1}).h;
  scopes_.assign(1, draw::Scope{seed, everywhere, {}, 0, 0, 0, true});
  frames_.assign(1, Frame{seed, seed, {}, everywhere, 0, 0, true});
  hash_ = 0xcbf29ce484222325ull;
  deferred_.clear();
  top_flushes_ = 0;
  live_ = false;
}

// Remembers how many pushes are open now; pop() uses this to draw the entry before the scope
// around it closes.
void DisplayList::defer(std::function<void()> draw) { deferred_.emplace_back(frames_.size() - 1, std::move(draw)); }

// Runs the entries at the end of the queue that were deferred at this depth or deeper, in the
// order they came in. Those of outer scopes stay queued.
void DisplayList::flush_from(std::size_t depth) {
  // What is drawn now may defer more at this depth: drawn in the same pass.
  while (!deferred_.empty() && deferred_.back().first >= depth) {
    auto first = deferred_.end();
    while (first != deferred_.begin() && std::prev(first)->first >= depth) --first;
    // Moved out of the queue before any of them runs, because a draw may defer more and so change
    // the queue while it is walked.
    std::vector<std::pair<std::size_t, std::function<void()>>> due(std::make_move_iterator(first),
                                                                    std::make_move_iterator(deferred_.end()));
    deferred_.erase(first, deferred_.end());
    for (auto& d : due) d.second();
  }
}

void DisplayList::mix(float v) { mix(Hasher{}.mix(v).h); }
void DisplayList::mix(Color c) { mix(Hasher{}.mix(c).h); }

// Takes the rectangle in the current frame's coordinates and maps it to the window's, which
// add_drawn() expects.
void DisplayList::add(draw::Command c, std::uint64_t content, std::uint64_t look, Rect local) {
  add_drawn(std::move(c), content, look, map(frames_.back().transform, local));
}

// Records a drawing with its keys. The content hash covers the whole command, position included;
// the look leaves the position out, and 0 means the command has none.
void DisplayList::add_drawn(draw::Command c, std::uint64_t content, std::uint64_t look, Rect drawn) {
  const Frame& f = frames_.back();
  const Rect shown = drawn.intersection(f.clip);
  // What no pixel of the window shows is not kept.
  if (shown.empty()) return;
  // The context holds the pushes around the command, so the same drawing inside another clip or
  // transform gets another key.
  const std::uint64_t h = Hasher{f.context}.mix(content).h;
  mix(h);
  // Square clips shape its pixels only by where they cut it, which the
  // damage adds from the extent's bounds.
  const std::uint64_t styled = look ? Hasher{f.window}.mix(look).h | 1 : 0;
  // Extents and commands grow together, one extent for each command, so one index serves both. A
  // drawing ends right after itself.
  extents_.push_back({h, shown, drawn, f.scope, std::uint32_t(commands_.size() + 1), content, look, styled});
  commands_.push_back(std::move(c));
}

// Opens a frame the caller has copied from the top one and changed. The push is kept even when its
// clip is empty, so that its pop still finds it.
void DisplayList::push(draw::Command c, std::uint64_t content, Frame next) {
  const Frame& f = frames_.back();
  const std::uint64_t h = Hasher{f.context}.mix(content).h;
  mix(h);
  // Everything recorded inside is keyed from this hash until the pop brings the outer context
  // back.
  next.context = h;
  next.push = std::uint32_t(commands_.size());
  // The end is 0 for now; pop() fills it in.
  extents_.push_back({h, next.clip, next.clip, f.scope, 0, content});
  commands_.push_back(std::move(c));
  frames_.push_back(next);
}

void DisplayList::pop() {
  // A pop without its push draws nothing.
  if (frames_.size() < 2) return;
  // What floats inside the scope is drawn before it closes.
  flush_from(frames_.size() - 1);
  const Frame f = frames_.back();
  frames_.pop_back();
  // Counted after the flush, which may have added commands, and one past the pop about to be
  // stored: a push at 3, drawings at 4 and 5 and the pop at 6 give 7.
  const auto end = std::uint32_t(commands_.size() + 1);
  extents_[f.push].end = end;
  // Only a scroll opens a scope of its own. Other frames share the scope around them and must not
  // end it.
  if (std::holds_alternative<draw::PushScroll>(commands_[f.push])) scopes_[f.scope].end = end;
  mix(std::uint64_t{20});
  extents_.push_back({0, {}, {}, frames_.back().scope, end});
  commands_.push_back(draw::Pop{});
}

// Hashes the quad twice, once with its bounds and once without, so that a quad that has only moved
// keeps its look. A field that changes the pixels belongs in both.
void DisplayList::fill_quad(const Quad& q, const Background& bg) {
  Hasher h;
  h.mix(std::uint64_t{10}).mix(q.bounds).mix(q.border.color).mix(q.border.width).mix(q.border.radius);
  h.mix(q.shadow.color).mix(q.shadow.offset_x).mix(q.shadow.offset_y).mix(q.shadow.blur_radius);
  h.mix(std::uint64_t(q.snap)).mix(bg);
  // Its look apart from where it stands and how large it is: the reach it
  // is drawn at holds both.
  Hasher look;
  look.mix(std::uint64_t{10}).mix(q.border.color).mix(q.border.width);
  look.mix(q.border.radius).mix(q.shadow.color).mix(q.shadow.offset_x).mix(q.shadow.offset_y);
  look.mix(q.shadow.blur_radius).mix(std::uint64_t(q.snap)).mix(bg);
  add(draw::FillQuad{q, bg}, h.h, look.h, draw::reach(q));
}

// An empty paragraph records nothing. The fingerprint stands for the text in the hashes, and the
// ink bounds, moved to where it is drawn, give its extent.
void DisplayList::draw_paragraph(const Paragraph& text, Point at, Color color) {
  if (!text) return;
  Hasher h;
  h.mix(std::uint64_t{11}).mix(text.fingerprint()).mix(at).mix(color);
  const std::uint64_t look = Hasher{}.mix(std::uint64_t{11}).mix(text.fingerprint()).mix(color).h;
  add(draw::Text{text, at, color}, h.h, look, text.ink_bounds().translate({at.x, at.y}));
}

void DisplayList::draw_image(const Image& image, Rect bounds, const ImageDraw& how) {
  Hasher h;
  h.mix(std::uint64_t{12}).mix(image.id()).mix(bounds).mix(how.opacity).mix(std::uint64_t(how.filter)).mix(how.radius);
  if (how.source) h.mix(*how.source);
  if (how.made_aside) h.mix(std::uint64_t{1});
  Hasher look;
  // The size is part of the look, the position is not.
  look.mix(std::uint64_t{12}).mix(image.id()).mix(bounds.width).mix(bounds.height).mix(how.opacity);
  look.mix(std::uint64_t(how.filter)).mix(how.radius);
  if (how.source) look.mix(*how.source);
  if (how.made_aside) look.mix(std::uint64_t{1});
  add(draw::Picture{image, bounds, how}, h.h, look.h, bounds.expand(1));
}

void DisplayList::fill_path(const Path& path, const Background& fill) {
  fill_path(std::make_shared<const Path>(path), fill);
}

// Shares the path with the command instead of copying it. Paths pass 0 as their look.
void DisplayList::fill_path(std::shared_ptr<const Path> path, const Background& fill) {
  Hasher h;
  h.mix(std::uint64_t{16}).mix(*path).mix(fill);
  // Worked out before the call below, because the path is moved from there.
  const Rect bounds = path_bounds(*path).expand(1);
  add(draw::FillPath{std::move(path), fill}, h.h, 0, bounds);
}

void DisplayList::stroke_path(const Path& path, const Stroke& s) { stroke_path(std::make_shared<const Path>(path), s); }

void DisplayList::stroke_path(std::shared_ptr<const Path> path, const Stroke& s) {
  Hasher h;
  // Cap and join share one number, with the join in the lower part: cap 1 and join 2 give 10. This
  // stays unique while join values are below 8.
  h.mix(std::uint64_t{17}).mix(*path).mix(s.color).mix(s.width).mix(std::uint64_t(s.cap) * 8 + std::uint64_t(s.join));
  for (float d : s.dash) h.mix(d);
  h.mix(s.dash_offset);
  // Mitred corners reach past half the width.
  const Rect bounds = path_bounds(*path).expand(2 * s.width + 1);
  add(draw::StrokePath{std::move(path), s}, h.h, 0, bounds);
}

void DisplayList::push_clip(Rect bounds, Radius radius) {
  Frame next = frames_.back();
  // Clips only narrow: the new one is cut to the one around it, in window coordinates.
  next.clip = next.clip.intersection(map(next.transform, bounds));
  // A rounded clip cuts its corners where it stands.
  if (!radius.is_zero())
    next.window = Hasher{next.window}.mix(std::uint64_t{13}).mix(map(next.transform, bounds)).mix(radius).mix(next.transform.scale).h;
  push(draw::PushClip{bounds, radius}, Hasher{}.mix(std::uint64_t{13}).mix(bounds).mix(radius).h, next);
}

void DisplayList::push_transform(const Transformation& t) {
  Frame next = frames_.back();
  // The new transform applies inside the outer one, so the frame's transform leads straight to the
  // window.
  next.transform = t.then(next.transform);
  next.rigid = next.rigid && t.scale == 1;
  // A plain move leaves the window hash alone, so content that is only shifted keeps its styled
  // hash; a change of scale does not.
  if (t.scale != 1) next.window = Hasher{next.window}.mix(std::uint64_t{14}).mix(t.scale).h;
  Hasher h;
  h.mix(std::uint64_t{14}).mix(t.scale).mix(t.translation.x).mix(t.translation.y);
  push(draw::PushTransform{t}, h.h, next);
}

void DisplayList::push_layer(Rect bounds, float opacity) {
  Frame next = frames_.back();
  next.clip = next.clip.intersection(map(next.transform, bounds));
  next.rigid = next.rigid && opacity >= 1;
  // The clip goes into the hash here, so moving or resizing the layer changes the styled hash of
  // everything inside.
  next.window = Hasher{next.window}.mix(std::uint64_t{15}).mix(next.clip).mix(opacity).h;
  push(draw::PushLayer{bounds, opacity}, Hasher{}.mix(std::uint64_t{15}).mix(bounds).mix(opacity).h, next);
}

void DisplayList::push_scroll(Rect bounds, Vector offset) {
  // The offset is not part of what the content draws: scrolled elsewhere,
  // the same content has the same hashes.
  const Frame& f = frames_.back();
  const draw::Scope& parent = scopes_[f.scope];
  Frame next = f;
  next.clip = f.clip.intersection(map(f.transform, bounds));
  next.transform = Transformation::translate(offset).then(f.transform);
  next.scope = std::uint32_t(scopes_.size());
  const std::uint64_t content = Hasher{}.mix(std::uint64_t{18}).mix(bounds).h;
  draw::Scope scope;
  // Built from the parent scope, the pushes around it and the bounds, but not the offset, so a
  // scope keeps its identity while it scrolls.
  scope.identity = Hasher{parent.identity}.mix(Hasher{f.context}.mix(content).h).h;
  for (auto& other : scopes_)  // the same area shown twice
    if (other.identity == scope.identity) scope.identity = Hasher{scope.identity}.mix(std::uint64_t{19}).h;
  scope.area = next.clip;
  // Offsets add up in window units: 10 inside a scale of 2 counts as 20.
  scope.offset = parent.offset + Vector{offset.x * f.transform.scale, offset.y * f.transform.scale};
  scope.parent = f.scope;
  // The scope's range starts at its own push, which is recorded last, below.
  scope.begin = std::uint32_t(commands_.size());
  scope.rigid = f.rigid;
  // Comes after the last use of parent, which points into this vector and may dangle once it
  // grows.
  scopes_.push_back(scope);
  // The offset still goes into the hash of the whole list, so a list that has only scrolled does
  // not pass for unchanged.
  mix(offset.x), mix(offset.y);
  push(draw::PushScroll{bounds, offset}, content, next);
}

// True when each pop in the range closes a push in the range and none stays open. A pop that comes
// too early fails at once, even if the totals match.
bool DisplayList::balanced(std::size_t begin, std::size_t end) const {
  std::ptrdiff_t open = 0;
  for (std::size_t i = begin; i < end && i < commands_.size(); ++i) {
    if (draw::is_push(commands_[i])) ++open;
    else if (std::holds_alternative<draw::Pop>(commands_[i]) && --open < 0) return false;
  }
  return open == 0;
}

void DisplayList::append(const DisplayList& other) {
  // This does not go round in circles: replay() hands a list back here only when it is balanced.
  if (!other.balanced(0, other.commands().size())) return replay(other, *this);
  append(other, 0, other.commands().size());
}

// The range must be balanced, because a stray pop would close a scope of this list.
void DisplayList::append(const DisplayList& other, std::size_t begin, std::size_t end) {
  // The other list was recorded from the window's origin: what a command
  // touches here is what it touched there, moved by this list's transform.
  // Its pushes are made again (where they clip depends on this list's).
  live_ = live_ || other.live_;
  const Transformation base = frames_.back().transform;
  const auto& extents = other.extents();
  for (std::size_t i = begin; i < end && i < other.commands().size(); ++i) {
    const draw::Command& c = other.commands()[i];
    // The content and look hashes are reused, not worked out again; add_drawn() mixes them with
    // this list's context and cuts the extent to its clip.
    if (draw::is_drawing(c)) add_drawn(c, extents[i].content, extents[i].look, map(base, extents[i].drawn));
    else if (std::holds_alternative<draw::Pop>(c)) pop();
    else replay_push(c);
  }
}

void DisplayList::run_deferred() {
  // The queue is emptied first, so what these draws defer in turn waits for a later flush or run.
  // The depth is not looked at: all draw in the frame open now.
  auto due = std::move(deferred_);
  deferred_.clear();
  for (auto& d : due) d.second();
}

// Goes through the push methods, so clip, scope and hashes follow from this list's own frames.
// Other commands do nothing.
void DisplayList::replay_push(const draw::Command& c) {
  std::visit(
      [&](const auto& cmd) {
        using T = std::decay_t<decltype(cmd)>;
        if constexpr (std::is_same_v<T, draw::PushClip>) push_clip(cmd.bounds, cmd.radius);
        else if constexpr (std::is_same_v<T, draw::PushTransform>) push_transform(cmd.t);
        else if constexpr (std::is_same_v<T, draw::PushLayer>) push_layer(cmd.bounds, cmd.opacity);
        else if constexpr (std::is_same_v<T, draw::PushScroll>) push_scroll(cmd.bounds, cmd.offset);
      },
      c);
}

// Plays the commands onto any painter. A balanced list going to another list takes the shorter way
// through append(), which keeps the hashes already made.
void replay(const DisplayList& list, Painter& onto) {
  auto* recording = dynamic_cast<DisplayList*>(&onto);
  if (recording && list.balanced(0, list.commands().size())) return recording->append(list);
  // A recording list shares the paths instead of copying them.
  // Which kind of push each pop closes.
  std::vector<int> open;
  // A pop command does not say what it closes, while the painter has one call for each kind, so
  // the last number pushed decides.
  auto close = [&] {
    const int kind = open.back();
    open.pop_back();
    if (kind == 1) onto.pop_clip();
    else if (kind == 2) onto.pop_transform();
    else if (kind == 3) onto.pop_layer();
    else onto.pop_scroll();
  };
  for (const draw::Command& c : list.commands()) {
    std::visit(
        [&](const auto& cmd) {
          using T = std::decay_t<decltype(cmd)>;
          if constexpr (std::is_same_v<T, draw::FillQuad>) {
            onto.fill_quad(cmd.quad, cmd.background);
          } else if constexpr (std::is_same_v<T, draw::Text>) {
            onto.draw_paragraph(cmd.paragraph, cmd.at, cmd.color);
          } else if constexpr (std::is_same_v<T, draw::Picture>) {
            onto.draw_image(cmd.image, cmd.bounds, cmd.how);
          } else if constexpr (std::is_same_v<T, draw::FillPath>) {
            if (recording) recording->fill_path(cmd.path, cmd.fill);
            else onto.fill_path(*cmd.path, cmd.fill);
          } else if constexpr (std::is_same_v<T, draw::StrokePath>) {
            if (recording) recording->stroke_path(cmd.path, cmd.stroke);
            else onto.stroke_path(*cmd.path, cmd.stroke);
          } else if constexpr (std::is_same_v<T, draw::PushClip>) {
            onto.push_clip(cmd.bounds, cmd.radius);
            open.push_back(1);
          } else if constexpr (std::is_same_v<T, draw::PushTransform>) {
            onto.push_transform(cmd.t);
            open.push_back(2);
          } else if constexpr (std::is_same_v<T, draw::PushLayer>) {
            onto.push_layer(cmd.bounds, cmd.opacity);
            open.push_back(3);
          } else if constexpr (std::is_same_v<T, draw::PushScroll>) {
            onto.push_scroll(cmd.bounds, cmd.offset);
            open.push_back(4);
          } else if (!open.empty()) {
            // A pop with nothing open is passed over, so it cannot close what the painter had open
            // before.
            close();
          }
        },
        c);
  }
  // A list that left something open is closed here.
  while (!open.empty()) close();
}

}  // namespace tk
