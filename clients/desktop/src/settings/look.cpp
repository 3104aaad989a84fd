/*
 * Converts the saved look record between JSON and LookSettings. Reading goes through look_of:
 * raw_node splits the text into top-level pieces, fields_of sorts them by index, and each piece is
 * parsed on its own, so a bad theme or background is lost without the rest. Both read functions of
 * the codec end there, one with the value's text taken from the reader, the other with a parsed
 * value printed back to text. Writing emits the keys in the order of the key tables.
 */
#include "settings/look.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "settings/json_forms.hpp"
#include "settings/raw_json.hpp"
#include "theme/images_json.hpp"

namespace tegul::settings {

namespace {

using detail::RawNode;

// Text that does not parse becomes a default value, so the caller's check of the kind decides what
// to fall back on.
json::Value value_of(std::string_view text) {
  auto v = json::parse_value(text);
  return v ? std::move(*v) : json::Value();
}

bool bool_or(std::string_view text, bool fallback) {
  json::Value v = value_of(text);
  const bool* b = v.as_bool();
  return b ? *b : fallback;
}

std::optional<std::uint64_t> u64_of(const json::Value& v) {
  const std::uint64_t* n = v.as_u64();
  return n ? std::optional<std::uint64_t>(*n) : std::nullopt;
}

std::optional<std::string> string_of(json::Value v) {
  std::string* s = v.as_string();
  return s ? std::optional<std::string>(std::move(*s)) : std::nullopt;
}

// The members of an object or the elements of an array, by field index.
// None when the node is neither, repeats a key or has more elements than
// fields.
std::optional<std::vector<std::optional<std::string_view>>> fields_of(const RawNode& node,
                                                                       std::span<const std::string_view> keys) {
  // The pieces are views into the text given to raw_node, not into the node, so they stay valid
  // when the callers' temporary node is gone.
  std::vector<std::optional<std::string_view>> out(keys.size());
  if (node.shape == RawNode::Shape::object) {
    // One repeated key spoils the whole object, even a key that is not in `keys`.
    if (node.repeated_key) return std::nullopt;
    for (const auto& m : node.members) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == m.key) out[i] = m.text;
      }
    }
    return out;
  }
  if (node.shape == RawNode::Shape::array && node.elements.size() <= keys.size()) {
    // Position decides the field here: in the look array [null, null, false] the third element is
    // `animate`, and the three fields after it stay unset.
    for (std::size_t i = 0; i < node.elements.size(); ++i) out[i] = node.elements[i];
    return out;
  }
  return std::nullopt;
}

// The place of a name in these tables is both the index the readers use as v[n] and the position
// in the array form, so moving a name changes both.
constexpr std::string_view theme_keys[] = {"hash", "name", "author", "accent", "has_background"};
constexpr std::string_view background_keys[] = {"hash", "kind", "fit", "opacity", "blur_px", "bytes", "duration_ms"};
constexpr std::string_view look_keys[] = {"theme", "background", "animate", "glass_pct", "animate_unfocused",
                                          "chat_overlay"};

// Needs hash, name, author and has_background, each of the right kind. An array must therefore
// have all five elements, as has_background is the last.
std::optional<SavedTheme> theme_of(std::string_view text) {
  auto f = fields_of(detail::raw_node(text), theme_keys);
  if (!f) return std::nullopt;
  auto& v = *f;
  if (!v[0] || !v[1] || !v[2] || !v[4]) return std::nullopt;
  SavedTheme t;
  auto hash = string_of(value_of(*v[0]));
  auto name = string_of(value_of(*v[1]));
  auto author = string_of(value_of(*v[2]));
  // Kept in a variable because as_bool gives a pointer into the value.
  const json::Value has = value_of(*v[4]);
  if (!hash || !name || !author || has.as_bool() == nullptr) return std::nullopt;
  t.hash = std::move(*hash);
  t.name = std::move(*name);
  t.author = std::move(*author);
  t.has_background = *has.as_bool();
  if (v[3]) {
    // An unknown accent is no accent; the theme stays.
    auto accent = accent_from_value(value_of(*v[3]));
    if (accent) t.accent = *accent;
  }
  return t;
}

// Only hash and kind are required. A wrong fit or opacity still leaves a background, but a
// blur_px, bytes or duration_ms that is not a fitting unsigned number loses all of it.
std::optional<SavedBackground> background_of(std::string_view text) {
  auto f = fields_of(detail::raw_node(text), background_keys);
  if (!f) return std::nullopt;
  auto& v = *f;
  if (!v[0] || !v[1]) return std::nullopt;
  SavedBackground b;
  auto hash = string_of(value_of(*v[0]));
  auto kind = image_kind_from_value(value_of(*v[1]));
  if (!hash || !kind) return std::nullopt;
  b.hash = std::move(*hash);
  b.kind = *kind;
  if (v[2]) {
    const json::Value fit = value_of(*v[2]);
    const std::string* text = fit.as_string();
    b.fit = theme::background_fit_of(text ? std::string_view(*text) : std::string_view());
  }
  if (v[3]) {
    // Any number, narrowed; anything else is not a number for the clean-up.
    const json::Value o = value_of(*v[3]);
    // The value may hold a number as a double, an unsigned or a signed integer, so all three are
    // tried before it counts as no number.
    if (const double* d = o.as_f64()) b.opacity = static_cast<float>(*d);
    else if (const std::uint64_t* u = o.as_u64()) b.opacity = static_cast<float>(*u);
    else if (const std::int64_t* i = o.as_i64()) b.opacity = static_cast<float>(*i);
    else b.opacity = std::numeric_limits<float>::quiet_NaN();
  }
  if (v[4]) {
    auto n = u64_of(value_of(*v[4]));
    // Checked before the cast, which would turn 256 into 0.
    if (!n || *n > 255) return std::nullopt;
    b.blur_px = static_cast<std::uint8_t>(*n);
  }
  if (v[5]) {
    auto n = u64_of(value_of(*v[5]));
    if (!n) return std::nullopt;
    b.bytes = *n;
  }
  if (v[6]) {
    const json::Value d = value_of(*v[6]);
    // Null means no duration; any other value that is not an unsigned number is damage.
    if (!d.is_null()) {
      auto n = u64_of(d);
      if (!n) return std::nullopt;
      b.duration_ms = *n;
    }
  }
  return b;
}

// A damaged look record, or a damaged part of it, takes its defaults.
LookSettings look_of(std::string_view text) {
  LookSettings look;
  auto f = fields_of(detail::raw_node(text), look_keys);
  if (!f) return look;
  auto& v = *f;
  // A null theme or background, which the writer puts out for none, is neither object nor array
  // and so reads as none.
  if (v[0]) look.theme = theme_of(*v[0]);
  if (v[1]) look.background = background_of(*v[1]);
  if (v[2]) look.animate = bool_or(*v[2], true);
  if (v[3]) {
    auto n = u64_of(value_of(*v[3]));
    // Only this field falls back: 300 gives 82, while 150 fits the type and passes. The fallbacks
    // in this function repeat the defaults of LookSettings and must change with them.
    look.glass_pct = n && *n <= 255 ? static_cast<std::uint8_t>(*n) : std::uint8_t{82};
  }
  if (v[4]) look.animate_unfocused = bool_or(*v[4], false);
  if (v[5]) look.chat_overlay = bool_or(*v[5], true);
  return look;
}

// The shortest text of the float that reads back to it, as a JSON number.
void write_float(json::Writer& w, float f) {
  // JSON has no NaN or infinity. background_of reads the null back as NaN.
  if (!std::isfinite(f)) {
    w.null();
    return;
  }
  // Widening 0.3f directly would give a double near 0.30000001192; going through the text "0.3"
  // gives the double that prints as 0.3.
  const std::string text = fmt::format("{}", f);
  w.f64(std::strtod(text.c_str(), nullptr));
}

}  // namespace

// Repeated keys go unnoticed on this path, since the parsed value has already dropped the earlier
// ones.
LookSettings look_settings_from_value(json::Value value) { return look_of(json::to_text(value)); }

tl::expected<ImageKind, json::Error> image_kind_from_value(json::Value value) {
  return json::from_value<ImageKind>(std::move(value));
}

}  // namespace tegul::settings

namespace tegul::json {

using settings::LookSettings;

// Fails only when take_raw does. `text` may point into `storage`, which must therefore live until
// look_of is done.
bool Codec<LookSettings>::read(Reader& r, LookSettings& out) {
  std::string storage;
  std::string_view text;
  if (!settings::detail::take_raw(r, storage, text)) return false;
  out = settings::look_of(text);
  return true;
}

bool Codec<LookSettings>::read(Value&& v, LookSettings& out, Error&) {
  out = settings::look_settings_from_value(std::move(v));
  return true;
}

void Codec<LookSettings>::write(Writer& w, const LookSettings& v) {
  w.begin_object();
  w.key("theme");
  if (v.theme) {
    const settings::SavedTheme& t = *v.theme;
    w.begin_object();
    w.key("hash");
    w.string(t.hash);
    w.key("name");
    w.string(t.name);
    w.key("author");
    w.string(t.author);
    w.key("accent");
    Codec<std::optional<settings::Accent>>::write(w, t.accent);
    w.key("has_background");
    w.boolean(t.has_background);
    w.end_object();
  } else {
    w.null();
  }
  w.key("background");
  if (v.background) {
    const settings::SavedBackground& b = *v.background;
    w.begin_object();
    w.key("hash");
    w.string(b.hash);
    w.key("kind");
    Codec<settings::ImageKind>::write(w, b.kind);
    w.key("fit");
    Codec<settings::BackgroundFit>::write(w, b.fit);
    w.key("opacity");
    settings::write_float(w, b.opacity);
    w.key("blur_px");
    w.u64(b.blur_px);
    w.key("bytes");
    w.u64(b.bytes);
    w.key("duration_ms");
    Codec<std::optional<std::uint64_t>>::write(w, b.duration_ms);
    w.end_object();
  } else {
    w.null();
  }
  w.key("animate");
  w.boolean(v.animate);
  w.key("glass_pct");
  w.u64(v.glass_pct);
  w.key("animate_unfocused");
  w.boolean(v.animate_unfocused);
  w.key("chat_overlay");
  w.boolean(v.chat_overlay);
  w.end_object();
}

}  // namespace tegul::json
