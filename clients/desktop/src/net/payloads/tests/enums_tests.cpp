// Enumerations: a name as a string or as a one-key object whose value is
// null, matched byte for byte; from settings text (with a place) and from
// parsed values (without).
#include <gtest/gtest.h>

#include <string>

#include "net/records/guild.hpp"
#include "net/records/user.hpp"
#include "outcome.hpp"
#include "settings/look.hpp"
#include "settings/settings.hpp"

namespace {
using namespace payloads_tests;
using tegul::json::parse_value;
using tegul::json::Value;
namespace settings = tegul::settings;
namespace records = tegul::records;

// Checks how enumerations are read along two paths: from settings text through json_read_settings,
// whose errors end in a line and column, and from parsed values through the *_from_value
// functions, whose errors carry no place. Both accept a name as a string or as the only key of an
// object holding null. For the first path settings_with wraps one member into a whole file; for
// the second, parsed makes the value, and on bad text it records a failure and returns a default
// Value so that the test can go on.
Value parsed(std::string_view text) {
  auto v = parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : Value();
}

// The outcome of a settings file whose only member is `key` with `value`.
std::string settings_with(std::string_view key, std::string_view value) {
  // Needed for reading the columns expected below: with the key "theme" the text before the value
  // is 9 bytes long, so the value starts at column 10.
  return outcome(settings::json_read_settings("{\"" + std::string(key) + "\":" + std::string(value) + "}"));
}

TEST(EnumerationsInText, ReadANameOrAOneKeyObjectWithNull) {
  auto dark = settings::json_read_settings(R"({"theme": { "d\u0061rk" : null }, "density": "compact"})");
  ASSERT_TRUE(dark) << dark.error().text();
  EXPECT_EQ(dark->theme, settings::ThemeMode::dark);
  EXPECT_EQ(dark->density, settings::Density::compact);
  EXPECT_EQ(settings_with("theme", "{ \"dark\"\t:\n null }"), "ok");

  const std::string themes = "expected one of `dark`, `light`, `system`";
  // A column shows how far reading got. "Dark" fills columns 10 to 15 and is refused at its
  // closing quote. For {"Escuro" null} the unknown name is reported at column 18 before the
  // missing colon is noticed, while the known name in {"dark" null} gets as far as the colon
  // error. A second key is refused at column 21, the end of the first null.
  const std::pair<std::string, std::string> rows[] = {
      {"\"Dark\"", "unknown variant `Dark`, " + themes + " at line 1 column 15"},
      {"\"dark \"", "unknown variant `dark `, " + themes + " at line 1 column 16"},
      {R"({"dark":{}})", "invalid type: map, expected unit at line 1 column 17"},
      {R"({"dark":1})", "invalid type: integer `1`, expected unit at line 1 column 18"},
      {R"({"dark":nul})", "expected ident at line 1 column 21"},
      {"{}", "expected value at line 1 column 11"},
      {R"({"dark":null,"light":null})", "expected value at line 1 column 21"},
      {R"({"Escuro" null})", "unknown variant `Escuro`, " + themes + " at line 1 column 18"},
      {R"({"dark" null})", "expected `:` at line 1 column 18"},
      {R"({1:null})", "key must be a string at line 1 column 11"},
      {"1", "expected value at line 1 column 10"},
      {"true", "expected value at line 1 column 10"},
      {R"(["dark"])", "expected value at line 1 column 10"},
      {"null", "expected value at line 1 column 10"},
  };
  for (const auto& [value, want] : rows) EXPECT_EQ(settings_with("theme", value), want) << value;
  // Input that ends early is told apart by where it stops: after the inner brace an object is
  // unfinished, after the colon a value is missing. The column is that of the last byte, 10 and 9.
  EXPECT_EQ(outcome(settings::json_read_settings(R"({"theme":{)")), "EOF while parsing an object at line 1 column 10");
  EXPECT_EQ(outcome(settings::json_read_settings(R"({"theme":)")), "EOF while parsing a value at line 1 column 9");
}

TEST(EnumerationsInText, OnlyOptionalHoldersTakeNull) {
  // Both members are optional, so null reads as empty. The same null for theme is an error in the
  // table above.
  auto s = settings::json_read_settings(R"({"language":null,"audio":{"push_to_talk":null}})");
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_FALSE(s->language);
  EXPECT_FALSE(s->audio.push_to_talk);

  auto f10 = settings::json_read_settings(R"({"language":"pt-BR","audio":{"push_to_talk":"f10"}})");
  ASSERT_TRUE(f10);
  // The name in the file differs from the enumerator: "pt-BR" stands for pt_br, and the lower-case
  // "pt-br" is refused just below.
  EXPECT_EQ(f10->language, settings::Language::pt_br);
  EXPECT_EQ(f10->audio.push_to_talk, settings::PushToTalkKey::f10);
  EXPECT_EQ(settings_with("language", "\"pt-br\""),
            "unknown variant `pt-br`, expected one of `pt-BR`, `en`, `es`, `ja`, `ru`, `de`, `fr` at line 1 column 19");
  // Pins only that the upper-case key name fails, not the wording of the message.
  EXPECT_NE(settings_with("audio", R"({"push_to_talk":"F10"})"), "ok");
}

TEST(EnumerationsInText, ReadOldAccentNamesAndWriteTheCanonicalOne) {
  // The last entry uses the object form, so the old names are honoured in both forms.
  for (const char* old : {"\"azul\"", "\"ambar\"", "{\"verde_agua\":null}"}) {
    auto s = settings::json_read_settings("{\"accent\":" + std::string(old) + "}");
    ASSERT_TRUE(s) << old;
    EXPECT_EQ(s->accent, settings::Accent::laranja) << old;
    // Reading keeps no trace of the old name, so saving the settings again replaces it with
    // "laranja". The search text has a blank after the colon because the file is written in pretty
    // form.
    EXPECT_NE(settings::settings_to_json(*s).find("\"accent\": \"laranja\""), std::string::npos);
  }
  // An unknown accent fails the whole file, and the list names all nine.
  EXPECT_EQ(settings_with("accent", "\"roxo\""),
            "unknown variant `roxo`, expected one of `ambar`, `azul`, `laranja`, `verde_agua`, `urucum`, `telha`, "
            "`tangerina`, `manga`, `salmao` at line 1 column 16");
  // The same name as a saved theme's accent is only no accent.
  auto look = settings::look_settings_from_value(
      parsed(R"({"theme":{"hash":"h","name":"n","author":"a","accent":"roxo","has_background":false}})"));
  ASSERT_TRUE(look.theme);
  // Here the accent is an optional detail of the theme, so the unknown name leaves it empty and
  // the theme itself stays.
  EXPECT_FALSE(look.theme->accent);
}

TEST(EnumerationsFromValues, ReadANameOrAOneEntryObject) {
  EXPECT_EQ(records::user_status_from_value(parsed(R"("online")")), records::UserStatus::online);
  EXPECT_EQ(records::user_status_from_value(parsed(R"({"online":null})")), records::UserStatus::online);
  EXPECT_EQ(settings::image_kind_from_value(parsed(R"("webp")")), settings::ImageKind::webp);
  EXPECT_EQ(settings::image_kind_from_value(parsed(R"({"webp":null})")), settings::ImageKind::webp);
  // The old accent names work on this path too, including in the object form.
  EXPECT_EQ(settings::accent_from_value(parsed(R"({"azul":null})")), settings::Accent::laranja);
  EXPECT_EQ(records::mute_target_from_value(parsed(R"({"guild":null})")), records::MuteTargetType::guild);

  const std::string statuses = "expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline`";
  // The number of keys is checked before any name: two unknown keys give the single-key message,
  // not an unknown variant. Numbers, null and lists are reported by their type, where the text
  // path says only "expected value".
  const std::pair<const char*, std::string> rows[] = {
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"x":null,"y":null})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[\"online\"]", "invalid type: sequence, expected string or map"},
      {R"({"online":1})", "invalid type: integer `1`, expected unit"},
      {R"({"away":null})", "unknown variant `away`, " + statuses},
      {R"("Online")", "unknown variant `Online`, " + statuses},
  };
  for (const auto& [json, want] : rows) EXPECT_EQ(outcome(records::user_status_from_value(parsed(json))), want) << json;

  const std::string kinds = "expected one of `png`, `jpeg`, `gif`, `webp`";
  // The name is "jpeg"; the common short form "jpg" is not taken as another spelling of it.
  EXPECT_EQ(outcome(settings::image_kind_from_value(parsed(R"("jpg")"))), "unknown variant `jpg`, " + kinds);
  EXPECT_EQ(outcome(settings::image_kind_from_value(parsed(R"("PNG")"))), "unknown variant `PNG`, " + kinds);
  // With just two names the message reads "expected `channel` or `guild`", without the "one of"
  // used for longer lists.
  EXPECT_EQ(outcome(records::mute_target_from_value(parsed(R"("Guild")"))),
            "unknown variant `Guild`, expected `channel` or `guild`");
  EXPECT_EQ(outcome(records::mute_target_from_value(parsed("7"))), "invalid type: integer `7`, expected string or map");
}

}  // namespace
