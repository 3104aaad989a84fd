/*
 * Translates the value sets between enum numbers and stored texts. Most sets delegate to the json
 * enum tables, while IconCollection keeps its own name table and a codec that turns any unusable
 * value into tegul. The body of value_named lives here, so an enum can be used with it from other
 * sources only through an explicit instantiation below.
 */
#include "settings/values.hpp"

#include <array>

#include "settings/json_forms.hpp"

namespace tegul::settings {

namespace {

// Indexed by the enum's number, so the order must match IconCollection: "ipe" sits at 5, as does
// IconCollection::ipe.
constexpr std::array<std::string_view, 7> icon_names{"tegul", "mata", "mare", "jabuticaba", "hibisco", "ipe", "pedra"};

std::optional<IconCollection> icon_named(std::string_view text) {
  for (std::size_t i = 0; i < icon_names.size(); ++i) {
    if (icon_names[i] == text) return static_cast<IconCollection>(i);
  }
  return std::nullopt;
}

// A non-string and an unknown text both end as tegul, so callers have no error to handle.
IconCollection icon_of(const json::Value& v) {
  const std::string* s = v.as_string();
  return s ? icon_named(*s).value_or(IconCollection::tegul) : IconCollection::tegul;
}

}  // namespace

std::string_view name_of(Density v) { return json::enum_name(v); }
std::string_view name_of(Accent v) { return json::enum_name(v); }
std::string_view name_of(GraphicsMode v) { return json::enum_name(v); }
std::string_view name_of(NotifyScope v) { return json::enum_name(v); }
std::string_view name_of(NotifySound v) { return json::enum_name(v); }
std::string_view name_of(ThemeMode v) { return json::enum_name(v); }
std::string_view name_of(CallLayout v) { return json::enum_name(v); }
std::string_view name_of(ReadingFont v) { return json::enum_name(v); }
std::string_view name_of(Spacing v) { return json::enum_name(v); }
std::string_view name_of(Language v) { return json::enum_name(v); }
std::string_view name_of(IconCollection v) {
  auto i = static_cast<std::size_t>(v);
  // A number outside the table, possible through a cast, yields the first name instead of reading
  // past the end.
  return i < icon_names.size() ? icon_names[i] : icon_names[0];
}

template <class E>
std::optional<E> value_named(std::string_view text) {
  // Decided at compile time, so the json lookup is not instantiated for IconCollection.
  if constexpr (std::is_same_v<E, IconCollection>) {
    return icon_named(text);
  } else {
    auto v = json::enum_from_name<E>(text);
    return v ? std::optional<E>(*v) : std::nullopt;
  }
}

template std::optional<Density> value_named<Density>(std::string_view);
template std::optional<Accent> value_named<Accent>(std::string_view);
template std::optional<GraphicsMode> value_named<GraphicsMode>(std::string_view);
template std::optional<NotifyScope> value_named<NotifyScope>(std::string_view);
template std::optional<NotifySound> value_named<NotifySound>(std::string_view);
template std::optional<ThemeMode> value_named<ThemeMode>(std::string_view);
template std::optional<CallLayout> value_named<CallLayout>(std::string_view);
template std::optional<ReadingFont> value_named<ReadingFont>(std::string_view);
template std::optional<Spacing> value_named<Spacing>(std::string_view);
template std::optional<Language> value_named<Language>(std::string_view);
template std::optional<IconCollection> value_named<IconCollection>(std::string_view);

tl::expected<Accent, json::Error> accent_from_value(json::Value value) {
  return json::from_value<Accent>(std::move(value));
}

}  // namespace tegul::settings

namespace tegul::json {

// Any value is accepted: one of the seven texts, else the built-in set.
bool Codec<settings::IconCollection>::read(Reader& r, settings::IconCollection& out) {
  Value v;
  // Fails only when no value can be read at all, leaving out untouched. Otherwise the whole value
  // is consumed, even an object.
  if (!r.read_value(v)) return false;
  out = settings::icon_of(v);
  return true;
}

// Cannot fail, so the error parameter stays unnamed and unset.
bool Codec<settings::IconCollection>::read(Value&& v, settings::IconCollection& out, Error&) {
  out = settings::icon_of(v);
  return true;
}

void Codec<settings::IconCollection>::write(Writer& w, settings::IconCollection v) { w.string(settings::name_of(v)); }

}  // namespace tegul::json
