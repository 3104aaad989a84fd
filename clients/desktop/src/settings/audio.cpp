/*
 * Reads and writes the screen frame rate, the camera effect and the volumes as JSON. The codecs at
 * the end do the input and output and leave the meaning to the functions above them, so reading
 * from a Reader and from a Value follows the same rules. Values that are not understood become a
 * default or are left out, and a read fails only when the JSON itself, or the map of levels,
 * cannot be read.
 */
#include "settings/audio.hpp"

#include <algorithm>

#include "json/maps.hpp"
#include "settings/json_forms.hpp"
#include "settings/raw_json.hpp"

namespace tegul::settings {

namespace {

// Anything but the numbers 20, 30 and 60 gives 15: a text, a negative number or 45 alike.
ScreenFps fps_of(const json::Value& v) {
  const std::uint64_t* n = v.as_u64();
  if (n == nullptr) return ScreenFps::fps15;
  switch (*n) {
    case 20: return ScreenFps::fps20;
    case 30: return ScreenFps::fps30;
    case 60: return ScreenFps::fps60;
    default: return ScreenFps::fps15;
  }
}

// A backdrop is not among these names because it needs a value beside its kind.
std::optional<Effect::Kind> plain_effect(std::string_view name) {
  if (name == "off") return Effect::Kind::off;
  if (name == "blur_light") return Effect::Kind::blur_light;
  if (name == "blur_strong") return Effect::Kind::blur_strong;
  return std::nullopt;
}

// A backdrop name, as a text or as {"name": null}.
std::optional<Backdrop> backdrop_of(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return std::nullopt;
  auto b = json::from_value<Backdrop>(std::move(*v));
  return b ? std::optional<Backdrop>(*b) : std::nullopt;
}

// Every value that is not a known effect is off: a damaged effect never costs
// the rest of the settings.
Effect effect_of(std::string_view text) {
  detail::RawNode node = detail::raw_node(text);
  // Neither an object nor another split shape: the effect may be a plain name such as
  // "blur_light".
  if (node.shape == detail::RawNode::Shape::other) {
    auto v = json::parse_value(text);
    const std::string* s = v ? v->as_string() : nullptr;
    if (s == nullptr) return {};
    return {plain_effect(*s).value_or(Effect::Kind::off)};
  }
  // An object must have exactly one member, whose key is the kind; with none or several there is
  // no telling which is meant.
  if (node.shape != detail::RawNode::Shape::object || node.members.size() != 1) return {};
  const detail::RawMember& m = node.members.front();
  if (m.key == "backdrop") {
    if (auto b = backdrop_of(m.text)) return {Effect::Kind::backdrop, *b};
    return {};
  }
  // The object form of a plain effect needs null as its value: {"blur_light": null} is the light
  // blur, {"blur_light": 1} is off.
  auto kind = plain_effect(m.key);
  auto v = json::parse_value(m.text);
  if (kind && v && v->is_null()) return {*kind};
  return {};
}

Volumes volumes_from_stored(std::map<std::string, Level> stored) {
  Volumes out;
  // Entries that are refused are skipped one by one, so a bad key does not cost the other volumes.
  for (auto& [key, level] : stored) {
    if (auto entry = volume_entry_from_stored(key, level)) out.insert(std::move(*entry));
  }
  return out;
}

}  // namespace

// Goes back to text so that both ways of reading share effect_of.
Effect effect_from_value(json::Value value) { return effect_of(json::to_text(value)); }

unsigned frames_per_second(ScreenFps fps) {
  switch (fps) {
    case ScreenFps::fps20: return 20;
    case ScreenFps::fps30: return 30;
    case ScreenFps::fps60: return 60;
    default: return 15;
  }
}

// Splits a key such as "ana|voz" into the id "ana" and the voice kind. There must be exactly one
// bar, so an id cannot hold one itself.
std::optional<std::pair<VolumeKey, Level>> volume_entry_from_stored(std::string key, Level level) {
  const std::size_t bar = key.find('|');
  if (bar == std::string::npos || key.find('|', bar + 1) != std::string::npos) return std::nullopt;
  const std::string_view kind_text = std::string_view(key).substr(bar + 1);
  VolumeKind kind;
  if (kind_text == "voz") kind = VolumeKind::voice;
  else if (kind_text == "transmissao") kind = VolumeKind::stream;
  else return std::nullopt;
  // The bar's position is the id's length in bytes, so ids of 1 to 64 bytes pass.
  if (bar == 0 || bar > 64) return std::nullopt;
  // 100 percent and not muted is what a missing entry stands for, so it is not kept; a muted 100
  // is.
  if (level.percent == 100 && !level.muted) return std::nullopt;
  // A level too high is lowered, not refused: 250 becomes 200.
  level.percent = std::min<std::uint16_t>(level.percent, 200);
  // Cuts the key down to the id. kind_text looks into the same string, so it must not be read
  // after this.
  key.resize(bar);
  return std::pair{VolumeKey{std::move(key), kind}, level};
}

// The reverse of volume_entry_from_stored, in the order of the Volumes; the writer below sorts by
// the text.
std::vector<std::pair<std::string, Level>> volume_key_text(const Volumes& volumes) {
  std::vector<std::pair<std::string, Level>> out;
  out.reserve(volumes.size());
  for (const auto& [key, level] : volumes) {
    out.emplace_back(key.id + (key.kind == VolumeKind::voice ? "|voz" : "|transmissao"), level);
  }
  return out;
}

}  // namespace tegul::settings

namespace tegul::json {

using settings::Effect;

bool Codec<settings::ScreenFps>::read(Reader& r, settings::ScreenFps& out) {
  Value v;
  // Only unreadable JSON fails here; a readable value of the wrong kind becomes 15.
  if (!r.read_value(v)) return false;
  out = settings::fps_of(v);
  return true;
}

bool Codec<settings::ScreenFps>::read(Value&& v, settings::ScreenFps& out, Error&) {
  out = settings::fps_of(v);
  return true;
}

void Codec<settings::ScreenFps>::write(Writer& w, settings::ScreenFps v) { w.u64(settings::frames_per_second(v)); }

bool Codec<Effect>::read(Reader& r, Effect& out) {
  std::string storage;
  std::string_view text;
  if (!settings::detail::take_raw(r, storage, text)) return false;
  out = settings::effect_of(text);
  return true;
}

bool Codec<Effect>::read(Value&& v, Effect& out, Error&) {
  out = settings::effect_from_value(std::move(v));
  return true;
}

// Writes the forms effect_of reads back: a plain name, or an object whose only member is the
// backdrop.
void Codec<Effect>::write(Writer& w, const Effect& v) {
  switch (v.kind) {
    case Effect::Kind::off: w.string("off"); return;
    case Effect::Kind::blur_light: w.string("blur_light"); return;
    case Effect::Kind::blur_strong: w.string("blur_strong"); return;
    case Effect::Kind::backdrop:
      w.begin_object();
      w.key("backdrop");
      Codec<settings::Backdrop>::write(w, v.backdrop);
      w.end_object();
      return;
  }
}

bool Codec<settings::Volumes>::read(Reader& r, settings::Volumes& out) {
  std::map<std::string, settings::Level> stored;
  // Returns before out is assigned, so a failed read leaves the caller's volumes as they were.
  if (!Codec<std::map<std::string, settings::Level>>::read(r, stored)) return false;
  out = settings::volumes_from_stored(std::move(stored));
  return true;
}

bool Codec<settings::Volumes>::read(Value&& v, settings::Volumes& out, Error& err) {
  std::map<std::string, settings::Level> stored;
  if (!Codec<std::map<std::string, settings::Level>>::read(std::move(v), stored, err)) return false;
  out = settings::volumes_from_stored(std::move(stored));
  return true;
}

// Members in ascending byte order of the whole key text.
void Codec<settings::Volumes>::write(Writer& w, const settings::Volumes& v) {
  // Sorting again matters because the bar takes part in the order: the id "a" comes before "a!",
  // but "a!|voz" comes before "a|voz", as '!' is a lower byte than '|'.
  std::map<std::string, settings::Level> stored;
  for (auto& [key, level] : settings::volume_key_text(v)) stored.emplace(std::move(key), level);
  Codec<std::map<std::string, settings::Level>>::write(w, stored);
}

}  // namespace tegul::json
