// The picker's GIF tab: its search, lists and quick searches, the states of
// its results, the grid that builds only the rows in view, a GIF's menu, and
// the chosen GIF playing in the send confirmation.
#include <gtest/gtest.h>

#include <set>

#include "fixture.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/views/composer/gif_tab.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "screens/chat/views/root/root.hpp"
#include "i18n/language.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using i18n::tr;
using chat::testing::user;

// Builds the same GIF for the same number every time. The tests rely on this: they call it again
// to get an id or an address, such as "gif1" for 1, instead of looking it up in the state.
GifResult result(std::size_t n) {
  GifResult r;
  r.id = "gif" + std::to_string(n);
  r.title = "GIF " + std::to_string(n);
  // The preview and the full GIF have different addresses and so separate entries in the cache:
  // the grid draws the first, the send confirmation plays the second.
  r.preview_url = "https://media.giphy.com/media/" + r.id + "/100_s.gif";
  r.gif_url = "https://media.giphy.com/media/" + r.id + "/200w.gif";
  r.width = 200;
  r.height = 150;
  return r;
}

// Makes `count` opaque frames of 100 × 75 that differ in their red value, with a delay of 100 ms
// for each.
std::shared_ptr<const GifFrames> frames_of(std::size_t count, std::uint8_t shade) {
  auto f = std::make_shared<GifFrames>();
  for (std::size_t i = 0; i < count; ++i) {
    // Everything starts at 255 and the loop below writes three of every four bytes, which leaves
    // the alpha opaque.
    std::vector<std::uint8_t> pixels(100 * 75 * 4, 255);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
      // The cast wraps past 255: with shade 200 the three frames get red values of 200, 240 and 24
      // (280 − 256), still distinct.
      pixels[p] = std::uint8_t(shade + 40 * i), pixels[p + 1] = std::uint8_t(90 + shade / 2), pixels[p + 2] = 180;
    }
    f->frames.push_back(themes::make_image_handle(100, 75, std::move(pixels)));
    f->delays_ms.push_back(100);
  }
  return f;
}

// The conversation open, the GIF service configured, the picker opened on
// its GIF tab and `count` trending GIFs come in with their previews decoded.
struct Tab {
  Screen screen;
  // The actions queued by opening the tab, taken before any results are put in, so a test can
  // check the first fetch.
  std::vector<ChatAction> opened;
  explicit Tab(std::size_t count, tk::Size size = {1280, 800}) : screen(configured(), size) {
    PickerMessage open;
    open.kind = PickerMessage::Kind::open_gifs;
    screen.send(message(MessageTag::picker, open));
    opened = screen.actions();
    ChatState& s = state();
    for (std::size_t n = 0; n < count; ++n) {
      s.gifs.results.push_back(result(n));
      // Shades run from 40 to 173 (40 + 7 × 19) and repeat after 20 GIFs. The previews are still
      // told apart by their image ids, not by colour.
      s.gifs.cache[result(n).preview_url] = {GifCacheEntry::Kind::loaded, frames_of(1, std::uint8_t(40 + 7 * (n % 20)))};
    }
    // With no GIFs the tab starts in its empty state, and nothing more is offered for paging.
    s.gifs.status = {count ? GifStatus::Kind::ready : GifStatus::Kind::empty, {}};
    s.gifs.more_available = count > 0;
    s.gifs.next_offset = static_cast<std::uint32_t>(count);
    // The results were written straight into the state, so a message is sent to have the screen
    // take them up.
    screen.send(message(MessageTag::idle_12, {}));
  }
  // Static because it supplies the state from which the first member is built, before the rest of
  // the Tab exists.
  static ChatState configured() {
    Sample sm = sample();
    add_conversation(sm);
    sm.state.unread_divider.reset();
    // Layer motion is off: the tests here click right after a frame, without letting time pass for
    // a layer to settle.
    sm.state.layer_animations.motion_allowed = false;
    sm.state.gifs.config = records::GifConfig{"giphy", "chave", "pg", "pt"};
    return sm.state;
  }
  ChatState& state() { return screen.state(); }
  // The previews the window draws.
  std::set<std::uint64_t> previews_drawn() {
    // Matches the pictures in the window's display list against the first frame of every decoded
    // cache entry, by image id. Other pictures on the screen are left out, and a preview drawn
    // twice counts once.
    std::set<std::uint64_t> ids;
    std::set<std::uint64_t> preview_ids;
    for (const auto& [key, entry] : state().gifs.cache)
      if (entry.frames) preview_ids.insert(entry.frames->frames.front()->id);
    for (const tk::draw::Command& c : screen.h.display_list(screen.h.main()).commands())
      if (const auto* p = std::get_if<tk::draw::Picture>(&c); p && preview_ids.contains(p->image.id())) ids.insert(p->image.id());
    return ids;
  }
  // Clicks a text; whether that asked for one page of GIFs.
  bool click_asks_for_a_page(const std::string& text) {
    // Earlier actions are thrown away first, so the count below belongs to this click. The result
    // is also false when the text is not on screen or when the click queues anything besides the
    // page request.
    screen.actions();
    if (!screen.h.click_text(text)) return false;
    screen.h.frame();
    const auto actions = screen.actions();
    return actions.size() == 1 && actions[0].tag == ActionTag::gif_page;
  }
  void right_press(tk::Point at) {
    // The press takes no position of its own; it lands where the pointer was last moved.
    screen.h.move_to(at);
    screen.h.press(tk::MouseButton::Right);
    screen.h.release(tk::MouseButton::Right);
    screen.h.frame();
  }
};

TEST(GifTab, GridHeightFollowsThePane) {
  // Panes 120 and 260 wide both get the height of 80. Wider ones grow taller: 300 gives 120 and
  // 600 gives 290.
  for (const auto& [width, height] : {std::pair{120.0f, 80.0f}, {260.0f, 80.0f}, {300.0f, 120.0f}, {600.0f, 290.0f}})
    EXPECT_EQ(gif_results_height(width), height) << width;
}

TEST(GifTab, OpensOnTrendingAndShowsEachStateOfItsResults) {
  Tab t(0);
  ASSERT_TRUE(t.screen.h.find_id("picker"));
  // Opening may queue its actions singly or in a batch, so batches are unpacked before counting.
  std::vector<ChatAction> asked;
  for (const ChatAction& a : t.opened) {
    if (a.tag != ActionTag::batch) asked.push_back(a);
    else for (const ChatAction& each : a.as<ActionList>()) asked.push_back(each);
  }
  EXPECT_EQ(std::ranges::count(asked, ActionTag::gif_page, &ChatAction::tag), 1) << "the first fetch";
  EXPECT_EQ(std::ranges::count(asked, ActionTag::focus_picker_search, &ChatAction::tag), 1) << "typing goes to the search";
  EXPECT_TRUE(t.screen.h.find_id("palette-search"));
  for (const char* text : {"Em alta", "Favoritos", "Recentes", "Bom dia", "Rindo", "Parabéns", "Obrigado", "Amor"})
    EXPECT_TRUE(t.screen.h.find_text(tr(text))) << text;

  struct Case {
    const char* what;
    GifTab mode;
    GifStatus::Kind status;
    const char* text;
  };
  // An empty list reads differently by tab: trending and search share one text, while recents and
  // favourites have their own.
  const Case cases[] = {
      {"loading", GifTab::trending, GifStatus::Kind::loading, "Carregando GIFs…"},
      {"no trending GIFs", GifTab::trending, GifStatus::Kind::empty, "Nenhum GIF encontrado."},
      {"nothing found", GifTab::search, GifStatus::Kind::empty, "Nenhum GIF encontrado."},
      {"nothing sent yet", GifTab::recent, GifStatus::Kind::empty, "Os GIFs que você enviar aparecem aqui."},
      {"no favourites", GifTab::favourites, GifStatus::Kind::empty, "Nenhum favorito ainda"},
      {"failed", GifTab::trending, GifStatus::Kind::failed, "Não deu para buscar GIFs agora."},
  };
  // The cases share one Tab and overwrite its state in turn. The failed case has to stay last,
  // because the retry button clicked after the loop belongs to the screen it leaves behind.
  for (const Case& c : cases) {
    t.state().gifs.tab = c.mode;
    t.state().gifs.status = {c.status, {}};
    t.screen.send(message(MessageTag::idle_12, {}));
    EXPECT_TRUE(t.screen.h.find_text(tr(c.text))) << c.what;
  }
  EXPECT_TRUE(t.click_asks_for_a_page(tr("Tentar de novo"))) << "the list fetched again";

  // Without a configured service the notice takes the place of the failed state set above, and the
  // search field goes as well.
  t.state().gifs.config.reset();
  t.screen.send(message(MessageTag::idle_12, {}));
  EXPECT_TRUE(t.screen.h.find_text(tr("GIFs ainda não estão disponíveis neste servidor.")));
  EXPECT_FALSE(t.screen.h.find_id("palette-search"));
}

// The grid's rows are kept from frame to frame: each follows a change of
// anything it shows while the tab is open.
TEST(GifTab, RowsFollowEverythingTheyShow) {
  // Six GIFs are few enough for the button after the last row to be in view.
  Tab t(6);
  ASSERT_TRUE(t.screen.h.find_text(tr("Mais GIFs")));
  // Each entry names a change, makes it in the state, and may list texts that must then appear,
  // followed by texts that must be gone. "More loading", for instance, swaps "Mais GIFs" for
  // "Carregando…".
  views::testing::expect_rows_follow(
      t.state(), [](const ChatState& s) { return chat_view(s, 1280, 800); }, {1280, 800},
      {
          {"a preview decoded", [](ChatState& s) { s.gifs.cache[result(1).preview_url].frames = frames_of(1, 220); }},
          {"a GIF's menu", [](ChatState& s) { s.gifs.context_menu = result(1).id; }, {"Adicionar aos favoritos"}},
          {"a favourite",
           [](ChatState& s) {
             // Being a favourite shows in the wording of the menu's entry, so the menu is opened
             // along with it.
             s.gifs.context_menu = result(1).id;
             s.prefs.palette.gif_favorites.push_back(result(1).id);
           },
           {"Tirar dos favoritos"}},
          {"more loading", [](ChatState& s) { s.gifs.status = {GifStatus::Kind::loading, {}}; }, {"Carregando…"},
           {"Mais GIFs"}},
          {"the conversation closed",
           [](ChatState& s) {
             s.gifs.context_menu = result(1).id;
             s.open_conversation.reset();
           }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {"More GIFs"},
           {"Mais GIFs"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

TEST(GifTab, SearchesByTypingAndByQuickSearch) {
  Tab t(6);
  ASSERT_TRUE(t.screen.h.click_id("palette-search"));
  t.screen.h.type_text("Amor");
  // Enter commits the typed text as the search and moves the tab to its search list.
  t.screen.h.press_key(tk::Key::named(tk::Named::Enter));
  t.screen.h.frame();
  EXPECT_EQ(t.state().gifs.search, "Amor");
  EXPECT_EQ(t.state().gifs.tab, GifTab::search);
  // A quick search puts its own label into the search and asks for one page. Whatever the typed
  // search had queued is dropped by the helper first.
  EXPECT_TRUE(t.click_asks_for_a_page(tr("Rindo")));
  EXPECT_EQ(t.state().gifs.search, tr("Rindo"));
  ASSERT_TRUE(t.screen.h.click_text(tr("Recentes")));
  t.screen.h.frame();
  EXPECT_EQ(t.state().gifs.tab, GifTab::recent);
}

TEST(GifTab, TheGridBuildsOnlyTheRowsInViewAndPagesOn) {
  Tab t(120);
  const std::size_t drawn = t.previews_drawn().size();
  EXPECT_GE(drawn, 6u) << "the first rows show";
  // 120 GIFs in rows of three make 40 rows; 24 previews allow for eight of them.
  EXPECT_LE(drawn, 24u) << "a few rows of three, not 120 GIFs";
  EXPECT_FALSE(t.screen.h.find_text(tr("Mais GIFs")));

  const auto grid = t.screen.h.find_id("gif-grid");
  ASSERT_TRUE(grid);
  const auto before = t.previews_drawn();
  // 60 steps of 400 px come to 24000 px, more than the whole grid needs, so the scrolling ends at
  // the last row.
  for (int i = 0; i < 60; ++i) t.screen.h.scroll(grid->center(), {tk::ScrollDelta::Unit::Pixels, 0, -400});
  t.screen.h.frame();
  const auto after = t.previews_drawn();
  EXPECT_LE(after.size(), 24u);
  EXPECT_NE(after, before) << "later rows built as they come into view";
  ASSERT_TRUE(t.screen.h.find_text(tr("Mais GIFs"))) << "at the end of the list";
  // The click turns the status to loading, so the button's text gives way to "Carregando…" in the
  // same place.
  EXPECT_TRUE(t.click_asks_for_a_page(tr("Mais GIFs")));
  EXPECT_TRUE(t.screen.h.find_text(tr("Carregando…"))) << "the page is on its way";
}

TEST(GifTab, AGifsMenuFavouritesSendsAndCopies) {
  Tab t(7);
  const auto grid = t.screen.h.find_id("gif-grid");
  ASSERT_TRUE(grid);
  // Points inside the first two GIFs of the top row, whose columns lie 120 px apart. They are
  // fixed offsets from the grid's corner, so a change of cell size or padding has to be followed
  // here.
  const tk::Point first{grid->x + 58, grid->y + 43};
  const tk::Point second{grid->x + 58 + 120, grid->y + 43};
  t.right_press(first);
  EXPECT_EQ(t.state().gifs.context_menu, "gif0");
  ASSERT_TRUE(t.screen.h.click_text(tr("Adicionar aos favoritos")));
  t.screen.h.frame();
  EXPECT_EQ(t.state().prefs.palette.gif_favorites, std::vector<std::string>{"gif0"});
  EXPECT_FALSE(t.state().gifs.context_menu) << "an entry closes the menu";

  t.right_press(first);
  EXPECT_TRUE(t.screen.h.find_text(tr("Tirar dos favoritos")));
  // The first press outside the menu dismisses it; the next one opens it there.
  t.right_press(second);
  t.right_press(second);
  EXPECT_EQ(t.state().gifs.context_menu, "gif1") << "a right press on another GIF moves the menu";
  EXPECT_TRUE(t.screen.h.find_text(tr("Adicionar aos favoritos")));
  t.screen.actions();
  ASSERT_TRUE(t.screen.h.click_text(tr("Enviar agora")));
  t.screen.h.frame();
  // Sending from the menu skips the confirmation: the message goes straight to the outbox with the
  // address of the full GIF, not the preview's, and the picker closes.
  ASSERT_EQ(t.state().outbox.entries.size(), 1u);
  EXPECT_EQ(t.state().outbox.entries[0].content, result(1).gif_url);
  EXPECT_FALSE(t.state().picker_open);
}

TEST(GifTab, TheChosenGifPlaysInTheSendConfirmation) {
  // Allows rich motion without reduced motion for as long as this object lives, so it is made
  // before the Tab.
  chat::testing::MotionScope motion(true, false);
  Tab t(3);
  const auto grid = t.screen.h.find_id("gif-grid");
  ASSERT_TRUE(grid);
  t.screen.h.click({grid->x + 58, grid->y + 43});
  t.screen.h.frame();
  ASSERT_TRUE(t.screen.h.find_text(tr("Enviar este GIF?")));
  // The cache holds the preview but has no entry yet for the full GIF, which has its own address.
  EXPECT_TRUE(t.screen.h.find_text(tr("Carregando GIF…"))) << "until it is decoded";
  // The test keeps a hold on the frames it puts in the cache, so that it can recognise the second
  // one by its image id below.
  auto frames = frames_of(3, 200);
  t.state().gifs.cache[result(0).gif_url] = {GifCacheEntry::Kind::loaded, frames};
  GifMessage tick;
  tick.kind = GifMessage::Kind::tick;
  // The first tick gives the playing clock its start. The second comes 150 ms later, and with
  // frames of 100 ms that falls in the second frame, shown from 100 to 200 ms.
  tick.at = Instant{} + 5s;
  t.screen.send(gif_message(tick));
  tick.at += 150ms;
  t.screen.send(gif_message(tick));
  bool second_frame = false;
  for (const tk::draw::Command& c : t.screen.h.display_list(t.screen.h.main()).commands())
    if (const auto* p = std::get_if<tk::draw::Picture>(&c); p && p->image.id() == frames->frames[1]->id) second_frame = true;
  EXPECT_TRUE(second_frame);
}

// For people to look at: the GIF tab with its results, in both palettes.
TEST(GifTab, Pictures) {
  for (std::uint8_t mode : {0, 1}) {
    // Set before the Tab is built, so that its first frame already has the palette.
    set_appearance(mode);
    Tab t(14, {1280, 860});
    t.state().gifs.cache.erase(result(4).preview_url);  // one still loading
    t.state().gifs.context_menu = "gif1";
    t.screen.send(message(MessageTag::idle_12, {}));
    EXPECT_TRUE(save_png(t.screen.h, mode ? "picker_gifs_light" : "picker_gifs_dark"));
    // The same Tab is turned into an empty favourites list. The menu, tab, status and results are
    // all reset, since none of them follows from the others when the state is written directly.
    t.state().gifs.context_menu.reset();
    t.state().gifs.tab = GifTab::favourites;
    t.state().gifs.status = {GifStatus::Kind::empty, {}};
    t.state().gifs.results.clear();
    t.screen.send(message(MessageTag::idle_12, {}));
    EXPECT_TRUE(save_png(t.screen.h, mode ? "picker_gifs_favourites_light" : "picker_gifs_favourites_dark"));
  }
  // The palette is shared by the tests that run afterwards, so dark is restored.
  set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
