// The look settings and the camera effect, read leniently from parsed
// values: a field of the wrong kind falls back instead of failing the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "outcome.hpp"
#include "settings/audio.hpp"
#include "settings/file.hpp"
#include "settings/look.hpp"
#include "settings/settings.hpp"

namespace {
using namespace payloads_tests;
using namespace tegul::settings;

// Checks the lenient readers for the look settings and the camera effect. The helpers look and
// effect parse a text and hand the value to the reader; text that does not parse is recorded as a
// failure and a default Value is read in its place. The readers return a plain result and no
// error, so the tests recognise a refused value by what replaces it: a simple field takes its
// default, a theme or background is dropped whole, and an effect becomes off. A badly typed
// opacity is kept as NaN until look_settings_sanitize replaces it.
LookSettings look(std::string_view text) {
  auto v = tegul::json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return look_settings_from_value(v ? std::move(*v) : tegul::json::Value());
}

Effect effect(std::string_view text) {
  auto v = tegul::json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return effect_from_value(v ? std::move(*v) : tegul::json::Value());
}

// This object and the one below are complete and valid; the dropping test puts them into a larger
// text as member values.
const std::string theme = R"({"hash":"h","name":"Mar","author":"Ana","accent":"manga","has_background":true})";
const std::string background = R"({"hash":"h","kind":"gif","fit":"contain","opacity":0.25,"blur_px":4,"bytes":9})";

TEST(LookFromValues, FallBackFieldByField) {
  const LookSettings defaults;
  // The list of seven values must give the defaults as well, although a shorter list is read by
  // position further down.
  for (const char* whole : {"null", "{}", "[]", "7", "[true,true,true,true,true,true,true]"}) {
    EXPECT_EQ(look(whole), defaults) << whole;
  }
  struct GlassRow {
    const char* json;
    std::uint8_t glass;
  };
  // 82 is the default. A value that does not fit is replaced by it and not moved to the nearest
  // limit or rounded: 300, -1 and 40.5 all give 82. Zero is a proper value and stays.
  for (const GlassRow& r : {GlassRow{"40", 40}, GlassRow{"300", 82}, GlassRow{"-1", 82}, GlassRow{"40.5", 82},
                            GlassRow{"\"40\"", 82}, GlassRow{"null", 82}, GlassRow{"0", 0}}) {
    EXPECT_EQ(look(std::string(R"({"glass_pct":)") + r.json + "}").glass_pct, r.glass) << r.json;
  }
  // No text or number is turned into a boolean: "no" leaves animate at true, and 1 leaves
  // animate_unfocused at false.
  EXPECT_TRUE(look(R"({"animate":"no"})").animate);
  EXPECT_FALSE(look(R"({"animate_unfocused":1})").animate_unfocused);
  EXPECT_FALSE(look(R"({"chat_overlay":false})").chat_overlay);
  EXPECT_FALSE(look(R"({"animate":true,"animate":false})").animate);  // a parsed value keeps the later one
  // A list fills the fields in order: theme, background, animate, glass_pct. Fields past its end
  // keep their defaults, as chat_overlay does.
  const LookSettings array = look("[null,null,false,50]");
  EXPECT_FALSE(array.animate);
  EXPECT_EQ(array.glass_pct, 50);
  EXPECT_TRUE(array.chat_overlay);
}

TEST(LookFromValues, DropAThemeOrBackgroundThatDoesNotRead) {
  const LookSettings full = look(R"({"theme":)" + theme + R"(,"background":)" + background + R"(,"glass_pct":70})");
  // Both must be present before their members are read below.
  ASSERT_TRUE(full.theme && full.background);
  EXPECT_EQ(full.theme->accent, Accent::manga);
  EXPECT_TRUE(full.theme->has_background);
  EXPECT_EQ(full.background->kind, ImageKind::gif);
  EXPECT_EQ(full.background->fit, BackgroundFit::contain);
  EXPECT_FLOAT_EQ(full.background->opacity, 0.25f);
  EXPECT_EQ(full.background->blur_px, 4);

  struct Row {
    std::string look;
    bool has_theme;
    bool has_background;
  };
  // A theme given as a list needs exactly five elements, with null allowed for the accent; four or
  // six drop it. A background needs only hash and kind, so ["h","jpeg"] is enough. A later field
  // that is present must still fit: blur_px 300, bytes -1 or duration_ms 1.5 drops the whole
  // background, not just that field.
  const Row rows[] = {
      {R"({"theme":{"hash":"h","name":"n","has_background":false},"glass_pct":300})", false, false},
      {R"({"theme":["h","n","a",null,false]})", true, false},
      {R"({"theme":["h","n","a"]})", false, false},
      {R"({"theme":["h","n","a",null,false,1]})", false, false},
      {R"({"theme":{"hash":1,"name":"n","author":"a","has_background":false}})", false, false},
      {R"({"background":{"hash":"h","kind":"bmp"}})", false, false},
      {R"({"background":{"hash":"h","kind":"png","blur_px":300}})", false, false},
      {R"({"background":{"hash":"h","kind":"png","bytes":-1}})", false, false},
      {R"({"background":{"hash":"h","kind":"png","duration_ms":1.5}})", false, false},
      {R"({"background":{"hash":"h","kind":{"webp":null},"duration_ms":null}})", false, true},
      {R"({"background":["h","jpeg"]})", false, true},
      {R"({"background":["h"]})", false, false},
  };
  for (const Row& r : rows) {
    const LookSettings l = look(r.look);
    EXPECT_EQ(l.theme.has_value(), r.has_theme) << r.look;
    EXPECT_EQ(l.background.has_value(), r.has_background) << r.look;
  }
  // The rest of the look survives a dropped theme.
  EXPECT_EQ(look(R"({"theme":{"hash":"h"},"glass_pct":30})").glass_pct, 30);
}

TEST(LookFromValues, ReadFitAndOpacityLeniently) {
  // The extra members start with their own comma, or are empty. If the background was dropped,
  // value_or supplies a default one, so the checks below never read an empty optional.
  auto bg = [](const std::string& extra) {
    return look(R"({"background":{"hash":"h","kind":"png")" + extra + "}}").background.value_or(SavedBackground{});
  };
  // Fit does not drop the background: a wrong case or kind falls back to cover.
  EXPECT_EQ(bg(R"(,"fit":"Contain")").fit, BackgroundFit::cover);
  EXPECT_EQ(bg(R"(,"fit":1)").fit, BackgroundFit::cover);
  EXPECT_EQ(bg(R"(,"fit":"contain")").fit, BackgroundFit::contain);
  EXPECT_FLOAT_EQ(bg("").opacity, 0.3f);
  EXPECT_FLOAT_EQ(bg(R"(,"opacity":2)").opacity, 2.0f);  // limited later, by the loader
  // A missing opacity gives 0.3, but one of the wrong kind gives NaN. isnan is needed because NaN
  // is not equal even to itself.
  EXPECT_TRUE(std::isnan(bg(R"(,"opacity":"0.2")").opacity));
  EXPECT_TRUE(std::isnan(bg(R"(,"opacity":null)").opacity));
  EXPECT_EQ(bg("").blur_px, 0);
  EXPECT_EQ(bg("").bytes, 0u);
  EXPECT_FALSE(bg("").duration_ms);
}

TEST(LookFromValues, TheLoaderCleansTheBackgroundAfterReading) {
  const std::string hash(64, 'a');
  auto s = json_read_settings(R"({"look":{"background":{"hash":")" + hash + R"(","kind":"png","opacity":"x"}}})");
  ASSERT_TRUE(s) << s.error().text();
  // The opacity "x" was read as NaN without failing the file; this step turns it into 0.3, the
  // value a missing opacity has.
  const LookSettings clean = look_settings_sanitize(s->look);
  ASSERT_TRUE(clean.background);
  EXPECT_FLOAT_EQ(clean.background->opacity, 0.3f);
}

TEST(CameraEffectFromValues, FallsBackToOff) {
  EXPECT_EQ(effect(R"("blur_strong")"), (Effect{Effect::Kind::blur_strong}));
  EXPECT_EQ(effect(R"({"blur_light":null})"), (Effect{Effect::Kind::blur_light}));
  // The backdrop's own name is an enumeration too, so it may be a string or, as in the next case,
  // a one-key object with null.
  EXPECT_EQ(effect(R"({"backdrop":"ocean"})"), (Effect{Effect::Kind::backdrop, Backdrop::ocean}));
  EXPECT_EQ(effect(R"({"backdrop":{"tegul":null}})"), (Effect{Effect::Kind::backdrop, Backdrop::tegul}));
  // Each is wrong in its own way: a backdrop without its name, two keys, a name in the wrong case,
  // or an "off" that holds something other than null. None of them keeps a part of what was given.
  for (const char* off : {R"("backdrop")", R"({"backdrop":"ocean","off":null})", "3", R"({"backdrop":"Tegul"})",
                          R"({"off":1})", R"("Blur_strong")", "null", "{}"}) {
    EXPECT_EQ(effect(off), Effect{}) << off;
  }
}

}  // namespace
