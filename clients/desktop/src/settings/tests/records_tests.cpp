/*
 * Pins the JSON form of the settings record by feeding text to json_read_settings and records to
 * settings_to_json, then comparing the result as a whole or by predicate. Many cases are rows of a
 * table handed to run(), which reads each document by itself. Together the tables mark the border
 * between strict parts, where one bad value rejects the whole document, and forgiving parts such
 * as look, camera_effect, screen_fps and icon_collection, where a bad value gives way to a
 * default. The remaining tests tie enum numbers to their texts, send a full record through write
 * and read, and hold the readers of parsed values to the results of the file reader.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "settings/settings.hpp"

namespace tegul::settings {
namespace {

// Reads a settings document whose other keys are absent.
tl::expected<Settings, json::Error> read(std::string_view text) { return json_read_settings(text); }

// A failed read is reported with the document and the reader's error text, but the test goes on
// with a default Settings, since EXPECT does not return. Later mismatches in the same test can
// therefore be mere consequences of the first one.
Settings read_ok(std::string_view text) {
  auto s = read(text);
  EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error().text());
  return s ? *s : Settings{};
}

// The exact text written for Settings{}: two-space indent, each key present, absent optionals as
// null and empty containers on one line. It is compared as a whole string, so a new field, a
// changed default or a different key order has to be carried over here.
constexpr std::string_view default_file = R"({
  "audio": {
    "microphone": null,
    "speaker": null,
    "camera": null,
    "input_volume": 100,
    "output_volume": 75,
    "echo_cancellation": true,
    "noise_suppression": true,
    "hide_in_screen_share": false,
    "screen_fps": 15,
    "mirror_camera": true,
    "camera_effect": "off",
    "volumes": {},
    "push_to_talk": null
  },
  "density": "comfortable",
  "show_members": true,
  "accent": "laranja",
  "graphics": "rich",
  "notify": "direct",
  "notify_preview": true,
  "activity": {
    "friends": true,
    "missed_calls": true,
    "groups": true,
    "reactions": false
  },
  "notify_sound": "standard",
  "overlay": {
    "enabled": false,
    "when": "fullscreen_game",
    "who": "everyone",
    "names": true,
    "show_muted": true,
    "corner": "top_left",
    "size": "medium",
    "opacity": 60,
    "hide_in_share": true,
    "asked": false
  },
  "text_scale": 100,
  "reduce_motion": false,
  "doodles": true,
  "theme": "dark",
  "high_contrast": false,
  "voice_hint_seen": false,
  "call_layout": "side",
  "call_layout_sticky": true,
  "reading_font": "standard",
  "spacing": "normal",
  "underline_links": true,
  "gif_autoplay": true,
  "pinned_chats": [],
  "muted_chats": [],
  "tray": {
    "close_to_tray": true,
    "mute_notifications": false,
    "notice_shown": false,
    "autostart_applied": false,
    "taskbar_badge": true,
    "start_hidden": true,
    "auto_update": true
  },
  "slow_hint_shown": false,
  "palette": {
    "tone": 0,
    "emoji_used": [],
    "uses": 0,
    "gif_favorites": [],
    "gif_recent": [],
    "gif_customer": ""
  },
  "look": {
    "theme": null,
    "background": null,
    "animate": true,
    "glass_pct": 82,
    "animate_unfocused": false,
    "chat_overlay": true
  },
  "language": null,
  "icon_collection": "tegul",
  "schema": 4
})";

// Fixes the defaults from three sides: the text they are written as, the record that text reads
// back to, and the record an empty object gives.
TEST(SettingsRecord, DefaultsAndTheirWrittenForm) {
  EXPECT_EQ(settings_to_json(Settings{}), default_file);
  EXPECT_EQ(read_ok(default_file), Settings{});
  Settings empty = read_ok("{}");
  EXPECT_EQ(empty.schema, 0u);  // a file without the key predates the version
  // The schema is the one field where an absent key (0) differs from the default of Settings{}
  // (4). Once it is levelled, the equality below proves that the other keys all fall back to their
  // member defaults.
  empty.schema = current_schema;
  EXPECT_EQ(empty, Settings{});
}

// Expects the names in the order of the enumerators: the first must read as 0, the next as 1, and
// each must be written back as the same text. For Density, "compact" comes third and so must be 2.
// A value appended to an enum is covered only once its name is appended to the list too.
template <class E>
void expect_set(std::initializer_list<std::string_view> names) {
  std::size_t number = 0;
  for (std::string_view name : names) {
    auto v = value_named<E>(name);
    // Stops before an empty optional is dereferenced. The return leaves only this helper, so the
    // calling test carries on with the next set.
    ASSERT_TRUE(v) << name;
    // The macro evaluates its arguments once, so number moves on by exactly one for each name.
    EXPECT_EQ(static_cast<std::size_t>(*v), number++) << name;
    EXPECT_EQ(name_of(*v), name);
  }
}

// Fixes both the spelling and the position of each value, so reordering an enum fails here even
// when the names are unchanged.
TEST(SettingsValues, EveryTextAndNumber) {
  expect_set<Density>({"bubbles", "comfortable", "compact"});
  expect_set<Accent>({"laranja", "urucum", "telha", "tangerina", "manga", "salmao"});
  expect_set<GraphicsMode>({"light", "rich"});
  expect_set<NotifyScope>({"off", "direct", "all"});
  expect_set<NotifySound>({"standard", "soft", "silent"});
  expect_set<ThemeMode>({"dark", "light", "system"});
  expect_set<CallLayout>({"side", "top", "faces", "stage"});
  expect_set<ReadingFont>({"standard", "atkinson", "open_dyslexic"});
  expect_set<Spacing>({"normal", "more", "most"});
  // The text need not match the enumerator: pt_br is stored as "pt-BR", with a hyphen and
  // capitals.
  expect_set<Language>({"pt-BR", "en", "es", "ja", "ru", "de", "fr"});
  expect_set<IconCollection>({"tegul", "mata", "mare", "jabuticaba", "hibisco", "ipe", "pedra"});
  // Old accent names are read but never written: "azul" gives laranja, whose name_of is "laranja".
  // They would fail the way back in expect_set, which is why they are checked apart.
  for (const char* old : {"ambar", "azul", "verde_agua"}) EXPECT_EQ(value_named<Accent>(old), Accent::laranja);
  for (const char* bad : {"Rich", "leve", ""}) EXPECT_FALSE(value_named<GraphicsMode>(bad)) << bad;
  // Differs from the accepted "pt-BR" only in case, which is enough for no match.
  EXPECT_FALSE(value_named<Language>("pt-br"));
}

// One key's value in a document, and what the read gives (or that it fails).
struct KeyCase {
  const char* document;
  std::function<bool(const Settings&)> check;  // empty: the read fails
};

// Reads each row independently and reports with non-fatal checks, so one wrong row does not hide
// those after it. The document is part of each message because the rows have no names.
void run(std::initializer_list<KeyCase> cases) {
  for (const KeyCase& c : cases) {
    auto s = read(c.document);
    // The empty check is tested first, as it marks a row that must fail and calling an empty
    // std::function would throw.
    if (!c.check) {
      EXPECT_FALSE(s) << c.document << " should fail";
    } else if (!s) {
      ADD_FAILURE() << c.document << ": " << s.error().text();
    } else {
      EXPECT_TRUE(c.check(*s)) << c.document;
    }
  }
}

// Root keys are strict on the whole: an unknown enum text, a wrong type, an out-of-range number or
// a repeated key fails the read. Unknown keys are skipped whatever they hold. An enum may also
// come as an object with the name as its one key and null as its value, as in {"compact": null}.
// icon_collection stands apart, since a number, an unknown name or even that object form reads as
// tegul.
TEST(SettingsRecord, RootKeys) {
  // The number rows sit on the type limits: text_scale keeps 65535 and refuses 70000, while schema
  // keeps 4294967295. A root array fills the fields in written key order, so [{}, "compact",
  // false] sets audio, density and show_members and leaves accent at its default. The two pinned
  // ids differ in case and hyphens yet compare equal, and both stay in the list. Bytes around the
  // document, be it a byte order mark, a comma or a stray word, fail the read.
  run({
      {R"({"unknown": [1, {"a": null}], "also": null})", [](auto& s) { return s.density == Density::comfortable; }},
      {R"({"density": {"compact": null}})", [](auto& s) { return s.density == Density::compact; }},
      {R"({"density": "Compact"})", {}},
      {R"({"density": null})", {}},
      {R"({"graphics": "rich"})", [](auto& s) { return s.graphics == GraphicsMode::rich; }},
      {R"({"graphics": "leve"})", {}},
      {R"({"graphics": "Rich"})", {}},
      {R"({"accent": "azul"})", [](auto& s) { return s.accent == Accent::laranja; }},
      {R"({"language": null})", [](auto& s) { return !s.language; }},
      {R"({"language": "ja"})", [](auto& s) { return s.language == Language::ja; }},
      {R"({"language": "pt-br"})", {}},
      {R"({"icon_collection": 3})", [](auto& s) { return s.icon_collection == IconCollection::tegul; }},
      {R"({"icon_collection": "roxo"})", [](auto& s) { return s.icon_collection == IconCollection::tegul; }},
      {R"({"icon_collection": {"ipe": null}})", [](auto& s) { return s.icon_collection == IconCollection::tegul; }},
      {R"({"icon_collection": "ipe"})", [](auto& s) { return s.icon_collection == IconCollection::ipe; }},
      {R"({"text_scale": 65535})", [](auto& s) { return s.text_scale == 65535; }},
      {R"({"text_scale": 70000})", {}},
      {R"({"text_scale": -1})", {}},
      {R"({"text_scale": 100.5})", {}},
      {R"({"schema": 4294967295})", [](auto& s) { return s.schema == 4294967295u; }},
      {R"({"show_members": null})", {}},
      {R"({"theme": "dark", "theme": "light"})", {}},
      {R"({"pinned_chats": ["0F8FAD5BD9CB469FA16570867728950E", "0f8fad5b-d9cb-469f-a165-70867728950e"]})",
       [](auto& s) { return s.pinned_chats.size() == 2 && s.pinned_chats[0] == s.pinned_chats[1]; }},
      {R"({"muted_chats": ["nope"]})", {}},
      {R"({"audio": 3})", {}},
      {R"([])", [](auto& s) { return s.schema == 0; }},
      {R"([{}, "compact", false])",
       [](auto& s) { return s.density == Density::compact && !s.show_members && s.accent == Accent::laranja; }},
      {"", {}},
      {"null", {}},
      {"{} x", {}},
      {"{},", {}},
      {"\xEF\xBB\xBF{}", {}},
  });
  // The reader's nesting budget holds under keys that are skipped and under
  // the forgiving look record alike.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The root object counts as a level: 1 + 126 arrays makes 127 and passes, while 1 + 127 makes
  // 128 and fails.
  EXPECT_TRUE(read("{\"unknown\": " + nested(126) + "}"));
  EXPECT_FALSE(read("{\"unknown\": " + nested(127) + "}"));
  // Here two objects enclose the arrays, so 2 + 125 = 127 is the deepest that passes. At 128 even
  // the look record, which otherwise swallows bad values, lets the whole read fail.
  EXPECT_TRUE(read("{\"look\": {\"animate\": " + nested(125) + "}}"));
  EXPECT_FALSE(read("{\"look\": {\"animate\": " + nested(126) + "}}"));
  std::string long_array = "[{}";
  for (int i = 0; i < 31; ++i) long_array += ", null";
  EXPECT_FALSE(read(long_array + "]"));
}

// Strict and forgiving fields live side by side in this record. A bad microphone, volume or
// push_to_talk value fails the document, whereas a bad screen_fps reads as 15 and a bad
// camera_effect as the default Effect. Forgiveness needs well-formed JSON, so the row with the
// mismatched bracket still fails.
TEST(SettingsRecord, AudioRecord) {
  using A = AudioSettings;
  // screen_fps takes only an integer from its set: 45, 30.0, -30 and "30" all become 15. A
  // backdrop effect must name its backdrop in an object with exactly one key, so a second key,
  // even a repeat of the first, gives the default. In the array form the fourth element is
  // input_volume, hence 90 there while output_volume stays 75. A volumes entry without percent, or
  // with 70000, fails the document.
  run({
      {R"({"audio": {}})", [](auto& s) { return s.audio == A{}; }},
      {R"({"audio": {"screen_fps": 30}})", [](auto& s) { return s.audio.screen_fps == ScreenFps::fps30; }},
      {R"({"audio": {"screen_fps": 45}})", [](auto& s) { return s.audio.screen_fps == ScreenFps::fps15; }},
      {R"({"audio": {"screen_fps": 30.0}})", [](auto& s) { return s.audio.screen_fps == ScreenFps::fps15; }},
      {R"({"audio": {"screen_fps": -30}})", [](auto& s) { return s.audio.screen_fps == ScreenFps::fps15; }},
      {R"({"audio": {"screen_fps": "30"}})", [](auto& s) { return s.audio.screen_fps == ScreenFps::fps15; }},
      {R"({"audio": {"camera_effect": "backdrop"}})", [](auto& s) { return s.audio.camera_effect == Effect{}; }},
      {R"({"audio": {"camera_effect": "blur_strong"}})",
       [](auto& s) { return s.audio.camera_effect.kind == Effect::Kind::blur_strong; }},
      {R"({"audio": {"camera_effect": {"backdrop": "plum"}}})",
       [](auto& s) { return s.audio.camera_effect == Effect{Effect::Kind::backdrop, Backdrop::plum}; }},
      {R"({"audio": {"camera_effect": {"backdrop": {"aurora": null}}}})",
       [](auto& s) { return s.audio.camera_effect == Effect{Effect::Kind::backdrop, Backdrop::aurora}; }},
      {R"({"audio": {"camera_effect": {"backdrop": "lilac"}}})", [](auto& s) { return s.audio.camera_effect == Effect{}; }},
      {R"({"audio": {"camera_effect": {"backdrop": "plum", "off": null}}})",
       [](auto& s) { return s.audio.camera_effect == Effect{}; }},
      {R"({"audio": {"camera_effect": {"backdrop": "plum", "backdrop": "plum"}}})",
       [](auto& s) { return s.audio.camera_effect == Effect{}; }},
      {R"({"audio": {"camera_effect": {"blur_light": null}}})",
       [](auto& s) { return s.audio.camera_effect.kind == Effect::Kind::blur_light; }},
      {R"({"audio": {"camera_effect": [1, 2}}})", {}},
      {R"({"audio": {"push_to_talk": "f8"}})", [](auto& s) { return s.audio.push_to_talk == PushToTalkKey::f8; }},
      {R"({"audio": {"push_to_talk": null}})", [](auto& s) { return !s.audio.push_to_talk; }},
      {R"({"audio": {"push_to_talk": "F8"}})", {}},
      {R"({"audio": {"input_volume": 255}})", [](auto& s) { return s.audio.input_volume == 255; }},
      {R"({"audio": {"input_volume": 256}})", {}},
      {R"({"audio": {"speaker": "a", "speaker": "b"}})", {}},
      {R"({"audio": {"microphone": 3}})", {}},
      {R"({"audio": ["Mic", null, null, 90]})",
       [](auto& s) { return s.audio.microphone == "Mic" && s.audio.input_volume == 90 && s.audio.output_volume == 75; }},
      {R"({"audio": {"volumes": []}})", {}},
      {R"({"audio": {"volumes": {"abc|voz": {}}}})", {}},
      {R"({"audio": {"volumes": {"abc|voz": {"percent": 70000}}}})", {}},
      {R"({"audio": {"volumes": {"abc|voz": []}}})", {}},
  });
}

// Entries are keyed by an id, a bar and a kind, where "voz" means voice and "transmissao" means
// stream. Entries with an unusable key are dropped one by one without failing the read, unlike
// entries whose value is malformed.
TEST(SettingsRecord, VolumeEntries) {
  // The two ids straddle the length limit: 64 characters are kept and 65 are dropped.
  const std::string id64(64, 'x');
  const std::string id65(65, 'x');
  // Among the dropped keys are one without a bar, one with the wrong case in its kind, one with
  // nothing before the bar and one with a second bar in the id.
  const std::string doc = R"({"audio": {"volumes": {
      "plain|voz": {"percent": 100},
      "muted|voz": {"percent": 100, "muted": true},
      "loud|transmissao": [350],
      "twice|voz": {"percent": 10}, "twice|voz": {"percent": 20},
      "abc": {"percent": 50}, "abc|Voz": {"percent": 50}, "|voz": {"percent": 50}, "a|b|voz": {"percent": 50},
      ")" + id64 + R"(|voz": {"percent": 50, "extra": 1}, ")" + id65 + R"(|voz": {"percent": 50}}}})";
  const Settings s = read_ok(doc);
  // What survives: "plain" goes because 100 percent unmuted is the neutral state, while "muted"
  // stays for its flag. The 350 of "loud" is cut to 200, the later of the two "twice" entries
  // wins, and the extra key beside id64's percent is ignored.
  const Volumes want{
      {{"muted", VolumeKind::voice}, {100, true}},
      {{"loud", VolumeKind::stream}, {200, false}},
      {{"twice", VolumeKind::voice}, {20, false}},
      {{id64, VolumeKind::voice}, {50, false}},
  };
  EXPECT_EQ(s.audio.volumes, want);

  // Written in the byte order of the whole key: "ab|voz" before "a|voz".
  Settings two;
  two.audio.volumes = {{{"a", VolumeKind::voice}, {50, false}}, {{"ab", VolumeKind::voice}, {60, true}}};
  const std::string text = settings_to_json(two);
  // The keys part at their second byte, where 'b' (0x62) sorts before '|' (0x7C). Ordering by id
  // alone would put "a" first and change the written text.
  EXPECT_LT(text.find("\"ab|voz\""), text.find("\"a|voz\""));
  EXPECT_NE(text.find("\"ab|voz\": {\n        \"percent\": 60,\n        \"muted\": true\n      }"), std::string::npos)
      << text;
}

// These three records have no forgiving fields: a hyphen for an underscore, a capital letter, a
// fraction or a repeated key fails the document. Unknown keys are still skipped.
TEST(SettingsRecord, TrayOverlayActivity) {
  // Arrays may be short but not long. Two elements set friends and missed_calls and leave groups
  // and reactions at true and false, while eight elements are one more than the seven tray fields
  // and fail. Opacity is bounded by its 8-bit type, so 255 passes and 256 does not.
  run({
      {R"({"tray": {}, "overlay": {}, "activity": {}})",
       [](auto& s) { return s.tray == TraySettings{} && s.overlay == OverlayPrefs{} && s.activity == ActivityPrefs{}; }},
      {R"({"overlay": {"corner": "top-left"}})", {}},
      {R"({"overlay": {"corner": "bottom_right"}})",
       [](auto& s) { return s.overlay.corner == OverlayCorner::bottom_right; }},
      {R"({"overlay": {"size": "Medium"}})", {}},
      {R"({"overlay": {"size": {"large": null}}})", [](auto& s) { return s.overlay.size == OverlaySize::large; }},
      {R"({"overlay": {"opacity": 255}})", [](auto& s) { return s.overlay.opacity == 255; }},
      {R"({"overlay": {"opacity": 256}})", {}},
      {R"({"overlay": {"opacity": -1}})", {}},
      {R"({"overlay": {"opacity": 60.5}})", {}},
      {R"({"tray": {"extra": [1]}})", [](auto& s) { return s.tray == TraySettings{}; }},
      {R"({"tray": {"start_hidden": true, "start_hidden": false}})", {}},
      {R"({"tray": [true, true, true, true, true, true, true, true]})", {}},
      {R"({"activity": [false, false]})",
       [](auto& s) { return !s.activity.friends && !s.activity.missed_calls && s.activity.groups && !s.activity.reactions; }},
      {R"({"activity": "all"})", {}},
  });
}

// Damage in the look record is contained at the smallest level that can absorb it. A bad scalar
// returns to its own default, a bad theme or background becomes absent, and a repeated key or an
// overlong array resets the whole record. In no row does the damage reach the keys outside look.
TEST(SettingsRecord, LookIsForgiving) {
  const std::string hash(64, 'a');
  // This text and bg below lack their closing brace on purpose, so that a row can append more keys
  // before closing the object itself.
  const std::string theme = R"({"hash": ")" + hash + R"(", "name": "Ipê", "author": "Ana", "has_background": false)";
  const std::string bg = R"({"hash": ")" + hash + R"(", "kind": "gif")";
  // A table type of its own, because these documents are joined at run time and need an owning
  // string, and because the checks look at the look record alone.
  struct Case {
    std::string look;
    // Must be set in each row: the loop calls it without testing for empty, as no look value here
    // is expected to fail the read.
    std::function<bool(const LookSettings&)> check;
  };
  // The seven-element array is one longer than the record, so even its valid false for animate is
  // lost. A theme without has_background, with a number for its name or with a repeated name is
  // dropped whole, but an unknown accent inside it costs only the accent. Old accent names work
  // here too: "azul" gives laranja.
  const Case cases[] = {
      {"5", [](auto& l) { return l == LookSettings{}; }},
      {R"({"animate": false, "animate": false})", [](auto& l) { return l == LookSettings{}; }},
      {R"([null, null, false, 200, true, false, 1])", [](auto& l) { return l == LookSettings{}; }},
      {R"([null, null, false])", [](auto& l) { return !l.animate && l.glass_pct == 82 && l.chat_overlay; }},
      {R"({"glass_pct": 300})", [](auto& l) { return l.glass_pct == 82; }},
      {R"({"glass_pct": 82.5})", [](auto& l) { return l.glass_pct == 82; }},
      {R"({"glass_pct": "90"})", [](auto& l) { return l.glass_pct == 82; }},
      {R"({"glass_pct": 40})", [](auto& l) { return l.glass_pct == 40; }},
      {R"({"animate": "false", "animate_unfocused": 1, "chat_overlay": null})",
       [](auto& l) { return l.animate && !l.animate_unfocused && l.chat_overlay; }},
      {R"({"theme": )" + theme + R"(}, "glass_pct": 70})",
       [&](auto& l) { return l.theme && l.theme->name == "Ipê" && !l.theme->accent && l.glass_pct == 70; }},
      {R"({"theme": {"hash": "x", "name": "n", "author": "a"}, "glass_pct": 70})",
       [](auto& l) { return !l.theme && l.glass_pct == 70; }},
      {R"({"theme": {"hash": "x", "name": 3, "author": "a", "has_background": true}})",
       [](auto& l) { return !l.theme; }},
      {R"({"theme": {"hash": "x", "name": "n", "name": "m", "author": "a", "has_background": true}})",
       [](auto& l) { return !l.theme; }},
      {R"({"theme": ["x", "n", "a", "azul", true]})",
       [](auto& l) { return l.theme && l.theme->accent == Accent::laranja && l.theme->has_background; }},
      {R"({"theme": )" + theme + R"(, "accent": "roxo"}})", [](auto& l) { return l.theme && !l.theme->accent; }},
      {R"({"theme": )" + theme + R"(, "accent": {"manga": null}}})",
       [](auto& l) { return l.theme && l.theme->accent == Accent::manga; }},
      {R"({"background": )" + bg + R"(}})", [](auto& l) {
         // With only hash and kind given, the rest comes from defaults. The f suffix matters,
         // since 0.3 as a double is a different number from 0.3f.
         return l.background && l.background->kind == ImageKind::gif && l.background->fit == BackgroundFit::cover &&
                l.background->opacity == 0.3f && !l.background->duration_ms;
       }},
      {R"({"background": )" + bg + R"(, "kind": "bmp"}})", [](auto& l) { return !l.background; }},
      {R"({"background": {"hash": "h", "kind": {"webp": null}, "fit": "contain", "duration_ms": 5}})",
       [](auto& l) {
         // The fields differ in tolerance. The unknown fit "stretch" reads as cover and a text for
         // opacity reads as NaN, both keeping the background, while a bad blur_px, bytes or
         // duration_ms drops it. NaN never equals itself, so that row has to use isnan.
         return l.background && l.background->kind == ImageKind::webp && l.background->fit == BackgroundFit::contain &&
                l.background->duration_ms == 5u;
       }},
      {R"({"background": {"hash": "h", "kind": "png", "fit": "stretch"}})",
       [](auto& l) { return l.background && l.background->fit == BackgroundFit::cover; }},
      {R"({"background": {"hash": "h", "kind": "png", "opacity": "alta"}})",
       [](auto& l) { return l.background && std::isnan(l.background->opacity); }},
      {R"({"background": {"hash": "h", "kind": "png", "blur_px": 256}})", [](auto& l) { return !l.background; }},
      {R"({"background": {"hash": "h", "kind": "png", "bytes": -1}})", [](auto& l) { return !l.background; }},
      {R"({"background": {"hash": "h", "kind": "png", "duration_ms": "1"}})", [](auto& l) { return !l.background; }},
      {R"({"background": ["h", "png", null, 0.25, 3, 9, null]})", [](auto& l) {
         // The array order is hash, kind, fit, opacity, blur_px, bytes, duration_ms, so 0.25, 3
         // and 9 land in the fourth to sixth fields.
         return l.background && l.background->opacity == 0.25f && l.background->blur_px == 3 &&
                l.background->bytes == 9u;
       }},
  };
  for (const Case& c : cases) {
    // The density key comes after look, so reading it also shows that the reader consumed the bad
    // value completely and resumed at the right place.
    const std::string doc = R"({"look": )" + c.look + R"(, "density": "compact"})";
    const Settings s = read_ok(doc);
    EXPECT_EQ(s.density, Density::compact) << doc;  // the rest of the file survives
    EXPECT_TRUE(c.check(s.look)) << doc;
  }
  EXPECT_FALSE(read(R"({"look": {"animate": tru}})"));  // not JSON at all
}

// Unlike look, one bad value here rejects the document. An emoji_used entry needs text, count and
// last, so both the object and the array that lack the third fail.
TEST(SettingsRecord, PaletteIsStrict) {
  run({
      {R"({"palette": {}})", [](auto& s) { return s.palette == PalettePrefs{}; }},
      {R"({"palette": {"tone": -1}})", {}},
      {R"({"palette": {"tone": null}})", {}},
      {R"({"palette": {"emoji_used": [{"text": "x", "count": 1}]}})", {}},
      {R"({"palette": {"emoji_used": [["x", 1]]}})", {}},
      {R"({"palette": {"emoji_used": [["x", 4294967295, 7], {"last": 1, "count": 2, "text": "y", "z": 0}]}})",
       [](auto& s) {
         // Entries may be arrays in the order text, count, last, or objects with keys in any order
         // and unknown ones ignored. The first count is the largest 32-bit value and must arrive
         // unchanged.
         return s.palette.emoji_used == std::vector<Used>{{"x", 4294967295u, 7}, {"y", 2, 1}};
       }},
      {R"({"palette": {"uses": 1, "uses": 2}})", {}},
      {R"({"palette": [1, [], 2, ["a"], ["b"], "c"]})", [](auto& s) {
         // The order is tone, emoji_used, uses, gif_favorites, gif_recent, gif_customer. The row
         // after this one has a seventh element and fails.
         return s.palette.tone == 1 && s.palette.uses == 2 && s.palette.gif_customer == "c" &&
                s.palette.gif_favorites == std::vector<std::string>{"a"};
       }},
      {R"({"palette": [1, [], 2, [], [], "c", 0]})", {}},
  });
}

// Gives the fields values away from their defaults, so that one forgotten by the writer or the
// reader shows up as a mismatch. A new field needs such a value here, as a default would pass
// unnoticed.
TEST(SettingsRecord, AFullFileRoundTrips) {
  Settings s;
  // Filled by position, in the order of the written keys. The quotes in the microphone name need
  // escaping, and the id "u1" appears once for each kind to show that the kind is part of the key.
  // The stream entry at 100 survives only because it is muted.
  s.audio = {"Mic \"USB\"", "Alto-falante", "Câmera", 90, 80, false, false, true, ScreenFps::fps60, false,
             Effect{Effect::Kind::backdrop, Backdrop::sunset},
             Volumes{{{"u1", VolumeKind::voice}, {150, false}}, {{"u1", VolumeKind::stream}, {100, true}}},
             PushToTalkKey::backquote};
  s.density = Density::bubbles;
  s.show_members = false;
  s.accent = Accent::salmao;
  s.graphics = GraphicsMode::light;
  s.notify = NotifyScope::all;
  s.notify_preview = false;
  s.activity = {false, false, false, true};
  s.notify_sound = NotifySound::silent;
  s.overlay = {true, OverlayWhen::background, OverlayWho::speaking, false, false, OverlayCorner::bottom_left,
               OverlaySize::large, 200, false, true};
  s.text_scale = 130;
  s.reduce_motion = true;
  s.doodles = false;
  s.theme = ThemeMode::system;
  s.high_contrast = true;
  s.voice_hint_seen = true;
  s.call_layout = CallLayout::stage;
  s.call_layout_sticky = false;
  s.reading_font = ReadingFont::open_dyslexic;
  s.spacing = Spacing::most;
  s.underline_links = false;
  s.gif_autoplay = false;
  s.pinned_chats = {*json::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e")};
  // Listed against sorted order and sharing an id with pinned_chats, so sorting the list or
  // removing ids found in the other one would break the comparison.
  s.muted_chats = {*json::Uuid::parse("7c9e6679-7425-40de-944b-e07fc1f90ae7"), s.pinned_chats[0]};
  // Each flag is the reverse of its default in TraySettings.
  s.tray = {false, true, true, true, false, false, false};
  s.slow_hint_shown = true;
  s.palette = {3, {{"😀", 5, 9}, {"👍", 1, 2}}, 9, {"g1", "g2"}, {"g3"}, "0123456789abcdef0123456789abcdef"};
  s.look.theme = SavedTheme{std::string(64, 'b'), "Mata", "Zé", Accent::urucum, true};
  // 0.45f has no exact binary form and is about 0.44999999 when widened to double, which makes it
  // a good probe for the float check below.
  s.look.background = SavedBackground{std::string(64, 'c'), ImageKind::webp, BackgroundFit::contain, 0.45f, 12,
                                      123456, 4200};
  s.look.animate = false;
  s.look.glass_pct = 64;
  s.look.animate_unfocused = true;
  s.look.chat_overlay = false;
  s.language = Language::fr;
  s.icon_collection = IconCollection::pedra;
  // Equals the default, yet still catches a lost key, because an absent schema reads as 0.
  s.schema = 4;

  const std::string text = settings_to_json(s);
  // Equality shows that no value is lost, and the next check shows that writing is stable: a
  // second pass gives the same bytes.
  EXPECT_EQ(read_ok(text), s);
  EXPECT_EQ(settings_to_json(read_ok(text)), text);
  EXPECT_NE(text.find("\"opacity\": 0.45,"), std::string::npos) << "floats keep their short form";
  // An effect with a backdrop is written as a one-key object, while one without, such as "off" in
  // default_file, is a plain string.
  EXPECT_NE(text.find("\"camera_effect\": {\n      \"backdrop\": \"sunset\"\n    },"), std::string::npos);

  // What no reader keeps: an old accent name, an unreadable opacity.
  Settings odd = read_ok(R"({"accent": "verde_agua", "look": {"background": {"hash": "h", "kind": "png", "opacity": {}}}})");
  // Reading and writing once normalises the file: the old accent comes out under its current name,
  // and the opacity, held as NaN after the bad {}, comes out as null because JSON has no NaN.
  const std::string odd_text = settings_to_json(odd);
  EXPECT_NE(odd_text.find("\"accent\": \"laranja\""), std::string::npos);
  EXPECT_NE(odd_text.find("\"opacity\": null"), std::string::npos);
}

// The readers of parsed values agree with the file's own readers.
TEST(SettingsValues, ReadFromParsedValuesAsFromTheFile) {
  // Falls back to a default Value when the text does not parse, so the checks below still run
  // after the failure is recorded.
  auto value = [](std::string_view text) {
    auto v = json::parse_value(text);
    EXPECT_TRUE(v) << text;
    return v ? std::move(*v) : json::Value();
  };
  EXPECT_EQ(accent_from_value(value(R"("verde_agua")")), Accent::laranja);
  EXPECT_EQ(accent_from_value(value(R"({"salmao":null})")), Accent::salmao);
  // Null is an error for this reader. Turning such an error into no accent is left to the caller.
  EXPECT_FALSE(accent_from_value(value("null")));
  EXPECT_EQ(image_kind_from_value(value(R"("jpeg")")), ImageKind::jpeg);
  // Only the full "jpeg" is a name; the common short form is not an alias.
  EXPECT_FALSE(image_kind_from_value(value(R"("jpg")")));

  const std::string_view look_text = R"({"theme":["h","n","a","telha",true],"glass_pct":12,"animate":0})";
  // The expected side is the same text read through the file reader, so the two paths are held to
  // each other rather than to a fixed record. The 0 for animate sends both through the fallback
  // for a non-boolean.
  EXPECT_EQ(look_settings_from_value(value(look_text)), read_ok(std::string(R"({"look":)") + std::string(look_text) + "}").look);
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(effect_from_value(value(R"({"backdrop":"plum"})")), (Effect{Effect::Kind::backdrop, Backdrop::plum}));
  EXPECT_EQ(effect_from_value(value(R"({"backdrop":"plum","off":null})")), Effect{});
}

}  // namespace
}  // namespace tegul::settings
