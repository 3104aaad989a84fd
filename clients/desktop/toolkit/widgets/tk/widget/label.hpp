#pragma once
// The text beside a control (a toggler's or a checkbox's label): one span,
// hashed once, shaped into a paragraph the control keeps in its state.

#include <string>

#include "tk/text.hpp"

namespace tk::widget {

struct Label {
  Span span;
  std::uint64_t hash = 0;
  Font font;
  float size = 0;  // 0: the default size
  float line_height = 1.3f;

  void set(std::string text) {
    span = Span(std::move(text));
    hash = hash_spans({&span, 1});
  }
  bool empty() const { return span.text.empty(); }
  Paragraph shape(KeptParagraph& kept, float max_width, float text_scale) const {
    ParagraphSpec spec{{&span, 1}, hash, font, size, line_height, Alignment::Start, Wrapping::Word, 1};
    return shape_kept(kept, spec, max_width, text_scale);
  }
};

}  // namespace tk::widget
