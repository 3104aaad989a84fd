/*
 * Turns drawing calls into a list of commands with a running hash, and later paints that list with
 * QPainter. Replay asks the image cache for each picture it meets; the first request starts a
 * decode on a worker, and the picture is skipped until the result has come back through post.
 * Pushes and pops become painter saves and restores, so they must be balanced and properly nested.
 * The cache's entries have no lock, so post has to run its callbacks on the thread that uses the
 * cache.
 */
#include "render.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainterPath>
#include <QTextLine>
#include <cmath>
#include <cstring>

namespace tk::render {

// ---- image cache ----

namespace {
QImage decode(const Image& image) {
  QImageReader reader;
  QByteArray raw;
  QBuffer buffer;
  if (image.kind() == Image::Kind::Path) {
    reader.setFileName(QString::fromStdString(image.path()));
  } else {
    auto bytes = image.bytes();
    // fromRawData wraps the encoded bytes without copying them, so they must stay in place until
    // read() has finished.
    raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer.setData(raw);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  }
  // Applies the orientation stored in the file's metadata, so a rotated photo comes out upright.
  reader.setAutoTransform(true);
  QImage out = reader.read();
  return out.isNull() ? out : out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

ImageCache::ImageCache(Post post, std::function<void()> on_ready)
    : post_(std::move(post)), on_ready_(std::move(on_ready)) {
  pool_.setMaxThreadCount(2);
}

// The wait is needed because running jobs still call post_ on this object. Callbacks already
// posted may run after it is gone; they hold their own reference to the flag and return when they
// see it false.
ImageCache::~ImageCache() {
  *alive_ = false;
  pool_.waitForDone();
}

ImageCache::Entry& ImageCache::start(const Image& image, bool now) {
  auto [it, fresh] = entries_.try_emplace(image.id());
  Entry& e = it->second;
  e.used = generation_;
  // An existing entry is returned as it stands, so a failed decode is not retried while its entry
  // lives. The exception is a caller that needs the picture now while a worker is still on it: it
  // decodes here as well.
  if (!fresh && !(now && e.state == Entry::State::Decoding)) return e;
  if (image.kind() == Image::Kind::Rgba) {
    auto dims = image.dimensions().value_or(Size{});
    auto bytes = image.bytes();
    e.image = QImage(bytes.data(), int(dims.width), int(dims.height), int(dims.width) * 4, QImage::Format_RGBA8888);
    e.state = e.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
    return e;
  }
  if (now) {
    e.image = decode(image);
    e.state = e.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
    return e;
  }
  std::uint64_t id = image.id();
  // The job holds its own copy of the image handle, as the caller's reference may be gone by the
  // time it runs.
  pool_.start([this, image, id, alive = alive_] {
    QImage decoded = decode(image);
    post_([this, id, alive, decoded = std::move(decoded)]() mutable {
      if (!*alive) return;
      auto it = entries_.find(id);
      // If pin() decoded the picture in the meantime, the state is no longer Decoding and the
      // worker's late result is dropped.
      if (it == entries_.end() || it->second.state != Entry::State::Decoding) return;
      it->second.image = std::move(decoded);
      it->second.state = it->second.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
      // Also called after a failed decode. A display list's fingerprint does not change when a
      // picture arrives, so this is the signal to draw again.
      if (on_ready_) on_ready_();
    });
  });
  return e;
}

// The pointer refers into the cache entry, so it should not be kept across trim(). Each successful
// call marks the entry as used in the current generation.
const QImage* ImageCache::get(const Image& image) {
  if (image.is_light()) {
    // A light copy draws only what is already here.
    auto it = entries_.find(image.id());
    if (it == entries_.end() || it->second.state != Entry::State::Ready) return nullptr;
    it->second.used = generation_;
    return &it->second.image;
  }
  Entry& e = start(image, false);
  return e.state == Entry::State::Ready ? &e.image : nullptr;
}

std::shared_ptr<const void> ImageCache::pin(const Image& image) {
  // A light handle can only pin a picture that is already decoded; returning here keeps start()
  // from trying to decode it.
  if (image.is_light() && !get(image)) return nullptr;
  Entry& e = start(image, true);
  if (e.state != Entry::State::Ready) return nullptr;
  // Pins of the same picture share one token, and the entry becomes free to drop when the last of
  // them goes. The token holds no pixels; trim() only checks whether it still exists.
  auto keep = e.pinned.lock();
  if (!keep) {
    keep = std::make_shared<int>(0);
    e.pinned = keep;
  }
  return keep;
}

void ImageCache::wait_for_decodes() { pool_.waitForDone(); }

void ImageCache::trim() {
  std::erase_if(entries_, [&](const auto& kv) {
    const Entry& e = kv.second;
    // An entry last used in generation 5 survives the trims at 5 and 6 and goes at 7. Decoding
    // entries stay so that the posted result finds its place.
    return e.state != Entry::State::Decoding && e.used + 1 < generation_ && e.pinned.expired();
  });
  ++generation_;
}

// ---- display list ----

void DisplayList::mix(float v) {
  std::uint32_t bits;
  // Hashes the exact bits rather than a rounded value, so even a tiny movement changes the
  // fingerprint.
  std::memcpy(&bits, &v, sizeof bits);
  mix(std::uint64_t(bits));
}
void DisplayList::mix(Rect r) {
  mix(r.x), mix(r.y), mix(r.width), mix(r.height);
}
void DisplayList::mix(Color c) { mix(c.r), mix(c.g), mix(c.b), mix(c.a); }

void DisplayList::fill_quad(const Quad& q, const Background& bg) {
  // Each kind of command mixes in its own number first, so equal values in different commands hash
  // differently.
  mix(std::uint64_t{10}), mix(q.bounds), mix(q.border.color), mix(q.border.width);
  mix(q.border.radius.top_left), mix(q.border.radius.top_right), mix(q.border.radius.bottom_right),
      mix(q.border.radius.bottom_left);
  mix(q.shadow.color), mix(q.shadow.offset_x), mix(q.shadow.offset_y), mix(q.shadow.blur_radius);
  if (auto* c = std::get_if<Color>(&bg)) {
    mix(c->r), mix(c->g), mix(c->b), mix(c->a);
  } else {
    auto& g = std::get<Gradient>(bg);
    mix(g.angle);
    for (auto& s : g.stops)
      if (s) mix(s->offset), mix(s->color);
  }
  commands_.push_back(FillQuad{q, bg});
}

void DisplayList::draw_paragraph(const Paragraph& text, Point at, Color color) {
  if (!text) return;
  // The paragraph's hash stands for its text and shaping, so the glyphs need not be walked.
  mix(std::uint64_t{11}), mix(text.data()->hash), mix(at.x), mix(at.y), mix(color);
  // The paragraph stays alive with the list even if the cache drops it.
  commands_.push_back(DrawText{text.shared(), at, color});
}

void DisplayList::draw_image(const Image& image, Rect bounds, const ImageDraw& how) {
  mix(std::uint64_t{12}), mix(image.id()), mix(bounds), mix(how.opacity), mix(std::uint64_t(how.filter));
  commands_.push_back(DrawImage{image, bounds, how});
}

void DisplayList::push_clip(Rect bounds, Radius radius) {
  mix(std::uint64_t{13}), mix(bounds), mix(radius.top_left);
  commands_.push_back(PushClip{bounds, radius});
}

void DisplayList::push_transform(const Transformation& t) {
  mix(std::uint64_t{14}), mix(t.scale), mix(t.translation.x), mix(t.translation.y);
  commands_.push_back(PushTransform{t});
}

void DisplayList::push_layer(Rect bounds, float opacity) {
  mix(std::uint64_t{15}), mix(bounds), mix(opacity);
  commands_.push_back(PushLayer{bounds, opacity});
}

void DisplayList::pop(int kind) {
  // The kind reaches only the fingerprint, as 21, 22 or 23; replay undoes each kind with the same
  // restore.
  mix(std::uint64_t(20 + kind));
  commands_.push_back(Pop{});
}

// ---- replay ----

QColor to_qcolor(Color c) {
  QColor q;
  q.setRgbF(std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f),
            std::clamp(c.a, 0.f, 1.f));
  return q;
}

namespace {

QPainterPath rounded(const QRectF& r, Radius radius) {
  QPainterPath path;
  // Corners are capped at half the shorter side so that they cannot overlap: in a 100 by 20 box a
  // radius of 50 becomes 10.
  float limit = float(std::min(r.width(), r.height())) / 2;
  float tl = std::min(radius.top_left, limit), tr = std::min(radius.top_right, limit);
  float br = std::min(radius.bottom_right, limit), bl = std::min(radius.bottom_left, limit);
  if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
    path.addRect(r);
    return path;
  }
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  // Qt measures arc angles counterclockwise from three o'clock, so starting at 90 with a sweep of
  // -90 goes clockwise from the top to the right edge.
  if (tr > 0) path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

QRectF to_qrect(Rect r, bool snap) {
  if (snap) {
    // Rounds the edges, not the size, so touching boxes still touch. For x 0.4 and width 10.7 the
    // right edge is 11, where a neighbour starting at 11.1 also begins.
    float l = std::round(r.x), t = std::round(r.y);
    return QRectF(l, t, std::round(r.x + r.width) - l, std::round(r.y + r.height) - t);
  }
  return QRectF(r.x, r.y, r.width, r.height);
}

QBrush brush(const Background& bg, const QRectF& r) {
  if (auto* c = std::get_if<Color>(&bg)) return QBrush(to_qcolor(*c));
  const auto& g = std::get<Gradient>(bg);
  // 0 points up, angles turn clockwise; the line spans the box's projection.
  QPointF dir(std::sin(g.angle), -std::cos(g.angle));
  // For a 100 by 50 box at angle 0 this is 25, so the gradient runs from the bottom edge to the
  // top.
  qreal half = (std::abs(r.width() * dir.x()) + std::abs(r.height() * dir.y())) / 2;
  QPointF c = r.center();
  QLinearGradient lg(c - dir * half, c + dir * half);
  for (auto& s : g.stops)
    if (s) lg.setColorAt(s->offset, to_qcolor(s->color));
  return QBrush(lg);
}

void draw_shadow(QPainter& p, const QRectF& r, const Quad& q) {
  const Shadow& s = q.shadow;
  QRectF at = r.translated(s.offset_x, s.offset_y);
  p.setPen(Qt::NoPen);
  if (s.blur_radius <= 0) {
    p.fillPath(rounded(at, q.border.radius), to_qcolor(s.color));
    return;
  }
  // A blur drawn as rings fading outwards.
  int steps = std::clamp(int(std::ceil(s.blur_radius / 2)), 2, 16);
  // Filled shapes are stacked from the largest inwards, so the opacity builds up towards the
  // middle. A blur of 8 takes 4 steps, growing by 4, 2, 0 and -2, with alpha factors rising from
  // 0.125 to 0.5.
  for (int i = steps; i >= 1; --i) {
    float grow = s.blur_radius * (float(i) / steps - 0.5f);
    float alpha = s.color.a * (1.f - float(i - 1) / steps) / steps * 2.f;
    Radius rr = q.border.radius;
    rr = {rr.top_left + grow, rr.top_right + grow, rr.bottom_right + grow, rr.bottom_left + grow};
    p.fillPath(rounded(at.adjusted(-grow, -grow, grow, grow), rr), to_qcolor(s.color.with_alpha(std::min(1.f, alpha))));
  }
}

void fill(QPainter& p, const FillQuad& f) {
  const Quad& q = f.quad;
  QRectF r = to_qrect(q.bounds, q.snap);
  if (q.shadow.color.a > 0) draw_shadow(p, r, q);
  p.setPen(Qt::NoPen);
  bool visible_bg = !std::holds_alternative<Color>(f.background) || std::get<Color>(f.background).a > 0;
  if (visible_bg) p.fillPath(rounded(r, q.border.radius), brush(f.background, r));
  if (q.border.width > 0 && q.border.color.a > 0) {
    float w = q.border.width;
    // A pen is centred on its path, so the path moves in by half the width to keep the border
    // within the bounds. A radius of 8 with a border of 2 is stroked at 7, which leaves the outer
    // edge at 8.
    QRectF in = r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    Radius rr = q.border.radius;
    rr = {std::max(0.f, rr.top_left - w / 2), std::max(0.f, rr.top_right - w / 2),
          std::max(0.f, rr.bottom_right - w / 2), std::max(0.f, rr.bottom_left - w / 2)};
    QPen pen(to_qcolor(q.border.color), w);
    pen.setJoinStyle(Qt::MiterJoin);
    p.strokePath(rounded(in, rr), pen);
  }
}

}  // namespace

void replay(const DisplayList& list, QPainter& p, ImageCache& images) {
  for (const Command& c : list.commands()) {
    std::visit(
        [&](const auto& cmd) {
          using T = std::decay_t<decltype(cmd)>;
          if constexpr (std::is_same_v<T, FillQuad>) {
            fill(p, cmd);
          } else if constexpr (std::is_same_v<T, DrawText>) {
            p.setPen(to_qcolor(cmd.color));
            const ParagraphData& para = *cmd.paragraph;
            const QTextLayout& tl = *para.layout;
            bool scaled = para.scale != 1;
            if (scaled) {
              // Line positions and offsets are in layout units, so the painter is scaled around
              // the text's origin. At a scale of 0.5, an offset of 10 lands 5 units to the right.
              p.save();
              p.translate(cmd.at.x, cmd.at.y);
              p.scale(para.scale, para.scale);
            }
            QPointF origin = scaled ? QPointF(0, 0) : QPointF(cmd.at.x, cmd.at.y);
            for (int i = 0; i < tl.lineCount(); ++i)
              tl.lineAt(i).draw(&p, origin + QPointF(para.line_offsets[i], 0));
            if (scaled) p.restore();
          } else if constexpr (std::is_same_v<T, DrawImage>) {
            const QImage* img = images.get(cmd.image);
            // Leaves only this visitor call; replay goes on with the next command.
            if (!img) return;
            QRectF target(cmd.bounds.x, cmd.bounds.y, cmd.bounds.width, cmd.bounds.height);
            QRectF source = cmd.how.source ? QRectF(cmd.how.source->x, cmd.how.source->y, cmd.how.source->width,
                                                    cmd.how.source->height)
                                           : QRectF(img->rect());
            p.save();
            // Multiplies with the opacity already set, so an image at 0.5 inside a layer at 0.5 is
            // drawn at 0.25.
            p.setOpacity(p.opacity() * cmd.how.opacity);
            p.setRenderHint(QPainter::SmoothPixmapTransform, cmd.how.filter == FilterMethod::Linear);
            if (!cmd.how.radius.is_zero()) p.setClipPath(rounded(target, cmd.how.radius), Qt::IntersectClip);
            p.drawImage(target, *img, source);
            p.restore();
          } else if constexpr (std::is_same_v<T, PushClip>) {
            // This save stays open until the matching Pop restores it, which brings back the
            // earlier clip, transform and opacity together.
            p.save();
            QRectF r(cmd.bounds.x, cmd.bounds.y, cmd.bounds.width, cmd.bounds.height);
            if (cmd.radius.is_zero()) p.setClipRect(r, Qt::IntersectClip);
            else p.setClipPath(rounded(r, cmd.radius), Qt::IntersectClip);
          } else if constexpr (std::is_same_v<T, PushTransform>) {
            p.save();
            // With this order points are scaled first and then moved: at scale 2 and translation
            // 10, x = 5 lands at 20.
            p.translate(cmd.t.translation.x, cmd.t.translation.y);
            p.scale(cmd.t.scale, cmd.t.scale);
          } else if constexpr (std::is_same_v<T, PushLayer>) {
            p.save();
            p.setOpacity(p.opacity() * cmd.opacity);
          } else {
            p.restore();
          }
        },
        c);
  }
}

}  // namespace tk::render
