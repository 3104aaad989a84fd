// Records found by key: exact keys only, unknown keys skipped whatever they
// hold, a known key twice an error; and the order in which the settings
// file's small records and the revoked plug-in entries are written.
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "net/records/account.hpp"
#include "net/records/catalog.hpp"
#include "outcome.hpp"
#include "settings/settings.hpp"

namespace {
using namespace payloads_tests;
namespace settings = tegul::settings;
namespace records = tegul::records;

// Checks how keys in JSON are matched to the fields of a record, and the order in which fields are
// written. Reading is tried on settings text, an invite preview and a plug-in entry: a key that
// names no field is skipped with its whole value, while a repeated known key fails the read. For
// writing, default settings are turned into pretty text, and member_block cuts out one member at a
// time for an exact comparison.
TEST(KeyTables, SkipKeysThatNameNoFieldAndRefuseKnownKeysTwice) {
  auto tray = settings::json_read_settings(R"({"Tray":{"close_to_tray":false},"overlay":{"Opacity":5,"size":"large"},
      "later_version":{"nested":{"deep":[1,2,{"x":null}]}},"later_version":7})");
  ASSERT_TRUE(tray) << tray.error().text();
  // "Tray" is not "tray", so its false never arrives and close_to_tray keeps its default, true.
  // The unknown later_version may even appear twice, as only known keys are checked for repeats.
  EXPECT_EQ(tray->tray, settings::TraySettings{});
  // The skipped "Opacity" does not disturb its neighbour: "size" in the same object is still read.
  EXPECT_EQ(tray->overlay.opacity, settings::OverlayPrefs{}.opacity);
  EXPECT_EQ(tray->overlay.size, settings::OverlaySize::large);

  // Column 23 is the closing quote of the second "theme", so the repeat is refused before its
  // value is read.
  EXPECT_EQ(outcome(settings::json_read_settings(R"({"theme":"dark","theme":"light"})")),
            "duplicate field `theme` at line 1 column 23");
  EXPECT_EQ(outcome(settings::json_read_settings(R"({"tray":{"start_hidden":true,"start_hidden":false}})")),
            "duplicate field `start_hidden` at line 1 column 43");

  const std::string preview = R"({"code":"abc","guild_id":"00000000-0000-0000-0000-000000000001","guild_name":"Casa",)"
                              R"("icon_url":null,"banner_url":"b","member_count":3,"expires_at":null,"theme":{"x":1}})";
  auto p = records::parse_invite_preview(preview);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->guild_name, "Casa");
  EXPECT_EQ(p->banner_url, "b");
  EXPECT_EQ(p->member_count, 3u);

  // Left open after a comma; each case appends its own hash keys and the closing brace.
  const std::string plugin = R"({"id":"p","version":"1","name":"P","description":"d","network":[],"size":1,)";
  EXPECT_EQ(outcome(records::parse_index_plugin(plugin + R"("sha256":"a","SHA256":"b","extra":[]})")), "ok");
  // With the upper-case key first, the result would differ if case were ignored; only the exact
  // key fills the field.
  EXPECT_EQ(records::parse_index_plugin(plugin + R"("SHA256":"b","sha256":"a"})")->sha256, "a");
  EXPECT_EQ(outcome(records::parse_index_plugin(plugin + R"("sha256":"a","sha256":"b"})")),
            "duplicate field `sha256` at line 1 column 96");
}

// The lines of the member `key` of a pretty settings file, braces included.
std::string member_block(const std::string& text, const std::string& key) {
  const std::size_t start = text.find("\"" + key + "\": {");
  // Stops at the first closing brace, so this suits only members without nested objects or braces
  // in their strings. A key that is not found gives an empty text, which then fails the
  // comparison.
  const std::size_t end = text.find('}', start);
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

TEST(KeyTables, WriteEveryFieldInDeclarationOrderOnItsOwnLine) {
  // The settings are default-made, so the blocks below pin the default values as well as the
  // order: a changed default or a new field in one of these members must be entered here too.
  const std::string file = settings::settings_to_json(settings::Settings{});
  EXPECT_EQ(member_block(file, "tray"),
            "\"tray\": {\n"
            "    \"close_to_tray\": true,\n"
            "    \"mute_notifications\": false,\n"
            "    \"notice_shown\": false,\n"
            "    \"autostart_applied\": false,\n"
            "    \"taskbar_badge\": true,\n"
            "    \"start_hidden\": true,\n"
            "    \"auto_update\": true\n"
            "  }");
  EXPECT_EQ(member_block(file, "overlay"),
            "\"overlay\": {\n"
            "    \"enabled\": false,\n"
            "    \"when\": \"fullscreen_game\",\n"
            "    \"who\": \"everyone\",\n"
            "    \"names\": true,\n"
            "    \"show_muted\": true,\n"
            "    \"corner\": \"top_left\",\n"
            "    \"size\": \"medium\",\n"
            "    \"opacity\": 60,\n"
            "    \"hide_in_share\": true,\n"
            "    \"asked\": false\n"
            "  }");
  EXPECT_EQ(member_block(file, "activity"),
            "\"activity\": {\n"
            "    \"friends\": true,\n"
            "    \"missed_calls\": true,\n"
            "    \"groups\": true,\n"
            "    \"reactions\": false\n"
            "  }");
  // Written on its own and not inside the settings file, the list starts at the margin and indents
  // by two blanks a level.
  const std::vector<records::Revoked> revoked{{"p", "1.0.0"}};
  EXPECT_EQ(tegul::json::write_pretty(revoked), "[\n  {\n    \"id\": \"p\",\n    \"version\": \"1.0.0\"\n  }\n]");
}

}  // namespace
