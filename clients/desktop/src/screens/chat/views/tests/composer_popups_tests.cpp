#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "settings/display.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::loaded_conversation;
using views::testing::harness;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId first_id = 5000;

std::vector<ActionTag> tags(Screen& screen) {
  std::vector<ActionTag> out;
  for (const ChatAction& a : screen.actions()) out.push_back(a.tag);
  return out;
}

// The attach menu's entries: photos or videos, a file (never reacting),
// a screen capture and the GIF tab, each closing the menu; while it is open
// the people an "@" word may name are not offered.
TEST(AttachMenu, OffersItsEntriesAndEachDoesItsWork) {
  Sample sm = loaded_conversation();
  for (records::Member& m : sm.state.server_members[sm.club]) {
    if (m.user.display_name == "Ana Souza") m.user.username = "ana";
  }
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.draft = "oi @an";
  screen.h.frame();
  EXPECT_TRUE(screen.h.find_text("Ana Souza (@ana)"));
  const auto open = [&] {
    if (!s.attach_menu_open) screen.send(message(MessageTag::toggle_attach_menu));
    screen.actions();
    return screen.h.find_id("attach-menu");
  };
  auto menu = open();
  ASSERT_TRUE(menu);
  EXPECT_FALSE(screen.h.find_text("Ana Souza (@ana)")) << "the menu takes the suggestions' place";
  for (const char* text : {"Foto ou vídeo", "Ctrl U", "Captura de tela",
                           "Também dá para arrastar arquivos para a conversa ou colar com Ctrl V."}) {
    const auto r = screen.h.find_text(text);
    ASSERT_TRUE(r) << text;
    EXPECT_TRUE(menu->contains(r->center())) << text;
  }
  // Only what this build does: no entry that does nothing, no key of another system.
  for (const char* text : {"Arquivo", "em breve", "Win Shift S"}) EXPECT_FALSE(screen.h.find_text(text)) << text;

  struct Case {
    const char* entry;
    ActionTag action;
  };
  for (const Case& c : {Case{"Foto ou vídeo", ActionTag::pick_attachments}, Case{"Captura de tela", ActionTag::open_screen_clip}}) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(screen.h.click_text(c.entry));
    screen.h.frame();
    EXPECT_FALSE(s.attach_menu_open) << c.entry;
    EXPECT_EQ(tags(screen), std::vector<ActionTag>{c.action}) << c.entry;
  }

  menu = open();
  ASSERT_TRUE(menu);
  const auto gif = screen.h.find_text("GIF");
  ASSERT_TRUE(gif);
  ASSERT_TRUE(menu->contains(gif->center())) << "the menu's entry, not the composer's button";
  screen.h.click(gif->center());
  screen.h.frame();
  EXPECT_FALSE(s.attach_menu_open);
  EXPECT_TRUE(s.picker_open);
  EXPECT_EQ(s.picker_tab, 3);
  EXPECT_FALSE(screen.h.find_text("Ana Souza (@ana)")) << "nor while the picker is open";

  screen.send(message(MessageTag::escape));
  EXPECT_FALSE(s.picker_open);
  EXPECT_TRUE(screen.h.find_text("Ana Souza (@ana)"));
}

InstalledPlugin plugin(std::string id, std::string name, bool enabled, std::vector<PluginButton> actions) {
  InstalledPlugin p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.enabled = enabled;
  p.compose_actions = std::move(actions);
  return p;
}

// Each enabled plug-in's composer actions get a button after the emoji
// button, in order; a press runs the action on the draft, and while one
// runs every button waits.
TEST(Composer, OffersThePlugInsActions) {
  Sample sm = loaded_conversation();
  sm.state.installed_plugins = {plugin("resumo", "Resumo", true, {{"curto", "Encurtar"}, {"formal", "Deixar formal"}}),
                                plugin("eco", "Eco", false, {{"eco", "Repetir"}})};
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.draft = "texto longo demais";
  screen.h.frame();
  const auto shorter = screen.h.find_text("Encurtar");
  const auto formal = screen.h.find_text("Deixar formal");
  ASSERT_TRUE(shorter && formal);
  EXPECT_LT(shorter->x, formal->x);
  EXPECT_FALSE(screen.h.find_text("Repetir")) << "a disabled plug-in offers nothing";
  const auto composer = screen.h.find_id("composer");
  ASSERT_TRUE(composer);
  EXPECT_TRUE(composer->contains(shorter->center()));

  screen.h.move_to(shorter->center());
  screen.h.frame();
  EXPECT_TRUE(screen.h.find_text("Resumo")) << "its tooltip names the plug-in";
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Encurtar"));
  screen.h.frame();
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::run_plugin_action);
  EXPECT_EQ(actions[0].as<PluginRun>().action, "curto");
  EXPECT_EQ(actions[0].as<PluginRun>().text, "texto longo demais");
  EXPECT_TRUE(s.plugin_busy);
  EXPECT_FALSE(screen.h.find_text("Encurtar"));
  const auto waiting = screen.h.find_text("Aguarde…");
  ASSERT_TRUE(waiting);
  screen.h.click(waiting->center());
  screen.h.frame();
  EXPECT_TRUE(screen.actions().empty()) << "nothing more runs meanwhile";
}

// Above the feed the pinned bar comes before the notice of the voice room
// the user is still in.
TEST(Pane, PutsThePinnedBarAboveTheVoiceRoomNotice) {
  Sample sm = loaded_conversation();
  sm.state.messages[*sm.state.open_conversation].at(first_id + 20).pinned = true;
  sm.state.call_ui = CallUi{};
  sm.state.call_ui->channel = sm.voice;
  sm.state.call_ui->snapshot.connected = true;
  auto h = harness([&sm] { return conversation_view(sm.state, 1000, true); }, {1000, 700});
  const auto pinned = h.find_id("pinned-bar");
  const auto notice = h.find_id("voice-room-notice");
  ASSERT_TRUE(pinned && notice);
  EXPECT_LT(pinned->y, notice->y);
}

// How many lines a frame of the pane strokes.
std::size_t strokes(const ChatState& s) {
  auto h = harness([&s] { return conversation_view(s, 1000, true); }, {1000, 700});
  h.frame();
  std::size_t n = 0;
  for (const tk::draw::Command& c : h.display_list(h.main()).commands()) n += std::holds_alternative<tk::draw::StrokePath>(c);
  return n;
}

// The doodles lie under an open conversation in the rich graphics mode,
// unless they are switched off or a background picture shows.
TEST(Pane, DrawsDoodlesUnderAnOpenConversation) {
  views::testing::RichGraphics rich(true);
  std::atomic<bool>& background = settings::display_settings().background_shown;
  const bool shown_before = background.exchange(false);
  Sample sm = loaded_conversation();
  ChatState& s = sm.state;
  const std::size_t with = strokes(s);
  s.prefs.doodles = false;
  const std::size_t without = strokes(s);
  EXPECT_GT(with, without + 40) << "the tile's drawings";
  s.prefs.doodles = true;
  background.store(true);
  EXPECT_EQ(strokes(s), without) << "not over a background picture";
  background.store(false);
  {
    views::testing::RichGraphics light(false);
    EXPECT_EQ(strokes(s), without) << "not in the light graphics mode";
  }
  s.open_conversation.reset();
  s.prefs.doodles = false;
  const std::size_t closed = strokes(s);
  s.prefs.doodles = true;
  EXPECT_EQ(strokes(s), closed) << "not without a conversation";
  background.store(shown_before);
}

// For people to look at: the attach menu, and the composer with two
// plug-in buttons over the doodles, in both palettes.
TEST(AttachMenu, Pictures) {
  views::testing::RichGraphics rich(true);
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    const std::string palette = mode ? "_light" : "_dark";
    Sample sm = loaded_conversation();
    sm.state.installed_plugins = {plugin("resumo", "Resumo", true, {{"curto", "Encurtar"}, {"formal", "Deixar formal"}})};
    sm.state.draft = "Que tal na quinta?";
    auto composer = harness([&sm] { return conversation_view(sm.state, 1000, true); }, {1000, 620});
    EXPECT_TRUE(views::testing::save_png(composer, "composer_plugins" + palette));
    sm.state.attach_menu_open = true;
    auto menu = harness([&sm] { return conversation_view(sm.state, 1000, true); }, {1000, 620});
    EXPECT_TRUE(views::testing::save_png(menu, "attach_menu" + palette));
  }
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
