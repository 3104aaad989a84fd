// The text system on QTextLayout: shaping, a cache of shaped paragraphs,
// and the paragraph queries (hit tests, carets, selections, line metrics).

#include "text_system.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextCharFormat>
#include <QTextLine>
#include <unicode/uchar.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <optional>
#include <unordered_map>

#include "image_reader.hpp"
#include "long_runs.hpp"
#include "render.hpp"
#include "tk/image.hpp"

Q_GUI_EXPORT int qt_defaultDpiY();

namespace tk::qt {

namespace {

// Colour emoji fonts, tried in order, for characters shown as emoji.
const QStringList& emoji_families() {
  static const QStringList families{"Noto Color Emoji", "Segoe UI Emoji"};
  return families;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
std::uint64_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The smallest multiple (1, 2, 4 or 10) that makes the size whole; sizes
// are kept to a tenth of a pixel.
float whole_factor(float px) {
  for (float f : {1.f, 2.f, 4.f}) {
    float scaled = px * f;
    if (std::abs(scaled - std::round(scaled)) < 1e-3f) return f;
  }
  return 10.f;
}

float to_points(float px) { return px * 72.f / float(qt_defaultDpiY()); }

// Whether the font of a glyph run has a family to ask for. Characters that
// no installed font has (a whole script, on many computers) are drawn by a
// stand-in that draws boxes: it has no family, nor any font table, and asking
// it for its family name reads past an empty list.
bool has_family(const QRawFont& font) { return font.isValid() && !font.fontTable("head").isEmpty(); }

QStringList families_of(const Font& f) {
  if (f.monospace) return QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
  const std::string& family = f.family.empty() ? default_font().family : f.family;
  if (family.empty()) return {};
  return {QString::fromStdString(family)};
}

Weight weight_of(const Font& f) {
  // The default family takes the default weight unless bold is asked for.
  if (f.family.empty() && !f.monospace && f.weight == Weight::Regular) return default_font().weight;
  return f.weight;
}

QFont make_font(const Font& f, float px) {
  QFont font = f.monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  QStringList families = families_of(f);
  if (!families.isEmpty()) font.setFamilies(families);
  font.setWeight(weight_of(f) == Weight::Bold ? QFont::Bold : QFont::Normal);
  // Point sizes take fractions where pixel sizes do not.
  font.setPointSizeF(to_points(px));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// A flag is a pair of regional indicators (U+1F1E6 to U+1F1FF, each two
// UTF-16 units), paired from the start of their run. Qt offers a caret
// position between the two when the flag follows another emoji; the caret,
// a deletion or a press never stops there.
bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool regional_indicator_at(const QString& t, int i) {
  return i >= 0 && i + 1 < t.size() && t.at(i).isHighSurrogate() &&
         regional_indicator(QChar::surrogateToUcs4(t.at(i), t.at(i + 1)));
}
bool inside_flag(const QString& t, int pos) {
  if (!regional_indicator_at(t, pos)) return false;
  int before = 0;
  for (int i = pos - 2; regional_indicator_at(t, i); i -= 2) ++before;
  return before % 2 == 1;
}

bool emoji_presentation(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION); }
bool pictographic(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC); }
bool skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool keycap_base(char32_t c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }
// Parts of an emoji sequence after its first character.
bool emoji_continuation(char32_t c) {
  return c == 0x200D || c == 0xFE0F || c == 0x20E3 || skin_tone(c) || (c >= 0xE0020 && c <= 0xE007F) ||
         regional_indicator(c);
}

// Whether an emoji sequence starts at `i`: a character that is emoji by
// default, a flag, a pictograph asked for as emoji (U+FE0F) or given a skin
// tone, or a keycap (a digit, "#" or "*", then U+FE0F and U+20E3).
bool emoji_start(const QList<uint>& ucs, qsizetype i) {
  const char32_t c = ucs[i];
  const char32_t next = i + 1 < ucs.size() ? ucs[i + 1] : 0;
  if (emoji_presentation(c) || regional_indicator(c)) return true;
  if (keycap_base(c)) return next == 0x20E3 || (next == 0xFE0F && i + 2 < ucs.size() && ucs[i + 2] == 0x20E3);
  return pictographic(c) && (next == 0xFE0F || skin_tone(next));
}

// The stretches of text shown as emoji, and the modifiers and joiners that
// build sequences from them. Fonts that carry plain glyphs for such
// characters would otherwise draw them in one colour.
//
// A sequence must reach the colour font whole to become its one picture.
// Qt picks a font per character, and the emoji font maps no glyph to U+FE0F,
// so with font merging the selector goes to another font and splits the
// sequence in two runs ("❤️‍🔥" drawn as a heart and a flame). A stretch the
// emoji font holds every other character of is therefore shaped by that font
// alone, which hides the selector as shaping does any default-ignorable
// character it has no glyph for.
void add_emoji_ranges(const QString& text, QList<QTextLayout::FormatRange>& out) {
  QTextCharFormat merged;
  merged.setFontFamilies(emoji_families());
  QTextCharFormat alone = merged;
  alone.setFontStyleStrategy(QFont::NoFontMerging);
  std::optional<QFontMetricsF> emoji_font;  // made for the first sequence only
  const auto ucs = text.toUcs4();
  qsizetype utf16 = 0;
  for (qsizetype i = 0; i < ucs.size();) {
    if (!emoji_start(ucs, i)) {
      utf16 += QChar::requiresSurrogates(ucs[i]) ? 2 : 1;
      ++i;
      continue;
    }
    if (!emoji_font) {
      QFont font;
      font.setFamilies(emoji_families());
      font.setStyleStrategy(QFont::NoFontMerging);
      emoji_font.emplace(font);
    }
    qsizetype start = utf16;
    bool held = true;
    for (;;) {
      char32_t cur = ucs[i];
      held = held && (cur == 0xFE0F || emoji_font->inFontUcs4(cur));
      utf16 += QChar::requiresSurrogates(cur) ? 2 : 1;
      ++i;
      if (i >= ucs.size()) break;
      // After a joiner the next pictograph belongs to the same sequence.
      if (cur == 0x200D && pictographic(ucs[i])) continue;
      if (!emoji_continuation(ucs[i])) break;
    }
    out.push_back({int(start), int(utf16 - start), held ? alone : merged});
  }
}

// ---- shaping ----

std::shared_ptr<const QtParagraph> shape_now(const ParagraphSpec& spec, float width, std::uint64_t hash) {
  auto p = std::make_shared<QtParagraph>();
  const float size = std::round(spec.size * 10) / 10;
  const float factor = whole_factor(size);
  p->scale = 1 / factor;
  p->hash = hash;

  // Glyphs reach past their line's box by a fraction of their size at most.
  float largest = size;
  for (const Span& s : spec.spans)
    if (s.size) largest = std::max(largest, *s.size * spec.scale);
  p->overhang = std::ceil(largest / 4) + 1;

  QString text;
  for (const Span& s : spec.spans) {
    QString part = QString::fromStdString(s.text);
    part.replace(QLatin1Char('\n'), QChar::LineSeparator);  // a layout breaks lines only there
    p->spans.push_back({int(text.size()), int(part.size())});
    text += part;
    p->utf8 += s.text;
  }
  p->layout = std::make_unique<QTextLayout>(text, make_font(spec.font, size * factor));
  QTextOption option;
  const bool wrap = spec.wrapping == Wrapping::Word && std::isfinite(width);
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  // Tab stops are in layout units too, so a tab reaches the same place
  // whatever grid the size is shaped on: every 80 px, the layout's own
  // default on the whole-pixel grid.
  constexpr float tab_stop = 80;
  option.setTabStopDistance(tab_stop * factor);
  p->layout->setTextOption(option);
  p->layout->setCacheEnabled(true);

  QList<QTextLayout::FormatRange> formats;
  for (std::size_t i = 0; i < spec.spans.size(); ++i) {
    const Span& s = spec.spans[i];
    if (!s.font && !s.size && !s.color && !s.underline) continue;
    QTextCharFormat f;
    if (s.font) {
      QStringList families = families_of(*s.font);
      if (!families.isEmpty()) f.setFontFamilies(families);
      f.setFontWeight(weight_of(*s.font) == Weight::Bold ? QFont::Bold : QFont::Normal);
    }
    if (s.size) f.setFontPointSize(to_points(*s.size * spec.scale * factor));
    if (s.color) f.setForeground(QBrush(render::to_qcolor(*s.color)));
    if (s.underline) f.setFontUnderline(true);
    formats.push_back({p->spans[i].first, p->spans[i].second, f});
  }
  add_emoji_ranges(text, formats);
  p->layout->setFormats(formats);

  // Shaping happens in units of 1 / factor pixels; each line sits in the
  // middle of its box of size × line height (or its own height, if taller).
  const float line_box = size * spec.line_height * factor;
  float y = 0, widest = 0;
  std::vector<float> natural;
  LongRuns long_runs(*p->layout, wrap);
  p->layout->beginLayout();
  for (QTextLine line = p->layout->createLine(); line.isValid(); line = p->layout->createLine()) {
    long_runs.prepare(line);
    line.setLineWidth(wrap ? std::max(1.f, width * factor) : 1e9);
    const float box = std::max(line_box, float(line.height()));
    line.setPosition(QPointF(0, y + (box - line.height()) / 2));
    natural.push_back(float(line.naturalTextWidth()));
    widest = std::max(widest, natural.back());
    p->line_tops.push_back(y / factor);
    p->line_boxes.push_back(box / factor);
    y += box;
  }
  p->layout->endLayout();
  if (natural.empty()) {
    y = line_box;
    p->line_tops.push_back(0);
    p->line_boxes.push_back(line_box / factor);
  }
  for (float w : natural) p->line_offsets.push_back(align_offset(spec.align_x, widest, w));
  p->box = {std::ceil(widest / factor - 1e-3f), y / factor};
  return p;
}

struct Key {
  std::uint64_t content;
  std::string family;
  Weight weight;
  bool mono;
  float size, line_height, scale;
  Alignment align;
  Wrapping wrapping;
  // The default font and size an empty family and size stand for.
  std::uint64_t settings;
  bool operator==(const Key&) const = default;
};
// The content and looks, which a paragraph's fingerprint is made of.
std::uint64_t look_hash(const Key& k) {
  std::uint64_t h = mix(k.content, std::hash<std::string>{}(k.family));
  h = mix(h, std::uint64_t(k.weight) | std::uint64_t(k.mono) << 4 | std::uint64_t(k.align) << 8 |
                 std::uint64_t(k.wrapping) << 12);
  return mix(mix(mix(h, bits(k.size)), bits(k.line_height)), bits(k.scale));
}
struct KeyHash {
  std::size_t operator()(const Key& k) const { return mix(look_hash(k), k.settings); }
};

// A paragraph no longer on screen stays a while for texts that come back
// (names, times, reaction chips in rows scrolled into view): shaping them
// again costs as much as the first time, colour emoji most of all, whose
// glyph metrics Qt's font engine loads again (decoding their pictures) for
// every paragraph that holds them. Bounded by count and by an estimate of
// the memory the paragraphs hold.
constexpr std::size_t kept_paragraphs = 768;
constexpr std::size_t kept_bytes = std::size_t(2) << 20;

// What a shaped paragraph holds besides its text: the layout, its lines
// and, for each UTF-16 unit, the glyphs and their attributes.
std::size_t bytes_of(const QtParagraph& p) {
  return 1024 + std::size_t(p.layout->text().size()) * 48 + std::size_t(p.layout->lineCount()) * 96;
}

struct Shaped {
  Key key;
  float width;  // the width it was shaped for
  std::shared_ptr<const QtParagraph> paragraph;
  std::uint64_t used;
  std::size_t bytes;
};

class QtTextSystem final : public TextSystem {
 public:
  Paragraph shape(const ParagraphSpec& spec, float max_width) override {
    const float width = spec.wrapping == Wrapping::Word ? max_width : infinite;
    Key k{spec.content_hash, spec.font.family, spec.font.weight, spec.font.monospace, spec.size, spec.line_height,
          spec.scale, spec.align_x, spec.wrapping, text_settings_generation()};
    auto& list = index_[k];
    for (const auto it : list) {
      // The same width, or one line that fits this width too.
      const QtParagraph& p = *it->paragraph;
      const bool fits = p.line_count() <= 1 && p.box.width <= width + 1e-3f;
      if (it->width == width || fits) {
        it->used = generation_;
        order_.splice(order_.begin(), order_, it);
        return Paragraph(it->paragraph);
      }
    }
    std::uint64_t hash = mix(look_hash(k), bits(width));
    auto p = shape_now(spec, width, hash);
    const std::size_t bytes = bytes_of(*p);
    order_.push_front({std::move(k), width, std::move(p), generation_, bytes});
    list.push_back(order_.begin());
    bytes_ += bytes;
    ++work_.paragraphs;
    work_.units += std::uint64_t(order_.front().paragraph->layout->text().size());
    return Paragraph(order_.front().paragraph);
  }

  std::string load_font(std::span<const std::uint8_t> bytes) override {
    int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    if (id < 0) return {};
    auto families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? std::string() : families.front().toStdString();
  }

  // Paragraphs used since the previous call always stay; of the older ones,
  // the most recently used stay within the bounds.
  void trim() override {
    while (!order_.empty() && order_.back().used + 1 < generation_ &&
           (order_.size() > kept_paragraphs || bytes_ > kept_bytes)) {
      drop_last();
    }
    ++generation_;
  }

  std::size_t cached() const override { return order_.size(); }

  TextWork work() const override { return work_; }

  void clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }

 private:
  using Order = std::list<Shaped>;

  void drop_last() {
    const auto last = std::prev(order_.end());
    auto found = index_.find(last->key);
    std::erase(found->second, last);
    if (found->second.empty()) index_.erase(found);
    bytes_ -= last->bytes;
    order_.pop_back();
  }

  Order order_;  // most recently used first
  std::unordered_map<Key, std::vector<Order::iterator>, KeyHash> index_;
  std::size_t bytes_ = 0;
  TextWork work_;
  std::uint64_t generation_ = 1;
};

std::optional<Size> probe(Image::Kind kind, std::span<const std::uint8_t> bytes, const std::string& path) {
  render::HandleReader r(kind, bytes, path);
  QImageReader& reader = r.reader();
  QSize s = reader.size();
  if (!s.isValid()) return std::nullopt;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
  return Size{float(s.width()), float(s.height())};
}

}  // namespace

void install() {
  static QtTextSystem* system = [] {
    auto* s = new QtTextSystem;
    // Shaped paragraphs hold Qt's font engines (and, with the rich renderer,
    // their GL glyph caches), which must go while the Qt application still
    // lives: emptied when it is destroyed, not at process exit.
    if (QCoreApplication::instance()) qAddPostRoutine([] { system->clear(); });
    return s;
  }();
  install_text_system(system);
  tk::detail::install_image_probe(&probe);
}

// ---- drawing ----

void QtParagraph::draw(QPainter& p, QPointF at) const {
  // A clip that leaves out part of the paragraph (a strip drawn again over
  // the edge of a message) keeps the lines whose ink lies wholly outside it
  // from being drawn at all: their glyphs would only be clipped away.
  const std::vector<std::pair<float, float>>* reach = nullptr;
  float top = 0, bottom = 0;  // the clip's rows, from the paragraph's top
  if (p.hasClipping()) {
    const QRectF clip = p.clipBoundingRect();
    top = float(clip.top() - at.y());
    bottom = float(clip.bottom() - at.y());
    const Rect ink = ink_bounds();
    if (top > ink.y || bottom < ink.y + ink.height) reach = &line_reach();
  }
  const bool scaled = scale != 1;
  if (scaled) {
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    at = {0, 0};
  }
  for (int i = 0; i < layout->lineCount(); ++i) {
    if (reach && ((*reach)[std::size_t(i)].second <= top || (*reach)[std::size_t(i)].first >= bottom)) continue;
    layout->lineAt(i).draw(&p, at + QPointF(line_offsets[std::size_t(i)], 0));
  }
  if (scaled) p.restore();
}

const std::vector<std::pair<float, float>>& QtParagraph::line_reach() const {
  if (!line_reach_.empty() || layout->lineCount() == 0) return line_reach_;
  // The bounds of each line's glyphs (accents above capitals reach past its
  // box; most lines leave the spacing of their box bare) and of the lines
  // drawn under, over or through the text (as Qt places them: an underline
  // at most a pixel below the font's underline position), widened by the
  // pixels smoothing may touch beside them. A wavy underline, and colour
  // emoji (whose pictures need not keep to their glyphs' bounds), take the
  // box and the overhang.
  bool under = false, over = false, through = false, boxed = false;
  const auto note = [&](const QFont& f, QTextCharFormat::UnderlineStyle style) {
    under = under || f.underline() || style != QTextCharFormat::NoUnderline;
    over = over || f.overline();
    through = through || f.strikeOut();
    boxed = boxed || (style != QTextCharFormat::NoUnderline && style != QTextCharFormat::SingleUnderline);
  };
  note(layout->font(), QTextCharFormat::NoUnderline);
  for (const QTextLayout::FormatRange& r : layout->formats()) {
    note(r.format.font(), r.format.underlineStyle());
    boxed = boxed || r.format.fontFamilies().toStringList() == emoji_families();
  }
  constexpr float smoothing = 2;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const float box_top = line_tops[std::size_t(i)], box_bottom = box_top + line_boxes[std::size_t(i)];
    if (boxed) {
      line_reach_.push_back({box_top - overhang, box_bottom + overhang});
      continue;
    }
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    const auto cover = [&](qreal from, qreal to) {
      top = std::min(top, float(from * scale));
      bottom = std::max(bottom, float(to * scale));
    };
    bool emoji = false;  // drawn by a colour font all the same, as a fallback
    for (const QGlyphRun& run : layout->lineAt(i).glyphRuns()) {
      const QRawFont font = run.rawFont();
      emoji = emoji || (has_family(font) && emoji_families().contains(font.familyName()));
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> places = run.positions();
      const qreal thickness = font.lineThickness();
      for (qsizetype g = 0; g < glyphs.size() && g < places.size(); ++g) {
        const qreal baseline = places[g].y();
        const QRectF ink = font.boundingRect(glyphs[g]);
        if (!ink.isEmpty()) cover(baseline + ink.top(), baseline + ink.bottom());
        if (under) cover(baseline, baseline + std::ceil(font.underlinePosition()) + 1 + thickness);
        if (over || through) cover(baseline - font.ascent() - thickness, baseline + thickness);
      }
    }
    if (emoji) line_reach_.push_back({box_top - overhang, box_bottom + overhang});
    else if (top > bottom) line_reach_.push_back({box_top - smoothing, box_top + smoothing});  // nothing drawn
    else line_reach_.push_back({top - smoothing, bottom + smoothing});
  }
  return line_reach_;
}

const QtParagraph::Baselines& QtParagraph::baselines() const {
  if (baselines_) return *baselines_;
  Baselines b;
  const auto plain = [](const QFont& f) { return !f.underline() && !f.overline() && !f.strikeOut(); };
  b.glyphs_alone = plain(layout->font());
  for (const QTextLayout::FormatRange& r : layout->formats())
    b.glyphs_alone = b.glyphs_alone && plain(r.format.font()) && r.format.underlineStyle() == QTextCharFormat::NoUnderline &&
                     !r.format.hasProperty(QTextFormat::BackgroundBrush);
  for (int i = 0; b.glyphs_alone && i < layout->lineCount(); ++i)
    for (const QGlyphRun& run : layout->lineAt(i).glyphRuns()) {
      b.glyphs_alone = b.glyphs_alone && !run.overline() && !run.underline() && !run.strikeOut();
      b.largest = std::max(b.largest, run.rawFont().pixelSize() * scale);
      for (const QPointF& place : run.positions()) {
        const double y = place.y() * scale;
        if (std::find(b.at.begin(), b.at.end(), y) == b.at.end()) b.at.push_back(y);
      }
    }
  baselines_ = std::move(b);
  return *baselines_;
}

std::optional<std::uint64_t> QtParagraph::rows_at(double top, double ratio) const {
  const Baselines& b = baselines();
  // Glyphs this large may be drawn as outlines, smoothed where they fall.
  constexpr double largest_kept = 48;
  if (!b.glyphs_alone || b.largest * ratio >= largest_kept) return std::nullopt;
  // The engine rounds each baseline to its row; a baseline this near where
  // the rounding turns may be rounded either way.
  constexpr double margin = 1.0 / 32;
  const Rect ink = ink_bounds();
  std::uint64_t rows = 0xcbf29ce484222325ull;
  for (const double y : b.at) {
    const double reach = top + (y - ink.y) * ratio + 0.5;
    const double whole = std::floor(reach);
    if (reach - whole < margin || whole + 1 - reach < margin) return std::nullopt;
    rows = (rows ^ std::uint64_t(std::int64_t(whole))) * 0x100000001b3ull;
  }
  return rows;
}

Rect QtParagraph::ink_bounds() const {
  if (ink_) return *ink_;
  // The box, and any ink beyond it.
  float top = 0, bottom = box.height;
  for (const auto& [from, to] : line_reach()) {
    top = std::min(top, from);
    bottom = std::max(bottom, to);
  }
  ink_ = Rect{-overhang, top, box.width + 2 * overhang, bottom - top};
  return *ink_;
}

// ---- paragraph queries ----

int QtParagraph::to_utf16(std::size_t byte) const {
  if (bytes_.empty()) {
    const QString t = layout->text();
    bytes_.resize(std::size_t(t.size()) + 1);
    std::size_t b = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
      bytes_[std::size_t(i)] = b;
      char16_t c = t.at(i).unicode();
      if (QChar::isHighSurrogate(c)) {
        if (i + 1 < t.size()) bytes_[std::size_t(i + 1)] = b;
        b += 4;
        ++i;
      } else {
        b += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
      }
    }
    bytes_[std::size_t(t.size())] = b;
  }
  auto it = std::lower_bound(bytes_.begin(), bytes_.end(), byte);
  return int(it - bytes_.begin());
}

std::size_t QtParagraph::to_utf8(int pos) const {
  to_utf16(0);
  pos = std::clamp(pos, 0, int(bytes_.size()) - 1);
  return bytes_[std::size_t(pos)];
}

int QtParagraph::line_at_y(float y) const {
  int n = int(line_tops.size());
  for (int i = 0; i < n; ++i)
    if (y < line_tops[std::size_t(i)] + line_boxes[std::size_t(i)]) return i;
  return n - 1;
}

int QtParagraph::line_of(int pos) const {
  int found = 0;
  for (int i = 0; i < layout->lineCount(); ++i)
    if (layout->lineAt(i).textStart() <= pos) found = i;
  return found;
}

float QtParagraph::x_of(int line, int pos) const {
  if (layout->lineCount() == 0) return 0;
  int at = pos;
  qreal x = layout->lineAt(line).cursorToX(&at);
  return float((line_offsets[std::size_t(line)] + x) * scale);
}

LineMetrics QtParagraph::line(std::size_t i) const {
  LineMetrics m;
  m.top = line_tops[i];
  m.height = line_boxes[i];
  if (int(i) >= layout->lineCount()) return m;
  QTextLine l = layout->lineAt(int(i));
  m.left = float(line_offsets[i] * scale);
  m.width = float(l.naturalTextWidth() * scale);
  m.baseline = float((l.y() + l.ascent()) * scale);
  m.start = to_utf8(l.textStart());
  m.end = to_utf8(l.textStart() + l.textLength());
  return m;
}

std::size_t QtParagraph::hit_test(Point p) const {
  if (layout->lineCount() == 0) return 0;
  int i = std::max(0, line_at_y(p.y));
  QTextLine l = layout->lineAt(i);
  const qreal x = p.x / scale - line_offsets[std::size_t(i)];
  int pos = l.xToCursor(x, QTextLine::CursorBetweenCharacters);
  if (inside_flag(layout->text(), pos)) {
    // The nearer edge of the flag.
    int before = pos - 2, after = pos + 2;
    pos = std::abs(l.cursorToX(before) - x) <= std::abs(l.cursorToX(after) - x) ? before : after;
  }
  return to_utf8(pos);
}

std::optional<std::size_t> QtParagraph::span_at(Point p) const {
  if (layout->lineCount() == 0 || p.y < 0 || p.y >= box.height) return std::nullopt;
  int i = line_at_y(p.y);
  QTextLine l = layout->lineAt(i);
  qreal x = p.x / scale - line_offsets[std::size_t(i)];
  if (x < 0 || x > l.naturalTextWidth()) return std::nullopt;
  int pos = l.xToCursor(x, QTextLine::CursorOnCharacter);
  for (std::size_t s = 0; s < spans.size(); ++s)
    if (pos >= spans[s].first && pos < spans[s].first + spans[s].second) return s;
  return std::nullopt;
}

Rect QtParagraph::caret(std::size_t index) const {
  if (layout->lineCount() == 0) return {0, 0, 1, box.height};
  int pos = to_utf16(index);
  int i = line_of(pos);
  return {x_of(i, pos), line_tops[std::size_t(i)], 1, line_boxes[std::size_t(i)]};
}

std::vector<Rect> QtParagraph::selection(std::size_t from, std::size_t to) const {
  std::vector<Rect> out;
  int f = to_utf16(std::min(from, to)), t = to_utf16(std::max(from, to));
  for (int i = 0; i < layout->lineCount(); ++i) {
    QTextLine l = layout->lineAt(i);
    int a = std::max(f, l.textStart()), b = std::min(t, l.textStart() + l.textLength());
    if (a >= b) continue;
    const float top = line_tops[std::size_t(i)], height = line_boxes[std::size_t(i)];
    if (holds_right_to_left()) {
      // Where both directions meet, the characters of a range need not sit
      // side by side: each piece of the line that shows some of them gets
      // its box (Qt gives each glyph run the bounds of its selected part;
      // runs of one item share them).
      std::vector<std::pair<qreal, qreal>> pieces;
      for (const QGlyphRun& run : l.glyphRuns(a, b - a)) {
        const QRectF r = run.boundingRect();
        if (r.width() > 0) pieces.push_back({r.left(), r.right()});
      }
      std::sort(pieces.begin(), pieces.end());
      const std::size_t first = out.size();
      for (auto [left, right] : pieces) {
        const float x1 = float((line_offsets[std::size_t(i)] + left) * scale);
        const float x2 = float((line_offsets[std::size_t(i)] + right) * scale);
        if (out.size() > first && x1 <= out.back().x + out.back().width + 0.5f) {
          out.back().width = std::max(out.back().width, x2 - out.back().x);
          continue;
        }
        out.push_back({x1, top, x2 - x1, height});
      }
      if (out.size() > first) continue;
    }
    float x1 = x_of(i, a), x2 = x_of(i, b);
    out.push_back({std::min(x1, x2), top, std::abs(x2 - x1), height});
  }
  return out;
}

std::vector<Rect> QtParagraph::span_boxes(std::size_t span) const {
  if (span >= spans.size()) return {};
  auto [start, length] = spans[span];
  return selection(to_utf8(start), to_utf8(start + length));
}

std::size_t QtParagraph::next(std::size_t index, Movement m) const {
  int pos = to_utf16(index);
  pos = layout->nextCursorPosition(pos, m == Movement::Word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
  if (inside_flag(layout->text(), pos)) pos += 2;
  return to_utf8(pos);
}

std::size_t QtParagraph::previous(std::size_t index, Movement m) const {
  int pos = to_utf16(index);
  pos = layout->previousCursorPosition(pos, m == Movement::Word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
  if (inside_flag(layout->text(), pos)) pos -= 2;
  return to_utf8(pos);
}

bool QtParagraph::holds_right_to_left() const {
  if (!right_to_left_) {
    const QList<uint> text = layout->text().toUcs4();
    right_to_left_ = std::any_of(text.begin(), text.end(), [](uint c) {
      const QChar::Direction d = QChar::direction(char32_t(c));
      return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI;
    });
  }
  return *right_to_left_;
}

}  // namespace tk::qt
