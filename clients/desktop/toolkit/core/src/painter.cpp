// Paths, the style box helper and the recording display list.

#include <cmath>
#include <cstring>
#include <iterator>

#include "tk/display_list.hpp"

namespace tk {

// ---- paths ----

Path& Path::move_to(Point p) {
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

Path& Path::arc(Point c, float r, float start, float end) {
  // Cubic pieces of at most a quarter turn each.
  const float sweep = end - start;
  const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (3.14159265f / 2))));
  const float step = sweep / float(pieces);
  const float k = 4.f / 3.f * std::tan(step / 4);
  auto at = [&](float a) { return Point{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
  Point first = at(start);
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
  const float limit = std::min(r.width, r.height) / 2;
  const float tl = std::min(radius.top_left, limit), tr = std::min(radius.top_right, limit);
  const float br = std::min(radius.bottom_right, limit), bl = std::min(radius.bottom_left, limit);
  const float pi = 3.14159265f;
  move_to({r.x + tl, r.y});
  line_to({r.right() - tr, r.y});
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
  const bool has_shadow = shadow.color.a > 0;
  const bool has_border = border.width > 0 && border.color.a > 0;
  bool has_fill = false;
  if (background) {
    if (auto* c = std::get_if<Color>(&*background)) has_fill = c->a > 0;
    else has_fill = true;
  }
  if (!has_fill && !has_border && !has_shadow) return;
  p.fill_quad(Quad{bounds, border, shadow, snap}, has_fill ? *background : Background{Color::transparent()});
}

// ---- display list ----

void DisplayList::clear() {
  commands_.clear();
  hash_ = 0xcbf29ce484222325ull;
  deferred_.clear();
  depth_ = 0;
}

void DisplayList::defer(std::function<void()> draw) { deferred_.emplace_back(depth_, std::move(draw)); }

void DisplayList::flush_from(std::size_t depth) {
  // What is drawn now may defer more at this depth: drawn in the same pass.
  while (!deferred_.empty() && deferred_.back().first >= depth) {
    auto first = deferred_.end();
    while (first != deferred_.begin() && std::prev(first)->first >= depth) --first;
    std::vector<std::pair<std::size_t, std::function<void()>>> due(std::make_move_iterator(first),
                                                                    std::make_move_iterator(deferred_.end()));
    deferred_.erase(first, deferred_.end());
    for (auto& d : due) d.second();
  }
}

void DisplayList::mix(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  mix(std::uint64_t(bits));
}
void DisplayList::mix(Rect r) { mix(r.x), mix(r.y), mix(r.width), mix(r.height); }
void DisplayList::mix(Color c) { mix(c.r), mix(c.g), mix(c.b), mix(c.a); }
void DisplayList::mix(const Radius& r) { mix(r.top_left), mix(r.top_right), mix(r.bottom_right), mix(r.bottom_left); }
void DisplayList::mix(const Background& bg) {
  if (auto* c = std::get_if<Color>(&bg)) {
    mix(*c);
    return;
  }
  auto& g = std::get<Gradient>(bg);
  mix(std::uint64_t{7}), mix(g.angle);
  for (auto& s : g.stops)
    if (s) mix(s->offset), mix(s->color);
}
void DisplayList::mix(const Path& path) {
  for (auto& s : path.segments()) {
    mix(std::uint64_t(s.kind));
    for (auto& p : s.points) mix(p.x), mix(p.y);
  }
}

void DisplayList::fill_quad(const Quad& q, const Background& bg) {
  mix(std::uint64_t{10}), mix(q.bounds), mix(q.border.color), mix(q.border.width), mix(q.border.radius);
  mix(q.shadow.color), mix(q.shadow.offset_x), mix(q.shadow.offset_y), mix(q.shadow.blur_radius);
  mix(std::uint64_t(q.snap)), mix(bg);
  commands_.push_back(draw::FillQuad{q, bg});
}

void DisplayList::draw_paragraph(const Paragraph& text, Point at, Color color) {
  if (!text) return;
  mix(std::uint64_t{11}), mix(text.fingerprint()), mix(at.x), mix(at.y), mix(color);
  commands_.push_back(draw::Text{text, at, color});
}

void DisplayList::draw_image(const Image& image, Rect bounds, const ImageDraw& how) {
  mix(std::uint64_t{12}), mix(image.id()), mix(bounds), mix(how.opacity), mix(std::uint64_t(how.filter));
  mix(how.radius);
  if (how.source) mix(*how.source);
  commands_.push_back(draw::Picture{image, bounds, how});
}

void DisplayList::fill_path(const Path& path, const Background& fill) {
  mix(std::uint64_t{16}), mix(path), mix(fill);
  commands_.push_back(draw::FillPath{std::make_shared<const Path>(path), fill});
}

void DisplayList::stroke_path(const Path& path, const Stroke& s) {
  mix(std::uint64_t{17}), mix(path), mix(s.color), mix(s.width), mix(std::uint64_t(s.cap) * 8 + std::uint64_t(s.join));
  for (float d : s.dash) mix(d);
  mix(s.dash_offset);
  commands_.push_back(draw::StrokePath{std::make_shared<const Path>(path), s});
}

void DisplayList::push_clip(Rect bounds, Radius radius) {
  ++depth_;
  mix(std::uint64_t{13}), mix(bounds), mix(radius);
  commands_.push_back(draw::PushClip{bounds, radius});
}

void DisplayList::push_transform(const Transformation& t) {
  ++depth_;
  mix(std::uint64_t{14}), mix(t.scale), mix(t.translation.x), mix(t.translation.y);
  commands_.push_back(draw::PushTransform{t});
}

void DisplayList::push_layer(Rect bounds, float opacity) {
  ++depth_;
  mix(std::uint64_t{15}), mix(bounds), mix(opacity);
  commands_.push_back(draw::PushLayer{bounds, opacity});
}

void DisplayList::pop(int kind) {
  // What floats inside the scope is drawn before it closes.
  flush_from(depth_);
  if (depth_ > 0) --depth_;
  mix(std::uint64_t(20 + kind));
  commands_.push_back(draw::Pop{});
}

void DisplayList::append(const DisplayList& other) {
  mix(std::uint64_t{30}), mix(other.fingerprint());
  commands_.insert(commands_.end(), other.commands_.begin(), other.commands_.end());
}

namespace {
// Whether every clip, transform and layer the list opens it also closes.
bool balanced(const DisplayList& list) {
  std::ptrdiff_t open = 0;
  for (const draw::Command& c : list.commands()) {
    if (std::holds_alternative<draw::Pop>(c)) {
      if (--open < 0) return false;
    } else if (std::holds_alternative<draw::PushClip>(c) || std::holds_alternative<draw::PushTransform>(c) ||
               std::holds_alternative<draw::PushLayer>(c)) {
      ++open;
    }
  }
  return open == 0;
}
}  // namespace

void replay(const DisplayList& list, Painter& onto) {
  auto* recording = dynamic_cast<DisplayList*>(&onto);
  if (recording && balanced(list)) return recording->append(list);
  // Which kind of push each pop closes.
  std::vector<int> open;
  auto close = [&] {
    const int kind = open.back();
    open.pop_back();
    if (kind == 1) onto.pop_clip();
    else if (kind == 2) onto.pop_transform();
    else onto.pop_layer();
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
            onto.fill_path(*cmd.path, cmd.fill);
          } else if constexpr (std::is_same_v<T, draw::StrokePath>) {
            onto.stroke_path(*cmd.path, cmd.stroke);
          } else if constexpr (std::is_same_v<T, draw::PushClip>) {
            onto.push_clip(cmd.bounds, cmd.radius);
            open.push_back(1);
          } else if constexpr (std::is_same_v<T, draw::PushTransform>) {
            onto.push_transform(cmd.t);
            open.push_back(2);
          } else if constexpr (std::is_same_v<T, draw::PushLayer>) {
            onto.push_layer(cmd.bounds, cmd.opacity);
            open.push_back(3);
          } else if (!open.empty()) {
            close();
          }
        },
        c);
  }
  // A list that left something open is closed here.
  while (!open.empty()) close();
}

}  // namespace tk
