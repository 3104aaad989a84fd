#pragma once
// Fonts and laid-out text. Paragraphs are shaped once and cached by content,
// font, size, line height, alignment, wrapping and width.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tk/geometry.hpp"

namespace tk {

enum class Weight : std::uint8_t { Regular, Bold };

struct Font {
  std::string family;  // empty: the default family
  Weight weight = Weight::Regular;
  bool monospace = false;  // the generic monospace family; overrides family

  static Font named(std::string family, Weight w = Weight::Regular) { return {std::move(family), w, false}; }
  static Font mono() { return {{}, Weight::Regular, true}; }
  friend bool operator==(const Font&, const Font&) = default;
};

enum class Wrapping : std::uint8_t { Word, None };

struct TextSpec {
  std::string content;
  Font font;
  float size = 0;          // pixels, fractional allowed; 0 = the default size
  float line_height = 1.3f;  // relative to the size
  Alignment align_x = Alignment::Start;
  Wrapping wrapping = Wrapping::Word;
};

struct ParagraphData;

// Shaped text ready to measure and draw.
class Paragraph {
 public:
  Paragraph() = default;
  explicit Paragraph(std::shared_ptr<const ParagraphData> d) : data_(std::move(d)) {}
  Size size() const;           // the box the lines take
  int line_count() const;
  const ParagraphData* data() const { return data_.get(); }
  const std::shared_ptr<const ParagraphData>& shared() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::shared_ptr<const ParagraphData> data_;
};

// Lays out text within max_width (infinite for no limit). Cached.
Paragraph layout_text(const TextSpec& spec, float max_width);

// Process-wide text settings, set before the run starts.
void set_default_font(Font font, float size);
const Font& default_font();
float default_text_size();
// Registers a font from its file bytes; returns the family name, or empty on failure.
std::string load_font(std::span<const std::uint8_t> bytes);

// Drops cached paragraphs not used since the previous call. The runtime
// calls it once per drawn frame.
void trim_text_cache();
std::size_t text_cache_size();

}  // namespace tk
