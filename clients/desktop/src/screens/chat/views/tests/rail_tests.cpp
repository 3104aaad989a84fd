/*
 * Drives the server rail through a test harness and checks the messages it publishes, the bounds
 * and texts it draws and the way it scrolls. Most tests take a sample state, change a few fields,
 * draw server_rail_view from it and then click, hover or drag by the bounds of a text or id. The
 * sliding test and the Ctrl-and-digit test also feed messages back through the chat update,
 * because what they check depends on the state that the update leaves behind. Tile positions count
 * the home tile as 0, while indices into the servers vector start at 0 with the first server.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/columns.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/rail/rail.hpp"
#include "settings/display.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using views::testing::harness;
using views::testing::published;
using views::testing::RichGraphics;
using views::testing::sample;
using views::testing::Screen;
using views::testing::Sample;

// The view lambda holds s by reference, so the state passed in has to outlive the returned
// harness. The rail gets the full 1000 px of the window, enough for the sample's tiles without
// scrolling.
tk::testing::Harness rail_of(const ChatState& s) {
  return harness([&] { return server_rail_view(s, 1000); }, {1000, 120});
}

TEST(ServerRail, TilesSwitchBetweenHomeServersAndTheEntrance) {
  Sample sm = sample();
  auto h = rail_of(sm.state);
  for (const char* initials : {"CL", "EC", "TS", "DB"}) EXPECT_TRUE(h.find_text(initials)) << initials;
  ASSERT_TRUE(h.click_text("EC"));
  const tk::Rect dock = *h.find_id("server-rail");
  // The home tile is reached by its offset from the dock's corner, since it is not looked up by
  // text as the servers are.
  h.click({dock.x + 36, dock.y + 36});  // the home tile
  const tk::Rect trail = *h.find_text("TS");
  h.move_to({trail.x, trail.y});
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
  // Exactly three messages are expected although the pointer also crossed tiles: hover reports are
  // not among what published returns, so the hover test below reads them with take instead.
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].tag, MessageTag::select_server);
  EXPECT_EQ(sent[0].arg<Id>(), id(41));
  EXPECT_EQ(sent[1].tag, MessageTag::open_home);
  EXPECT_EQ(sent[2].tag, MessageTag::server_menu);
  EXPECT_EQ(sent[2].arg<BoolId>().id, id(42));
  views::testing::save_png(h, "chat_server_rail");
}

TEST(ServerRail, HoveringReportsTheTileIndex) {
  Sample sm = sample();
  auto h = rail_of(sm.state);
  const tk::Rect tile = *h.find_text("TS");
  h.move_to({tile.x, tile.y});
  // This point lies off the tiles, so the second move produces the leave report.
  h.move_to({5, 110});
  const auto sent = h.take<ChatMessage>();
  ASSERT_EQ(sent.size(), 2u);
  // TS is servers[2], which gives 2 + 1 = 3 once the home tile is counted.
  EXPECT_EQ(sent[0].arg<std::int64_t>(), 3) << "home 0, then the servers from 1";
  EXPECT_EQ(sent[1].arg<std::int64_t>(), rail_left(3)) << "the leave names the tile";
}

// With motion on the tiles overlap as they magnify: a pointer sliding along
// the rail keeps one tile hovered all the way, never letting the
// magnification collapse between two tiles.
TEST(ServerRail, SlidingAcrossTheTilesKeepsOneHovered) {
  // Motion is switched on before anything is built and the guard stays in scope for the whole
  // test. The assertion after it stops the test if the settings still forbid motion, as the slide
  // would then prove nothing about magnified tiles.
  RichGraphics motion(true);
  ASSERT_TRUE(settings::motion_allowed());
  // A whole application is used here instead of the plain harness: each hover report has to pass
  // through chat_update and change the state before the next view can magnify the tiles.
  tk::Application<ChatState, ChatMessage> app;
  app.boot = [] {
    tk::window::Settings settings;
    settings.size = {1000, 120};
    return std::pair{sample().state, tk::window::open(settings).discard<ChatMessage>()};
  };
  app.update = [](ChatState& s, ChatMessage m) {
    chat_update(s, std::move(m), Instant{});
    return tk::Task<ChatMessage>();
  };
  app.theme = [](const ChatState&, tk::WindowId) { return ui::product_toolkit_theme(ui::default_accent); };
  // The application owns its state, so the view notes the address each time it runs and the loop
  // reads the hover fields through it. The pointer is null until the first view.
  const ChatState* state = nullptr;
  app.view = [&state](ChatState& s, tk::WindowId) {
    state = &s;
    return server_rail_view(s, 1000);
  };
  views::testing::prepare_text();
  tk::testing::Harness h(app);
  const tk::Rect first = *h.find_text("CL"), last = *h.find_text("DB");
  const float y = first.center().y;
  // Starting below every tile index lets the first tile hovered pass the comparison, whichever it
  // is.
  std::int64_t previous = -1;
  int steps_on_two = 0;
  Instant frame{};
  for (float x = first.center().x; x <= last.center().x; x += 2) {
    h.move_to({x, y});
    // Each 2 px step advances the clock by 16 ms, about one frame at 60 Hz. The order matters: the
    // move sets the hover, the frame message advances the magnification, and the redraw lays the
    // tiles out at their new sizes before the state is checked.
    frame += std::chrono::milliseconds(16);
    h.deliver(ChatMessage{MessageTag::frame, frame});  // the tiles magnify
    h.frame();
    ASSERT_TRUE(state->server_rail_hover.hovering) << "at x " << x;
    // The index may stay or grow but not fall. A drop would mean that a growing neighbour handed
    // the pointer back to a tile it had already left.
    EXPECT_GE(state->server_rail_hover.hovered_row, previous) << "at x " << x;
    previous = state->server_rail_hover.hovered_row;
    steps_on_two += previous == 2 ? 1 : 0;
    // The twelfth step on tile 2 is 22 px past the first one there.
    if (steps_on_two == 12) views::testing::save_png(h, "chat_server_rail_magnified");  // halfway over the tile
  }
  EXPECT_EQ(previous, 4) << "the last server";
}

// More tiles than the left column holds: the rail shows its scrollbar
// under the tiles, and dragging it brings the last server and the "+" tile
// into the rail, where a click reaches them. Tiles that fit show no bar.
TEST(ServerRail, TilesBeyondTheRailAreReachedByItsScrollbar) {
  for (bool motion : {false, true}) {
    for (float window : {800.f, 1920.f}) {
      SCOPED_TRACE(std::to_string(int(window)) + (motion ? " with motion" : ""));
      RichGraphics rich(motion);
      Sample sm = sample();
      // Six copies of the sample's four servers make ten, each with its own id and name. For n = 5
      // the copy comes from servers[1], gets id 105 and the name "Servidor 6", and shows the
      // initials S6.
      for (std::uint8_t n = 0; n < 6; ++n)
        sm.state.servers.push_back(sm.state.servers[n % 4]), sm.state.servers.back().id = id(100 + n),
            sm.state.servers.back().name = "Servidor " + std::to_string(n + 1);
      const float column = left_column_width(window);
      auto h = harness([&] { return server_rail_view(sm.state, column); }, {column, 130});
      const tk::Rect dock = *h.find_id("server-rail"), strip = *h.find_id("server-rail-strip");
      EXPECT_LE(dock.right(), column) << "the dock stays in its column";
      // The bounds of a tile scrolled out of view can still be read, which is how the test knows
      // that it starts outside the strip.
      EXPECT_GT(h.find_id("rail-add")->x, strip.right()) << "at first beyond the rail";
      // The handle, drawn at the strip's foot, is pressed and dragged to the end.
      const float bar_y = strip.bottom() - 2;
      // Two points on the bar's line, 6 px in from either end, are compared: the handle covers the
      // left one at the start and not the right one, so their colours differ.
      const tk::Color before = h.pixel(h.main(), {strip.x + 6, bar_y});
      EXPECT_NE(before, h.pixel(h.main(), {strip.right() - 6, bar_y})) << "the handle shows where it stands";
      h.move_to({strip.x + 6, bar_y});
      h.press(tk::MouseButton::Left);
      // The drag overshoots the strip by 40 px, so it reaches the end whatever the handle's
      // length.
      h.move_to({strip.right() + 40, bar_y});
      h.release(tk::MouseButton::Left);
      // A frame has to run before the bounds are read again, or they would be those from before
      // the drag.
      h.frame();
      const tk::Rect add = *h.find_id("rail-add");
      EXPECT_TRUE(strip.contains(add)) << "the \"+\" tile now inside the rail";
      const tk::Rect last = *h.find_text("S6");
      EXPECT_TRUE(strip.contains(last)) << "the last server too";
      // Drops whatever the drag published, so that the count below covers the two clicks alone.
      published(h);
      h.click(last.center());
      h.click(add.center());
      const auto sent = published(h);
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_EQ(sent[0].tag, MessageTag::select_server);
      EXPECT_EQ(sent[0].arg<Id>(), id(105));
      EXPECT_EQ(sent[1].tag, MessageTag::default_server_name);
      if (!motion && window == 1920) views::testing::save_png(h, "chat_server_rail_scrolled");
    }
  }
  // Without more than fits, no bar and no room for one.
  Sample few = sample();
  // One server is left, and the dock's height of 66 is measured in a window 130 high, so the
  // window does not limit it.
  few.state.servers.resize(1);
  auto h = harness([&] { return server_rail_view(few.state, left_column_width(1920)); }, {left_column_width(1920), 130});
  EXPECT_FLOAT_EQ(h.find_id("server-rail")->height, 66);
}

// In the smallest window the rail holds a few tiles: the server Ctrl and a
// digit chooses is brought into the rail, beyond its right end as back at
// its start.
TEST(ServerRail, TheServerTheKeysChooseComesIntoTheRail) {
  Sample sm = sample();
  for (std::uint8_t n = 0; n < 6; ++n)
    sm.state.servers.push_back(sm.state.servers[n % 4]), sm.state.servers.back().id = id(100 + n),
        sm.state.servers.back().name = "Servidor " + std::to_string(n + 1);
  Screen screen(sm.state, {800, 480});
  // Empties the actions left from building the screen, so choose handles only those its key
  // causes.
  screen.actions();
  // What the application does with the update's answers.
  auto choose = [&](char digit) {
    screen.key(tk::Key::character(std::string(1, digit)), tk::Modifiers{.ctrl = true});
    for (const ChatAction& each : screen.actions()) {
      // An action may arrive alone or inside a batch; both become a list here. One level is
      // opened, so a batch within a batch would be passed over.
      const std::vector<ChatAction> list = each.tag == ActionTag::batch ? each.as<ActionList>() : std::vector{each};
      for (const ChatAction& a : list)
        if (a.tag == ActionTag::reveal_server_tile)
          screen.h.operate(*tk::operation::scroll_into_view(server_rail_strip_id, server_tile_id(a.as<std::uint8_t>())));
    }
    // Lays the rail out after the scroll, which inside relies on for current bounds.
    screen.h.frame();
  };
  // A tile or strip that is not found counts as outside, and half a pixel is allowed at both ends
  // for fractional scroll offsets.
  auto inside = [&](std::size_t position) {
    const auto strip = screen.h.find_id(server_rail_strip_id);
    const auto tile = screen.h.find_id(server_tile_id(position));
    return strip && tile && tile->x >= strip->x - 0.5f && tile->right() <= strip->right() + 0.5f;
  };
  ASSERT_FALSE(inside(8)) << "beyond the rail at first";
  // Digit 9 is position 8: four sample servers come first, so it is the fifth one added, with id
  // 104.
  choose('9');
  EXPECT_EQ(screen.state().selected_server, id(104));
  EXPECT_TRUE(inside(8));
  views::testing::save_png(screen.h, "chat_server_rail_keys");
  // The rail is now scrolled to the right, so this choice has to bring it back the other way.
  choose('1');
  EXPECT_EQ(screen.state().selected_server, sm.state.servers[0].id);
  EXPECT_TRUE(inside(0));
}

TEST(ServerRail, BadgesCountUnreadButNotWhatTheUserHid) {
  Sample sm = sample();
  // With the home selected no server is, so the club's own badge shows as well.
  sm.state.home_selected = true;
  auto h = rail_of(sm.state);
  EXPECT_TRUE(h.find_text("3")) << "Estúdio Caju";
  EXPECT_TRUE(h.find_text("99+")) << "Dev Brasil's 120";
  EXPECT_TRUE(h.find_text("7")) << "the club, no longer selected";
  EXPECT_FALSE(h.find_text("17")) << "the home tile is selected: no badge";
  sm.state.hide_unread_ids.insert(id(43));
  sm.state.home_selected = false;
  auto hidden = rail_of(sm.state);
  EXPECT_FALSE(hidden.find_text("99+")) << "a mute that hides counts hides them here too";
  EXPECT_TRUE(hidden.find_text("17")) << "home: Ana, the trail group and Eduardo, whose mute hides nothing";
}

// The server tiles are kept from frame to frame: each follows a change of
// anything it shows while the rail is on screen.
TEST(ServerRail, TilesFollowEverythingTheyShow) {
  Sample sm = sample();
  // Each entry gives a name for failures, a change to the state, the texts that must then appear
  // and those that must be gone. Renaming servers[1], for instance, has to bring OC and remove EC.
  // Entries without texts change something that is not read as text, such as a colour or the
  // order.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return server_rail_view(s, 1000); }, {1000, 120},
      {
          {"the name", [](ChatState& s) { s.servers[1].name = "Oficina Caju"; }, {"OC"}, {"EC"}},
          {"the icon", [](ChatState& s) { s.server_icon_images[id(41)] = {"/icons/41.png", views::testing::solid_picture(240, 120, 0)}; },
           {}, {"EC"}},
          {"unread messages", [](ChatState& s) { s.unread[id(60)].count = 8; }, {"8"}, {"3"}},
          {"unread counts hidden", [](ChatState& s) { s.hide_unread_ids.insert(id(41)); }, {}, {"3"}},
          {"selected", [](ChatState& s) { s.selected_server = id(41); }, {}, {"3"}},
          {"a call in a room of the server",
           [&](ChatState& s) {
             // A fresh call is placed in the sample's voice channel, so the server owning that
             // room is the one whose tile has to change.
             s.call_ui = CallUi{};
             s.call_ui->channel = sm.voice;
           }},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
          // The row as a whole is kept while none of the fields it reads moved.
          {"a server added",
           [](ChatState& s) {
             // The new server is a copy of servers[1] under another id, so its name and initials
             // are what set it apart.
             records::Guild g = s.servers[1];
             g.id = id(44);
             g.name = "Novo Horizonte";
             s.servers.push_back(std::move(g));
           },
           {"NH"}},
          {"a server removed", [](ChatState& s) { s.servers.erase(s.servers.begin() + 2); }, {}, {"TS"}},
          {"servers reordered", [](ChatState& s) { std::swap(s.servers[1], s.servers[3]); }},
          {"unread messages in a conversation", [](ChatState& s) { s.unread[s.conversations[0].id] = UnreadEntry{5, false, std::nullopt}; }},
          {"a conversation gone", [](ChatState& s) { s.conversations.erase(s.conversations.begin()); }},
          {"the home selected", [](ChatState& s) { s.home_selected = true; }},
          {"the entrance open", [](ChatState& s) { s.join_dialog = JoinDialog{}; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }},
      });
}

TEST(ServerRail, WithNoServersTheHomeAndAddTilesRemain) {
  Sample sm = sample();
  sm.state.servers.clear();
  auto h = rail_of(sm.state);
  const tk::Rect dock = *h.find_id("server-rail");
  // The dock's width depends on its tiles, so the "+" tile is reached from the right edge, 60 px
  // in.
  h.click({dock.x + dock.width - 60, dock.y + 36});
  const auto sent = published(h);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().tag, MessageTag::default_server_name);
}

}  // namespace
}  // namespace tegul::chat::views
