// Text settings, hashing and the conveniences over the installed text system.

#include "tk/text.hpp"

#include <atomic>
#include <cstring>
#include <functional>

namespace tk {

namespace {

// generation starts at 1 and is raised by set_default_font; shape_kept mixes it into its keys, so
// a raised number makes older kept paragraphs stale.
struct Settings {
  Font font;
  float size = 16;
  std::uint64_t generation = 1;
};
// A function-local static is built on first use, so static initialisers in other source files can
// call in here without depending on initialisation order.
Settings& settings() {
  static Settings s;
  return s;
}
TextSystem* installed = nullptr;

// The running hash is shifted into the sum, so order matters: mixing a then b generally differs
// from b then a.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}
// Copies the exact bit pattern, so hashing needs no rounding, but 0.0 and -0.0 count as different
// values.
std::uint64_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

std::uint64_t hash_text(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::uint64_t hash_spans(std::span<const Span> spans) {
  std::uint64_t h = spans.size();
  for (const Span& s : spans) {
    h = mix(h, hash_text(s.text));
    // Unset overrides add nothing to the hash, while the underline step runs for each span and so
    // closes it.
    if (s.font) h = mix(mix(mix(h, hash_text(s.font->family)), std::uint64_t(s.font->weight)), s.font->monospace);
    if (s.size) h = mix(h, bits(*s.size));
    if (s.color) h = mix(mix(mix(mix(h, bits(s.color->r)), bits(s.color->g)), bits(s.color->b)), bits(s.color->a));
    h = mix(h, s.underline ? 3 : 5);
  }
  return h;
}

// Keeps a bare pointer and takes no ownership, so the system must outlive its use here. With null
// installed, the functions below return empty results or do nothing.
void install_text_system(TextSystem* system) { installed = system; }
TextSystem* text_system() { return installed; }

void set_default_font(Font font, float size) {
  settings().font = std::move(font);
  // The comparison is false for zero, negatives and NaN, so each of these gives 16.
  settings().size = size > 0 ? size : 16;
  ++settings().generation;
}
const Font& default_font() { return settings().font; }
float default_text_size() { return settings().size; }
std::uint64_t text_settings_generation() { return settings().generation; }

// Returns the kept paragraph while its key and width still apply, and otherwise shapes again and
// overwrites the kept one. The spec is taken by value because its size is resolved and scaled
// before use.
Paragraph shape_kept(KeptParagraph& kept, ParagraphSpec spec, float max_width, float scale) {
  spec.size = (spec.size > 0 ? spec.size : default_text_size()) * scale;
  spec.scale = scale;
  std::uint64_t key = mix(spec.content_hash, bits(spec.size));
  key = mix(key, bits(spec.line_height));
  key = mix(key, std::uint64_t(spec.align_x) | std::uint64_t(spec.wrapping) << 4 |
                     std::uint64_t(spec.font.weight) << 8 | std::uint64_t(spec.font.monospace) << 12);
  key = mix(key, hash_text(spec.font.family));
  // Scale needs its own step: size 16 at scale 2 and size 32 at scale 1 both reach here as 32.
  key = mix(key, bits(scale));
  key = mix(key, settings().generation);
  // Unwrapped text ignores the width, so one fixed value keeps a resize from forcing a new
  // shaping.
  if (spec.wrapping == Wrapping::None) max_width = infinite;
  if (kept.paragraph && kept.key == key) {
    if (kept.max_width == max_width) return kept.paragraph;
    // One line that fits keeps fitting at any width it fits in.
    if (kept.paragraph.line_count() <= 1 && kept.paragraph.size().width <= max_width + 1e-3f) {
      kept.max_width = max_width;
      return kept.paragraph;
    }
  }
  kept.paragraph = installed ? installed->shape(spec, max_width) : Paragraph();
  kept.max_width = max_width;
  kept.key = key;
  return kept.paragraph;
}

Paragraph layout_text(const TextSpec& spec, float max_width) {
  if (!installed) return {};
  // The spec only views this local span, so it has to live until shape returns.
  Span span{spec.content};
  ParagraphSpec p;
  p.spans = {&span, 1};
  p.content_hash = hash_spans(p.spans);
  p.font = spec.font;
  p.size = spec.size > 0 ? spec.size : default_text_size();
  p.line_height = spec.line_height;
  p.align_x = spec.align_x;
  p.wrapping = spec.wrapping;
  return installed->shape(p, max_width);
}

std::string load_font(std::span<const std::uint8_t> bytes) { return installed ? installed->load_font(bytes) : ""; }
void trim_text_cache() {
  if (installed) installed->trim();
}
std::size_t text_cache_size() { return installed ? installed->cached() : 0; }
TextWork text_work() { return installed ? installed->work() : TextWork{}; }

}  // namespace tk
