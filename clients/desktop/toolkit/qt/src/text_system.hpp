#pragma once
// Shaped text on QTextLayout, as the renderers see it (Qt types; private to
// the shell).

#include <QPainter>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

#include "tk/text.hpp"

namespace tk::qt {

class QtParagraph final : public ShapedText {
 public:
  std::unique_ptr<QTextLayout> layout;
  std::string utf8;
  // Qt shapes at whole pixel sizes only, so a fractional size is shaped at a
  // multiple that is whole and drawn scaled down by this factor.
  float scale = 1;
  Size box;
  std::vector<float> line_tops, line_boxes;  // in pixels
  std::vector<float> line_offsets;           // x offset of each line for the alignment, in layout units
  std::vector<std::pair<int, int>> spans;    // UTF-16 start and length of each span
  std::uint64_t hash = 0;

  float overhang = 2;  // how far glyphs may reach past the box sideways, in pixels

  // Draws the lines with their top-left at the point, in the pen's colour
  // where spans have none; under a clip, only the lines whose ink reaches it.
  void draw(QPainter& p, QPointF at) const;
  Size size() const override { return box; }
  // The box, beside it by the overhang, above and below it as far as the
  // lines' ink reaches.
  Rect ink_bounds() const override;
  std::size_t line_count() const override { return line_tops.size(); }
  LineMetrics line(std::size_t i) const override;
  const std::string& text() const override { return utf8; }
  std::size_t hit_test(Point p) const override;
  std::optional<std::size_t> span_at(Point p) const override;
  Rect caret(std::size_t index) const override;
  std::vector<Rect> selection(std::size_t from, std::size_t to) const override;
  std::vector<Rect> span_boxes(std::size_t span) const override;
  std::size_t next(std::size_t index, Movement m) const override;
  std::size_t previous(std::size_t index, Movement m) const override;
  std::uint64_t fingerprint() const override { return hash; }
  // The rows the glyphs fall on when the paragraph is drawn with its top
  // `top` device pixels into a row (0 up to 1), at `ratio` device pixels to
  // a pixel: the raster engine places glyphs on whole rows, so two tops
  // with the same answer draw the same pixels. Nothing where the top shows
  // otherwise: lines drawn under, over or through the text, glyphs too
  // large to be kept whole by the engine, or a baseline too near where its
  // row turns to the next for the answer to be sure.
  std::optional<std::uint64_t> rows_at(double top, double ratio) const;

 private:
  int to_utf16(std::size_t byte) const;
  std::size_t to_utf8(int pos) const;
  int line_at_y(float y) const;
  int line_of(int pos) const;
  float x_of(int line, int pos) const;
  // Whether the text holds right-to-left characters, which a range of it
  // may show in several pieces.
  bool holds_right_to_left() const;
  // The rows each line's ink may cover, in pixels from the paragraph's top.
  const std::vector<std::pair<float, float>>& line_reach() const;
  // Byte offset of each UTF-16 position, made when first needed.
  mutable std::vector<std::size_t> bytes_;
  // What line_reach and ink_bounds answer, made when first asked (when the
  // paragraph is first drawn).
  mutable std::vector<std::pair<float, float>> line_reach_;
  mutable std::optional<Rect> ink_;
  mutable std::optional<bool> right_to_left_;
  // The baselines of the glyphs, in pixels from the top (each once), and
  // whether only glyphs are drawn, at most `largest` pixels high; made when
  // rows_at is first asked.
  struct Baselines {
    std::vector<double> at;
    bool glyphs_alone = true;
    double largest = 0;
  };
  const Baselines& baselines() const;
  mutable std::optional<Baselines> baselines_;
};

// Makes the text system and the image header probe current, once.
void install();

}  // namespace tk::qt
