// Text layout over QTextLayout, with a cache of shaped paragraphs.

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextLine>
#include <cmath>
#include <unordered_map>

#include "paragraph.hpp"

Q_GUI_EXPORT int qt_defaultDpiY();

namespace tk {

namespace {

struct Settings {
  Font font;
  float size = 16;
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
  return c;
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

std::shared_ptr<const ParagraphData> shape(const Key& k) {
  auto data = std::make_shared<ParagraphData>();
  data->layout = std::make_unique<QTextLayout>(QString::fromStdString(k.content), make_font(Font{k.family, k.weight, k.mono}, k.size));
  QTextOption option;
  option.setWrapMode(k.wrapping == Wrapping::Word ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  data->layout->setTextOption(option);
  data->layout->setCacheEnabled(true);

  const float line_box = k.size * k.line_height;
  const bool wrap = k.wrapping == Wrapping::Word && std::isfinite(k.width);
  float y = 0, width = 0;
  std::vector<float> natural;
  data->layout->beginLayout();
  for (QTextLine line = data->layout->createLine(); line.isValid(); line = data->layout->createLine()) {
    line.setLineWidth(wrap ? std::max(1.f, k.width) : 1e7);
    // Each line sits in the middle of its box of size × line height.
    line.setPosition(QPointF(0, y + (line_box - line.height()) / 2));
    natural.push_back(static_cast<float>(line.naturalTextWidth()));
    width = std::max(width, natural.back());
    y += line_box;
  }
  data->layout->endLayout();
  if (natural.empty()) y = line_box;
  for (float w : natural) data->line_offsets.push_back(align_offset(k.align, width, w));
  data->size = {std::ceil(width), y};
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
