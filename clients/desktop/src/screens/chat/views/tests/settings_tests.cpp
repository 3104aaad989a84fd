// The user menu and the settings screen, driven as a user drives them: the
// menu from the top bar, the status, the settings from the menu and from
// Ctrl+comma, each section through the dock, the search, the profile's
// unsaved-changes bar, the appearance page and the account dialogs.
#include <algorithm>
#include <cctype>
#include <any>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/people/card_styles.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"
#include "tk/display_list.hpp"
#include "tk/operation.hpp"
#include "tk/widget/lazy.hpp"
#include "ui/fonts.hpp"
#include "ui/theme_apply.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

const tk::Key escape = tk::Key::named(tk::Named::Escape);

// The sample with the layers appearing at once, as with motion turned off.
ChatState still() {
  ChatState s = sample().state;
  s.layer_animations.motion_allowed = false;
  s.display_name_input = s.own_user.display_name;  // as the own profile fills it
  return s;
}

ChatMessage section(SettingsSection s) { return {MessageTag::open_settings_section, static_cast<std::uint8_t>(s)}; }

// The state with the layers appearing at once.
ChatState still(ChatState state) {
  state.layer_animations.motion_allowed = false;
  return state;
}

// The still sample with a name typed on the profile page and not saved, at
// a text size.
ChatState with_unsaved_name(std::uint16_t text_scale) {
  ChatState s = still();
  s.display_name_input = "Lia M.";
  s.prefs.text_scale = text_scale;
  return s;
}

// Opens the settings at the section.
void open_at(Screen& screen, SettingsSection s) {
  screen.send(section(s));
  // The page is laid out for the window's width on the frame after it opens.
  screen.h.frame();
  screen.actions();
}

// Presses the switch at the end of the settings row whose title is given:
// the switch sits at the row's right end, level with the middle of its texts.
// A row of a two-column page's left column ends where that column does.
bool click_switch_of(Screen& screen, const std::string& title, const std::string& description = {}, bool left = false) {
  const auto t = screen.h.find_text(title);
  const auto d = description.empty() ? t : screen.h.find_text(description);
  const auto page = screen.h.find_id("settings-page");
  if (!t || !d || !page) return false;
  const float y = (t->y + d->y + d->height) / 2;
  const float right = left ? page->x + 28 + (page->width - 2 * 28 - 24) / 2 : page->x + page->width - 28;
  screen.h.click({right - 16 - 20, y});
  screen.h.frame();
  return true;
}

// Whether the actions hold one of the tag, in a batch or not.
bool has_action(const std::vector<ChatAction>& actions, ActionTag tag) {
  return std::any_of(actions.begin(), actions.end(), [&](const ChatAction& a) {
    return a.tag == tag || (a.tag == ActionTag::batch && has_action(a.as<ActionList>(), tag));
  });
}

// Where each text reading so is drawn inside the area.
std::vector<tk::Rect> drawn_in(Screen& screen, const std::string& wanted, tk::Rect area) {
  struct Find final : tk::Operation {
    Find(const std::string& text, tk::Rect area) : wanted(text), area(area) {}
    void text(const std::string*, tk::Rect bounds, const std::string& content) override {
      if (content == wanted && area.contains(bounds.center())) found.push_back(bounds);
    }
    std::any finish() override { return {}; }
    const std::string& wanted;
    tk::Rect area;
    std::vector<tk::Rect> found;
  } find(wanted, area);
  screen.h.operate(find);
  return find.found;
}

// Presses the last text of the window that reads so: the one drawn on top.
bool click_topmost_text(Screen& screen, const std::string& wanted) {
  const auto found = drawn_in(screen, wanted, {0, 0, 1e6f, 1e6f});
  if (found.empty()) return false;
  screen.h.click(found.back().center());
  screen.h.frame();
  return true;
}

TEST(UserMenu, OpensFromTheTopBarSetsTheStatusAndLeadsToSettings) {
  Screen screen(still());
  ASSERT_TRUE(screen.h.click_id("own-avatar"));
  ASSERT_TRUE(screen.h.find_id("user-menu"));
  EXPECT_TRUE(screen.h.find_text("Sem avisos"));
  screen.actions();

  ASSERT_TRUE(screen.h.click_text("Não perturbe"));
  EXPECT_EQ(screen.state().own_status, OwnStatus::do_not_disturb);
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::set_status, std::uint8_t{2}}}));
  EXPECT_TRUE(screen.h.find_id("user-menu")) << "choosing a status keeps the menu open";

  ASSERT_TRUE(screen.h.click_text("Configurações"));
  EXPECT_FALSE(screen.state().user_menu_open);
  EXPECT_EQ(screen.state().settings_section, std::optional<std::uint8_t>(0));
  EXPECT_TRUE(screen.h.find_id("settings-screen"));
  EXPECT_FALSE(screen.h.find_id("user-menu"));
}

TEST(UserMenu, EscapeAndAPressBesideTheCardCloseIt) {
  for (bool with_key : {true, false}) {
    Screen screen(still());
    screen.send({MessageTag::toggle_user_menu, {}});
    ASSERT_TRUE(screen.h.find_id("user-menu"));
    if (with_key) {
      screen.key(escape);
    } else {
      screen.h.click({40, 700});
      screen.h.frame();
    }
    EXPECT_FALSE(screen.state().user_menu_open) << (with_key ? "Escape" : "a press beside");
  }
}

TEST(UserMenu, SignOutGoesThroughTheConfirmation) {
  for (tk::Size window : {tk::Size{1280, 800}, tk::Size{800, 480}}) {
    SCOPED_TRACE(window.height);
    Screen screen(still(), window);
    screen.send({MessageTag::toggle_user_menu, {}});
    screen.actions();
    const auto menu = screen.h.find_id("user-menu");
    ASSERT_TRUE(menu);
    EXPECT_LE(menu->y + menu->height, window.height) << "the menu stays inside the window";
    // In the low window the menu scrolls down to its last entry.
    screen.h.scroll(menu->center(), tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -400});
    screen.h.frame();
    const auto entry = screen.h.find_text("Sair da conta");
    ASSERT_TRUE(entry);
    EXPECT_LE(entry->y + entry->height, menu->y + menu->height) << "the last entry is shown";
    ASSERT_TRUE(screen.h.click_text("Sair da conta"));
    ASSERT_TRUE(screen.h.find_text("Sair da conta?"));
    EXPECT_TRUE(screen.actions().empty()) << "nothing happens before the confirmation";
    ASSERT_TRUE(screen.h.click_text("Sair"));
    EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::sign_out, {}}}));
  }
}

TEST(SettingsScreen, OpensWithCtrlCommaAndClosesWithEscape) {
  Screen screen(still());
  tk::Modifiers ctrl;
  ctrl.ctrl = true;
  screen.key(tk::Key::character(","), ctrl);
  ASSERT_TRUE(screen.h.find_id("settings-screen"));
  EXPECT_TRUE(screen.h.find_text("Identidade"));
  screen.key(escape);
  EXPECT_FALSE(screen.state().settings_section);
  EXPECT_FALSE(screen.h.find_id("settings-screen"));
}

// However the settings open, what is typed next lands in their search, Tab
// steps among their own fields and never reaches the composer hidden beneath,
// Escape still closes them, and the composer has the keys again afterwards.
TEST(SettingsScreen, TypingRightAfterOpeningLandsInTheSearch) {
  for (bool from_menu : {false, true}) {
    for (bool composer_first : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (from_menu ? "user menu" : "Ctrl+comma") << (composer_first ? ", composer focused" : ""));
      Screen screen(still());
      if (composer_first) ASSERT_TRUE(screen.h.click_id("composer-input"));
      if (from_menu) {
        ASSERT_TRUE(screen.h.click_id("own-avatar"));
        ASSERT_TRUE(screen.h.click_text("Configurações"));
      } else {
        tk::Modifiers ctrl;
        ctrl.ctrl = true;
        screen.key(tk::Key::character(","), ctrl);
      }
      ASSERT_TRUE(screen.h.find_id("settings-screen"));
      // The update's focus change, as the window carries it out.
      if (has_action(screen.actions(), ActionTag::focus_settings_search))
        screen.h.operate(*tk::operation::focus("settings-search"));
      screen.h.frame();
      EXPECT_EQ(screen.h.focused(), std::optional<std::string>("settings-search"));
      screen.h.type_text("som");
      EXPECT_EQ(screen.state().settings_search, "som");
      for (int i = 0; i < 6; ++i) {
        screen.key(tk::Key::named(tk::Named::Tab));
        EXPECT_NE(screen.h.focused(), std::optional<std::string>("composer-input")) << "Tab " << i;
      }
      screen.h.type_text("x");
      EXPECT_EQ(screen.state().draft, "");
      screen.key(escape);
      EXPECT_FALSE(screen.state().settings_section);
      screen.h.type_text("z");
      EXPECT_EQ(screen.state().draft, "");
    }
  }
  // In the smallest window with the largest text the search lies below the
  // user card's fold: it comes into sight as it takes the keys.
  ChatState large = still();
  large.prefs.text_scale = 130;
  Screen small(std::move(large), {800, 480});
  tk::Modifiers ctrl;
  ctrl.ctrl = true;
  small.key(tk::Key::character(","), ctrl);
  ASSERT_TRUE(has_action(small.actions(), ActionTag::focus_settings_search));
  small.h.operate(*tk::operation::focus("settings-search"));
  small.h.frame();
  const std::optional<tk::Rect> search = small.h.find_id("settings-search");
  const std::optional<tk::Rect> card = small.h.find_id("settings-user-card");
  const std::optional<tk::Rect> sign_out = small.h.find_text("Sair da conta");
  ASSERT_TRUE(search && card && sign_out);
  EXPECT_GE(search->y, card->y);
  EXPECT_LE(search->y + search->height, sign_out->y) << "above the card's sign-out button";
  views::testing::save_png(small.h, "settings_search_focused_800_130");
}

TEST(SettingsScreen, ItsSectionsAndSearchKeepTheScreenBeneathWhichStillShowsWhatElseChanges) {
  struct Case {
    const char* what;
    ChatMessage message;
    bool kept;
  };
  const std::vector<Case> cases{
      {"a section", section(SettingsSection::privacy), true},
      {"the search typed", {MessageTag::settings_search, std::string("som")}, true},
      {"the looks, which load the theme store", section(SettingsSection::appearance), true},
      {"a setting changed", {MessageTag::toggle_notify_preview, {}}, false},
  };
  for (const Case& c : cases) {
    ChatState s = still();
    chat_update(s, {MessageTag::open_settings, {}});
    const std::uint64_t opened = s.screen_revision;
    chat_update(s, c.message);
    EXPECT_EQ(s.screen_revision == opened, c.kept) << c.what;
  }
  ChatState closed = still();
  const std::uint64_t before = closed.screen_revision;
  chat_update(closed, {MessageTag::settings_search, std::string("som")});
  EXPECT_GT(closed.screen_revision, before) << "no settings open";

  // Opening and closing the screen change the screen beneath only where the
  // popovers it closes were open or left something behind.
  struct Opening {
    const char* what;
    std::function<void(ChatState&)> before;
    ChatMessage message;
    bool kept;
  };
  const std::vector<Opening> openings{
      {"opened", [](ChatState&) {}, {MessageTag::open_settings, {}}, true},
      {"opened at a section", [](ChatState&) {}, section(SettingsSection::privacy), true},
      {"closed", [](ChatState& s) { chat_update(s, {MessageTag::open_settings, {}}); }, {MessageTag::close_settings, {}}, true},
      {"opened over the user menu", [](ChatState& s) { s.user_menu_open = true; }, {MessageTag::open_settings, {}}, false},
      {"opened over a card", [](ChatState& s) { s.user_card = s.own_user; }, {MessageTag::open_settings, {}}, false},
      {"opened with a card's tab left", [](ChatState& s) { s.user_card_tab = 1; }, {MessageTag::open_settings, {}}, false},
  };
  for (const Opening& c : openings) {
    ChatState s = still();
    c.before(s);
    const std::uint64_t at = s.screen_revision;
    chat_update(s, c.message);
    EXPECT_EQ(s.screen_revision == at, c.kept) << c.what;
  }

  // Under the screen at rest, what changes the chat screen beneath is built
  // at once: the harness's memo check fails on a kept screen gone stale.
  Screen screen(still());
  screen.send({MessageTag::open_settings, {}});
  screen.send(section(SettingsSection::privacy));
  screen.send(section(SettingsSection::appearance));
  screen.send({MessageTag::toggle_members, {}});
  screen.send(section(SettingsSection::notifications));
  screen.key(escape);
  EXPECT_FALSE(screen.h.find_id("settings-screen"));
  EXPECT_TRUE(screen.h.find_id("server-rail"));

  // Opened and closed with nothing else changed, the screen beneath is the
  // one built before: closing builds nothing at all.
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Screen again(still());
    again.h.check_memoised(checked);
    again.send({MessageTag::open_settings, {}});
    again.h.frame();
    tk::lazy_work() = {};
    again.send({MessageTag::close_settings, {}});
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 0u);
    EXPECT_TRUE(again.h.find_id("server-rail"));
    EXPECT_TRUE(again.h.memo_differences().empty());
  }
}

// Closed and opened again with nothing changed, the screen is the one it
// built: none of its parts is built or laid out again; going to another
// section builds its title, its page and the dock that lights it, the user
// card kept. What changed while it was closed shows once it opens again.
TEST(SettingsScreen, OpenedAgainOrAtAnotherSectionItBuildsOnlyWhatChanged) {
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Screen screen(still());
    screen.h.check_memoised(checked);
    open_at(screen, SettingsSection::profile);
    screen.send({MessageTag::close_settings, {}});
    tk::lazy_work() = {};
    screen.send({MessageTag::open_settings, {}});
    screen.h.frame();
    ASSERT_TRUE(screen.h.find_id("settings-user-card"));
    if (!checked) {
      EXPECT_EQ(tk::lazy_work().built, 0u) << "opened again";
      EXPECT_EQ(tk::lazy_work().laid_out, 0u) << "opened again";
    }
    tk::lazy_work() = {};
    screen.send(section(SettingsSection::privacy));
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 3u) << "the title, the page and the dock";
    EXPECT_TRUE(screen.h.find_text(settings_section_title(std::uint8_t(SettingsSection::privacy))));

    // A status chosen and the language changed while the screen was closed.
    const std::string invisible = own_status_label(std::uint8_t(OwnStatus::invisible));
    EXPECT_FALSE(screen.h.find_text(invisible));
    screen.send({MessageTag::close_settings, {}});
    screen.send({MessageTag::set_status, std::uint8_t(OwnStatus::invisible)});
    screen.send({MessageTag::open_settings, {}});
    screen.h.frame();
    EXPECT_TRUE(screen.h.find_text(invisible)) << "the status chosen while closed";
    screen.send({MessageTag::close_settings, {}});
    screen.send({MessageTag::language, std::uint8_t{1}});
    screen.send({MessageTag::open_settings, {}});
    screen.h.frame();
    const std::string title = i18n::tr("Configurações");
    EXPECT_NE(title, "Configurações");
    EXPECT_TRUE(screen.h.find_text(title)) << "the language chosen while closed";
    EXPECT_FALSE(screen.h.find_text("Configurações"));
    screen.send({MessageTag::language, std::uint8_t{0}});
    EXPECT_TRUE(screen.h.find_text("Configurações")) << "back in Portuguese";
    EXPECT_TRUE(screen.h.memo_differences().empty());
  }
}

// Opening or closing the screen, or a section, raises the settings' own
// revision where it changed what a section shows besides the section: what
// closing forgets of the account dialogs, the theme catalogue starting to
// load. Otherwise the pages stay as they were built.
TEST(SettingsScreen, OpeningAndClosingRaiseItsRevisionOnlyWhereAPageChanges) {
  struct Case {
    const char* what;
    std::function<void(ChatState&)> before;
    ChatMessage message;
    bool raised;
  };
  const std::vector<Case> cases{
      {"closed", [](ChatState&) {}, {MessageTag::close_settings, {}}, false},
      {"closed with a session's end asked", [](ChatState& s) { s.account_dialogs.end_session_confirm = id(40); },
       {MessageTag::close_settings, {}}, true},
      {"the looks opened", [](ChatState&) {}, section(SettingsSection::appearance), true},
      {"the looks opened while the catalogue loads", [](ChatState& s) { s.theme_catalogue_loading = true; },
       section(SettingsSection::appearance), false},
      {"a section", [](ChatState&) {}, section(SettingsSection::privacy), false},
  };
  for (const Case& c : cases) {
    ChatState s = still();
    chat_update(s, {MessageTag::open_settings, {}});
    c.before(s);
    const std::uint64_t at = s.settings_revision;
    chat_update(s, c.message);
    EXPECT_EQ(s.settings_revision != at, c.raised) << c.what;
  }
}

TEST(SettingsScreen, EachDockTileOpensItsSectionFromTheState) {
  struct Case {
    const char* tile;
    SettingsSection section;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"Conta", SettingsSection::account, "Zona de cuidado"},
      {"Privacidade", SettingsSection::privacy, "Só amigos falam comigo"},
      {"Aparelhos", SettingsSection::devices, "Carregando…"},
      {"Notificações", SettingsSection::notifications, ""},
      {"Aparência", SettingsSection::appearance, "Tema atual"},
      {"Acessibilidade", SettingsSection::accessibility, ""},
      {"Voz e vídeo", SettingsSection::voice, ""},
      {"Idioma", SettingsSection::language, "Idioma do sistema"},
      {"Plugins", SettingsSection::plugins, ""},
      {"Sobre", SettingsSection::about, ""},
      {"Perfil", SettingsSection::profile, "Identidade"},
  };
  Screen screen(still());
  screen.send({MessageTag::open_settings, {}});
  for (const Case& c : cases) {
    ASSERT_TRUE(screen.h.click_text(c.tile)) << c.tile;
    EXPECT_EQ(screen.state().settings_section, std::optional(static_cast<std::uint8_t>(c.section))) << c.tile;
    if (*c.shown) EXPECT_TRUE(screen.h.find_text(c.shown)) << c.tile;
  }
}

// In the smallest window every tile of the dock shows whole, in the window
// and clear of the others, in Portuguese and in languages with longer
// labels, and the last one opens its section. With the largest text the
// tiles keep one line that scrolls sideways, so the page keeps at least the
// room it has at 100 %, and the last tile is reached by the wheel.
TEST(SettingsScreen, InTheSmallestWindowEveryDockTileShowsAndAnswers) {
  struct Portuguese {
    ~Portuguese() { i18n::set_current_language(settings::Language::pt_br); }
  } afterwards;
  for (auto language : {settings::Language::pt_br, settings::Language::de, settings::Language::ru}) {
    i18n::set_current_language(language);
    float page_at_100 = 0;
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      SCOPED_TRACE(text_scale);
      ChatState state = still();
      state.prefs.text_scale = text_scale;
      Screen screen(std::move(state), {800, 480});
      screen.send({MessageTag::open_settings, {}});
      screen.h.frame();
      const tk::Rect window{0, 0, 800, 480};
      const tk::Rect dock = *screen.h.find_id("settings-dock");
      EXPECT_TRUE(window.contains(dock));
      const float page = screen.h.find_id("settings-page")->height;
      if (text_scale == 100) page_at_100 = page;
      EXPECT_GE(page, page_at_100) << "the page keeps its room";
      if (text_scale != 100) {
        screen.h.scroll(dock.center(), tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -2000});
        screen.h.frame();
      }
      std::vector<views::testing::DrawnText> labels;
      for (const auto& run : views::testing::drawn_text_runs_over(screen.h, *screen.h.find_id("settings-screen")))
        if (dock.intersects(run.box) && run.text.size() > 3) labels.push_back(run);  // not the tiles' glyphs
      if (text_scale == 100) EXPECT_EQ(labels.size(), 14u) << "\"Voltar\" and every section";
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (text_scale == 100) {
          EXPECT_TRUE(dock.contains(labels[i].box)) << labels[i].text;
          EXPECT_FALSE(labels[i].cut) << labels[i].text;
        }
        for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << labels[i].text;
      }
      const auto about = std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l.text == settings_section_title(12); });
      ASSERT_NE(about, labels.end());
      EXPECT_TRUE(dock.contains(about->box)) << "the last tile in sight";
      screen.h.click(about->box.center());
      screen.h.frame();
      EXPECT_EQ(screen.state().settings_section, std::optional<std::uint8_t>(12));
      if (language == settings::Language::de)
        views::testing::save_png(screen.h, text_scale == 100 ? "settings_dock_smallest_de" : "settings_dock_smallest_130_de");
    }
  }
}

// Where larger text puts the dock's tiles on two lines, they share them
// evenly: no tile stands alone on the second.
TEST(SettingsScreen, WithLargerTextTheDockTilesShareTheirTwoLinesEvenly) {
  for (const float width : {1100.0f, 1280.0f, 1440.0f}) {
    SCOPED_TRACE(width);
    ChatState state = still();
    state.prefs.text_scale = 130;
    Screen screen(std::move(state), {width, 900});
    screen.send({MessageTag::open_settings, {}});
    screen.h.frame();
    const tk::Rect dock = *screen.h.find_id("settings-dock");
    std::vector<float> lines;
    std::vector<int> tiles;
    for (const auto& run : views::testing::drawn_text_runs_over(screen.h, *screen.h.find_id("settings-screen"))) {
      if (!dock.intersects(run.box) || run.text.size() <= 3) continue;  // not the tiles' glyphs
      EXPECT_TRUE(dock.contains(run.box)) << run.text;
      auto line = std::find_if(lines.begin(), lines.end(), [&](float y) { return std::abs(y - run.box.y) < 4; });
      if (line == lines.end()) {
        lines.push_back(run.box.y);
        tiles.push_back(1);
      } else {
        ++tiles[line - lines.begin()];
      }
    }
    ASSERT_EQ(lines.size(), 2u) << "two lines at this width";
    EXPECT_EQ(tiles[0] + tiles[1], 14);
    EXPECT_LE(std::abs(tiles[0] - tiles[1]), 2) << tiles[0] << " and " << tiles[1];
    if (width == 1440.0f) views::testing::save_png(screen.h, "settings_dock_1440_130");
  }
}

// A section opens at its top, wherever the page before it was scrolled to;
// within a section the place stays while it is rebuilt.
TEST(SettingsScreen, ASectionOpensAtItsTopWhereverThePreviousWasScrolled) {
  Screen screen(still(), {1280, 600});
  open_at(screen, SettingsSection::voice);
  const auto fresh = screen.h.find_text("Microfone");
  ASSERT_TRUE(fresh);
  open_at(screen, SettingsSection::accessibility);
  const auto top = screen.h.find_text("GIFs animados");
  ASSERT_TRUE(top);
  const tk::Rect page = *screen.h.find_id("settings-scroll");
  screen.h.scroll(page.center(), {tk::ScrollDelta::Unit::Pixels, 0, -300});
  screen.h.frame();
  const auto kept = screen.h.find_text("GIFs animados");
  ASSERT_TRUE(kept);
  ASSERT_LT(kept->y, top->y - 100) << "scrolled down";
  screen.send(message(MessageTag::idle_12));  // built again
  ASSERT_TRUE(screen.h.find_text("GIFs animados"));
  EXPECT_FLOAT_EQ(screen.h.find_text("GIFs animados")->y, kept->y) << "rebuilt where it was";
  open_at(screen, SettingsSection::voice);
  const auto again = screen.h.find_text("Microfone");
  ASSERT_TRUE(again);
  EXPECT_FLOAT_EQ(again->y, fresh->y) << "at the top of the page";
}

TEST(SettingsScreen, SearchKeepsTheMatchingTilesAndTheCurrentOne) {
  Screen screen(still());
  open_at(screen, SettingsSection::profile);
  ASSERT_TRUE(screen.h.click_id("settings-search"));
  screen.h.type_text("IDIOMA");
  EXPECT_EQ(screen.state().settings_search, "IDIOMA");
  EXPECT_TRUE(screen.h.find_text("Idioma"));
  EXPECT_TRUE(screen.h.find_text("Perfil")) << "the open section stays";
  EXPECT_FALSE(screen.h.find_text("Privacidade"));
  EXPECT_FALSE(screen.h.find_text("Aparência"));
}

TEST(SettingsScreen, QuickTogglesSendTheirChanges) {
  Screen screen(still());
  open_at(screen, SettingsSection::profile);
  const auto card = screen.h.find_id("settings-user-card");
  const auto row = screen.h.find_text("Não perturbe");
  ASSERT_TRUE(card && row);
  screen.h.click({card->x + card->width - 36, row->y + row->height / 2});
  screen.h.frame();
  EXPECT_EQ(screen.state().own_status, OwnStatus::do_not_disturb);
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::set_status, std::uint8_t{2}}}));
}

TEST(ProfileEditor, TheUnsavedBarFollowsTheEditsAndUndoes) {
  Screen screen(still());
  open_at(screen, SettingsSection::profile);
  EXPECT_FALSE(screen.h.find_text("Você tem alterações não salvas."));
  ASSERT_TRUE(screen.h.click_id("profile-name"));
  screen.h.type_text("X");
  EXPECT_TRUE(screen.h.find_text("Você tem alterações não salvas."));
  ASSERT_TRUE(screen.h.click_text("Desfazer"));
  EXPECT_EQ(screen.state().display_name_input, screen.state().own_user.display_name);
  EXPECT_FALSE(screen.h.find_text("Você tem alterações não salvas."));
}

// A press anywhere in the name's or the bio's box, near its lower edge too
// (the bio's box is four lines high), puts the caret in that field.
TEST(ProfileEditor, APressAnywhereInAFieldsBoxTypesIntoIt) {
  struct Case {
    const char* label;
    float box_height;
    std::string ChatState::*field;
    const char* typed;
  };
  for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
    for (const Case& c : {Case{"Nome exibido", 42, &ChatState::display_name_input, "Lia M.ok"},
                          Case{"Recado", 80, &ChatState::bio_input, "ok"}}) {
      SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(text_scale) + " %");
      Screen screen(with_unsaved_name(text_scale), {1280, 1200});
      open_at(screen, SettingsSection::profile);
      const auto label = screen.h.find_text(c.label);
      ASSERT_TRUE(label);
      // The box starts 6 px under its label; press 5 px above its end.
      screen.h.click({label->x + 300, label->bottom() + 6 + c.box_height - 5});
      screen.h.type_text("ok");
      EXPECT_EQ(screen.state().*c.field, c.typed);
    }
  }
}

// The card style: nine tiles, the chosen one ticked; the note only where
// the style cannot show in the own window; the preview follows at once.
TEST(ProfileEditor, TheStyleTilesChooseTheCardStyleAndThePreviewFollows) {
  const std::string note =
      "Com um tema da loja ou o Alto contraste, o estilo não aparece no seu app. Quem usa o visual do Tegul o vê normalmente.";
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    Screen screen(still(), {1280, 1500});
    open_at(screen, SettingsSection::profile);
    EXPECT_TRUE(screen.h.find_text("Cor do cartão, do contorno e do nome no seu perfil."));
    EXPECT_TRUE(screen.h.find_text("Assim os outros veem o seu cartão. Muda na hora."));
    EXPECT_TRUE(screen.h.find_text("Assim os outros veem seu cartão.")) << "the bio's stand-in while it is empty";
    EXPECT_FALSE(screen.h.find_text(note));
    ASSERT_TRUE(screen.h.click_text("Ipê"));
    EXPECT_EQ(screen.state().pending_profile_style, std::optional<std::optional<std::string>>(std::string("ipe")));
    EXPECT_TRUE(screen.h.find_text("Você tem alterações não salvas."));
    EXPECT_TRUE(views::testing::save_png(screen.h, palette ? "settings_profile_styles_light" : "settings_profile_styles_dark"));
    ASSERT_TRUE(screen.h.click_text("Padrão"));
    EXPECT_EQ(screen.state().pending_profile_style, std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
  }
  views::testing::set_appearance(0);
  ChatState contrast = still();
  contrast.prefs.high_contrast = true;
  Screen screen(std::move(contrast), {1280, 1500});
  open_at(screen, SettingsSection::profile);
  EXPECT_TRUE(screen.h.find_text(note));
  EXPECT_TRUE(screen.h.find_text("Urucum")) << "the tiles still show every style";
}

TEST(PrivacySection, SwitchesSendTheirChangesAndTheBlockedListOpens) {
  Sample sm = sample();
  sm.state.blocked_users = {user(7, "Caio Prado")};
  Screen screen(still(sm.state));
  open_at(screen, SettingsSection::privacy);
  ASSERT_TRUE(click_switch_of(screen, "Só amigos falam comigo",
                              "Desligado: quem divide um servidor com você também pode chamar. Ligado: só amigos abrem "
                              "conversa, mandam mensagem e ligam."));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::set_friends_only_dms, true}}));

  ASSERT_TRUE(screen.h.click_text("Pessoas bloqueadas"));
  ASSERT_TRUE(screen.h.find_text("Desbloquear"));
  ASSERT_TRUE(screen.h.click_text("Desbloquear"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::unblock, id(7)}}));
  screen.key(escape);
  EXPECT_FALSE(screen.state().blocked_list_open);
  EXPECT_TRUE(screen.state().settings_section) << "Escape closes the list, not the settings";
}

TEST(LanguageSection, ChoosingALanguageRedrawsEveryTextAtOnce) {
  Screen screen(still());
  open_at(screen, SettingsSection::language);
  ASSERT_TRUE(screen.h.click_text("English"));
  EXPECT_TRUE(screen.h.find_text("Settings"));
  EXPECT_FALSE(screen.h.find_text("Configurações"));
  screen.send({MessageTag::language, std::uint8_t{0}});
  EXPECT_TRUE(screen.h.find_text("Configurações"));
}

// One control of each section the other tests leave alone, pressed as a user
// presses it: the setting changes in the state at once and is saved, or the
// page asks for what the control names.
TEST(SettingsScreen, EachSectionsControlsChangeTheStateAndSaveIt) {
  struct Case {
    SettingsSection section;
    const char* what;
    std::function<bool(Screen&)> press;
    std::function<bool(const ChatState& before, const ChatState& after)> changed;
    ActionTag action;
  };
  const auto text = [](const char* t) { return [t](Screen& screen) { return screen.h.click_text(t); }; };
  const std::vector<Case> cases = {
      {SettingsSection::notifications, "every message", text("Todas as mensagens"),
       [](const ChatState&, const ChatState& s) { return s.prefs.notify == settings::NotifyScope::all; }, ActionTag::save_settings},
      {SettingsSection::notifications, "the taskbar badge",
       [](Screen& screen) { return click_switch_of(screen, "Número de não lidas no ícone", "Mostra \"9+\" acima de 9"); },
       [](const ChatState& b, const ChatState& s) { return s.prefs.tray.taskbar_badge != b.prefs.tray.taskbar_badge; },
       ActionTag::save_settings},
      {SettingsSection::accessibility, "high contrast",
       [](Screen& screen) { return click_switch_of(screen, "Alto contraste", "Bordas e textos fracos ficam mais fortes"); },
       [](const ChatState& b, const ChatState& s) { return s.prefs.high_contrast && !b.prefs.high_contrast; },
       ActionTag::save_settings},
      {SettingsSection::voice, "30 frames a second", [](Screen& screen) { return screen.h.click_id("fps-30"); },
       [](const ChatState&, const ChatState& s) { return s.prefs.audio.screen_fps == settings::ScreenFps::fps30; },
       ActionTag::save_settings},
      {SettingsSection::overlay, "only who speaks", text("Só quem fala"),
       [](const ChatState&, const ChatState& s) { return s.prefs.overlay.who == settings::OverlayWho::speaking; },
       ActionTag::save_settings},
      {SettingsSection::windows, "starting minimised",
       [](Screen& screen) { return click_switch_of(screen, "Começar minimizado", {}, true); },
       [](const ChatState& b, const ChatState& s) { return s.prefs.tray.start_hidden != b.prefs.tray.start_hidden; },
       ActionTag::save_settings},
      {SettingsSection::plugins, "an install", text("Instalar"), [](const ChatState&, const ChatState&) { return true; },
       ActionTag::install_plugin},
      {SettingsSection::appearance, "the light mode", text("Claro"),
       [](const ChatState&, const ChatState& s) { return s.prefs.theme == settings::ThemeMode::light; },
       ActionTag::save_settings},
      {SettingsSection::appearance, "compact messages", text("Compacta"),
       [](const ChatState&, const ChatState& s) { return s.prefs.density == settings::Density::compact; },
       ActionTag::save_settings},
  };
  for (const Case& c : cases) {
    ChatState state = still();
    records::IndexPlugin plugin;
    plugin.id = "tradutor";
    plugin.version = "1.0.0";
    plugin.name = "Tradutor";
    plugin.description = "Traduz a mensagem escolhida.";
    state.plugin_catalogue = {plugin};
    const ChatState before = state;
    Screen screen(std::move(state), {1280, 2200});
    open_at(screen, c.section);
    ASSERT_TRUE(c.press(screen)) << c.what;
    EXPECT_TRUE(c.changed(before, screen.state())) << c.what;
    EXPECT_TRUE(has_action(screen.actions(), c.action)) << c.what;
  }
}

// "Transmissão de tela": the frame-rate chips with their note, and the hide
// row's wording where the system cannot keep a window out of captures.
TEST(VoiceSection, ShowsTheFrameRatesAndWhetherTheWindowCanHide) {
  for (bool unsupported : {false, true}) {
    ChatState state = still();
    state.capture_hide_unsupported = unsupported;
    Screen screen(std::move(state), {1280, 1600});
    open_at(screen, SettingsSection::voice);
    EXPECT_TRUE(screen.h.find_id("fps-15"));
    EXPECT_TRUE(screen.h.find_text("Mais quadros por segundo deixam o movimento mais suave, mas usam mais internet e "
                                   "processador. Para texto e telas paradas, 15 basta."));
    EXPECT_TRUE(screen.h.find_text(unsupported ? "Este sistema não deixa esconder uma janela de quem assiste a transmissão."
                                               : "Ao transmitir a tela inteira, quem assiste não vê a janela do Tegul."));
  }
}

// Opens the account with the password dialog.
void open_password_dialog(Screen& screen) {
  open_at(screen, SettingsSection::account);
  EXPECT_TRUE(screen.h.click_text("Alterar"));
}

TEST(PasswordDialog, RefusesWhatTheChecksRefuseAndSendsAGoodChange) {
  Screen screen(still());
  open_password_dialog(screen);
  ASSERT_TRUE(screen.h.find_text("Repita a nova senha"));
  ASSERT_TRUE(screen.h.click_id("current-password"));
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_TRUE(screen.h.find_text("Digite a senha atual."));
  EXPECT_TRUE(screen.actions().empty());

  ASSERT_TRUE(screen.h.click_id("current-password"));
  screen.h.type_text("velha-senha-1");
  ASSERT_TRUE(screen.h.click_id("new-password"));
  screen.h.type_text("abcdefghij");
  EXPECT_TRUE(screen.h.find_text("Fraca. Uma frase longa é mais forte."));
  ASSERT_TRUE(screen.h.click_id("repeat-password"));
  screen.h.type_text("abcdefghiX");
  EXPECT_TRUE(screen.h.find_text("A confirmação não bate com a nova senha."));
  ASSERT_TRUE(screen.h.input_method(screen.h.main()));
  EXPECT_TRUE(screen.h.input_method(screen.h.main())->secure) << "the typed password stays masked";

  screen.h.press_key(tk::Key::named(tk::Named::Backspace));
  screen.h.type_text("j");
  EXPECT_TRUE(screen.h.find_text("As duas senhas são iguais."));
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_EQ(screen.actions(),
            (std::vector<ChatAction>{{ActionTag::change_password, PasswordChange{"velha-senha-1", "abcdefghij"}}}));
  EXPECT_TRUE(screen.h.find_text("Alterando…"));
}

// Whether the field takes its text masked, as it tells the input method
// once focused; none when it is not there. A press on its caption first
// leaves whichever field had the focus.
std::optional<bool> masked(Screen& screen, const std::pair<std::string, std::string>& field) {
  const auto& [id, caption] = field;
  if (!screen.h.click_text(caption) || !screen.h.click_id(id)) return std::nullopt;
  screen.h.frame();
  const auto im = screen.h.input_method(screen.h.main());
  if (!im) return std::nullopt;
  return im->secure;
}

// Every password field of the account dialogs is masked until the eye of
// any of them shows them all, and masked again by a second press.
TEST(AccountDialogs, EveryPasswordFieldIsMaskedUntilTheEyeShowsIt) {
  const std::string eye = ui::icon_text(assets::icon_eye), eye_off = ui::icon_text(assets::icon_eye_off);
  using Fields = std::vector<std::pair<std::string, std::string>>;  // the field and its caption
  struct Case {
    const char* dialog;
    const char* button;  // on the account page
    Fields fields;
  };
  const Case cases[] = {
      {"password", "Alterar",
       {{"current-password", "Senha atual"}, {"new-password", "Nova senha"}, {"repeat-password", "Repita a nova senha"}}},
      {"delete", "Excluir", {{"delete-password", "Sua senha, para confirmar"}}},
      {"username", "Trocar", {{"username-password", "Sua senha"}}},
  };
  for (const Case& c : cases) {
    ChatState state = still();
    state.servers.erase(state.servers.begin());  // the user owns no server: deleting asks for the password
    Screen screen(std::move(state));
    open_at(screen, SettingsSection::account);
    ASSERT_TRUE(screen.h.click_text(c.button)) << c.dialog;
    for (const auto& field : c.fields) EXPECT_EQ(masked(screen, field), true) << c.dialog << ": " << field.first;
    ASSERT_TRUE(screen.h.click_text(eye)) << c.dialog;
    for (const auto& field : c.fields)
      EXPECT_EQ(masked(screen, field), false) << c.dialog << ": " << field.first << " shown";
    ASSERT_TRUE(screen.h.click_text(eye_off)) << c.dialog;
    for (const auto& field : c.fields)
      EXPECT_EQ(masked(screen, field), true) << c.dialog << ": " << field.first << " masked again";
  }
}

// A new password over the limit stays whole in its field and is refused
// with the rule, so the password the user knows is never a cut one.
TEST(PasswordDialog, ANewPasswordOverTheLimitIsRefusedWhole) {
  Screen screen(still());
  open_password_dialog(screen);
  const std::string too_long(129, 'f');
  ASSERT_TRUE(screen.h.click_id("current-password"));
  screen.h.type_text("velha-senha-1");
  ASSERT_TRUE(screen.h.click_id("new-password"));
  screen.h.type_text(too_long);
  ASSERT_TRUE(screen.h.click_id("repeat-password"));
  screen.h.type_text(too_long);
  screen.actions();
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_TRUE(screen.actions().empty());
  EXPECT_TRUE(screen.h.find_text("A senha pode ter até 128 caracteres."));
  EXPECT_EQ(screen.state().account_dialogs.new_password, too_long);
  EXPECT_TRUE(views::testing::save_png(screen.h, "settings_password_too_long"));
}

TEST(PasswordDialog, ClosingTheSettingsForgetsTheTypedPasswords) {
  Screen screen(still());
  open_password_dialog(screen);
  ASSERT_TRUE(screen.h.click_id("current-password"));
  screen.h.type_text("segredo-atual");
  screen.send({MessageTag::close_settings, {}});
  const AccountDialogs& d = screen.state().account_dialogs;
  EXPECT_TRUE(d.current_password.empty() && d.new_password.empty() && d.repeat_password.empty());
  EXPECT_FALSE(d.password_open);
}

TEST(AccountDialogs, DrawOnlyOverTheSettingsAndOneAtATime) {
  Sample sm = sample();
  sm.state.account_dialogs.delete_open = true;
  sm.state.account_dialogs.export_details_open = true;
  sm.state.layer_animations.motion_allowed = false;
  Screen screen(sm.state);
  EXPECT_FALSE(screen.h.find_text("Excluir conta")) << "the settings are closed";
  screen.send(section(SettingsSection::account));
  EXPECT_TRUE(screen.h.find_text("Isso não dá para desfazer. Se quiser só um tempo longe, saia da conta ou silencie as "
                                 "notificações."));
  EXPECT_FALSE(screen.h.find_text("Baixar seus dados")) << "the delete dialog comes first";
  EXPECT_TRUE(screen.h.find_text("O servidor Clube do Livro ainda é seu. Transfira ou apague o servidor antes."))
      << "the user owns the first server";
}

TEST(UsernameDialog, TicksTheRulesAndNeedsThePassword) {
  Screen screen(still());
  open_at(screen, SettingsSection::account);
  ASSERT_TRUE(screen.h.click_text("Trocar"));
  ASSERT_TRUE(screen.h.find_text("Trocar nome de usuário"));
  ASSERT_TRUE(screen.h.click_id("username-input"));
  screen.h.type_text("@Ab");
  EXPECT_EQ(screen.state().username_form->field.value, "ab");
  EXPECT_TRUE(screen.h.find_text("Use de 3 a 20 caracteres."));
  screen.h.type_text("c");
  auto actions = screen.actions();
  EXPECT_TRUE(has_action(actions, ActionTag::check_username_later));
  EXPECT_TRUE(screen.h.find_text("Trocar para @abc"));
  screen.key(escape);
  EXPECT_FALSE(screen.state().username_form);
}

// A look message as the look tasks answer.
ChatMessage look_answer(LookMessage answer) {
  return {MessageTag::look, LookBox(std::make_shared<LookMessage>(std::move(answer)))};
}

TEST(AppearancePage, AppliesAStoreThemeAndGoesBackToTheDefaultThroughTheConfirmation) {
  Sample sm = sample();
  records::StoreTheme theme;
  theme.id = id(90);
  theme.name = "Caju Maduro";
  theme.author_name = "Lia";
  theme.package_sha256 = std::string(64, 'a');
  sm.state.theme_store.themes = {theme};
  Screen screen(still(sm.state));
  open_at(screen, SettingsSection::appearance);
  ASSERT_TRUE(screen.h.find_text("Caju Maduro"));
  EXPECT_TRUE(screen.h.find_text("Escuro do Tegul"));
  EXPECT_FALSE(screen.h.find_text("Voltar ao padrão"));
  ASSERT_TRUE(screen.h.click_text("Usar"));
  const auto asked = screen.actions();
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(asked[0].tag, ActionTag::theme_store);
  EXPECT_TRUE(screen.h.find_text("Baixando…"));

  // The package arrives as the download task answers.
  LookMessage loaded;
  loaded.kind = LookMessage::Kind::theme_loaded;
  loaded.generation = asked[0].as<StoreRequest>().generation;
  loaded.theme = LoadedTheme{};
  loaded.theme->record = settings::SavedTheme{theme.package_sha256, "Caju Maduro", "Lia", std::nullopt, false};
  screen.send(look_answer(std::move(loaded)));
  EXPECT_TRUE(has_action(screen.actions(), ActionTag::save_settings));
  EXPECT_TRUE(screen.h.find_text("Em uso"));
  EXPECT_TRUE(screen.h.find_text("Da loja"));
  ASSERT_TRUE(screen.h.click_text("Voltar ao padrão"));
  ASSERT_TRUE(screen.state().look.reset_confirm);
  ASSERT_TRUE(screen.h.find_text("Voltar ao padrão?"));
  EXPECT_TRUE(screen.state().prefs.look.theme) << "nothing changes before the confirmation";
  ASSERT_TRUE(click_topmost_text(screen, "Voltar ao padrão")) << "the confirmation's own button";
  EXPECT_FALSE(screen.state().prefs.look.theme);
  EXPECT_TRUE(has_action(screen.actions(), ActionTag::save_settings));
  EXPECT_FALSE(screen.h.find_text("Voltar ao padrão?"));
  EXPECT_TRUE(screen.h.find_text("Escuro do Tegul")) << "the default look again";
  EXPECT_TRUE(screen.h.find_text("Usar")) << "the store theme is no longer in use";
}

// The store's two sample themes: Lia's, with a background, and one of the
// Tegul team. Each has a digest of its own: the run keeps the first
// palettes applied under a digest, and other tests apply theirs under theirs.
std::vector<records::StoreTheme> sample_store_themes() {
  records::StoreTheme theme;
  theme.id = id(90);
  theme.name = "Caju Maduro";
  theme.author_name = "Lia";
  theme.has_background = true;
  theme.package_sha256 = std::string(64, 'f');
  records::StoreTheme official = theme;
  official.id = id(91);
  official.name = "Noite de São João";
  official.official = true;
  official.package_sha256 = std::string(64, 'b');
  return {theme, official};
}

// A store card stays 240 px wide in every language, whatever its state:
// its tags and buttons keep their words on one line each.
TEST(AppearancePage, TheStoreCardsKeepTheirTagsAndButtonsWholeInEveryLanguage) {
  Sample sm = sample();
  sm.state.theme_store.themes = sample_store_themes();
  sm.state.theme_store.download = sm.state.theme_store.themes[1].id;
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    Screen screen(still(sm.state));
    open_at(screen, SettingsSection::appearance);
    const tk::Rect page = *screen.h.find_id("settings-page");
    screen.h.scroll(page.center(), {tk::ScrollDelta::Unit::Lines, 0, -4});
    screen.h.frame();
    struct Shown {
      const char* text;
      std::size_t times;
      float size;
    };
    for (const Shown c : {Shown{"Prévia", 2, 13.5f}, Shown{"Baixando…", 1, 13.5f}, Shown{"Com fundo", 2, 11.5f},
                          Shown{"Equipe Tegul", 1, 11.5f}}) {
      const std::string text = i18n::tr(c.text);
      const auto drawn = drawn_in(screen, text, page);
      ASSERT_EQ(drawn.size(), c.times) << text;
      for (const tk::Rect& r : drawn) {
        EXPECT_LT(std::lround(r.height / (c.size * 1.3f)), 2) << text << " in " << int(language);
        EXPECT_LT(r.width, 240 - 2 * 14) << text << " in " << int(language);
      }
    }
    if (language == static_cast<std::uint8_t>(settings::Language::ru))
      EXPECT_TRUE(views::testing::save_png(screen.h, "settings_appearance_store_download_ru"));
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(AppearancePage, OnlyAThemeTheCatalogueListsIsCalledFromTheStore) {
  Sample sm = sample();
  records::StoreTheme listed;
  listed.id = id(90);
  listed.name = "Caju Maduro";
  listed.package_sha256 = std::string(64, 'a');
  sm.state.theme_store.themes = {listed};
  struct Case {
    std::string hash;
    const char* name;
    bool from_store;
  };
  for (const Case& c : {Case{std::string(64, 'b'), "Meu Tema", false}, Case{listed.package_sha256, "Caju Maduro", true}}) {
    ChatState s = sm.state;
    s.prefs.look.theme = settings::SavedTheme{c.hash, c.name, "Lia", std::nullopt, false};
    Screen screen(still(s));
    open_at(screen, SettingsSection::appearance);
    ASSERT_TRUE(screen.h.find_text("Feito por Lia")) << c.name;
    EXPECT_EQ(screen.h.find_text("Da loja").has_value(), c.from_store) << c.name;
    EXPECT_FALSE(screen.h.find_text("Padrão do Tegul")) << c.name;
  }
}

TEST(AppearancePage, TheOwnBackgroundIsFittedAndRemovedFromItsCard) {
  Screen screen(still(), {1280, 1100});
  open_at(screen, SettingsSection::appearance);
  ASSERT_TRUE(screen.h.click_text("Escolher do computador"));
  const auto asked = screen.actions();
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(asked[0].tag, ActionTag::run_look_task);
  // The picked file, as the look task answers once it is checked and stored.
  LookMessage loaded;
  loaded.kind = LookMessage::Kind::background_loaded;
  loaded.generation = asked[0].as<LookTask>().generation;
  settings::SavedBackground background;
  background.hash = std::string(64, 'c');
  background.bytes = 1'300'000;
  background.opacity = 0.7f;  // beyond what the slider reaches
  loaded.background = LoadedBackground{background, themes::make_image_handle(4, 4, std::vector<std::uint8_t>(64, 90))};
  screen.send(look_answer(std::move(loaded)));
  ASSERT_TRUE(screen.state().prefs.look.background);
  EXPECT_TRUE(has_action(screen.actions(), ActionTag::save_settings));
  EXPECT_TRUE(screen.h.find_text("Imagem parada · 1,3 de 4 MiB"));
  EXPECT_TRUE(screen.h.find_text("50%")) << "the opacity shown within its range";
  EXPECT_TRUE(screen.h.find_text("Voltar ao padrão")) << "an own background is saved";
  ASSERT_TRUE(screen.h.click_text("Ajustar"));
  EXPECT_EQ(screen.state().prefs.look.background->fit, settings::BackgroundFit::contain);
  // The buttons sit under the controls, below the first screenful.
  const auto page = screen.h.find_id("settings-scroll");
  ASSERT_TRUE(page);
  screen.h.scroll(page->center(), {tk::ScrollDelta::Unit::Pixels, 0, -600});
  screen.h.frame();
  ASSERT_TRUE(screen.h.click_text("Remover fundo"));
  EXPECT_FALSE(screen.state().prefs.look.background);
  EXPECT_TRUE(screen.h.find_text("Escolher do computador"));
}

// An animated own background is tagged on both previews: "Animado" while it
// may move, "Parado" when it is switched off or the light mode holds it,
// and no tag at all under high contrast; the light mode's blur note too.
TEST(AppearancePage, AnAnimatedBackgroundIsTaggedAsItMoves) {
  struct Case {
    bool contrast, animate, rich;
    const char* tag;
  };
  for (const Case& c : {Case{false, true, true, "Animado"}, Case{false, false, true, "Parado"},
                        Case{false, true, false, "Parado"}, Case{true, true, true, nullptr}}) {
    views::testing::RichGraphics graphics(c.rich);
    ChatState state = still();
    settings::SavedBackground background;
    background.hash = std::string(64, 'd');
    background.kind = settings::ImageKind::gif;
    background.bytes = 2'000'000;
    background.duration_ms = 3'500;
    background.blur_px = 6;
    state.prefs.look.background = background;
    state.prefs.look.animate = c.animate;
    state.prefs.high_contrast = c.contrast;
    state.look.own_image = {BackgroundSlot::Kind::ready, themes::make_image_handle(4, 4, std::vector<std::uint8_t>(64, 200)), {}};
    Screen screen(std::move(state));
    open_at(screen, SettingsSection::appearance);
    const std::string what = std::string(c.tag ? c.tag : "no tag") + (c.rich ? "" : " in light mode");
    EXPECT_TRUE(screen.h.find_text("Animado · 2,0 de 3 MiB · 4 s")) << what;
    for (const char* tag : {"Animado", "Parado"})
      EXPECT_EQ(screen.h.find_text(tag).has_value(), c.tag && std::string(c.tag) == tag) << what;
    EXPECT_EQ(screen.h.find_text("O desfoque só existe no modo Bonito. Você está no Leve.").has_value(), !c.rich) << what;
    if (c.rich && c.animate && !c.contrast) {
      EXPECT_TRUE(views::testing::save_png(screen.h, "settings_appearance_animated"));
    }
  }
  Screen empty(still());
  open_at(empty, SettingsSection::appearance);
  EXPECT_TRUE(empty.h.find_text("PNG, JPEG, GIF ou WebP. Imagem parada até 4 MiB; animada até 3 MiB e 10 segundos."));
  empty.state().look.notice = LookNotice{LookNotice::Kind::colors_adjusted, {}, 1};
  empty.send({MessageTag::idle_12, {}});
  EXPECT_TRUE(empty.h.find_text("Ajustei 1 cor para o texto continuar legível."));
}

// A refused theme or background file's reason reads across its notice, not
// folded into the width of the notice's title.
TEST(AppearancePage, ARefusedFilesReasonUsesItsNoticesWidth) {
  struct Case {
    LookNotice::Kind kind;
    const char* title;
    const char* picture;
  };
  const std::string reason = i18n::tr("Com essas cores o texto ficaria ilegível. O tema não foi aplicado.");
  for (const Case& c : {Case{LookNotice::Kind::theme_failed, "Não deu para usar esse tema", "settings_appearance_theme_refused"},
                        Case{LookNotice::Kind::background_failed, "Esse arquivo não deu certo", nullptr}}) {
    Screen screen(still());
    open_at(screen, SettingsSection::appearance);
    screen.state().look.notice = LookNotice{c.kind, reason, 0};
    screen.send({MessageTag::idle_12, {}});
    const auto title = screen.h.find_text(c.title);
    const auto text = screen.h.find_text(reason);
    ASSERT_TRUE(title && text) << c.title;
    EXPECT_GT(text->width, title->width * 1.5f) << c.title << ": the reason is wrapped into the title's width";
    EXPECT_LT(text->height, 13 * 1.3f * 1.5f) << c.title << ": the reason fits on one line of the wide notice";
    if (c.picture) EXPECT_TRUE(views::testing::save_png(screen.h, c.picture));
  }
}

TEST(LicencesList, OpensFromAboutAndSearchesAsTyped) {
  Screen screen(still());
  open_at(screen, SettingsSection::about);
  ASSERT_TRUE(screen.h.click_text("Licenças de código aberto"));
  ASSERT_TRUE(screen.state().licences_filter);
  EXPECT_TRUE(screen.h.find_text("Instrument Sans"));
  EXPECT_TRUE(screen.h.find_text("Qt"));
  ASSERT_TRUE(screen.h.click_id("licences-search"));
  screen.h.type_text(" OFL");
  EXPECT_TRUE(screen.h.find_text("Bricolage Grotesque"));
  EXPECT_FALSE(screen.h.find_text("Qt"));
  ASSERT_TRUE(screen.h.click_text("Instrument Sans"));
  const auto actions = screen.actions();
  EXPECT_TRUE(has_action(actions, ActionTag::open_url)) << "the home page opens in the browser";
  screen.key(escape);
  EXPECT_FALSE(screen.state().licences_filter);
  EXPECT_TRUE(screen.state().settings_section);
}

// Whether a text drawn at the size took more lines than it has places to
// break (its spaces and soft hyphens): a word broken where it may not be.
bool broken_inside_a_word(const tk::Rect& drawn, const std::string& text, float size) {
  long breaks = static_cast<long>(std::count(text.begin(), text.end(), ' '));
  for (std::size_t at = text.find("\u00ad"); at != std::string::npos; at = text.find("\u00ad", at + 1)) ++breaks;
  return std::lround(drawn.height / (size * 1.3f)) > breaks + 1;
}

// Each page's title stands beside its mascot and the close button: in the
// smallest window it keeps its words whole in every language, and a
// Japanese title stays on one line.
TEST(SettingsScreen, EveryPageTitleKeepsItsWordsWholeInTheSmallestWindow) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (std::uint8_t section = 0; section < 13; ++section) {
      Screen screen(still(), {800, 480});
      open_at(screen, static_cast<SettingsSection>(section));
      const std::string title = settings_section_title(section);
      const auto drawn = drawn_in(screen, title, *screen.h.find_id("settings-page"));
      ASSERT_FALSE(drawn.empty()) << title;
      const bool japanese = language == static_cast<std::uint8_t>(settings::Language::ja);
      EXPECT_FALSE(japanese ? std::lround(drawn[0].height / (23 * 1.3f)) > 1 : broken_inside_a_word(drawn[0], title, 23))
          << title;
      if (language == static_cast<std::uint8_t>(settings::Language::ru) && section == 2)
        EXPECT_TRUE(views::testing::save_png(screen.h, "settings_privacy_800_ru"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// An installed plug-in's header holds its name and its controls: in the
// smallest window the controls go under the name, and in every language
// their words stay whole inside the page and they still answer.
TEST(PluginsSection, AnInstalledPluginsControlsStayWholeInTheSmallestWindow) {
  InstalledPlugin installed;
  installed.id = "resumo";
  installed.name = "Resumo";
  installed.version = "1.2.0";
  installed.description = "Resume a conversa.";
  records::IndexPlugin newer;
  newer.id = "resumo";
  newer.version = "2.0.0";
  newer.name = "Resumo";
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const float width : {800.0f, 1280.0f}) {
      ChatState s = still();
      s.installed_plugins = {installed};
      s.plugin_catalogue = {newer};
      Screen screen(std::move(s), {width, 1200});
      open_at(screen, SettingsSection::plugins);
      const tk::Rect page = *screen.h.find_id("settings-page");
      for (const std::string& text : {i18n::tr("Desinstalar"), i18n::tr("Desligado"),
                                      i18n::fill_placeholders(i18n::tr("Atualizar para v{version}"), {{"version", "2.0.0"}})}) {
        const auto drawn = drawn_in(screen, text, page);
        ASSERT_EQ(drawn.size(), 1u) << text << " at " << width;
        EXPECT_FALSE(broken_inside_a_word(drawn[0], text, 13)) << text << " at " << width;
        EXPECT_LE(drawn[0].right(), page.right()) << text << " at " << width;
      }
      ASSERT_TRUE(screen.h.click_text(i18n::tr("Desinstalar")));
      EXPECT_TRUE(has_action(screen.actions(), ActionTag::uninstall_plugin)) << width;
      if (language == static_cast<std::uint8_t>(settings::Language::fr) && width == 800)
        EXPECT_TRUE(views::testing::save_png(screen.h, "settings_plugins_800_fr"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The camera effect tiles share their rows three by three: in every
// language each effect's name keeps its words whole in its tile, in the
// smallest window and in a large one, at the largest text size too.
TEST(VoiceSection, TheEffectNamesKeepTheirWordsWholeInTheirTiles) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    // Tall enough that the page shows the whole grid without scrolling.
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      for (const float width : {800.0f, 1920.0f}) {
        ChatState s = still();
        s.prefs.text_scale = text_scale;
        Screen screen(std::move(s), {width, text_scale == 100 ? 1800.0f : 2400.0f});
        open_at(screen, SettingsSection::voice);
        const tk::Rect page = *screen.h.find_id("settings-page");
        for (std::uint8_t effect = 0; effect < 11; ++effect) {
          const std::string name = camera_effect_label(effect, text_scale > 100);
          const auto drawn = drawn_in(screen, name, page);
          ASSERT_FALSE(drawn.empty()) << name;
          EXPECT_FALSE(broken_inside_a_word(drawn.back(), name, 13 * text_scale / 100.f))
              << name << " at " << width << ", " << text_scale << " %";
        }
        if (language == static_cast<std::uint8_t>(settings::Language::de) && width == 800)
          EXPECT_TRUE(views::testing::save_png(screen.h, "settings_voice_effects_800_de" +
                                                             (text_scale == 100 ? std::string() : "_" + std::to_string(text_scale))));
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Whether a paragraph the window draws with exactly this text ends a line
// between two letters, where no space or soft hyphen is: a broken word.
bool drawn_broken_inside_a_word(tk::testing::Harness& h, const std::string& text) {
  return views::testing::word_broken_in(h, text).has_value();
}

// In every language the dock labels stay within their tiles (76 px, wider
// with larger text), plain or chosen, and no word of a dock label, a GIF choice, a font's name, the
// shortcuts row or an icon collection's name breaks across lines, in the
// smallest window too (Japanese, which breaks between any two characters,
// aside).
TEST(SettingsScreen, LabelsFitWithoutBreakingAWordInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (std::uint8_t open = 0; open < 13; ++open) {
      // The tiles grow with the largest text size, its labels keeping their lines.
      for (const std::uint16_t text_scale : {std::uint16_t{130}, std::uint16_t{100}}) {
        ChatState state = still();
        state.prefs.text_scale = text_scale;
        Screen screen(std::move(state));
        open_at(screen, static_cast<SettingsSection>(open));
        const auto dock = screen.h.find_id("settings-dock");
        ASSERT_TRUE(dock);
        const float scale = text_scale / 100.f;
        // The chosen tile's label in bold, and with the last section open every other one plain.
        for (std::uint8_t section = 0; section < 13; ++section) {
          if (section != open && open != 12) continue;
          const std::string text = settings_section_label(section);
          const auto drawn = drawn_in(screen, text, *dock);
          ASSERT_EQ(drawn.size(), 1u) << text;
          const std::string where = (section == open ? " chosen at " : " at ") + std::to_string(text_scale);
          EXPECT_LT(drawn[0].width, 76 * scale) << text << where;
          EXPECT_FALSE(broken_inside_a_word(drawn[0], text, 10.5f * scale)) << text << where;
        }
      }
      if (open != 6) continue;
      Screen screen(still());
      open_at(screen, static_cast<SettingsSection>(open));
      const tk::Rect page = *screen.h.find_id("settings-page");
      for (const auto& [text, size] : {std::pair{i18n::tr("Tocam sozinhos"), 13.0f}, std::pair{i18n::tr("Ao passar o mouse"), 13.0f},
                                       std::pair{std::string("OpenDyslexic"), 14.0f},
                                       std::pair{std::string("Atkinson Hyperlegible"), 14.0f}}) {
        const auto drawn = drawn_in(screen, text, page);
        ASSERT_FALSE(drawn.empty()) << text;
        EXPECT_FALSE(broken_inside_a_word(drawn[0], text, size)) << text;
      }
      if (language == 0) EXPECT_TRUE(views::testing::save_png(screen.h, "settings_accessibility_default"));
    }
    // The choices and rows whose room is smallest in the smallest window
    // (tall, so that the pages show whole): the GIF choice under its
    // caption, the shortcuts row beside its button, the icon tiles and the
    // appearance rows beside their choices.
    struct Narrow {
      SettingsSection section;
      std::string text;
      std::uint16_t text_scale = 100;
    };
    std::vector<Narrow> narrow{{SettingsSection::accessibility, i18n::tr("Tocam sozinhos")},
                               {SettingsSection::accessibility, i18n::tr("Ao passar o mouse")},
                               {SettingsSection::accessibility, i18n::tr("Atalhos do teclado")},
                               {SettingsSection::accessibility, i18n::tr("Ctrl / mostra todos")},
                               {SettingsSection::accessibility, i18n::tr("Ver atalhos")}};
    for (std::uint8_t collection = 0; collection < 7; ++collection) {
      narrow.push_back({SettingsSection::appearance, theme_display_name(collection)});
      narrow.push_back({SettingsSection::appearance, theme_display_name(collection), 130});
    }
    for (const char* title : {"Modo", "Cor de destaque", "Mensagens", "Desempenho"})
      narrow.push_back({SettingsSection::appearance, i18n::tr(title)});
    for (const Narrow& n : narrow) {
      ChatState state = still();
      state.prefs.text_scale = n.text_scale;
      Screen screen(std::move(state), {800, 3000});
      open_at(screen, n.section);
      const auto drawn = drawn_in(screen, n.text, *screen.h.find_id("settings-page"));
      ASSERT_FALSE(drawn.empty()) << n.text;
      EXPECT_FALSE(drawn_broken_inside_a_word(screen.h, n.text)) << n.text << " in the smallest window at " << n.text_scale;
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The unsaved bar keeps its words whole in every language, at the largest
// text size too: beside its buttons in a wide window, above them in the
// smallest one.
TEST(ProfileEditor, TheUnsavedBarKeepsItsWordsWholeInTheSmallestWindow) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      for (const tk::Size window : {tk::Size{1280, 800}, tk::Size{800, 480}}) {
        Screen screen(with_unsaved_name(text_scale), window);
        open_at(screen, SettingsSection::profile);
        const auto bar = screen.h.find_id("unsaved-bar");
        ASSERT_TRUE(bar) << window.width;
        const std::string text = i18n::tr("Você tem alterações não salvas.");
        const auto drawn = drawn_in(screen, text, *bar);
        const auto undo = drawn_in(screen, i18n::tr("Desfazer"), *bar);
        const std::string where = " at " + std::to_string(window.width) + ", " + std::to_string(text_scale) + " %";
        // Both buttons and the text inside the bar, the buttons' labels on one line.
        const auto save = drawn_in(screen, i18n::tr("Salvar alterações"), *bar);
        ASSERT_EQ(drawn.size(), 1u) << text << where;
        ASSERT_EQ(undo.size(), 1u) << where;
        ASSERT_EQ(save.size(), 1u) << where;
        const float scale = text_scale / 100.f;
        EXPECT_FALSE(broken_inside_a_word(drawn[0], text, 13.5f * scale)) << text << where;
        for (const auto& run : views::testing::drawn_text_runs(screen.h)) {
          if (run.text != i18n::tr("Desfazer") && run.text != i18n::tr("Salvar alterações")) continue;
          EXPECT_LT(run.box.height, 2 * 13 * 1.3f * scale) << run.text << where;
          EXPECT_FALSE(run.cut) << run.text << where;
          EXPECT_TRUE(run.box.x >= bar->x && run.box.right() <= bar->right() && run.box.y >= bar->y &&
                      run.box.bottom() <= bar->bottom())
              << run.text << where;
        }
        if (text_scale == 100) EXPECT_EQ(drawn[0].y + drawn[0].height < undo[0].y, window.width == 800) << text << where;
        if (language == static_cast<std::uint8_t>(settings::Language::ru) && window.width == 800)
          EXPECT_TRUE(views::testing::save_png(screen.h, "settings_profile_unsaved_800_ru" +
                                                             (text_scale == 100 ? std::string() : "_" + std::to_string(text_scale))));
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The name being typed stays in sight when the unsaved bar comes up under
// it, in the smallest window with the largest text too: the page's header
// gives way before the field does.
TEST(ProfileEditor, TheNameBeingTypedStaysAboveTheUnsavedBar) {
  for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
    for (const tk::Size window : {tk::Size{1280, 800}, tk::Size{800, 480}}) {
      Screen screen(with_unsaved_name(text_scale), window);
      open_at(screen, SettingsSection::profile);
      const std::string where = std::to_string(window.width) + " at " + std::to_string(text_scale) + " %";
      const auto bar = screen.h.find_id("unsaved-bar");
      const auto field = screen.h.find_id("profile-name");
      const auto page = screen.h.find_id("settings-page");
      ASSERT_TRUE(bar && field && page) << where;
      EXPECT_GE(field->y, page->y) << where;
      EXPECT_LE(field->bottom(), bar->y) << where;
      if (window.width == 1280)
        EXPECT_TRUE(screen.h.find_text(settings_section_description(0)).has_value()) << "room for the header " << where;
    }
  }
}

// The card style tiles are 78 px wide (wider with larger text): in every
// language each style's name, with the check of the chosen one before it,
// keeps its words whole, at the largest text size too.
TEST(ProfileEditor, TheStyleNamesKeepTheirWordsWholeInEveryLanguage) {
  std::vector<std::pair<std::optional<std::string>, std::string>> chosen{{std::nullopt, "Padrão"}};
  for (const ProfileStylePreset& preset : profile_style_presets())
    chosen.emplace_back(std::string(preset.key), std::string(preset.name));
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      for (const auto& [key, portuguese] : chosen) {
        ChatState s = still();
        s.saved_profile_style = key;
        s.prefs.text_scale = text_scale;
        Screen screen(std::move(s), {1280, text_scale == 100 ? 1500.0f : 2000.0f});
        open_at(screen, SettingsSection::profile);
        const tk::Rect page = *screen.h.find_id("settings-page");
        const std::string name = i18n::tr_with_context("estilo|" + portuguese);
        const auto drawn = drawn_in(screen, name, page);
        ASSERT_FALSE(drawn.empty()) << name;
        EXPECT_FALSE(broken_inside_a_word(drawn.back(), name, 12 * text_scale / 100.f))
            << name << " chosen, in " << int(language) << " at " << text_scale;
        if (language == static_cast<std::uint8_t>(settings::Language::ru) && key == "jabuticaba")
          EXPECT_TRUE(views::testing::save_png(screen.h, "settings_profile_styles_ru" +
                                                             (text_scale == 100 ? std::string() : "_" + std::to_string(text_scale))));
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Every section in both palettes in the program's own look, the appearance
// page with a store theme in use, the longest sections in Russian and
// Japanese, and the user menu.
TEST(SettingsPictures, EverySectionInBothPalettesAndTheLongestInRussianAndJapanese) {
  Sample sm = sample();
  sm.state.theme_store.themes = sample_store_themes();
  const records::StoreTheme theme = sm.state.theme_store.themes[0];
  sm.state.blocked_users = {user(7, "Caio Prado")};
  records::IndexPlugin plugin;
  plugin.id = "tradutor";
  plugin.version = "1.2.0";
  plugin.name = "Tradutor";
  plugin.description = "Traduz a mensagem escolhida para o seu idioma.";
  plugin.network = {"api.tradutor.example"};
  plugin.size = 184'320;
  sm.state.plugin_catalogue = {plugin};
  sm.state.layer_animations.motion_allowed = false;
  sm.state.display_name_input = sm.state.own_user.display_name;
  constexpr std::array<const char*, 13> names{"profile", "account", "privacy", "devices", "notifications",
                                              "appearance", "accessibility", "voice", "overlay", "language",
                                              "system", "plugins", "about"};
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    for (std::uint8_t i = 0; i < names.size(); ++i) {
      Screen screen(sm.state);
      open_at(screen, static_cast<SettingsSection>(i));
      EXPECT_TRUE(views::testing::save_png(screen.h, std::string("settings_") + names[i] + (palette ? "_light" : "_dark")))
          << names[i];
    }
  }
  // The store theme in force: its warm colours over both built-in modes.
  ChatState themed = sm.state;
  themed.prefs.look.theme = settings::SavedTheme{theme.package_sha256, "Caju Maduro", "Lia", std::nullopt, true};
  theme::ThemeColors colours;
  for (auto [slot, dark, light] : {std::tuple{0, theme::Rgb8{0x24, 0x17, 0x12}, theme::Rgb8{0xfb, 0xf0, 0xe6}},
                                   std::tuple{1, theme::Rgb8{0x2e, 0x1d, 0x16}, theme::Rgb8{0xf4, 0xe4, 0xd6}},
                                   std::tuple{2, theme::Rgb8{0x3a, 0x25, 0x1c}, theme::Rgb8{0xee, 0xdb, 0xcb}},
                                   std::tuple{9, theme::Rgb8{0xff, 0xa0, 0x6a}, theme::Rgb8{0xb8, 0x4a, 0x12}}}) {
    colours.dark.slots[slot] = dark;
    colours.light.slots[slot] = light;
  }
  auto palettes = ui::theme_palettes(colours);
  ASSERT_TRUE(palettes);
  const settings::AppliedTheme* applied = settings::theme_intern_applied(theme.package_sha256, palettes->theme);
  ASSERT_TRUE(applied);
  EXPECT_EQ(*applied, palettes->theme) << "the pictures show this test's colours";
  settings::display_settings().applied_theme.store(applied);
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    Screen screen(themed);
    open_at(screen, SettingsSection::appearance);
    EXPECT_TRUE(screen.h.find_text("Em uso"));
    EXPECT_TRUE(views::testing::save_png(screen.h, palette ? "settings_appearance_store_light" : "settings_appearance_store_dark"));
  }
  settings::display_settings().applied_theme.store(nullptr);
  views::testing::set_appearance(0);
  for (auto [language, suffix] : {std::pair{settings::Language::ru, "ru"}, std::pair{settings::Language::ja, "ja"}}) {
    i18n::set_current_language(language);
    for (SettingsSection longest : {SettingsSection::appearance, SettingsSection::voice, SettingsSection::accessibility}) {
      Screen screen(sm.state);
      open_at(screen, longest);
      EXPECT_TRUE(views::testing::save_png(
          screen.h, std::string("settings_") + names[static_cast<std::uint8_t>(longest)] + "_" + suffix));
    }
    Screen menu(sm.state);
    menu.send({MessageTag::toggle_user_menu, {}});
    EXPECT_TRUE(views::testing::save_png(menu.h, std::string("user_menu_") + suffix));
  }
  i18n::set_current_language(settings::Language::pt_br);
  Screen menu(sm.state);
  menu.send({MessageTag::toggle_user_menu, {}});
  EXPECT_TRUE(views::testing::save_png(menu.h, "user_menu"));
  Screen dialog(still());
  open_password_dialog(dialog);
  EXPECT_TRUE(views::testing::save_png(dialog.h, "settings_password_dialog"));
}

}  // namespace
}  // namespace tegul::chat::views


