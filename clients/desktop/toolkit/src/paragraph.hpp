#pragma once
// Shaped text as the renderers see it (Qt types; private to the toolkit).

#include <QTextLayout>
#include <memory>
#include <vector>

#include "tk/text.hpp"

namespace tk {

struct ParagraphData {
  std::unique_ptr<QTextLayout> layout;
  std::vector<float> line_offsets;  // x offset of each line for the alignment, in layout units
  // Qt shapes at whole pixel sizes only, so a fractional size is shaped at
  // a multiple that is whole and drawn scaled down by this factor.
  float scale = 1;
  Size size;
  std::uint64_t hash = 0;  // identifies content and shaping, for change detection
};

}  // namespace tk
