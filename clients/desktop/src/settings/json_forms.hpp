/*
 * Maps the settings records to and from the keys and words of the settings JSON. Each enumeration
 * gets a table of names and each plain record a list of its members, chosen by overloads on
 * json::tag; the root Settings record ties them together. Five types whose stored form fits
 * neither pattern have Codec specializations, declared at the end. The strings are the file
 * format: an enumerator or member can be renamed freely, but a changed string no longer matches
 * files already saved.
 */
#pragma once
// The JSON forms of the settings records: descriptions and codecs. Only the
// settings area's own sources include this.

#include "json/json.hpp"
#include "settings/settings.hpp"

namespace tegul::settings {

using json::EnumName;

// "bubbles" must stay readable although settings_load turns it into comfortable for older schemas:
// that migration runs after parsing, so without the name here an old file would have no density to
// migrate.
inline auto json_description(json::tag<Density>) {
  return json::enumeration<Density>({{"bubbles", Density::bubbles}, {"comfortable", Density::comfortable},
                                     {"compact", Density::compact}});
}
// The second list holds further names accepted for a value that already has its own name in the
// first: "azul" reads as Accent::laranja, just as "laranja" does. Removing one would leave files
// that still hold it without a match.
inline auto json_description(json::tag<Accent>) {
  return json::enumeration<Accent>({{"laranja", Accent::laranja}, {"urucum", Accent::urucum},
                                    {"telha", Accent::telha}, {"tangerina", Accent::tangerina},
                                    {"manga", Accent::manga}, {"salmao", Accent::salmao}},
                                   {{"ambar", Accent::laranja}, {"azul", Accent::laranja},
                                    {"verde_agua", Accent::laranja}});
}
// The words "leve" and "bonito" belong to graphics_mode_parse alone; the file knows only these
// two.
inline auto json_description(json::tag<GraphicsMode>) {
  return json::enumeration<GraphicsMode>({{"light", GraphicsMode::light}, {"rich", GraphicsMode::rich}});
}
inline auto json_description(json::tag<NotifyScope>) {
  return json::enumeration<NotifyScope>({{"off", NotifyScope::off}, {"direct", NotifyScope::direct},
                                         {"all", NotifyScope::all}});
}
inline auto json_description(json::tag<NotifySound>) {
  return json::enumeration<NotifySound>({{"standard", NotifySound::standard}, {"soft", NotifySound::soft},
                                         {"silent", NotifySound::silent}});
}
// "system" is kept as the choice itself. It becomes light or dark only in display_settings_fill,
// so a later start follows the system again.
inline auto json_description(json::tag<ThemeMode>) {
  return json::enumeration<ThemeMode>({{"dark", ThemeMode::dark}, {"light", ThemeMode::light},
                                       {"system", ThemeMode::system}});
}
inline auto json_description(json::tag<CallLayout>) {
  return json::enumeration<CallLayout>({{"side", CallLayout::side}, {"top", CallLayout::top},
                                        {"faces", CallLayout::faces}, {"stage", CallLayout::stage}});
}
inline auto json_description(json::tag<ReadingFont>) {
  return json::enumeration<ReadingFont>({{"standard", ReadingFont::standard}, {"atkinson", ReadingFont::atkinson},
                                         {"open_dyslexic", ReadingFont::open_dyslexic}});
}
inline auto json_description(json::tag<Spacing>) {
  return json::enumeration<Spacing>({{"normal", Spacing::normal}, {"more", Spacing::more}, {"most", Spacing::most}});
}
// The words are language tags, with a hyphen and capitals in "pt-BR" where the enumerator has an
// underscore. None of them stands for following the system's language.
inline auto json_description(json::tag<Language>) {
  return json::enumeration<Language>({{"pt-BR", Language::pt_br}, {"en", Language::en}, {"es", Language::es},
                                      {"ja", Language::ja}, {"ru", Language::ru}, {"de", Language::de},
                                      {"fr", Language::fr}});
}
// IconCollection has a codec of its own below: it never fails to read.
inline auto icon_collection_names() {
  // A separate function name keeps this table out of the json_description overloads, so the type
  // goes through its codec. The seven names match the range 0 to 6 that icon_collection_in_use
  // lets through; an eighth set needs that limit raised too, or it would show as the built-in one.
  return json::enumeration<IconCollection>({{"tegul", IconCollection::tegul}, {"mata", IconCollection::mata},
                                            {"mare", IconCollection::mare},
                                            {"jabuticaba", IconCollection::jabuticaba},
                                            {"hibisco", IconCollection::hibisco}, {"ipe", IconCollection::ipe},
                                            {"pedra", IconCollection::pedra}});
}

// ---- voice and video ----
inline auto json_description(json::tag<Backdrop>) {
  // These are the names inside the object form of the camera effect, as in {"backdrop": "ocean"}.
  // A new backdrop needs its enumerator in audio.hpp and its row here.
  return json::enumeration<Backdrop>({{"slate", Backdrop::slate}, {"black", Backdrop::black},
                                      {"tegul", Backdrop::tegul}, {"forest", Backdrop::forest},
                                      {"ocean", Backdrop::ocean}, {"plum", Backdrop::plum},
                                      {"sunset", Backdrop::sunset}, {"aurora", Backdrop::aurora}});
}
// There is no word for "off": push-to-talk is off when the optional member of AudioSettings holds
// none.
inline auto json_description(json::tag<PushToTalkKey>) {
  return json::enumeration<PushToTalkKey>({{"f8", PushToTalkKey::f8}, {"f9", PushToTalkKey::f9},
                                           {"f10", PushToTalkKey::f10}, {"backquote", PushToTalkKey::backquote}});
}
// A level without a percent means nothing, so that key is required, while a missing "muted" reads
// as false. The percent is taken as stored in 16 bits: 300 is read as 300 and is lowered to 200
// only in volume_entry_from_stored.
inline auto json_description(json::tag<Level>) {
  using namespace json;
  return record<Level>("Level", required("percent", &Level::percent), defaulted("muted", &Level::muted));
}
inline auto json_description(json::tag<AudioSettings>) {
  using namespace json;
  using A = AudioSettings;
  // The devices and the push-to-talk key are optionals, where none has a meaning of its own: the
  // default device, or no key. screen_fps, camera_effect and volumes pass through the codecs at
  // the end of the header.
  return record<A>("AudioSettings", optional_default_none("microphone", &A::microphone),
                   optional_default_none("speaker", &A::speaker), optional_default_none("camera", &A::camera),
                   defaulted("input_volume", &A::input_volume), defaulted("output_volume", &A::output_volume),
                   defaulted("echo_cancellation", &A::echo_cancellation),
                   defaulted("noise_suppression", &A::noise_suppression),
                   defaulted("hide_in_screen_share", &A::hide_in_screen_share),
                   defaulted("screen_fps", &A::screen_fps), defaulted("mirror_camera", &A::mirror_camera),
                   defaulted("camera_effect", &A::camera_effect), defaulted("volumes", &A::volumes),
                   optional_default_none("push_to_talk", &A::push_to_talk));
}

// ---- tray, overlay, activity ----
inline auto json_description(json::tag<TraySettings>) {
  using namespace json;
  using T = TraySettings;
  // With every member defaulted, an empty object is a valid record, and a member added later does
  // not make older files unreadable.
  return record<T>("TraySettings", defaulted("close_to_tray", &T::close_to_tray),
                   defaulted("mute_notifications", &T::mute_notifications),
                   defaulted("notice_shown", &T::notice_shown), defaulted("autostart_applied", &T::autostart_applied),
                   defaulted("taskbar_badge", &T::taskbar_badge), defaulted("start_hidden", &T::start_hidden),
                   defaulted("auto_update", &T::auto_update));
}
inline auto json_description(json::tag<OverlayWhen>) {
  return json::enumeration<OverlayWhen>({{"fullscreen_game", OverlayWhen::fullscreen_game},
                                         {"background", OverlayWhen::background}});
}
inline auto json_description(json::tag<OverlayWho>) {
  return json::enumeration<OverlayWho>({{"everyone", OverlayWho::everyone}, {"speaking", OverlayWho::speaking}});
}
inline auto json_description(json::tag<OverlayCorner>) {
  return json::enumeration<OverlayCorner>({{"top_left", OverlayCorner::top_left},
                                           {"top_right", OverlayCorner::top_right},
                                           {"bottom_left", OverlayCorner::bottom_left},
                                           {"bottom_right", OverlayCorner::bottom_right}});
}
inline auto json_description(json::tag<OverlaySize>) {
  return json::enumeration<OverlaySize>({{"small", OverlaySize::small}, {"medium", OverlaySize::medium},
                                         {"large", OverlaySize::large}});
}
inline auto json_description(json::tag<OverlayPrefs>) {
  using namespace json;
  using O = OverlayPrefs;
  return record<O>("OverlayPrefs", defaulted("enabled", &O::enabled), defaulted("when", &O::when),
                   defaulted("who", &O::who), defaulted("names", &O::names), defaulted("show_muted", &O::show_muted),
                   defaulted("corner", &O::corner), defaulted("size", &O::size), defaulted("opacity", &O::opacity),
                   defaulted("hide_in_share", &O::hide_in_share), defaulted("asked", &O::asked));
}
inline auto json_description(json::tag<ActivityPrefs>) {
  using namespace json;
  using A = ActivityPrefs;
  return record<A>("ActivityPrefs", defaulted("friends", &A::friends), defaulted("missed_calls", &A::missed_calls),
                   defaulted("groups", &A::groups), defaulted("reactions", &A::reactions));
}

// ---- picker memory ----
inline auto json_description(json::tag<Used>) {
  using namespace json;
  // All three are required, unlike the preference records: a remembered entry lacking its text,
  // count or last use is refused, not filled in with a guess.
  return record<Used>("Used", required("text", &Used::text), required("count", &Used::count),
                      required("last", &Used::last));
}
inline auto json_description(json::tag<PalettePrefs>) {
  using namespace json;
  using P = PalettePrefs;
  return record<P>("PalettePrefs", defaulted("tone", &P::tone), defaulted("emoji_used", &P::emoji_used),
                   defaulted("uses", &P::uses), defaulted("gif_favorites", &P::gif_favorites),
                   defaulted("gif_recent", &P::gif_recent), defaulted("gif_customer", &P::gif_customer));
}

// ---- the root record ----
inline auto json_description(json::tag<Settings>) {
  using namespace json;
  using S = Settings;
  // New settings belong here as defaulted members. A required one would make json_read_settings
  // refuse files saved before it existed, and settings_load would then put the user's file aside
  // and start from the defaults. "schema" names its own fallback of 0, so a file with "bubbles"
  // and no schema counts as older than current_schema and comes out as comfortable.
  return record<S>(
      "Settings", defaulted("audio", &S::audio), defaulted("density", &S::density),
      defaulted("show_members", &S::show_members), defaulted("accent", &S::accent),
      defaulted("graphics", &S::graphics), defaulted("notify", &S::notify),
      defaulted("notify_preview", &S::notify_preview), defaulted("activity", &S::activity),
      defaulted("notify_sound", &S::notify_sound), defaulted("overlay", &S::overlay),
      defaulted("text_scale", &S::text_scale), defaulted("reduce_motion", &S::reduce_motion),
      defaulted("doodles", &S::doodles), defaulted("theme", &S::theme), defaulted("high_contrast", &S::high_contrast),
      defaulted("voice_hint_seen", &S::voice_hint_seen), defaulted("call_layout", &S::call_layout),
      defaulted("call_layout_sticky", &S::call_layout_sticky), defaulted("reading_font", &S::reading_font),
      defaulted("spacing", &S::spacing), defaulted("underline_links", &S::underline_links),
      defaulted("gif_autoplay", &S::gif_autoplay), defaulted("pinned_chats", &S::pinned_chats),
      defaulted("muted_chats", &S::muted_chats), defaulted("tray", &S::tray),
      defaulted("slow_hint_shown", &S::slow_hint_shown), defaulted("palette", &S::palette),
      defaulted("look", &S::look), defaulted("language", &S::language),
      defaulted("icon_collection", &S::icon_collection),
      // A file without the key predates the format version: 0, then migrated.
      defaulted("schema", &S::schema, 0u));
}

}  // namespace tegul::settings

namespace tegul::json {

// These specializations must be visible wherever the settings records are read or written, before
// first use; a source that used the general Codec for one of these types would break the
// language's one-definition rule. Each has two ways to read, from a Reader or from a parsed Value,
// and both have to accept the same forms, or a record would depend on the path it came by.
template <>
struct Codec<settings::IconCollection> {
  static bool read(Reader& r, settings::IconCollection& out);
  static bool read(Value&& v, settings::IconCollection& out, Error& err);
  static void write(Writer& w, settings::IconCollection v);
};
// The file holds the frame rate, not the enumerator: fps30 is 2 in memory but 30 in the file.
// Reordering the enumerators therefore leaves saved files valid.
template <>
struct Codec<settings::ScreenFps> {
  static bool read(Reader& r, settings::ScreenFps& out);
  static bool read(Value&& v, settings::ScreenFps& out, Error& err);
  static void write(Writer& w, settings::ScreenFps v);
};
// Three of the kinds are stored as a plain string and the fourth as an object with a "backdrop"
// key, so neither an enumeration nor a record describes the type.
template <>
struct Codec<settings::Effect> {
  static bool read(Reader& r, settings::Effect& out);
  static bool read(Value&& v, settings::Effect& out, Error& err);
  static void write(Writer& w, const settings::Effect& v);
};
// The map key is a struct, while a JSON key is text, so id and kind are joined: {"u7|voz":
// {"percent": 150}} is the entry for id "u7" and VolumeKind::voice. Entries can also vanish on
// reading: "|voz" has an empty id and is dropped, and so is a level of 100 that is not muted,
// since it changes nothing.
template <>
struct Codec<settings::Volumes> {
  static bool read(Reader& r, settings::Volumes& out);
  static bool read(Value&& v, settings::Volumes& out, Error& err);
  static void write(Writer& w, const settings::Volumes& v);
};
// Reading does not clean the record. A background opacity that is no number stays NaN until
// look_settings_sanitize replaces it, and until then the record does not even compare equal to
// itself.
template <>
struct Codec<settings::LookSettings> {
  static bool read(Reader& r, settings::LookSettings& out);
  static bool read(Value&& v, settings::LookSettings& out, Error& err);
  static void write(Writer& w, const settings::LookSettings& v);
};

}  // namespace tegul::json
