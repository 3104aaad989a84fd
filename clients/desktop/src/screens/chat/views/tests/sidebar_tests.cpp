/*
 * Builds the chat sidebar from a sample ChatState in a test harness and reads back what comes out:
 * boxes of text, drawn text runs, pixels, and the messages that clicks publish. The server side is
 * tested first, with its header, channel tree and menus, then the home side with its conversation
 * rows, tabs and filter chips. With the plain harness a click changes no state: it only publishes
 * a message, and a test that wants the effect hands it to chat_update or writes the state itself.
 * The current language is shared between tests and most labels are looked up as Portuguese
 * literals, so a test that loops over languages sets pt_br again at its end.
 */
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "render.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/columns.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/sidebar/sidebar.hpp"
#include "tk/widget/lazy.hpp"
#include "ui/colors.hpp"
#include "ui/fonts.hpp"
#include "ui/toolkit_theme.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using views::testing::harness;
using views::testing::published;
using views::testing::sample;
using views::testing::Sample;

// Used wherever a test does not ask left_column_width for the sidebar of a given window. It is
// also the right edge that boxes are compared with, except in the new group button's test, where a
// loop variable of the same name hides it.
constexpr float width = 302;

// The closure refers to the caller's state and copies nothing, so the state must outlive the
// harness, and a later change to it reaches the frames built after it. Tests that compare two
// states mostly change the same sample and build a second harness from it.
tk::testing::Harness sidebar_of(const ChatState& s, float height = 760) {
  return harness([&] { return sidebar_view(s, width); }, {width, height});
}

TEST(ServerSide, ListsTheChannelTreeWithUnreadCountsAndRoomMembers) {
  Sample sm = sample();
  auto h = sidebar_of(sm.state);
  // Category names are looked for in capitals because the tree draws them so; the channel's menu
  // lists the same "Salas" as it is stored.
  for (const char* text : {"CONVERSA", "boas-vindas", "leituras", "spoilers", "SALAS", "Sala de leitura", "Bruno Lima",
                           "Carla Dias", "avisos", "Criar canal"})
    EXPECT_TRUE(h.find_text(text)) << text;
  EXPECT_TRUE(h.find_text("7")) << "leituras has seven unread";
  // Vertical positions grow downwards, so the smaller y is the text higher up: the category stands
  // above its channel.
  EXPECT_LT(h.find_text("CONVERSA")->y, h.find_text("leituras")->y);
  EXPECT_LT(h.find_text("Sala de leitura")->y, h.find_text("avisos")->y) << "the channel without category after the tree";
  views::testing::save_png(h, "chat_sidebar_server");
}

// The server's header is kept from frame to frame while a message arrives:
// it follows a change of anything it shows.
TEST(ServerSide, TheHeaderFollowsEverythingItShows) {
  Sample sm = sample();
  const Id club = sm.club;
  // A case holds its label, the change made to the state, the texts that must then show and the
  // texts that must be gone. Cases such as the icon and the banner give no texts, because what
  // they change is a picture.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return sidebar_view(s, width); }, {width, 760},
      {
          {"the name", [](ChatState& s) { s.servers[0].name = "Clube da Leitura"; }, {"Clube da Leitura"}, {"Clube do Livro"}},
          {"the member count", [](ChatState& s) { s.servers[0].member_count = 129; }, {"2 online · 129 membros"}},
          {"nobody else online", [](ChatState& s) { s.online_users.clear(); }, {}, {"2 online · 128 membros"}},
          {"the boost level", [](ChatState& s) { s.servers[0].boost_level = 3; }, {"Nível 3"}},
          {"the icon", [&](ChatState& s) { s.server_icon_images[club] = {"/icons/40.png", views::testing::solid_picture(240, 120, 0)}; }},
          {"the banner",
           [&](ChatState& s) { s.server_banner_images[club] = {"/banner.png", views::testing::solid_picture(0, 120, 240)}; }},
          {"muted",
           [&](ChatState& s) {
             // Muting is written in two places, an entry in mutes, here without a value, and the
             // id in muted_chats. The second is enough to turn the button's label to "Reativar",
             // which the test of the narrowest sidebar relies on.
             s.mutes[club] = std::nullopt;
             s.muted_chats.insert(club);
           },
           {"Reativar"}, {"Silenciar"}},
          {"the menu open", [&](ChatState& s) { s.server_menu = club; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {}, {"Convidar"}},
      });
}

// The channel entries are kept from frame to frame: each follows a change of
// anything it shows while the list is on screen.
TEST(ServerSide, EntriesFollowEverythingTheyShow) {
  Sample sm = sample();
  const Id club = sm.club, reading = sm.reading, category = sm.category, voice = sm.voice;
  // Takes the state as an argument instead of using sm, because the change has to land in the
  // state handed to the case. It returns a reference into the vector, good only until that vector
  // grows or loses an entry, and throws when the id is missing so that a wrong id cannot pass for
  // a change without effect.
  const auto channel = [club](ChatState& s, const Id& c) -> Channel& {
    for (Channel& ch : s.server_channels[club])
      if (ch.id == c) return ch;
    throw std::logic_error("a channel of the sample");
  };
  // The cases do not build on one another: "a channel removed" erases leituras and the next case
  // looks it up again, which would throw if the erasure still held. In the same way Carla Dias is
  // the last in the voice room only while the Eduardo Nunes of an earlier case is not there. A new
  // case can therefore count on the sample as it was.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return sidebar_view(s, width); }, {width, 760},
      {
          {"the name", [&](ChatState& s) { channel(s, reading).name = "leitura-livre"; }, {"leitura-livre"}, {"leituras"}},
          {"a category's name", [&](ChatState& s) { channel(s, category).name = "Papo"; }, {"PAPO"}, {"CONVERSA"}},
          {"unread messages", [&](ChatState& s) { s.unread[reading].count = 12; }, {"12"}, {"7"}},
          {"unread counts hidden", [&](ChatState& s) { s.hide_unread_ids.insert(reading); }, {}, {"7"}},
          {"opened", [&](ChatState& s) { s.open_conversation = reading; }, {}, {"7"}},
          {"a category collapsed", [&](ChatState& s) { s.collapsed_categories.insert(category); }, {}, {"leituras"}},
          {"hovered", [&](ChatState& s) { s.drop_hover = reading; }},
          {"the right to manage channels", [](ChatState& s) { s.servers[0].owner_id = id(9); }, {}, {"Criar canal"}},
          {"someone in a voice room renamed",
           [&](ChatState& s) { s.voice_rooms[voice].participants[0].user.display_name = "Bruno L."; }, {"Bruno L."},
           {"Bruno Lima"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
          // The list as a whole is kept while none of the fields it reads moved.
          {"a channel added",
           [&](ChatState& s) {
             // A full copy made before the push, since push_back may move the vector's elements
             // and leave a reference to leituras dangling. The copy keeps the category and the
             // position of leituras; only the id and the name differ, and the id must, or two
             // entries would share one.
             Channel c = channel(s, reading);
             c.id = id(58);
             c.name = "clube-de-poesia";
             s.server_channels[club].push_back(std::move(c));
           },
           {"clube-de-poesia"}},
          {"a channel removed",
           [&](ChatState& s) { std::erase_if(s.server_channels[club], [&](const Channel& c) { return c.id == reading; }); },
           {}, {"leituras"}},
          {"channels reordered", [&](ChatState& s) { std::swap(channel(s, reading).position, channel(s, id(51)).position); }},
          {"a category's channel moved out of it", [&](ChatState& s) { channel(s, reading).parent_id.reset(); }},
          {"someone joins a voice room",
           [&](ChatState& s) { s.voice_rooms[voice].participants.push_back({chat::testing::user(6, "Eduardo Nunes"), false, false}); },
           {"Eduardo Nunes"}},
          {"someone leaves a voice room", [&](ChatState& s) { s.voice_rooms[voice].participants.pop_back(); }, {}, {"Carla Dias"}},
          {"the picture of someone in a voice room arrives",
           [&](ChatState& s) { views::testing::fetched_avatar(s.voice_rooms.get().at(voice).participants[0].user, 200); }},
          {"a microphone muted in the call shown",
           [&](ChatState& s) {
             // The call is on the same voice channel as the room, and its participant carries
             // Bruno's profile id in string form, so the muted microphone belongs to someone the
             // room already lists. No text is expected, because the name stays the same and only
             // the row's drawing changes.
             s.call_ui = CallUi{};
             s.call_ui->channel = voice;
             const UserProfile& bruno = s.voice_rooms.get().at(voice).participants[0].user;
             s.call_ui->snapshot.participants.push_back({.identity = bruno.id.to_string(), .name = bruno.display_name, .muted = true, .deafened = true});
           }},
          {"unread messages in another server", [](ChatState& s) { s.unread[id(60)].count = 4; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {}, {"Criar canal"}},
      });
}

// A server of hundreds of channels with people in a voice room: the view
// built again hands over the runs of entries and the entries of the run
// that holds the room, not every entry, and an entry in a kept run still
// follows what it shows.
TEST(ServerSide, ALongListComparesOnlyTheRunThatCannotBeKept) {
  Sample sm = sample();
  ChatState& s = sm.state;
  std::vector<Channel>& channels = s.server_channels[sm.club];
  std::vector<Id> added;
  // The 500 channels get no parent_id, so they stand outside the categories, and their positions
  // run from 3 to 502. Together with the sample's own they make the 507 entries named below.
  for (std::uint32_t i = 0; i < 500; ++i) {
    Channel c;
    c.id = id(70);
    // Writes i into four bytes of the id, lowest byte first, so that the ids all differ although
    // they start from the same id(70). For i = 300 the bytes are 44, 1, 0 and 0, since 300 = 1 *
    // 256 + 44.
    for (int b = 0; b < 4; ++b) c.id.bytes[10 + b] = static_cast<std::uint8_t>(i >> (8 * b));
    c.guild_id = sm.club;
    c.name = "canal-" + std::to_string(i);
    c.position = static_cast<std::int32_t>(3 + i);
    added.push_back(c.id);
    channels.push_back(std::move(c));
  }
  auto h = sidebar_of(s, 2400);
  // The memo check builds kept parts afresh to compare them, and that work would land in the
  // counters read below. It stays off while they are read and is turned on again for the last
  // step, where only the result matters.
  h.check_memoised(false);  // counts what the view hands over
  h.frame();
  // Cleared after the first frame, which had to build the whole list; what is counted from here on
  // is only the work of the next one. The counters are shared, so they are cleared again before
  // each measurement.
  tk::lazy_work() = {};
  // The state is untouched here: the message is delivered only so that the view is built again.
  // Further down the state is written directly, and the same message makes the next frame pick the
  // change up.
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_LT(tk::lazy_work().diffed, 64u) << "the list, its runs and the room's run, of 507 entries";
  // A category collapsed: the entries after it keep what they built.
  tk::lazy_work() = {};
  s.collapsed_categories.insert(sm.category);
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_FALSE(h.find_text("leituras"));
  EXPECT_LT(tk::lazy_work().built, 8u) << "the category's run, the list and the room's run";
  s.collapsed_categories.erase(sm.category);
  h.check_memoised(true);
  // The ids were added in the order of the loop, so index 40 is the channel named canal-40, at
  // position 43. Only its unread entry changes, while the list of channels stays as it was, so the
  // entry has to notice the change by itself.
  s.unread[added[40]] = UnreadEntry{77, true, sm.club};
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_TRUE(h.find_text("77")) << "canal-40's unread count, in a run that was kept";
  EXPECT_TRUE(h.find_text("Carla Dias")) << "the room's people";
}

// The pointer going down the channel list as the program runs it: each
// entry it lights, and the one it left, are built again while the screen
// around them is kept (its revision held, the memo check comparing it with
// a fresh build all the while), and the window drawn in part shows what it
// shows drawn whole, the owner's edit button on the lit entry included.
TEST(ServerSide, APointerMovedOntoAnotherChannelBuildsThatEntryAndTheOneItLeft) {
  // The sweep runs twice because its two checks get in each other's way: with the memo check on,
  // kept parts are compared with fresh builds, which adds to the builds counted. The limit on
  // builds is therefore asserted only in the second pass, while the pixels and the revision are
  // compared in both.
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    // Here the whole screen runs, not the sidebar alone, so moving the pointer goes through the
    // screen's own handling and drop_hover changes without the test writing it.
    views::testing::Screen screen(views::testing::loaded_conversation().state);
    screen.h.check_memoised(checked);
    // The first callback runs what it is given at once, on the calling thread, and the second does
    // nothing, so the test needs no event loop to get its pictures.
    tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    // Copies of a QImage share their pixels until one is written, so the second image starts with
    // the same size and format but becomes a picture of its own at the first drawing. The pixels
    // hold nothing defined until everything has been drawn once, which happens before the two are
    // compared.
    QImage kept(1280, 800, QImage::Format_ARGB32_Premultiplied), whole(kept);
    const tk::Color background = tk::Color::black();
    const std::optional<tk::Rect> first = screen.h.find_text("boas-vindas");
    const std::optional<tk::Rect> last = screen.h.find_text("avisos");
    ASSERT_TRUE(first && last);
    const float x = first->x + 40;
    // The pointer is parked above the first channel before the first picture is drawn, so that the
    // sweep starts from a settled frame and its first move onto an entry counts as a change.
    screen.h.move_to({x, first->y - 40});
    screen.h.frame();
    const auto present = [&](QImage& into, const tk::Damage& damage) {
      renderer.present(into, screen.h.display_list(screen.h.main()), damage, background);
    };
    // Drawn twice around the wait, because the first drawing can start decodes that finish later.
    // From here on kept is repainted only where a frame reports damage, so a picture arriving late
    // would be missing from it while the image drawn whole shows it, and the comparison would fail
    // for a reason that has nothing to do with the hover.
    present(kept, tk::Damage::everything());
    renderer.images().wait_for_decodes();
    present(kept, tk::Damage::everything());
    const std::uint64_t revision = screen.state().screen_revision;
    std::size_t lit = 0;
    std::optional<Id> hovered = screen.state().drop_hover;
    // Steps of 5 are smaller than an entry, so the pointer cannot jump over one, and several steps
    // fall on the same entry.
    for (float y = first->y; y < last->bottom(); y += 5) {
      SCOPED_TRACE(y);
      tk::lazy_work() = {};
      screen.h.move_to({x, y});
      screen.h.frame();
      // Must come before the early continue: each frame's damage describes only the change since
      // the frame before, so kept has to take every one of them, including those where the hover
      // stays on the same entry.
      present(kept, screen.h.damage(screen.h.main()));
      const std::optional<Id> now = screen.state().drop_hover;
      if (now == hovered) continue;
      // The two entries, the run of entries holding them and the list's
      // two levels; a build of the screen makes some 18.
      if (!checked) EXPECT_LE(tk::lazy_work().built, 6u) << "the entries the hover left and lit, and their list";
      hovered = now;
      // Adds one only when the pointer came onto a channel. Leaving a channel for a place that
      // lights nothing is a change of hover too, but adds nothing.
      lit += now.has_value();
      // The same display list drawn without any limit gives the reference. A part that changed but
      // was left out of the damage shows up as differing pixels in kept.
      present(whole, tk::Damage::everything());
      EXPECT_EQ(views::testing::differing_pixels(kept, whole), 0);
    }
    EXPECT_GE(lit, 5u) << "the pointer went over several channels";
    EXPECT_EQ(screen.state().screen_revision, revision) << "the hover raises no revision";
  }
}

TEST(ServerSide, ClickingAChannelSelectsIt) {
  Sample sm = sample();
  auto h = sidebar_of(sm.state);
  ASSERT_TRUE(h.click_text("leituras"));
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::drag_start);
  // The press carries the channel's id, but at this point nothing is open yet. The message is
  // moved from in the next step, so its checks have to come first.
  EXPECT_EQ(sent[0].arg<Id>(), sm.reading);
  // The press starts a possible drag; the release the screen listens for opens it.
  chat_update(sm.state, std::move(sent[0]));
  chat_update(sm.state, ChatMessage{MessageTag::drop, {}});
  EXPECT_EQ(sm.state.open_conversation, sm.reading);
}

TEST(ServerSide, CollapsedCategoriesKeepOnlyTheOpenChannel) {
  Sample sm = sample();
  // The sample has boas-vindas open, and all three channels looked up below belong to this
  // category. Collapsing it must hide the other two without taking the open one off the list.
  sm.state.collapsed_categories.insert(sm.category);
  auto h = sidebar_of(sm.state);
  EXPECT_TRUE(h.find_text("boas-vindas")) << "open, so still shown";
  EXPECT_FALSE(h.find_text("leituras"));
  EXPECT_FALSE(h.find_text("spoilers"));
}

TEST(ServerSide, OnlyManagersMayCreateAndDropAtTheEnd) {
  Sample sm = sample();
  // In the sample the user owns the server, and that alone is enough for the button. Giving the
  // server to someone else takes the right away, and the manage_channels permission by itself
  // brings it back, so the two ways to the right are tested apart.
  sm.state.servers[0].owner_id = id(9);
  auto h = sidebar_of(sm.state);
  EXPECT_FALSE(h.find_text("Criar canal"));
  sm.state.server_permissions[sm.club] = records::role_permission::manage_channels;
  auto manager = sidebar_of(sm.state);
  EXPECT_TRUE(manager.find_text("Criar canal"));
}

TEST(ServerSide, AChannelsMenuHangsFromItsEntry) {
  Sample sm = sample();
  // The second value is move_open: false shows the menu's actions, true the list of places the
  // channel can move to.
  sm.state.channel_menu = ChannelMenu{sm.reading, false};
  auto h = sidebar_of(sm.state);
  for (const char* text : {"Marcar como lido", "Silenciar canal", "Editar canal", "Mover para", "Apagar canal"})
    EXPECT_TRUE(h.find_text(text)) << text;
  EXPECT_GT(h.find_text("Marcar como lido")->y, h.find_text("leituras")->y) << "below its entry";
  ASSERT_TRUE(h.click_text("Apagar canal"));
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arg<ChannelMenuMessage>().kind, ChannelMenuMessage::Kind::remove);
  // The remove message was read but not applied, so the state still holds the menu open and a
  // press outside has something to close. The point lies 4 from the right edge and 20 above the
  // bottom of the 760 high view. As published returned the earlier message already, the count of
  // one below covers this press alone.
  h.click({width - 4, 740});
  sent = published(h);
  ASSERT_EQ(sent.size(), 1u) << "a press outside dismisses the menu and clicks nothing else";
  EXPECT_EQ(sent[0].arg<ChannelMenuMessage>().kind, ChannelMenuMessage::Kind::close);

  // The list of places takes the place of the actions in the menu, which is why "Editar canal" has
  // to be gone.
  sm.state.channel_menu->move_open = true;
  auto moving = sidebar_of(sm.state);
  EXPECT_TRUE(moving.find_text("Sem categoria"));
  EXPECT_TRUE(moving.find_text("Salas")) << "categories as stored, not upper-cased";
  EXPECT_FALSE(moving.find_text("Editar canal"));

  // move_open is still true here, so the missing "Sem categoria" shows that the list of places
  // asks for the right to manage as well, and not just the entry that leads to it.
  sm.state.servers[0].owner_id = id(9);
  auto member = sidebar_of(sm.state);
  EXPECT_TRUE(member.find_text("Marcar como lido"));
  EXPECT_FALSE(member.find_text("Editar canal")) << "only managers edit, move and delete";
  EXPECT_FALSE(member.find_text("Sem categoria"));
}

// In the sidebar of the widest window the count of people online and of
// members shows whole, in every language.
TEST(ServerSide, TheMemberCountShowsWholeInTheWidestSidebar) {
  const float widest = left_column_width(1920);
  // Goes over the languages by their number, 0 to 6. A language added after these is covered only
  // once the limit is raised.
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    Sample sm = sample();
    auto h = harness([&] { return sidebar_view(sm.state, widest); }, {widest, 760});
    // Taken from the same label function in the language just set, so the test follows the
    // translations and needs no copy of each.
    const std::string count = online_member_count_label(2, 128);
    // Asks for the text as it was drawn. A look-up with find_text would not do, because it finds a
    // text by its full words even where the drawn one is cut with an ellipsis, as the test of cut
    // titles relies on.
    std::vector<std::string> drawn;
    for (const auto& t : views::testing::drawn_text_runs(h, false)) drawn.push_back(t.text);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), count), drawn.end()) << count << " in " << int(language) << ": shown whole";
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(ServerSide, TheHeaderCountsMembersAndOpensTheMenuInviteAndMute) {
  Sample sm = sample();
  auto h = sidebar_of(sm.state);
  EXPECT_TRUE(h.find_text("Clube do Livro"));
  EXPECT_TRUE(h.find_text("2 online · 128 membros"));
  EXPECT_TRUE(h.find_text("Nível 2"));
  ASSERT_TRUE(h.click_text("Clube do Livro"));
  ASSERT_TRUE(h.click_text("Convidar"));
  ASSERT_TRUE(h.click_text("Silenciar"));
  // The three clicks are collected in one go, and the messages come in the order of the clicks.
  // None was applied, so the mute button still reads "Silenciar" when it is pressed after the
  // menu's message.
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].tag, MessageTag::server_menu);
  EXPECT_TRUE(sent[0].arg<BoolId>().flag);
  EXPECT_EQ(sent[0].arg<BoolId>().id, sm.club);
  EXPECT_EQ(sent[1].tag, MessageTag::copy_server_invite);
  EXPECT_EQ(sent[2].tag, MessageTag::set_conversation_mute);
  EXPECT_EQ(sent[2].arg<Id>(), sm.club);

  // The second half starts from the opposite of each thing: the menu open, the server muted and no
  // boost. The same click on the name now publishes a false flag, and level 0 draws no level label
  // at all.
  sm.state.server_menu = sm.club;
  sm.state.mutes[sm.club] = std::nullopt;
  sm.state.muted_chats.insert(sm.club);
  sm.state.servers[0].boost_level = 0;
  auto again = sidebar_of(sm.state);
  EXPECT_TRUE(again.find_text("Reativar"));
  EXPECT_FALSE(again.find_text("Nível 0"));
  ASSERT_TRUE(again.click_text("Clube do Livro"));
  EXPECT_FALSE(published(again).at(0).arg<BoolId>().flag) << "a second press closes the menu";
}

// In the narrowest sidebar, and in languages with longer words, the
// header's buttons keep their labels on one line, whole, inside the sidebar.
TEST(ServerSide, TheHeaderButtonsKeepTheirWordsWholeInTheNarrowestSidebar) {
  const float narrowest = left_column_width(800);
  for (auto language : {settings::Language::pt_br, settings::Language::ru, settings::Language::de}) {
    i18n::set_current_language(language);
    for (bool muted : {false, true}) {
      // At the largest text size too, where a label that finds no room ends in "…".
      for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
        Sample sm = sample();
        if (muted) sm.state.muted_chats.insert(sm.club);
        // The text size has to be set both in the state's preferences and in the theme handed to
        // the harness, with the same value: 130 in the preferences is a factor of 1.3 in the
        // theme.
        sm.state.prefs.text_scale = text_scale;
        views::testing::prepare_text();
        tk::Theme theme = ui::product_toolkit_theme(ui::default_accent);
        theme.set_text_scale(text_scale / 100.f);
        auto h = tk::testing::for_view<ChatMessage>([&] { return sidebar_view(sm.state, narrowest); }, {narrowest, 760}, theme);
        for (const auto& run : views::testing::drawn_text_runs(h)) {
          // Leaves out what starts below 300, so the list under the header plays no part, and
          // boxes taller than three lines of 13 with a line height of 1.3: 50.7 at 100 and 65.9 at
          // 130.
          if (run.box.y > 300 || run.box.height > 3 * 13 * 1.3f * text_scale / 100.f) continue;
          // A button is known by the first three bytes of its label, so that one cut short is
          // still found and measured. In Russian, where a letter takes two bytes in UTF-8, that is
          // a letter and a half; the comparison is by bytes, so it still works.
          const bool button = run.text.starts_with(i18n::tr("Convidar").substr(0, 3)) ||
                              run.text.starts_with(i18n::tr(muted ? "Reativar" : "Silenciar").substr(0, 3));
          if (!button) continue;
          // The limit lies halfway between one line and two. At 100 a line is 13 * 1.3 = 16.9
          // high, two are 33.8 and the limit is 25.35, which leaves room for rounding and for
          // fonts with taller lines. The other one-line checks use the same factor of 1.5 with
          // their own text size.
          EXPECT_LT(run.box.height, 13 * 1.3f * 1.5f * text_scale / 100.f) << run.text << ": one line at " << text_scale;
          EXPECT_LE(run.box.right(), narrowest) << run.text << " at " << text_scale;
        }
        if (text_scale == 100) {
          for (const char* text : {"Convidar", muted ? "Reativar" : "Silenciar"}) EXPECT_TRUE(h.find_text(i18n::tr(text))) << text;
          if (language == settings::Language::pt_br && !muted) views::testing::save_png(h, "chat_sidebar_narrowest");
        }
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// A name of the longest kind (100 characters) for the server, a channel and
// a category ends in an ellipsis where its line has no room left: the menu's
// chevron after the server's name, and the unread count and the pencil of a
// hovered channel, stay whole beside them, inside the sidebar; in the
// channel's menu the category takes one line.
TEST(ServerSide, HundredCharacterNamesEndInAnEllipsisBesideWhatStaysWhole) {
  // Both names come to exactly 100 characters: 61 of words and 39 of filling here, 56 and 44 in
  // the channel's name. The filling has no spaces, so the name cannot be broken into lines near
  // its end.
  const std::string server_name = std::string("Servidor dos amigos que jogam nas sextas à noite e conversam ") + std::string(39, 'x');
  const std::string channel_name = "conversas-sobre-trilhas-e-acampamentos-no-fim-de-semana-" + std::string(44, 'y');
  for (const float at : {width, left_column_width(800)}) {
    SCOPED_TRACE(at);
    Sample sm = sample();
    sm.state.servers[0].name = server_name;
    for (Channel& c : sm.state.server_channels[sm.club])
      if (c.id == sm.reading) c.name = channel_name;
    sm.state.drop_hover = sm.reading;  // the pointer on it: its pencil shows
    auto h = harness([&] { return sidebar_view(sm.state, at); }, {at, 760});
    const auto runs = views::testing::drawn_text_runs(h);
    // Finds the drawn run of a name that may be cut. isolated_name can put something before the
    // name, so the start searched for is whatever precedes it plus the name's first 8 bytes, such
    // as "Servidor". Those bytes must be plain letters, or a character could be split.
    const auto run = [&](const std::string& name) {
      const std::string whole = chat::isolated_name(name);
      const std::string start = whole.substr(0, whole.find(name) + 8);
      return std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.text.starts_with(start); });
    };
    // Icons are drawn as text, so a chevron or a pencil can be found like a word. The same icon or
    // number may occur elsewhere in the sidebar, so it counts only when its centre is less than 12
    // above or below that of the given line.
    const auto beside = [&](const tk::Rect& line, const std::string& text) {
      return std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
        return r.text == text && std::abs(r.box.center().y - line.center().y) < 12;
      });
    };
    const auto server = run(server_name);
    ASSERT_NE(server, runs.end());
    EXPECT_TRUE(server->text.ends_with("…")) << server->text;
    const auto chevron = beside(server->box, ui::icon_text(assets::icon_chevron_down));
    ASSERT_NE(chevron, runs.end()) << "the menu's chevron on the name's line";
    EXPECT_GE(chevron->box.x, server->box.right()) << "after the name, not under it";
    EXPECT_LE(chevron->box.right(), at);

    const auto channel = run(channel_name);
    ASSERT_NE(channel, runs.end());
    EXPECT_TRUE(channel->text.ends_with("…")) << channel->text;
    const auto count = beside(channel->box, "7");
    const auto pencil = beside(channel->box, ui::icon_text(assets::icon_pencil));
    ASSERT_NE(count, runs.end()) << "the unread count on the channel's line";
    ASSERT_NE(pencil, runs.end()) << "the pencil on the channel's line";
    // Together with the next two checks this fixes the order along the line: name, count, pencil,
    // sidebar's edge, with none over another.
    EXPECT_GE(count->box.x, channel->box.right());
    EXPECT_GE(pencil->box.x, count->box.right());
    EXPECT_LE(pencil->box.right(), at);
    if (at == width) views::testing::save_png(h, "chat_sidebar_long_names");

    // Its menu's list of places to move it to: a category of the longest
    // name takes one line there too.
    const std::string category_name = "Eventos e encontros do grupo de trilhas " + std::string(60, 'z');
    for (Channel& c : sm.state.server_channels[sm.club])
      if (c.id == sm.category) c.name = category_name;
    // The menu opens straight on its list of places. That needs a new harness, and the runs read
    // above stay those of the view without a menu.
    sm.state.channel_menu = ChannelMenu{sm.reading, true};
    auto moving = harness([&] { return sidebar_view(sm.state, at); }, {at, 760});
    const auto listed = views::testing::drawn_text_runs(moving);
    const auto place = std::find_if(listed.begin(), listed.end(), [](const auto& r) { return r.text.starts_with("Eventos e"); });
    ASSERT_NE(place, listed.end());
    EXPECT_TRUE(place->text.ends_with("…")) << place->text;
    // The text here is of size 14, so a line is 18.2 high, two are 36.4 and the limit is 27.3.
    EXPECT_LT(place->box.height, 14 * 1.3f * 1.5f) << "one line";
    EXPECT_LE(place->box.right(), at);
  }
}

TEST(ServerSide, WithoutAServerOnlyTheDividerIsLeft) {
  Sample sm = sample();
  // No server of the sample has this id. The sidebar has to cope with a selected server it cannot
  // find, and must not fall back to another one's header or channels.
  sm.state.selected_server = id(99);
  auto h = sidebar_of(sm.state);
  EXPECT_FALSE(h.find_text("Clube do Livro"));
  EXPECT_FALSE(h.find_text("boas-vindas"));
}

TEST(HomeSide, ListsPinnedThenRecentConversationsWithTheirPreviews) {
  Sample sm = sample();
  sm.state.home_selected = true;
  sm.state.selected_server = id(40);  // the home side wins
  auto h = sidebar_of(sm.state, 900);
  // The previews come in several forms: a message in a group starts with its author's name, one's
  // own with "Você:", an attachment is named by a word, and someone typing takes the preview's
  // place.
  for (const char* text : {"Início", "Novo grupo", "Conversas", "Amigos", "Fixadas", "Recentes", "Ana Souza",
                           "Trilha de sábado", "Grupo", "Davi Rocha: Levo o café…", "digitando…", ":gato: kkkk", "Anexo",
                           "Bom dia! Tudo certo para…", "Você: Combinado, até lá!", "Bruno Lima, Carla Dias"})
    EXPECT_TRUE(h.find_text(text)) << text;
  EXPECT_FALSE(h.find_text("Mandei o arquivo agora há pouco")) << "someone typing hides the preview";
  EXPECT_LT(h.find_text("Fixadas")->y, h.find_text("Ana Souza")->y);
  EXPECT_LT(h.find_text("Ana Souza")->y, h.find_text("Recentes")->y);
  EXPECT_TRUE(h.find_text("14")) << "the group's count";
  views::testing::save_png(h, "chat_sidebar_home");
}

// In the narrowest sidebar the home header's new group button keeps its
// label on one line beside the title, inside the sidebar, in every
// language. With the largest text the narrowest sidebar keeps the button's
// glyph, its label in the tooltip, and a sidebar wide enough the label.
TEST(HomeSide, TheNewGroupButtonStaysOnOneLineInTheNarrowestSidebar) {
  const float narrowest = left_column_width(800);
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    // The size and the width go together: normal and largest text in the narrowest sidebar, then
    // the largest text in the widest one. Only the middle pair may drop the label.
    for (const auto& [text_scale, width] : {std::pair{std::uint16_t{100}, narrowest}, std::pair{std::uint16_t{130}, narrowest},
                                            std::pair{std::uint16_t{130}, left_column_width(1920)}}) {
      SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale << " in " << width);
      const float scale = text_scale / 100.f;
      Sample sm = sample();
      sm.state.home_selected = true;
      sm.state.prefs.text_scale = text_scale;
      auto h = harness([&] { return sidebar_view(sm.state, width); }, {width, 760}, text_scale);
      // The button's label has a translation of its own, looked up with a context, while the
      // tooltip further down uses the plain "Novo grupo". The two can differ in a language, so one
      // cannot stand in for the other.
      const std::string title_text = i18n::tr("Início"), button_text = i18n::tr_with_context("início|Novo grupo");
      const auto title = h.find_text(title_text);
      // Looked up by id because the label may be missing, which leaves no text to search for.
      const auto button = h.find_id("home-new-group");
      ASSERT_TRUE(title && button);
      EXPECT_LT(title->height, 16.5f * 1.3f * scale * 1.5f) << title_text << ": one line";
      EXPECT_LE(title->right(), button->x) << title_text << " beside the button";
      EXPECT_LT(button->bottom(), 60) << "in the header";
      EXPECT_LE(button->right(), width);
      if (language == static_cast<std::uint8_t>(settings::Language::ru) && width == narrowest)
        views::testing::save_png(h, text_scale == 100 ? "chat_sidebar_home_narrowest_ru" : "chat_sidebar_home_narrowest_130_ru");
      auto label = h.find_text(button_text);
      if (label && !button->intersects(*label)) label.reset();  // a group's tag in the list
      // At the largest size in the narrowest sidebar both outcomes are accepted: a label that
      // shows has to fit inside the button, and one that does not must be in the tooltip. In the
      // other two cases a missing label fails the test.
      if (text_scale == 100 || width > narrowest) ASSERT_TRUE(label) << button_text << ": the label where there is room";
      if (label) {
        EXPECT_LT(label->height, 13 * 1.3f * scale * 1.5f) << button_text << ": one line";
        EXPECT_TRUE(button->contains(*label)) << button_text;
      } else {
        // The tooltip shows only after the pointer has rested on the button, so the harness's
        // clock is moved on by a second before the text is looked for.
        h.move_to(button->center());
        h.advance(std::chrono::seconds(1));
        EXPECT_TRUE(h.find_text(i18n::tr("Novo grupo"))) << "the glyph alone, its label in the tooltip";
      }
      // Clicks the button's box and not its label, so the same step works when only the glyph is
      // left.
      h.click(button->center());
      const auto sent = published(h);
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back().tag, MessageTag::group_dialog_first);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The two tabs of the home side keep their labels whole and on one line in
// the narrowest sidebar, in every language.
TEST(HomeSide, TheTabLabelsStayWholeOnOneLineInTheNarrowestSidebar) {
  const float narrowest = left_column_width(800);
  for (settings::Language language : {settings::Language::pt_br, settings::Language::en, settings::Language::es, settings::Language::ja,
                                       settings::Language::ru, settings::Language::de, settings::Language::fr})
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "with a friend request's count" : "without a count");
    i18n::set_current_language(language);
    Sample sm = sample();
    sm.state.home_selected = true;
    // An incoming request puts a count on the "Amigos" tab, which takes room from its label. Each
    // language is therefore tested with and without it.
    if (asked) sm.state.relationships.push_back({chat::testing::user(20, "Gil"), records::RelationshipKind::incoming});
    auto h = harness([&] { return sidebar_view(sm.state, narrowest); }, {narrowest, 760});
    // The two tabs share the width evenly: "Conversas" has to end before the middle, "Amigos"
    // before the right edge.
    for (auto [text, tab_end] : {std::pair{"Conversas", narrowest / 2}, std::pair{"Amigos", narrowest}}) {
      const auto at = h.find_text(i18n::tr(text));
      ASSERT_TRUE(at) << int(language) << " " << text;
      EXPECT_LT(at->height, 13 * 1.3f * 1.5f) << i18n::tr(text) << ": one line";
      EXPECT_LE(at->right(), tab_end) << i18n::tr(text) << ": inside its tab";
    }
    std::vector<std::string> drawn;
    for (const auto& t : views::testing::drawn_text_runs(h, false)) drawn.push_back(t.text);
    for (const char* text : {"Conversas", "Amigos"}) {
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), i18n::tr(text)), drawn.end()) << i18n::tr(text) << ": shown whole";
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// A conversation's title is cut only where its row has no room left, and
// then ends in an ellipsis; the group tag and the time beside it stay whole.
TEST(HomeSide, TitlesAreCutOnlyWhereTheRowHasNoRoom) {
  // The cases pair a width with a title so that both reasons for a cut occur: a title that fits at
  // 302 is cut in the narrowest sidebar, and a longer one is cut at 302 too.
  struct Case {
    float width;
    const char* title;
    bool cut;
  };
  const Case cases[] = {
      {width, "Trilha de sábado", false},
      {left_column_width(800), "Trilha de sábado", true},
      {width, "Trilha de sábado com o clube inteiro e os amigos", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(int(c.width)));
    Sample sm = sample();
    sm.state.home_selected = true;
    for (Channel& conversation : sm.state.conversations)
      if (conversation.id == sm.group) conversation.name = c.title;
    auto h = harness([&] { return sidebar_view(sm.state, c.width); }, {c.width, 900});
    const auto runs = views::testing::drawn_text_runs(h);
    const auto run = [&](const std::string& start) {
      return std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.text.starts_with(start); });
    };
    // The title is drawn as its own run of text, isolated from what follows.
    const std::string whole = chat::isolated_name(c.title);
    // Whatever isolated_name puts before the title plus the title's first three bytes: enough to
    // find the run, and short enough to match after a cut.
    const auto title = run(whole.substr(0, whole.find(c.title) + 3));
    ASSERT_NE(title, runs.end());
    EXPECT_EQ(title->text.ends_with("…"), c.cut) << title->text;
    // A title that is not cut has to be drawn with everything isolated_name puts around it, not
    // just with its own words.
    if (!c.cut) EXPECT_EQ(title->text, whole);
    // Found by the full title even when the drawn one is cut. Only its height in the list is used,
    // to pick the tag and the time on the same line.
    const tk::Rect row = *h.find_text(c.title);
    const auto tag = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
      return r.text == i18n::tr("Grupo") && std::abs(r.box.center().y - row.center().y) < 12;
    });
    ASSERT_NE(tag, runs.end()) << "the group tag on the title's line";
    EXPECT_GE(tag->box.x, title->box.right()) << "after the title, not over it";
    EXPECT_LE(tag->box.right(), c.width);
    for (const auto& r : runs) {
      // The time is recognised as a run on the title's line with a colon in it. A line whose time
      // has no colon, such as a day's name, is passed over without failing.
      if (std::abs(r.box.center().y - row.center().y) > 12 || r.text.find(':') == std::string::npos) continue;
      // The time is of size 11.5: a line is 14.95 high, two are 29.9 and the limit is 22.4.
      EXPECT_LT(r.box.height, 11.5f * 1.3f * 1.5f) << r.text << ": the time on one line";
      EXPECT_LE(r.box.right(), c.width);
    }
  }
}

// A last message of several lines previews on one line, whatever ends its
// lines: a line feed, a carriage return (text written elsewhere with CRLF)
// or a Unicode line or paragraph separator.
TEST(HomeSide, EveryKindOfLineBreakPreviewsOnOneLine) {
  const char* const breaks[] = {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\v", "\f"};
  for (const char* line_break : breaks) {
    // PrintToString writes control characters as escapes, so a failure names the line break
    // instead of printing one.
    SCOPED_TRACE(::testing::PrintToString(std::string(line_break)));
    Sample sm = sample();
    sm.state.home_selected = true;
    for (Channel& conversation : sm.state.conversations)
      if (conversation.id == sm.ana) conversation.last_message->content = std::string("um") + line_break + "dois";
    auto h = sidebar_of(sm.state, 900);
    const auto runs = views::testing::drawn_text_runs(h);
    const auto preview = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("um"); });
    ASSERT_NE(preview, runs.end());
    // Exactly one space stands for the break, also for a carriage return followed by a line feed,
    // which must not become two.
    EXPECT_EQ(preview->text, "um dois");
    EXPECT_LT(preview->box.height, 12.5f * 1.3f * 1.5f) << "one line";
  }
}

// The conversation rows are kept from frame to frame: each follows a change
// of anything it shows while the list is on screen.
TEST(HomeSide, RowsFollowEverythingTheyShow) {
  Sample sm = sample();
  sm.state.home_selected = true;
  const auto conversation = [](ChatState& s, const Id& c) -> Channel& {
    for (Channel& ch : s.conversations)
      if (ch.id == c) return ch;
    throw std::logic_error("a conversation of the sample");
  };
  // Renaming goes through the recipient's profile because the rows take names from there: a
  // conversation with one person shows that person's name as its title, and a group's preview
  // starts with its author's.
  const auto recipient = [&](ChatState& s, const Id& c, const Id& user) -> UserProfile& {
    for (UserProfile& r : conversation(s, c).recipients)
      if (r.id == user) return r;
    throw std::logic_error("a person of the conversation");
  };
  const Id ana = sm.ana, trail = sm.group;
  // The typing entry ends at Instant::max(), so it cannot run out while the case is being checked.
  // In the language case only the words around a message change: "Você:" becomes "You:", while the
  // message itself stays in Portuguese.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return sidebar_view(s, width); }, {width, 900},
      {
          {"the name", [&](ChatState& s) { recipient(s, ana, id(2)).display_name = "Ana Prado"; }, {"Ana Prado"},
           {"Ana Souza"}},
          {"the picture", [&](ChatState& s) { views::testing::fetched_avatar(recipient(s, ana, id(2))); }},
          {"the presence", [](ChatState& s) { s.user_statuses[id(2)] = UserStatus::do_not_disturb; }},
          {"the author of a group's last message renamed",
           [&](ChatState& s) { recipient(s, trail, id(5)).display_name = "Davi R."; }, {},
           {"Davi Rocha: Levo o café…"}},
          {"a new last message", [&](ChatState& s) { conversation(s, ana).last_message->content = "Até amanhã"; },
           {"Até amanhã"}, {"Você viu o capítulo novo?"}},
          {"someone typing", [&](ChatState& s) { s.typing[ana] = {TypingEntry{id(2), Instant::max()}}; }, {},
           {"Você viu o capítulo novo?"}},
          {"unread messages", [&](ChatState& s) { s.unread[ana].count = 5; }, {"5"}},
          {"muted", [&](ChatState& s) { s.muted_chats.insert(ana); s.mutes[ana] = std::nullopt; }},
          {"opened", [&](ChatState& s) { s.open_conversation = ana; }},
          {"its menu", [&](ChatState& s) { s.conversation_menu = ana; }, {"Desafixar do topo"}},
          {"a group's picture",
           [&](ChatState& s) { s.group_icon_images[trail].image = views::testing::solid_picture(30, 160, 90); }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); },
           {"You: Combinado, até lá!", "typing…", "Attachment"}, {"digitando…"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

TEST(HomeSide, ChipsCountUnreadConversationsOfTheirKind) {
  Sample sm = sample();
  sm.state.home_selected = true;
  auto h = sidebar_of(sm.state, 900);
  ASSERT_TRUE(h.click_text("Não lidas"));
  ASSERT_TRUE(h.click_text("Privadas"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 2u);
  // The chips send the number of their filter, 1 for unread and 2 for private ones. The clicks are
  // not applied, so the list still shows all conversations when the count is read below.
  EXPECT_EQ(sent[0].tag, MessageTag::home_filter);
  EXPECT_EQ(sent[0].arg<std::uint8_t>(), 1);
  EXPECT_EQ(sent[1].arg<std::uint8_t>(), 2);
  // Counts conversations, not messages: the trail group adds one here although 14 of its messages
  // are unread.
  EXPECT_TRUE(h.find_text("3")) << "all: Ana, the trail group and Eduardo";
}

TEST(HomeSide, RowsOpenConversationsAndShowTheirMenu) {
  Sample sm = sample();
  sm.state.home_selected = true;
  auto h = sidebar_of(sm.state, 900);
  ASSERT_TRUE(h.click_text("Trilha de sábado"));
  // This row belongs to the conversation with id 17. The right button asks for its menu and must
  // not open it too, so two messages are expected in all, one for each row.
  const tk::Rect row = *h.find_text("Fabiana Prado");
  h.move_to({row.x, row.y});
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].tag, MessageTag::open_dm);
  EXPECT_EQ(sent[0].arg<Id>(), sm.group);
  EXPECT_EQ(sent[1].tag, MessageTag::conversation_menu);
  EXPECT_EQ(sent[1].arg<std::optional<Id>>(), id(17));

  // Ana's conversation is pinned in the sample, so its menu offers to unpin it.
  sm.state.conversation_menu = sm.ana;
  auto menu = sidebar_of(sm.state, 900);
  EXPECT_TRUE(menu.find_text("Desafixar do topo"));
  EXPECT_TRUE(menu.find_text("Silenciar"));
  ASSERT_TRUE(menu.click_text("Marcar como lida"));
  sent = published(menu);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::mark_conversation_read);
  EXPECT_EQ(sent[0].arg<Id>(), sm.ana);
}

TEST(HomeSide, EmptyListsSayWhy) {
  Sample sm = sample();
  sm.state.home_selected = true;
  // Filter 3 keeps groups only, so taking both groups out leaves it nothing to show while other
  // conversations remain.
  sm.state.home_filter = 3;
  // The order matters: once the entry at index 1 is gone the later ones move up by one, so index 5
  // in the next line is the entry that stood at 6. Both depend on the order of the sample's
  // conversations.
  sm.state.conversations.erase(sm.state.conversations.begin() + 1);  // the trail group
  sm.state.conversations.erase(sm.state.conversations.begin() + 5);  // the family group
  auto h = sidebar_of(sm.state);
  EXPECT_TRUE(h.find_text("Nada neste filtro."));
  EXPECT_FALSE(h.find_text("Fixadas")) << "pins show only under all";
  // The filter is still 3, so the text for having no conversations at all has to win over the one
  // for an empty filter.
  sm.state.conversations.clear();
  auto empty = sidebar_of(sm.state);
  EXPECT_TRUE(empty.find_text("Suas conversas aparecem aqui."));
  EXPECT_FALSE(empty.find_text("Todas")) << "no chips without conversations";
  EXPECT_FALSE(empty.find_text("Nada neste filtro."));
}

}  // namespace
}  // namespace tegul::chat::views
