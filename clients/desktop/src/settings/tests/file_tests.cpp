/*
 * Tests loading and saving of the settings file against a real folder that the environment points
 * to. They cover damaged files, older schemas, the clean-up of the look on load, failed saves and
 * the order of posted snapshots. Most write a file or save a record, load it again, and then check
 * both the record and the bytes left on disk.
 */
#include <cmath>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "env.hpp"
#include "config/translate.hpp"
#include "settings/file.hpp"

namespace tegul::settings {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Members are built in this order and destroyed in reverse: each path needs the one before it, and
// the environment is restored before the temporary folder goes.
class SettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path folder = dir / "config";
  fs::path file = folder / "settings.json";
  ScopedEnv env{{"TEGUL_CONFIG_DIR", folder.string()}};

  std::vector<fs::path> kept_aside() const {
    std::vector<fs::path> out;
    // Iterating over a missing folder would throw, so that case gives an empty list.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().starts_with("settings.json.ilegivel-")) out.push_back(e.path());
    }
    return out;
  }
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndCreatesNothing) {
  EXPECT_EQ(settings_load(), Settings{});
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SettingsFile, AnUnreadableFileIsKeptAsideNotLost) {
  // Each text fails for its own reason: no value, a trailing comma, two documents, a byte order
  // mark, a bad UTF-8 byte, a number out of range, and the wrong top-level kind.
  const char* damaged[] = {"", "{\"density\": \"compact\",}", "{} {}", "\xEF\xBB\xBF{}", "{\"accent\": \"\xff\"}",
                           "{\"palette\": {\"tone\": -1}}", "[1]",
                           // Well-formed JSON and a good record, but Latin-1 rather than UTF-8.
                           "{\"density\": \"compact\", \"nota\": \"caf\xe9\"}"};
  for (const char* bytes : damaged) {
    SCOPED_TRACE(bytes);
    // Starts from an empty folder, so that exactly one kept file can be expected in each round.
    fs::remove_all(folder);
    write_file(file, bytes);
    EXPECT_EQ(settings_load(), Settings{});
    EXPECT_FALSE(fs::exists(file));
    auto aside = kept_aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), bytes);
    // The next save writes a fresh file and leaves the kept one alone.
    ASSERT_TRUE(settings_save(Settings{}));
    EXPECT_EQ(read_file(aside[0]), bytes);
  }
}

// A record of schema 3, or without a schema, reads "bubbles" as comfortable; only schema 4 keeps
// it. The loaded record says 4 in each case, although the file on disk stays as it was.
TEST_F(SettingsFile, OlderFormatsAreMigrated) {
  struct Case {
    const char* text;
    Density density;
  };
  const Case cases[] = {
      {R"({"schema": 3, "density": "bubbles"})", Density::comfortable},
      {R"({"schema": 3, "density": "compact"})", Density::compact},
      {R"({"density": "bubbles"})", Density::comfortable},
      {R"({"schema": 4, "density": "bubbles"})", Density::bubbles},
  };
  for (const Case& c : cases) {
    write_file(file, c.text);
    const Settings s = settings_load();
    EXPECT_EQ(s.density, c.density) << c.text;
    EXPECT_EQ(s.schema, 4u) << c.text;
    EXPECT_EQ(read_file(file), c.text) << "loading never rewrites the file";
  }
}

TEST_F(SettingsFile, TheLookIsCleanedOnLoad) {
  const std::string hash(64, 'a');
  auto load_look = [&](const std::string& look) {
    write_file(file, R"({"look": )" + look + "}");
    return settings_load().look;
  };
  // `extra` goes inside the background object after two valid required fields, so that only the
  // added field is under test.
  auto background = [&](const std::string& extra) {
    return load_look(R"({"background": {"hash": ")" + hash + R"(", "kind": "png")" + extra + "}}").background;
  };
  // Opacity is held between 0 and 0.5. Text in its place becomes NaN in background_of, and the
  // load turns that into the default 0.3.
  EXPECT_EQ(background(R"(, "opacity": 0.9)")->opacity, 0.5f);
  EXPECT_EQ(background(R"(, "opacity": -1)")->opacity, 0.0f);
  EXPECT_EQ(background(R"(, "opacity": "alta")")->opacity, 0.3f);
  EXPECT_EQ(background(R"(, "blur_px": 35)")->blur_px, 20);
  // The cap is 10 * 1024 * 1024 bytes.
  EXPECT_EQ(background(R"(, "bytes": 20000000)")->bytes, 10'485'760u);
  EXPECT_EQ(background(R"(, "duration_ms": 90000)")->duration_ms, 69'999u);
  // The limit is exclusive: 70000 itself already becomes 69999.
  EXPECT_EQ(background(R"(, "duration_ms": 70000)")->duration_ms, 69'999u);
  // A malformed hash is not repaired; the whole background goes.
  EXPECT_FALSE(load_look(R"({"background": {"hash": "abc", "kind": "png"}})").background);

  auto theme = [&](const std::string& h, const std::string& name, const std::string& author) {
    return load_look(R"({"theme": {"hash": ")" + h + R"(", "name": ")" + name + R"(", "author": ")" + author +
                     R"(", "has_background": false}})")
        .theme.has_value();
  };
  // An author of 48 characters is accepted and one of 49 is refused; the same limit is checked for
  // the name further down.
  EXPECT_TRUE(theme(hash, "Mata Atlântica", std::string(48, 'z')));
  EXPECT_FALSE(theme(std::string(63, 'a'), "Mata", ""));
  EXPECT_FALSE(theme(std::string(64, 'A'), "Mata", ""));
  EXPECT_FALSE(theme(hash, "Mata", std::string(49, 'z')));
  EXPECT_FALSE(theme(hash, "", "a"));
  EXPECT_FALSE(theme(hash, " Mata", "a"));
  // U+3164 looks blank but is no ordinary space, and the U+200B in the next name has no width at
  // all; both names are refused.
  EXPECT_FALSE(theme(hash, "\u3164", "a"));
  EXPECT_FALSE(theme(hash, "Ma\u200Bta", "a"));
  EXPECT_TRUE(theme(hash, std::string(48, 'n'), "a"));
  EXPECT_FALSE(theme(hash, std::string(49, 'n'), "a"));

  // 40 and 150 both fit the byte that look_of accepts, so it is the clean-up on load that brings
  // them to 60 and 100.
  EXPECT_EQ(load_look(R"({"glass_pct": 40})").glass_pct, 60);
  EXPECT_EQ(load_look(R"({"glass_pct": 150})").glass_pct, 100);
}

TEST_F(SettingsFile, SaveWritesTheWholeRecordThroughATemporaryFile) {
  Settings s;
  s.density = Density::compact;
  s.look.background.emplace();
  s.look.background->hash = std::string(64, 'c');
  s.look.background->opacity = NAN;
  ASSERT_TRUE(settings_save(s));
  // The texts are compared because a record holding NaN is not even equal to itself.
  EXPECT_EQ(read_file(file), settings_to_json(s));
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
  const Settings back = settings_load();
  EXPECT_EQ(back.density, Density::compact);
  EXPECT_EQ(back.look.background->opacity, 0.3f);  // written as null, cleaned on load
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(settings_save(Settings{}));
  const auto before = read_file(file);
  // A directory occupies the temporary file's name, so the save fails before it touches the real
  // file.
  fs::create_directories(folder / "settings.json.tmp");  // the temporary file cannot be created
  Settings s;
  s.density = Density::compact;
  auto r = settings_save(s);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().text.empty());
  EXPECT_EQ(read_file(file), before);

  // With all three variables cleared there is no folder to derive. The save reports that, while
  // the load quietly gives the defaults.
  ScopedEnv none{{"TEGUL_CONFIG_DIR", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
  auto no_folder = settings_save(s);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().text, "diretório de configuração indisponível");
  EXPECT_EQ(settings_load(), Settings{});
  // Shown in the interface language.
  config::set_translate([](std::string_view source) { return "[en] " + std::string(source); });
  auto translated = settings_save(s);
  // Reset before the assertion, which returns from the test on failure and would leave the
  // translation on for later tests.
  config::set_translate(nullptr);
  ASSERT_FALSE(translated);
  EXPECT_EQ(translated.error().text, "[en] diretório de configuração indisponível");
}

TEST_F(SettingsFile, SavesLandInTheOrderTheyWerePosted) {
  SettingsWriter writer;
  Settings older, newer;
  older.text_scale = 90;
  newer.text_scale = 120;
  const auto t1 = writer.post(older);
  const auto t2 = writer.post(newer);
  // The job of the older snapshot runs last: it must not put it back.
  ASSERT_TRUE(writer.drain(t2));
  // Still succeeds, although a newer snapshot is already on disk.
  ASSERT_TRUE(writer.drain(t1));
  EXPECT_EQ(settings_load().text_scale, 120);

  // Many savers at once: one complete snapshot, the last posted, and no
  // temporary file left.
  std::mutex posted_lock;
  std::uint64_t last_ticket = 0;
  std::uint16_t last_scale = 0;
  std::vector<std::jthread> savers;
  for (int t = 0; t < 8; ++t) {
    savers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        Settings s;
        // Gives each of the 200 posts its own number, since i stays below 100: thread 3, round 7
        // posts 307. The final file can thus be traced to a single post.
        s.text_scale = static_cast<std::uint16_t>(t * 100 + i);
        std::uint64_t ticket = 0;
        {
          std::lock_guard hold(posted_lock);  // the ticket and its value, noted together
          ticket = writer.post(s);
          // The highest ticket marks the last post, whichever thread made it.
          if (ticket > last_ticket) {
            last_ticket = ticket;
            last_scale = s.text_scale;
          }
        }
        // Outside the lock, so that the threads really do drain at the same time.
        ASSERT_TRUE(writer.drain(ticket));
      }
    });
  }
  // Destroying the jthreads joins them, so from here on the file and last_scale no longer change.
  savers.clear();
  const auto text = read_file(file);
  ASSERT_TRUE(text);
  // Parsed directly rather than through settings_load, so the number is compared just as it was
  // written.
  const auto read = json_read_settings(*text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text_scale, last_scale);
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
}

// Names are accepted in Portuguese and English, in any letter case, and with blanks around them,
// including U+00A0 and U+3000. An unknown, empty or missing value gives no mode.
TEST(GraphicsMode, ParseOfTheEnvironmentValue) {
  const std::pair<std::optional<std::string_view>, std::optional<GraphicsMode>> cases[] = {
      {"  Bonito \t", GraphicsMode::rich}, {"LEVE", GraphicsMode::light}, {"light", GraphicsMode::light},
      {"\u00a0rich\u3000", GraphicsMode::rich}, {"gpu", {}}, {"", {}}, {std::nullopt, {}}, {"lev\u0130", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(graphics_mode_parse(text), want) << text.value_or("<none>");
}

}  // namespace
}  // namespace tegul::settings
