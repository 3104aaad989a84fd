// Text layout over QTextLayout, with a cache of shaped paragraphs.

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextLine>
#include <unicode/uchar.h>
#include <cmath>
#include <unordered_map>

#include "paragraph.hpp"

Q_GUI_EXPORT int qt_defaultDpiY();

namespace tk {

namespace {

struct Settings {
  Font font;
  float size = 16;
  // Colour emoji fonts, tried in order, for characters shown as emoji.
  QStringList emoji_families{"Noto Color Emoji", "Segoe UI Emoji"};
};
Settings& settings() {
  static Settings s;
  return s;
}

struct Key {
  std::string content, family;
  Weight weight;
  bool mono;
  float size, line_height, width;
  Alignment align;
  Wrapping wrapping;
  bool operator==(const Key&) const = default;
};

std::uint64_t hash_key(const Key& k) {
  std::hash<std::string> hs;
  std::hash<float> hf;
  std::uint64_t h = hs(k.content);
  auto mix = [&](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(hs(k.family));
  mix(static_cast<std::uint64_t>(k.weight) | (std::uint64_t(k.mono) << 8) | (std::uint64_t(k.align) << 16) |
      (std::uint64_t(k.wrapping) << 24));
  mix(hf(k.size));
  mix(hf(k.line_height));
  mix(hf(k.width));
  return h;
}

struct KeyHash {
  std::size_t operator()(const Key& k) const { return hash_key(k); }
};

struct Entry {
  std::shared_ptr<const ParagraphData> data;
  std::uint64_t used = 0;
};

struct Cache {
  std::unordered_map<Key, Entry, KeyHash> entries;
  std::uint64_t generation = 1;
};
Cache& cache() {
  static Cache c;
  // Shaped paragraphs hold Qt's font engines (and, with the rich renderer,
  // their GL glyph caches), which must go while the Qt application still
  // lives: emptied when it is destroyed, not at process exit.
  static bool hooked = false;
  if (!hooked && QCoreApplication::instance()) {
    hooked = true;
    qAddPostRoutine([] {
      cache().entries.clear();
      hooked = false;
    });
  }
  return c;
}

// The smallest multiple (1, 2, 4, 10 or 100) that makes the size whole.
float whole_factor(float px) {
  for (float f : {1.f, 2.f, 4.f, 10.f}) {
    float scaled = px * f;
    if (std::abs(scaled - std::round(scaled)) < 1e-3f) return f;
  }
  return 100.f;
}

QFont make_font(const Font& f, float px) {
  QFont font;
  if (f.monospace) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else {
    const std::string& family = f.family.empty() ? settings().font.family : f.family;
    if (!family.empty()) font.setFamilies({QString::fromStdString(family)});
  }
  Weight w = f.family.empty() && !f.monospace && f.weight == Weight::Regular ? settings().font.weight : f.weight;
  font.setWeight(w == Weight::Bold ? QFont::Bold : QFont::Normal);
  // Point sizes take fractions where pixel sizes do not.
  font.setPointSizeF(px * 72.0 / qt_defaultDpiY());
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

bool emoji_presentation(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION); }
bool pictographic(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC); }
bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
// Parts of an emoji sequence after its first character.
bool emoji_continuation(char32_t c) {
  return c == 0x200D || c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
         regional_indicator(c);
}

// The stretches of text shown as emoji: characters that are emoji by
// default, pictographs asked for as emoji (U+FE0F), flags, and the modifiers
// and joiners that build sequences from them. Fonts that carry plain glyphs
// for such characters would otherwise draw them in one colour.
QList<QTextLayout::FormatRange> emoji_ranges(const QString& text) {
  QList<QTextLayout::FormatRange> out;
  QTextCharFormat format;
  format.setFontFamilies(settings().emoji_families);
  const auto ucs = text.toUcs4();
  qsizetype utf16 = 0;
  for (qsizetype i = 0; i < ucs.size();) {
    char32_t c = ucs[i];
    bool next_is_vs16 = i + 1 < ucs.size() && ucs[i + 1] == 0xFE0F;
    if (!(emoji_presentation(c) || regional_indicator(c) || (pictographic(c) && next_is_vs16))) {
      utf16 += QChar::requiresSurrogates(c) ? 2 : 1;
      ++i;
      continue;
    }
    qsizetype start = utf16;
    for (;;) {
      char32_t cur = ucs[i];
      utf16 += QChar::requiresSurrogates(cur) ? 2 : 1;
      ++i;
      if (i >= ucs.size()) break;
      // After a joiner the next pictograph belongs to the same sequence.
      if (cur == 0x200D && pictographic(ucs[i])) continue;
      if (!emoji_continuation(ucs[i])) break;
    }
    out.push_back({int(start), int(utf16 - start), format});
  }
  return out;
}

std::shared_ptr<const ParagraphData> shape(const Key& k) {
  auto data = std::make_shared<ParagraphData>();
  const float factor = whole_factor(k.size);
  data->scale = 1 / factor;
  data->layout = std::make_unique<QTextLayout>(QString::fromStdString(k.content),
                                               make_font(Font{k.family, k.weight, k.mono}, k.size * factor));
  QTextOption option;
  option.setWrapMode(k.wrapping == Wrapping::Word ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  data->layout->setTextOption(option);
  data->layout->setCacheEnabled(true);
  data->layout->setFormats(emoji_ranges(data->layout->text()));

  // Shaping happens in units of 1 / factor pixels.
  const float line_box = k.size * k.line_height * factor;
  const bool wrap = k.wrapping == Wrapping::Word && std::isfinite(k.width);
  float y = 0, width = 0;
  std::vector<float> natural;
  data->layout->beginLayout();
  for (QTextLine line = data->layout->createLine(); line.isValid(); line = data->layout->createLine()) {
    line.setLineWidth(wrap ? std::max(1.f, k.width * factor) : 1e9);
    // Each line sits in the middle of its box of size × line height.
    line.setPosition(QPointF(0, y + (line_box - line.height()) / 2));
    natural.push_back(static_cast<float>(line.naturalTextWidth()));
    width = std::max(width, natural.back());
    y += line_box;
  }
  data->layout->endLayout();
  if (natural.empty()) y = line_box;
  for (float w : natural) data->line_offsets.push_back(align_offset(k.align, width, w));
  data->size = {std::ceil(width / factor - 1e-3f), y / factor};
  data->hash = hash_key(k);
  return data;
}

}  // namespace

Size Paragraph::size() const { return data_ ? data_->size : Size{}; }
int Paragraph::line_count() const { return data_ ? data_->layout->lineCount() : 0; }

Paragraph layout_text(const TextSpec& spec, float max_width) {
  Key k{spec.content,
        spec.font.family,
        spec.font.weight,
        spec.font.monospace,
        spec.size > 0 ? spec.size : settings().size,
        spec.line_height,
        spec.wrapping == Wrapping::Word ? max_width : infinite,
        spec.align_x,
        spec.wrapping};
  auto& c = cache();
  auto it = c.entries.find(k);
  if (it == c.entries.end()) {
    Entry e{shape(k), c.generation};
    it = c.entries.emplace(std::move(k), std::move(e)).first;
  }
  it->second.used = c.generation;
  return Paragraph(it->second.data);
}

void set_default_font(Font font, float size) {
  settings().font = std::move(font);
  settings().size = size > 0 ? size : 16;
  cache().entries.clear();
}
const Font& default_font() { return settings().font; }
float default_text_size() { return settings().size; }

std::string load_font(std::span<const std::uint8_t> bytes) {
  int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  if (id < 0) return {};
  auto families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? std::string() : families.front().toStdString();
}

void trim_text_cache() {
  auto& c = cache();
  std::erase_if(c.entries, [&](const auto& kv) { return kv.second.used + 1 < c.generation; });
  ++c.generation;
}

std::size_t text_cache_size() { return cache().entries.size(); }

}  // namespace tk
