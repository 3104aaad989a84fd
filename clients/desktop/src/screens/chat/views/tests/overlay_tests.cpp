/*
 * Checks the speaker list that is drawn over other windows during a call, by laying the view out
 * at a fixed size and asking where its texts, glyphs and panel id landed. A shared sample state is
 * put into a call with chosen names and speakers, and the icon constants are turned into UTF-8 so
 * they can be searched like any other text. The view reads the state by reference, so each test
 * edits the state first and then builds a new harness to see the result. Appearance and language
 * are set for the whole program, so the last test puts both back when it ends.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/views/overlay/speakers.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::harness;
using views::testing::sample;
using views::testing::Sample;

// The sample's state in a call of `names`, the listed indexes speaking.
ChatState in_call(std::vector<std::string> names, std::vector<std::size_t> speaking) {
  Sample sm = sample();
  ChatState s = std::move(sm.state);
  s.call_ui = CallUi{};
  // Only the state was moved out of the sample, so its voice room id can still be read here.
  s.call_ui->channel = sm.voice;
  s.call_ui->title = "Sala de voz";
  s.call_ui->snapshot.connected = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    calls::CallParticipant p;
    // The single digit completes the 36 characters of a UUID; taking the index modulo 10 keeps
    // that length when there are more than ten names.
    p.identity = "00000000-0000-4000-8000-00000000000" + std::to_string(i % 10);
    p.name = names[i];
    p.speaking = std::find(speaking.begin(), speaking.end(), i) != speaking.end();
    s.call_ui->snapshot.participants.push_back(std::move(p));
  }
  return s;
}

// Builds the three-byte UTF-8 form, which holds for U+0800 to U+FFFF only; U+E001, for example,
// becomes the bytes EE 80 81. A glyph outside that range would need another length.
std::string utf8(char32_t glyph) {
  std::string out;
  out += static_cast<char>(0xE0 | (glyph >> 12));
  out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (glyph & 0x3F));
  return out;
}

TEST(OverlaySpeakers, SpeakersComeFirstAndACrowdIsCounted) {
  std::vector<std::string> names;
  for (const char* n : {"Ana", "Bia", "Caio", "Duda", "Enzo", "Fabi", "Gui", "Hugo", "Iara", "Juca", "Lia"}) names.push_back(n);
  ChatState s = in_call(names, {5, 9});
  auto h = harness([&] { return overlay_speakers_view(s); }, {240, 420});
  // Fabi and Juca speak: first, then the first six silent people in the call's order.
  const char* order[] = {"Fabi", "Juca", "Ana", "Bia", "Caio", "Duda", "Enzo", "Gui"};
  // Starts below zero so that a first row at y 0 still passes the strict comparison.
  float last = -1.0f;
  for (const char* name : order) {
    auto at = h.find_text(name);
    ASSERT_TRUE(at) << name;
    EXPECT_GT(at->y, last) << name;
    last = at->y;
  }
  // Eleven people less two speakers and six silent rows leave these three, the number in "+3 na
  // sala".
  for (const char* hidden : {"Hugo", "Iara", "Lia"}) EXPECT_FALSE(h.find_text(hidden)) << hidden;
  EXPECT_TRUE(h.find_text("+3 na sala"));
  EXPECT_TRUE(h.find_text("Sala de voz")) << "the call's title heads the list";
  views::testing::save_png(h, "overlay_speakers");
}

TEST(OverlaySpeakers, PreferencesChooseWhoAndWhatIsShown) {
  ChatState s = in_call({"Ana", "Bia", "Caio"}, {});
  // Ana carries both flags so that one mark has to win, while Bia is only muted and so owns the
  // microphone mark.
  s.call_ui->snapshot.participants[0].muted = true;
  s.call_ui->snapshot.participants[0].deafened = true;
  s.call_ui->snapshot.participants[1].muted = true;
  s.call_ui->snapshot.participants[2].tracks.push_back({"tela", true});
  const std::string headphones = utf8(assets::icon_headphone_off), mic = utf8(assets::icon_mic_off);
  {
    auto h = harness([&] { return overlay_speakers_view(s); }, {240, 200});
    EXPECT_TRUE(h.find_text(utf8(assets::icon_volume))) << "the header with the call's title";
    const auto deaf = h.find_text(headphones);
    ASSERT_TRUE(deaf) << "a deafened person shows only the headphones mark";
    const auto muted = h.find_text(mic);
    ASSERT_TRUE(muted);
    EXPECT_GT(muted->y, deaf->y) << "the microphone mark is Bia's";
    EXPECT_TRUE(h.find_text(utf8(assets::icon_monitor))) << "Caio shares a screen";
  }
  // Small: initials only, no header, names or share marks.
  s.prefs.overlay.size = settings::OverlaySize::small;
  {
    auto h = harness([&] { return overlay_speakers_view(s); }, {240, 200});
    EXPECT_FALSE(h.find_text("Ana"));
    EXPECT_TRUE(h.find_text("A"));
    EXPECT_FALSE(h.find_text(utf8(assets::icon_volume)));
    EXPECT_FALSE(h.find_text(utf8(assets::icon_monitor)));
  }
  // Speakers only, nobody speaking, marks off: the header alone on the panel.
  s.prefs.overlay.size = settings::OverlaySize::medium;
  s.prefs.overlay.who = settings::OverlayWho::speaking;
  // Ana is still muted and deafened in the snapshot, so the missing headphones mark comes from the
  // preferences, not from changed data.
  s.prefs.overlay.show_muted = false;
  {
    auto h = harness([&] { return overlay_speakers_view(s); }, {240, 200});
    EXPECT_FALSE(h.find_text("Ana"));
    EXPECT_TRUE(h.find_text(utf8(assets::icon_volume)));
    EXPECT_TRUE(h.find_id("overlay-speakers"));
    EXPECT_FALSE(h.find_text(headphones));
  }
  s.call_ui.reset();
  auto h = harness([&] { return overlay_speakers_view(s); }, {240, 200});
  EXPECT_FALSE(h.find_id("overlay-speakers")) << "no call: nothing";
}

// Long names and a longer language in both palettes.
TEST(OverlaySpeakers, LongNamesAndTranslationsFitInBothPalettes) {
  // The only speaker is already first in the call, so putting speakers first changes nothing and
  // the names can be checked in this order.
  const ChatState s = in_call({"Maria Eduarda Albuquerque de Vasconcelos", "Juca", "Anastácia Ferreira Lima"}, {0});
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    i18n::set_current_language(mode ? settings::Language::pt_br : settings::Language::ru);
    auto h = harness([&] { return overlay_speakers_view(s); }, {240, 200});
    const auto panel = h.find_id("overlay-speakers");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(views::testing::texts_outside(h, *panel).empty()) << "mode " << int(mode);
    // Each person keeps rows of their own, one below the other.
    float last = 0;
    for (const char* name : {"Maria Eduarda Albuquerque de Vasconcelos", "Juca", "Anastácia Ferreira Lima"}) {
      const auto at = h.find_text(name);
      ASSERT_TRUE(at) << name;
      EXPECT_GE(at->y, last) << name << ", mode " << int(mode);
      EXPECT_TRUE(panel->contains(*at)) << name << ", mode " << int(mode);
      // Keeps the bottom, not the top, so a name wrapped over several lines may not run into the
      // next person's row.
      last = at->bottom();
    }
    views::testing::save_png(h, std::string("overlay_speakers_long_") + (mode ? "light" : "dark"));
  }
  // Other tests look texts up in Portuguese and expect the default palette.
  views::testing::set_appearance(0);
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
