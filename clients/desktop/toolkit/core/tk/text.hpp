#pragma once
// Text: fonts, spans and shaped paragraphs. Shaping is done by the text
// system the platform shell installs (Qt's, in the toolkit); widgets and
// programs see paragraphs only through the interface below, which answers
// sizes, line metrics, hit tests, carets and selection boxes. All positions
// inside a paragraph are byte offsets into its text (the spans' texts one
// after another, in UTF-8), and all boxes are relative to its top-left.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tk/color.hpp"
#include "tk/geometry.hpp"

namespace tk {

enum class Weight : std::uint8_t { Regular, Bold };

struct Font {
  std::string family;  // empty: the default family
  Weight weight = Weight::Regular;
  bool monospace = false;  // the generic monospace family; overrides family

  static Font named(std::string family, Weight w = Weight::Regular) { return {std::move(family), w, false}; }
  static Font bold() { return {{}, Weight::Bold, false}; }
  static Font mono() { return {{}, Weight::Regular, true}; }
  friend bool operator==(const Font&, const Font&) = default;
};

enum class Wrapping : std::uint8_t { Word, None };

// One run of text with its own look. A plain text is one span with no
// looks of its own.
struct Span {
  Span() = default;
  explicit Span(std::string t) : text(std::move(t)) {}
  std::string text;
  std::optional<Font> font;    // nothing: the paragraph's
  std::optional<float> size;   // pixels before the text scale; nothing: the paragraph's
  std::optional<Color> color;  // nothing: the colour the paragraph is drawn in
  bool underline = false;
  friend bool operator==(const Span&, const Span&) = default;
};

// Everything shaping depends on. Sizes are final pixels (any text scale
// already applied); fractions are kept.
struct ParagraphSpec {
  std::span<const Span> spans;
  // Identifies the spans' texts and looks; computed once, when the text is
  // made (hash_spans), so shaping never rehashes the content.
  std::uint64_t content_hash = 0;
  Font font;
  float size = 16;
  float line_height = 1.3f;  // relative to the size; each line's box is size × line_height
  Alignment align_x = Alignment::Start;
  Wrapping wrapping = Wrapping::Word;
  float scale = 1;  // applied to span sizes of their own
};

std::uint64_t hash_spans(std::span<const Span> spans);
std::uint64_t hash_text(std::string_view text);

struct LineMetrics {
  float top = 0, height = 0;  // the line's box
  float left = 0, width = 0;  // where its glyphs are, after alignment
  float baseline = 0;         // from the paragraph's top
  std::size_t start = 0, end = 0;  // byte range of the line's text
};

enum class Movement : std::uint8_t { Character, Word };

// What the text system makes. Implemented by the platform shell.
class ShapedText {
 public:
  virtual ~ShapedText() = default;
  virtual Size size() const = 0;  // the box the lines take
  // Where its glyphs may paint, relative to its top-left: a little beyond
  // the box, for glyphs that overhang it.
  virtual Rect ink_bounds() const {
    Size s = size();
    return {-2, -2, s.width + 4, s.height + 4};
  }
  virtual std::size_t line_count() const = 0;
  virtual LineMetrics line(std::size_t i) const = 0;
  virtual const std::string& text() const = 0;
  // The caret position nearest the point.
  virtual std::size_t hit_test(Point p) const = 0;
  // The span whose glyphs are under the point, if any.
  virtual std::optional<std::size_t> span_at(Point p) const = 0;
  // A thin box at the caret position, as tall as its line.
  virtual Rect caret(std::size_t index) const = 0;
  // Boxes covering the text between the two positions, left to right: one
  // per line, or one per piece of a line where right-to-left text shows
  // the range in pieces.
  virtual std::vector<Rect> selection(std::size_t from, std::size_t to) const = 0;
  // The boxes a span's glyphs cover, as selection gives them.
  virtual std::vector<Rect> span_boxes(std::size_t span) const = 0;
  // The next and previous caret positions: whole graphemes, or words.
  virtual std::size_t next(std::size_t index, Movement m) const = 0;
  virtual std::size_t previous(std::size_t index, Movement m) const = 0;
  // Identifies content and shaping, for change detection.
  virtual std::uint64_t fingerprint() const = 0;
};

// A shaped paragraph: cheap to copy, immutable, shared with display lists.
class Paragraph {
 public:
  Paragraph() = default;
  explicit Paragraph(std::shared_ptr<const ShapedText> s) : shaped_(std::move(s)) {}
  explicit operator bool() const { return shaped_ != nullptr; }

  Size size() const { return shaped_ ? shaped_->size() : Size{}; }
  Rect ink_bounds() const { return shaped_ ? shaped_->ink_bounds() : Rect{}; }
  std::size_t line_count() const { return shaped_ ? shaped_->line_count() : 0; }
  LineMetrics line(std::size_t i) const { return shaped_->line(i); }
  std::size_t hit_test(Point p) const { return shaped_ ? shaped_->hit_test(p) : 0; }
  std::optional<std::size_t> span_at(Point p) const { return shaped_ ? shaped_->span_at(p) : std::nullopt; }
  Rect caret(std::size_t index) const { return shaped_ ? shaped_->caret(index) : Rect{}; }
  std::vector<Rect> selection(std::size_t from, std::size_t to) const {
    return shaped_ ? shaped_->selection(from, to) : std::vector<Rect>{};
  }
  std::vector<Rect> span_boxes(std::size_t span) const {
    return shaped_ ? shaped_->span_boxes(span) : std::vector<Rect>{};
  }
  std::size_t next(std::size_t index, Movement m = Movement::Character) const {
    return shaped_ ? shaped_->next(index, m) : index;
  }
  std::size_t previous(std::size_t index, Movement m = Movement::Character) const {
    return shaped_ ? shaped_->previous(index, m) : index;
  }
  std::uint64_t fingerprint() const { return shaped_ ? shaped_->fingerprint() : 0; }
  const ShapedText* shaped() const { return shaped_.get(); }
  const std::shared_ptr<const ShapedText>& shared() const { return shaped_; }

 private:
  std::shared_ptr<const ShapedText> shaped_;
};

// What a text system has shaped and laid out since it began: the paragraphs
// and the UTF-16 code units of their texts. Tests and benchmarks read it to
// bound what a view costs.
struct TextWork {
  std::uint64_t paragraphs = 0;
  std::uint64_t units = 0;
};

// Shapes paragraphs and keeps them in a cache. One per process, installed by
// the platform shell before anything is laid out.
class TextSystem {
 public:
  virtual ~TextSystem() = default;
  // Lays the spans out within max_width (infinite: no limit). A one-line
  // text that fits is shaped once for every width it fits in.
  virtual Paragraph shape(const ParagraphSpec& spec, float max_width) = 0;
  // Registers a font from its file bytes; answers its family name, or empty.
  virtual std::string load_font(std::span<const std::uint8_t> bytes) = 0;
  // Drops paragraphs not used since the previous call; called once a frame.
  virtual void trim() = 0;
  virtual std::size_t cached() const = 0;
  virtual TextWork work() const { return {}; }
};
void install_text_system(TextSystem* system);
// The installed text system; null when none is.
TextSystem* text_system();

// Process-wide text settings, set before the run starts.
void set_default_font(Font font, float size);
const Font& default_font();
float default_text_size();
// Changes whenever the default font or size changes (layout caches compare it).
std::uint64_t text_settings_generation();

// ---- shaping for widgets ----

// A paragraph a widget keeps in its state between layouts.
struct KeptParagraph {
  Paragraph paragraph;
  float max_width = -1;
  std::uint64_t key = 0;
};
// Shapes the described paragraph for the width, its size scaled by the text
// scale, unless what is kept still holds: same content, looks and width, or
// one line that fits the new width too.
Paragraph shape_kept(KeptParagraph& kept, ParagraphSpec spec, float max_width, float text_scale);

// ---- conveniences over the text system ----

// One plain text and its looks.
struct TextSpec {
  std::string content;
  Font font;
  float size = 0;            // pixels, fractional allowed; 0: the default size
  float line_height = 1.3f;  // relative to the size
  Alignment align_x = Alignment::Start;
  Wrapping wrapping = Wrapping::Word;
};
// Shapes a plain text at its size (no text scale); an empty paragraph
// when no text system is installed.
Paragraph layout_text(const TextSpec& spec, float max_width);
std::string load_font(std::span<const std::uint8_t> bytes);
void trim_text_cache();
std::size_t text_cache_size();
TextWork text_work();

}  // namespace tk
