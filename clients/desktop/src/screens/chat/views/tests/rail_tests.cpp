#include <gtest/gtest.h>

#include "fixture.hpp"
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
using views::testing::Sample;

tk::testing::Harness rail_of(const ChatState& s) {
  return harness([&] { return server_rail_view(s); }, {1000, 120});
}

TEST(ServerRail, TilesSwitchBetweenHomeServersAndTheEntrance) {
  Sample sm = sample();
  auto h = rail_of(sm.state);
  for (const char* initials : {"CL", "EC", "TS", "DB"}) EXPECT_TRUE(h.find_text(initials)) << initials;
  ASSERT_TRUE(h.click_text("EC"));
  const tk::Rect dock = *h.find_id("server-rail");
  h.click({dock.x + 36, dock.y + 36});  // the home tile
  const tk::Rect trail = *h.find_text("TS");
  h.move_to({trail.x, trail.y});
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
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
  h.move_to({5, 110});
  const auto sent = h.take<ChatMessage>();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].arg<std::int64_t>(), 3) << "home 0, then the servers from 1";
  EXPECT_EQ(sent[1].arg<std::int64_t>(), rail_left(3)) << "the leave names the tile";
}

// With motion on the tiles overlap as they magnify: a pointer sliding along
// the rail keeps one tile hovered all the way, never letting the
// magnification collapse between two tiles.
TEST(ServerRail, SlidingAcrossTheTilesKeepsOneHovered) {
  RichGraphics motion(true);
  ASSERT_TRUE(settings::motion_allowed());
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
  const ChatState* state = nullptr;
  app.view = [&state](ChatState& s, tk::WindowId) {
    state = &s;
    return server_rail_view(s);
  };
  views::testing::prepare_text();
  tk::testing::Harness h(app);
  const tk::Rect first = *h.find_text("CL"), last = *h.find_text("DB");
  const float y = first.center().y;
  std::int64_t previous = -1;
  int steps_on_two = 0;
  Instant frame{};
  for (float x = first.center().x; x <= last.center().x; x += 2) {
    h.move_to({x, y});
    frame += std::chrono::milliseconds(16);
    h.deliver(ChatMessage{MessageTag::frame, frame});  // the tiles magnify
    h.frame();
    ASSERT_TRUE(state->server_rail_hover.hovering) << "at x " << x;
    EXPECT_GE(state->server_rail_hover.hovered_row, previous) << "at x " << x;
    previous = state->server_rail_hover.hovered_row;
    steps_on_two += previous == 2 ? 1 : 0;
    if (steps_on_two == 12) views::testing::save_png(h, "chat_server_rail_magnified");  // halfway over the tile
  }
  EXPECT_EQ(previous, 4) << "the last server";
}

TEST(ServerRail, BadgesCountUnreadButNotWhatTheUserHid) {
  Sample sm = sample();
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
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return server_rail_view(s); }, {1000, 120},
      {
          {"the name", [](ChatState& s) { s.servers[1].name = "Oficina Caju"; }, {"OC"}, {"EC"}},
          {"the icon", [](ChatState& s) { s.server_icon_images[id(41)] = {"/icons/41.png", views::testing::solid_picture(240, 120, 0)}; },
           {}, {"EC"}},
          {"unread messages", [](ChatState& s) { s.unread[id(60)].count = 8; }, {"8"}, {"3"}},
          {"unread counts hidden", [](ChatState& s) { s.hide_unread_ids.insert(id(41)); }, {}, {"3"}},
          {"selected", [](ChatState& s) { s.selected_server = id(41); }, {}, {"3"}},
          {"a call in a room of the server",
           [&](ChatState& s) {
             s.call_ui = CallUi{};
             s.call_ui->channel = sm.voice;
           }},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

TEST(ServerRail, WithNoServersTheHomeAndAddTilesRemain) {
  Sample sm = sample();
  sm.state.servers.clear();
  auto h = rail_of(sm.state);
  const tk::Rect dock = *h.find_id("server-rail");
  h.click({dock.x + dock.width - 60, dock.y + 36});
  const auto sent = published(h);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().tag, MessageTag::default_server_name);
}

}  // namespace
}  // namespace tegul::chat::views
