// The side panel beside the conversation, driven through the whole chat
// screen: which panel the situation shows, the server and group member
// lists, the details of a direct conversation with its tabs, the friends'
// voice rooms and the panels of a docked call.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/avatars.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/views/people/details_parts.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "themes/pictures.hpp"
#include "tk/widget/space.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using records::RelationshipKind;
using views::testing::person;
using views::testing::home_on;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

// A call connected in the open direct conversation with Ana, docked in it.
Sample docked_call(settings::CallLayout layout) {
  // The call docks because its channel equals the open conversation, both id 10, and it is
  // connected and live. Cases below undo this by setting dialing or opening another conversation,
  // so keep the two ids equal here. Tests that move the call to a group must change both.
  Sample sm = home_on(id(10));
  CallUi call;
  call.channel = id(10);
  call.title = "Ana Souza";
  call.snapshot.connected = true;
  call.live = true;
  sm.state.call_ui = call;
  sm.state.prefs.call_layout = layout;
  return sm;
}

// Tests often call this once and drop the result, so that the next call returns just what the
// following click sent. Without that first call, out[0] could belong to something published while
// the widget was being built.
std::vector<ChatMessage> pressed(tk::testing::Harness& h) { return views::testing::published(h); }

// The panel alone, as the layout gives it its width, where no other part of
// the screen shows the same texts.
tk::testing::Harness panel_alone(const ChatState& s, float width = 280) {
  // A situation without a panel yields no widget. An empty space stands in for it, so lookups
  // simply find nothing instead of reading an empty optional. The harness builds its view from the
  // caller's state by reference, so that state must outlive the harness returned here.
  return views::testing::harness([&s, width] { return members_panel_view(s, width).value_or(tk::space()); }, {width, 800});
}

// Each case builds its own state and screen, then looks for all six panel ids. A case therefore
// fails both when its panel is missing and when a second one shows beside it.
TEST(MembersPanel, TheSituationPicksThePanel) {
  struct Case {
    const char* what;
    std::function<Sample()> make;
    std::optional<std::string> panel;  // the id of the panel shown; none: no panel
  };
  // Where several conditions hold at once, the rows record which one wins. The friends tab beats
  // the open direct conversation, and a docked call beats the details panel. A new panel needs its
  // id in the list below as well, or its presence in the wrong case goes unnoticed.
  const std::vector<Case> cases{
      {"a server", [] { return sample(); }, "members-panel"},
      {"a group", [] { return home_on(id(15)); }, "group-members-panel"},
      {"a direct conversation", [] { return home_on(id(10)); }, "details-panel"},
      {"the friends tab",
       [] {
         Sample sm = home_on(id(10));
         sm.state.sidebar_tab = 1;
         return sm;
       },
       "voice-rooms-panel"},
      {"hidden",
       [] {
         Sample sm = sample();
         sm.state.prefs.show_members = false;
         return sm;
       },
       std::nullopt},
      {"a docked call on the side, even hidden",
       [] {
         // In the side layout the panel holds the conversation itself, so the preference that
         // hides the other panels must not remove it.
         Sample sm = docked_call(settings::CallLayout::side);
         sm.state.prefs.show_members = false;
         return sm;
       },
       "call-chat-panel"},
      {"a docked call on top", [] { return docked_call(settings::CallLayout::top); }, "call-people-panel"},
      {"a docked call on top, hidden",
       [] {
         // The faces layout shares the people panel with the top layout, and here the hide
         // preference does apply. The same preference thus has opposite results in the side and
         // the faces layouts.
         Sample sm = docked_call(settings::CallLayout::faces);
         sm.state.prefs.show_members = false;
         return sm;
       },
       std::nullopt},
      {"a docked call on the stage", [] { return docked_call(settings::CallLayout::stage); }, std::nullopt},
      {"a ringing call is not docked",
       [] {
         // The stage layout is chosen on purpose: a docked call there shows no panel at all.
         // Finding the details panel is then proof that the ringing call was not taken as docked.
         Sample sm = docked_call(settings::CallLayout::stage);
         sm.state.call_ui->dialing = true;
         return sm;
       },
       "details-panel"},
      {"a call of another conversation is not docked",
       [] {
         // The call stays in id 10 while the group, id 15, is open. As with ringing, the stage
         // layout would leave no panel if the call counted as docked, so the group's member panel
         // proves that it does not.
         Sample sm = docked_call(settings::CallLayout::stage);
         sm.state.open_conversation = id(15);
         return sm;
       },
       "group-members-panel"},
  };
  const std::vector<std::string> panels{"members-panel", "group-members-panel", "details-panel", "voice-rooms-panel",
                                        "call-chat-panel", "call-people-panel"};
  for (const Case& c : cases) {
    Screen screen(c.make().state);
    // An empty optional equals none of the names, so for the cases without a panel this expects
    // all six to be absent.
    for (const std::string& panel : panels)
      EXPECT_EQ(screen.h.find_id(panel).has_value(), c.panel == panel) << c.what << ": " << panel;
  }
}

TEST(MembersPanel, TheHeaderOffersThePanelOnlyWhereItFits) {
  for (const bool fits : {true, false}) {
    Sample server = sample(), direct = home_on(id(10));
    // The header does not measure the window itself here: it reads this flag from the state. Both
    // headers get 900 px in either round, so the flag is what decides whether the toggle appears.
    server.state.side_panel_fits = direct.state.side_panel_fits = fits;
    auto in_server = views::testing::harness([&] { return conversation_header_view(server.state, 900); }, {900, 64});
    auto in_direct = views::testing::harness([&] { return conversation_header_view(direct.state, 900); }, {900, 64});
    // Each toggle is found by its glyph's press: the members toggle ends the server's row.
    pressed(in_server);
    // The press lands at x 871, which is 29 px from the right edge, and halfway down the 64 px
    // header. Moving or resizing the last button of the row means changing this point, here and
    // for the direct conversation.
    in_server.click({900 - 12 - 17, 32});
    const auto out = pressed(in_server);
    // Where the panel does not fit, the press may hit nothing or another button. The emptiness
    // check must come before out[0] is read, and the tag is compared so that another button's
    // message does not count as the toggle.
    EXPECT_EQ(!out.empty() && out[0].tag == MessageTag::toggle_members, fits) << fits;
    pressed(in_direct);
    in_direct.click({900 - 12 - 17, 32});
    const auto direct_out = pressed(in_direct);
    EXPECT_EQ(!direct_out.empty() && direct_out[0].tag == MessageTag::toggle_members, fits) << fits;
  }
}

TEST(MembersPanel, ShowsOnlyWhereTheWindowLeavesTheConversationItsRoom) {
  // The two windows lie on either side of the limit: at 1280 px the panel still has room, at 1100
  // px it gives way to the conversation although the preference to show it is unchanged.
  Screen wide(sample().state, {1280, 800});
  ASSERT_TRUE(wide.h.find_id("members-panel"));
  EXPECT_TRUE(wide.h.find_text("Membros · 128")) << "the server counts more members than are loaded";
  Screen narrow(sample().state, {1100, 800});
  EXPECT_FALSE(narrow.h.find_id("members-panel"));
  ASSERT_TRUE(wide.h.click_id("members-hide"));
  EXPECT_FALSE(wide.state().prefs.show_members);
  EXPECT_FALSE(wide.h.find_id("members-panel"));
  // One action in total since the screen was made. Hiding the panel must save the choice once,
  // with no further request beside it.
  EXPECT_EQ(wide.actions().size(), 1u) << "the choice is saved";
}

// A server whose members fill sections by hoisted role and presence.
Sample crowded_server() {
  // The four members are placed so that each lands by a different rule. Ana goes under her hoisted
  // role, Bruno and Lia under Online and Carla under Offline, which gives the headings 1, 2 and 1
  // that the tests look for. Adding a member here changes those counts.
  Sample sm = sample();
  ChatState& s = sm.state;
  records::Role mods{};
  mods.id = id(90);
  mods.name = "Moderação";
  // Hoisting is what gives the role a section of its own. Ana then counts there and no longer
  // under Online.
  mods.hoist = true;
  std::vector<Member> members;
  Member ana{user(2, "Ana Souza")};
  ana.roles = {mods};
  ana.title = "Organiza os eventos";
  Member bruno{user(3, "Bruno Lima")};
  bruno.title = "Lê em voz alta";  // in the voice room: the room wins
  Member carla{user(4, "Carla Dias")};
  // A title made of spaces must be treated as no title, otherwise the row would get an empty
  // status line.
  carla.title = "   ";
  Member lia{s.own_user};
  lia.is_owner = true;
  // Ana must stay first: a later test reaches her through index 0 of this list.
  s.server_members[sm.club] = {ana, bruno, carla, lia};
  // Invisible is the telling choice for the own status: others would see the user as offline, yet
  // the own list must still count the user among those online.
  s.own_status = OwnStatus::invisible;
  return sm;
}

TEST(ServerMemberList, SectionsRowsAndTheirStatusLines) {
  Screen screen(crowded_server().state);
  // The last two texts are status lines from two sources: Ana's own title, and the name of the
  // voice room Bruno sits in.
  for (const char* text : {"Moderação · 1", "Online · 2", "Offline · 1", "Organiza os eventos", "Na Sala de leitura"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  EXPECT_FALSE(screen.h.find_text("Lê em voz alta")) << "a voice room wins over the title";
  EXPECT_FALSE(screen.h.find_text("   "));
  EXPECT_TRUE(screen.h.find_text("Invisível")) << "the user, invisible, among those online";
  const auto offline = screen.h.find_text("Offline · 1");
  const auto carla = screen.h.find_text("Carla Dias");
  ASSERT_TRUE(offline && carla);
  // The heading alone does not show who is under it. Offline is the last section, so a row lower
  // than its heading belongs to it.
  EXPECT_LT(offline->y, carla->y);

  screen.h.frame();
  pressed(screen.h);
  // The press goes to the status line and not to the name, which shows that the row reacts as a
  // whole. The card must then be Ana's, id 2.
  ASSERT_TRUE(screen.h.click_text("Organiza os eventos"));
  ASSERT_TRUE(screen.state().user_card);
  EXPECT_EQ(screen.state().user_card->id, id(2));
}

// A name of the longest kind and the line of a voice room of the longest
// name stay on one line inside the row, ending in an ellipsis.
TEST(ServerMemberList, LongNamesAndRoomsEndInAnEllipsisInsideTheRow) {
  // Both texts are far longer than 240 px can hold, so each has to be shortened. The owner round
  // repeats the check with the owner's mark in the row, which must not push the name out of it.
  constexpr float width = 240;
  people::MemberRowModel m;
  m.person = user(2, "Maria Eduarda Albuquerque Santos");
  m.shown = m.person;
  m.name = m.person.display_name;
  m.status = "Na Sala de conversa dos amigos que jogam nas sextas à noite e falam de tudo um pouco";
  m.green = true;
  for (const bool owner : {false, true}) {
    SCOPED_TRACE(owner);
    m.owner = owner;
    auto h = views::testing::harness([&] { return people::member_row(m); }, {width, 60});
    std::size_t cut = 0;
    for (const auto& r : views::testing::drawn_text_runs(h)) {
      // The runs are matched by how they begin, since their ends are expected to be cut away and a
      // search for the whole text would find nothing.
      if (!r.text.starts_with("Maria") && !r.text.starts_with("Na Sala")) continue;
      ++cut;
      EXPECT_TRUE(r.text.ends_with("…")) << r.text;
      // One line of 14 px text at a line height of 1.3 is 18.2 px and two lines are 36.4 px. The
      // bound of 27.3 px lies between them, so a wrapped text fails.
      EXPECT_LT(r.box.height, 14 * 1.3f * 1.5f) << r.text << ": one line";
      EXPECT_LE(r.box.right(), width - 8) << r.text << ": inside the row";
    }
    // Without this count a row that drew neither text would pass, because the checks in the loop
    // would not run at all.
    EXPECT_EQ(cut, 2u);
  }
}

// The member rows are kept from frame to frame: each follows a change of
// anything it shows while the list is on screen.
TEST(ServerMemberList, RowsFollowEverythingTheyShow) {
  Sample sm = crowded_server();
  const Id club = sm.club;
  // Finds a member by id in whatever state it is given and returns a reference into it, so an edit
  // changes the state under test. The throw makes a change to the sample fail loudly instead of
  // leaving an edit without effect.
  const auto member = [club](ChatState& s, std::uint8_t n) -> Member& {
    for (Member& m : s.server_members[club])
      if (m.user.id == id(n)) return m;
    throw std::logic_error("a member of the sample");
  };
  // An entry names a change, makes it, and lists texts that must then appear and texts that must
  // be gone. Entries without texts change just how a row looks, such as its picture or colours.
  // Each starts again from the given state: the language entry expects "Invisible", though an
  // earlier entry changes the own status. A new field shown in a row needs an entry here, or a
  // stale row could go unnoticed.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return members_panel_view(s, 280).value_or(tk::space()); }, {280, 800},
      {
          {"a nickname", [&](ChatState& s) { member(s, 2).nickname = "Aninha"; }, {"Aninha"}, {"Ana Souza"}},
          {"the name", [&](ChatState& s) { member(s, 4).user.display_name = "Carla Prado"; }, {"Carla Prado"}, {"Carla Dias"}},
          {"the picture", [&](ChatState& s) { views::testing::fetched_avatar(member(s, 4).user); }},
          {"the presence", [](ChatState& s) { s.user_statuses[id(2)] = UserStatus::do_not_disturb; }},
          {"the own status", [](ChatState& s) { s.own_status = OwnStatus::do_not_disturb; }, {"Não perturbe"}, {"Invisível"}},
          {"the title", [&](ChatState& s) { member(s, 2).title = "Cuida da agenda"; }, {"Cuida da agenda"},
           {"Organiza os eventos"}},
          {"leaving the voice room",
           [](ChatState& s) {
             // Bruno's title was set all along but hidden by the room's line. Once he leaves the
             // room the row has to fall back to it, though nothing in the member itself changed.
             auto& people = s.voice_rooms[id(56)].participants;
             std::erase_if(people, [](const records::VoiceMember& m) { return m.user.id == id(3); });
           },
           {"Lê em voz alta"}},
          {"the owner", [&](ChatState& s) { member(s, 1).is_owner = false; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {"Invisible"},
           {"Invisível"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

TEST(GroupMemberList, RowsFollowEverythingTheyShow) {
  Sample sm = home_on(id(15));
  Channel& trail = sm.state.conversations[1];
  // The starting owner and the one person online are set so that the edits below have something to
  // change: 6 is present and can become idle, 7 is absent and can come online, and ownership can
  // pass from 7 to 5.
  trail.owner_id = id(7);
  sm.state.online_users = {id(6)};
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return members_panel_view(s, 280).value_or(tk::space()); }, {280, 800},
      {
          {"the name", [](ChatState& s) { s.conversations[1].recipients[1].display_name = "Davi R."; }, {"Davi R."},
           {"Davi Rocha"}},
          {"the picture", [](ChatState& s) { views::testing::fetched_avatar(s.conversations[1].recipients[2]); }},
          {"the presence", [](ChatState& s) { s.user_statuses[id(6)] = UserStatus::idle; }},
          {"coming online", [](ChatState& s) { s.online_users.insert(id(7)); }},
          {"the owner", [](ChatState& s) { s.conversations[1].owner_id = id(5); }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {"Lia Martins (you)"},
           {"Lia Martins (você)"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

// A row is drawn at half strength exactly when its member is listed among
// those offline; the user, whatever the own status and whether or not the
// service counts them online yet, is listed online and drawn in full.
TEST(ServerMemberList, OnlyMembersListedOfflineAreDimmed) {
  for (OwnStatus own : {OwnStatus::online, OwnStatus::away, OwnStatus::do_not_disturb, OwnStatus::invisible}) {
    Sample sm = crowded_server();
    sm.state.own_status = own;
    // With the user missing from the online set, the row can be listed online and drawn in full
    // just because it is the user's own. This is the state before the service has counted them.
    sm.state.online_users.erase(sm.state.own_user.id);
    Screen screen(std::move(sm.state));
    screen.h.frame();
    const tk::Rect panel = *screen.h.find_id("members-list");
    // The alpha a name is drawn with in the member list.
    const auto alpha_of = [&](const std::string& name) -> std::optional<float> {
      // Walks the drawn commands, whose extents share their index, and returns the alpha of the
      // first text equal to the name that touches the member list. The area matters because the
      // same name may also be drawn elsewhere on the screen, at another strength. No match gives
      // an empty result, which the assertion below catches.
      const tk::DisplayList& list = screen.h.display_list(screen.h.main());
      for (std::size_t i = 0; i < list.commands().size(); ++i) {
        const auto* t = std::get_if<tk::draw::Text>(&list.commands()[i]);
        if (t && t->paragraph.shaped()->text() == name && panel.intersects(list.extents()[i].bounds)) return t->color.a;
      }
      return std::nullopt;
    };
    const auto online = screen.h.find_text("Online · 2"), offline = screen.h.find_text("Offline · 1"),
               lia = screen.h.find_text("Lia Martins");
    ASSERT_TRUE(online && offline && lia) << int(own);
    EXPECT_TRUE(online->y < lia->y && lia->y < offline->y) << "listed online";
    const auto lia_alpha = alpha_of("Lia Martins"), carla_alpha = alpha_of("Carla Dias"), bruno_alpha = alpha_of("Bruno Lima");
    ASSERT_TRUE(lia_alpha && carla_alpha && bruno_alpha);
    // The comparison is with Bruno's name and not with a fixed number, so the test holds whatever
    // alpha the palette gives to names.
    EXPECT_FLOAT_EQ(*lia_alpha, *bruno_alpha) << int(own) << ": as bright as another member online";
    // Half strength puts Carla at 0.5 of Bruno's alpha. The bound of 0.75 leaves room for small
    // differences but still fails if she is drawn in full.
    EXPECT_LT(*carla_alpha, *bruno_alpha * 0.75f) << "the member offline is dimmed";
  }
}

TEST(ServerMemberList, WaitsForTheListAndBuildsOnlyTheRowsInView) {
  Sample loading = sample();
  // Removing the entry differs from a server with an empty list: with no entry the panel waits.
  // The header can already show 128, since that count does not come from the loaded members.
  loading.state.server_members.clear();
  Screen waiting(std::move(loading.state));
  EXPECT_TRUE(waiting.h.find_text("Carregando…"));
  EXPECT_TRUE(waiting.h.find_text("Membros · 128"));

  Sample failing = sample();
  failing.state.server_members.clear();
  // The error is kept per server, so it has to be stored under the club for this panel to show it.
  failing.state.member_fetch_errors[failing.club] = "Sem acesso.";
  Screen failed(std::move(failing.state));
  EXPECT_TRUE(failed.h.find_text("Sem acesso.")) << "why the list did not come, in place of the wait";
  EXPECT_FALSE(failed.h.find_text("Carregando…"));
  EXPECT_TRUE(failed.h.find_text("Membros · 128"));
  EXPECT_TRUE(views::testing::save_png(failed.h, "chat_members_failed"));

  Sample big = sample();
  std::vector<Member> members;
  for (int i = 0; i < 10000; ++i) {
    // Numbering from 10000 gives all names five digits, so sorting them as text keeps the order of
    // the loop and "Membro 10000" comes first either way.
    Member m{user(static_cast<std::uint8_t>(i % 250), "Membro " + std::to_string(10000 + i))};
    // The number passed to user repeats after 250 members, so the loop index is written into two
    // id bytes to keep the ids distinct. For example, 300 becomes 1 and 44. Two bytes are enough
    // for up to 65536 members.
    m.user.id.bytes[0] = static_cast<std::uint8_t>(i >> 8);
    m.user.id.bytes[1] = static_cast<std::uint8_t>(i);
    members.push_back(m);
  }
  big.state.server_members[big.club] = std::move(members);
  big.state.online_users.clear();
  // The header keeps its title inside its own room, before the buttons, in
  // every language at the largest text size (ending in "…" where it must).
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    ChatState large = big.state;
    // Each language works on a copy of the big state, because the original is needed again after
    // the loop.
    large.prefs.text_scale = 130;
    Screen scaled(std::move(large));
    const auto hide = scaled.h.find_id("members-hide");
    ASSERT_TRUE(hide);
    int titles = 0;
    for (const auto& run : views::testing::drawn_text_runs(scaled.h)) {
      const float middle = run.box.center().y;
      // Picks out the header's title by place, as its words differ in each language. The run must
      // be level with the hide button and begin between 300 and 34 px to its left. With the button
      // at x 1240, that is from 940 up to 1206, and the title must also end before 1206.
      if (middle < hide->y || middle > hide->bottom() || run.box.x >= hide->x - 34 || run.box.x < hide->x - 300) continue;
      ++titles;
      EXPECT_LT(run.box.right(), hide->x - 34) << run.text << " runs under the buttons";
    }
    // Guards the check above: if no run fell in that area, nothing would have been measured.
    EXPECT_GE(titles, 1) << int(language);
    if (language == static_cast<std::uint8_t>(settings::Language::ru))
      EXPECT_TRUE(views::testing::save_png(scaled.h, "members_panel_large_text_ru"));
  }
  // The language is set for the whole process, so it has to return to Portuguese before the texts
  // below, and those of later tests, are looked up.
  i18n::set_current_language(settings::Language::pt_br);
  Screen screen(std::move(big.state));
  // With 10000 members loaded, more than the server's 128, the header shows the loaded number.
  // With fewer loaded it shows the server's.
  EXPECT_TRUE(screen.h.find_text("Membros · 10000"));
  EXPECT_TRUE(screen.h.find_text("Membro 10000"));
  EXPECT_FALSE(screen.h.find_text("Membro 19999")) << "rows far below the view are not built";
  const auto list = screen.h.find_id("members-list");
  ASSERT_TRUE(list);
  // The pointer has to be over the list for the scroll to reach it. A negative amount moves down
  // the list, and the frame after it builds the rows for the new place.
  screen.h.scroll({list->x + 40, list->y + 100}, {tk::ScrollDelta::Unit::Pixels, 0, -4000});
  screen.h.frame();
  EXPECT_FALSE(screen.h.find_text("Membro 10000")) << "the list scrolls";
}

// Hidden, the panel keeps its list for its return: shown again, a row
// whose member changed meanwhile shows what it shows now, and the list
// stands where it was left.
TEST(ServerMemberList, ShownAgainFollowsWhatChangedAndStandsWhereItWasLeft) {
  Sample big = crowded_server();
  // This reference is good until the state moves into the screen below. From then on the members
  // are reached through the screen's own state.
  std::vector<Member>& members = big.state.server_members[big.club];
  for (int i = 0; i < 2000; ++i) {
    Member m{user(static_cast<std::uint8_t>(i % 250), "Membro " + std::to_string(10000 + i))};
    m.user.id.bytes[0] = static_cast<std::uint8_t>(i >> 8);
    m.user.id.bytes[1] = static_cast<std::uint8_t>(i);
    members.push_back(m);
  }
  const Id club = big.club;
  Screen screen(std::move(big.state));
  // Hides the panel, changes Ana's title while no row of hers is drawn, then shows the panel
  // again. The order is the point of the test: a row kept from before must not bring the old title
  // back. It returns nothing, as the assertion inside needs, and a failed assertion leaves just
  // this helper.
  const auto retitle_while_hidden = [&](const std::string& title) {
    screen.send(message(MessageTag::toggle_members));
    EXPECT_FALSE(screen.h.find_id("members-panel"));
    EXPECT_FALSE(screen.h.find_text("Membros · 128"));
    screen.state().server_members[club][0].title = title;  // Ana's
    screen.send(message(MessageTag::toggle_members));
    ASSERT_TRUE(screen.h.find_id("members-panel"));
  };
  ASSERT_TRUE(screen.h.find_text("Organiza os eventos"));
  retitle_while_hidden("Organiza o sarau");
  EXPECT_TRUE(screen.h.find_text("Organiza o sarau"));
  EXPECT_FALSE(screen.h.find_text("Organiza os eventos"));

  const auto list = screen.h.find_id("members-list");
  ASSERT_TRUE(list);
  const tk::Point over{list->x + 40, list->y + 100};
  screen.h.scroll(over, {tk::ScrollDelta::Unit::Pixels, 0, -4000});
  screen.h.frame();
  // The first heading must really be out of view before the panel is hidden. Otherwise its absence
  // after the return would say nothing about the kept position.
  ASSERT_FALSE(screen.h.find_text("Moderação · 1"));
  retitle_while_hidden("Organiza a feira");
  EXPECT_FALSE(screen.h.find_text("Moderação · 1")) << "the list stands where it was left";
  // Scrolling back 8000 px after 4000 px down is more than enough, so the list stops at its top
  // and Ana's row is in view again with the title changed while it was both hidden and scrolled
  // away.
  screen.h.scroll(over, {tk::ScrollDelta::Unit::Pixels, 0, 8000});
  screen.h.frame();
  EXPECT_TRUE(screen.h.find_text("Moderação · 1"));
  EXPECT_TRUE(screen.h.find_text("Organiza a feira"));
}

TEST(GroupMemberList, TheUserFirstThenPresentThenOffline) {
  Sample sm = home_on(id(15));
  ChatState& s = sm.state;
  Channel& trail = s.conversations[1];
  // The expected order is Lia, then Dav and Fabiana who are online, then the Offline heading with
  // Beto and davi. The recipients are given in another order, so the result cannot come from
  // simply keeping theirs.
  trail.recipients = {s.own_user, user(5, "davi Rocha"), user(6, "Dav"), user(7, "Fabiana Prado"), user(8, "Beto")};
  trail.owner_id = id(7);
  s.online_users = {id(6), id(7)};
  s.own_status = OwnStatus::online;  // and not in the online set: still first and never dimmed
  auto h = panel_alone(sm.state);
  const auto pos = [&](const std::string& text) { return h.find_text(text); };
  for (const char* text : {"Participantes · 5", "Lia Martins (você)", "Dono do grupo", "Offline", "Informações do grupo", "Sair do grupo"})
    EXPECT_TRUE(pos(text)) << text;
  // Checked together before the positions are compared, since each comparison below reads through
  // an optional that must hold a value.
  ASSERT_TRUE(pos("Lia Martins (você)") && pos("Dav") && pos("Fabiana Prado") && pos("Offline") && pos("Beto") && pos("davi Rocha"));
  EXPECT_LT(pos("Lia Martins (você)")->y, pos("Dav")->y);
  EXPECT_LT(pos("Dav")->y, pos("Fabiana Prado")->y) << "a name before the longer ones it begins";
  EXPECT_LT(pos("Fabiana Prado")->y, pos("Offline")->y);
  EXPECT_LT(pos("Beto")->y, pos("davi Rocha")->y) << "compared in lower case";
  EXPECT_FALSE(h.find_id("group-add-people")) << "only the owner adds people";

  pressed(h);
  ASSERT_TRUE(h.click_text("Sair do grupo"));
  const auto out = pressed(h);
  // The panel stands alone here and nothing applies its messages. Leaving is therefore tested as
  // the single message sent, not as a change in the state.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tag, MessageTag::leave_group);
}

TEST(GroupMemberList, TheOwnerAddsPeopleWhileTheGroupHasRoom) {
  // The limit is 20 people: with 19 one more may join, with 20 the button must be gone.
  for (const std::size_t size : {19u, 20u}) {
    Sample sm = home_on(id(15));
    Channel& trail = sm.state.conversations[1];
    trail.owner_id = sm.state.own_user.id;
    // Keeps the first recipient and adds the rest, so the list ends with exactly the wanted size.
    // For 19 the loop runs from 1 to 18 and gives ids 101 to 118.
    trail.recipients.resize(1);
    for (std::size_t i = 1; i < size; ++i) trail.recipients.push_back(user(static_cast<std::uint8_t>(100 + i), "Pessoa " + std::to_string(i)));
    sm.state.online_users.clear();
    Screen screen(std::move(sm.state));
    EXPECT_EQ(screen.h.find_id("group-add-people").has_value(), size < 20) << size;
    EXPECT_FALSE(screen.h.find_text("Dono do grupo") && size == 0);
    if (size < 20) {
      ASSERT_TRUE(screen.h.click_id("group-add-people"));
      EXPECT_TRUE(screen.state().group_dialog);
    }
  }
}

// Ana's conversation with the details panel open.
Sample ana_details() {
  Sample sm = home_on(id(10));
  sm.state.own_user.username = "lia";
  // The username is set on the recipient inside the conversation, which is where the panel gets
  // the handle it shows and copies.
  for (Channel& c : sm.state.conversations)
    if (c.id == id(10)) c.recipients.front().username = "ana.souza";
  return sm;
}

TEST(DetailsPanel, TheFriendshipElementAndTheBlockButtonsFollowTheRelationship) {
  struct Case {
    const char* what;
    std::optional<RelationshipKind> kind;
    bool blocked;
    std::vector<std::string> shown, hidden;
  };
  // An empty kind means that no relationship is stored. The last row is both friend and blocked,
  // to show that blocking wins: the friendship text disappears and unblocking is offered instead.
  const std::vector<Case> cases{
      {"a stranger", std::nullopt, false, {"Adicionar amigo", "Bloquear"}, {"Vocês são amigos"}},
      {"a friend", RelationshipKind::friend_, false, {"Vocês são amigos"}, {"Adicionar amigo"}},
      {"a request received", RelationshipKind::incoming, false, {"Aceitar amizade"}, {"Adicionar amigo"}},
      {"a request sent", RelationshipKind::outgoing, false, {"Pedido de amizade enviado"}, {"Adicionar amigo"}},
      {"blocked", RelationshipKind::friend_, true, {"Desbloquear"}, {"Vocês são amigos", "Adicionar amigo", "Bloquear"}},
  };
  for (const Case& c : cases) {
    Sample sm = ana_details();
    if (c.kind) sm.state.relationships = {{user(2, "Ana Souza"), *c.kind}};
    if (c.blocked) sm.state.blocked_users = {user(2, "Ana Souza")};
    Screen screen(std::move(sm.state));
    ASSERT_TRUE(screen.h.find_id("details-panel")) << c.what;
    EXPECT_TRUE(screen.h.find_text("@ana.souza · Online")) << c.what;
    for (const std::string& t : c.shown) EXPECT_TRUE(screen.h.find_text(t)) << c.what << ": " << t;
    for (const std::string& t : c.hidden) EXPECT_FALSE(screen.h.find_text(t)) << c.what << ": " << t;
  }
  // A screen of its own for the press. Its earlier actions are dropped first, so the comparison
  // below demands that unblocking sends one action, for Ana, and nothing else.
  Sample blocked = ana_details();
  blocked.state.blocked_users = {user(2, "Ana Souza")};
  Screen screen(std::move(blocked.state));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Desbloquear"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::unblock, id(2)}}));
}

TEST(DetailsPanel, TheConversationMenuActsAndCopiesTheHandle) {
  Sample sm = ana_details();
  // Muted only through a server holding a channel of the same id.
  sm.state.server_channels[sm.club].push_back(chat::testing::direct(10, user(2, "Ana Souza")));
  // The extra channel has the conversation's id, 10, but belongs to the club, and it is the club
  // that is muted. The tile and the menu must find the mute by way of the server, as this test
  // mutes nothing under id 10 itself.
  sm.state.server_channels[sm.club].back().guild_id = sm.club;
  sm.state.mutes[sm.club] = std::nullopt;
  sm.state.muted_chats.insert(sm.club);
  Screen screen(std::move(sm.state));
  EXPECT_TRUE(screen.h.find_text("Reativar")) << "the mute tile";
  ASSERT_TRUE(screen.h.click_id("details-more"));
  // The state holds the id of the conversation whose menu is open, not a plain yes or no. That is
  // what lets the view below leave out a menu that belongs to another conversation.
  EXPECT_EQ(screen.state().details_toggle, std::optional<Id>(id(10)));
  for (const char* text : {"CONVERSA", "Reativar notificações", "Desafixar conversa", "Copiar @usuário", "Denunciar"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Copiar @usuário"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::copy_text, std::string("@ana.souza")}}));
  // Choosing an entry must also close the menu, besides doing its work.
  EXPECT_FALSE(screen.state().details_toggle);

  // The menu left open for Ana while another conversation shows is not drawn.
  screen.state().details_toggle = id(10);
  screen.send({MessageTag::open_dm, id(11)});
  EXPECT_FALSE(screen.h.find_text("CONVERSA"));
}

TEST(DetailsPanel, TheMenuIsAsWideAsThePanelAllows) {
  // The menu takes the panel's width less 36 px, but at most 236 px. So 200 gives 164, 272 gives
  // exactly 236, and 300 would give 264 but stays at 236.
  for (const auto& [width, menu] : {std::pair{200.0f, 164.0f}, std::pair{272.0f, 236.0f}, std::pair{300.0f, 236.0f}}) {
    Sample sm = ana_details();
    sm.state.details_toggle = id(10);
    // The harness is 400 px wider than the panel, so that it is the width handed to the view which
    // limits the menu, not the edge of the window.
    auto h = views::testing::harness([&] { return details_panel_view(sm.state, sm.state.conversations[0], width); }, {width + 400, 760});
    const auto card = h.find_id("conversation-menu");
    ASSERT_TRUE(card) << width;
    // The card found by its id is 12 px wider than the menu's content: 176 px for the narrow panel
    // and 248 px for the other two.
    EXPECT_FLOAT_EQ(card->width, menu + 12) << width;
  }
}

TEST(DetailsPanel, TilesAndTabsSendTheirMessages) {
  Screen screen(ana_details().state);
  screen.actions();
  ASSERT_TRUE(screen.h.click_id("details-video"));
  std::vector<ChatAction> sent = screen.actions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, ActionTag::call_command);
  ASSERT_TRUE(screen.h.click_id("details-tab-1"));
  EXPECT_EQ(screen.state().details_tab, 1);
  EXPECT_TRUE(screen.h.find_text("As fotos e os vídeos desta conversa aparecem aqui."));
  ASSERT_TRUE(screen.h.click_id("details-tab-2"));
  EXPECT_EQ(screen.state().details_tab, 2);
  // The actions were last read after the video tile, so this covers both tabs. Opening the media
  // tab must send nothing, while the pinned tab asks for the pins of this conversation once.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::fetch_pins, id(10)}}));
  EXPECT_TRUE(screen.h.find_text("Nada fixado ainda. Passe o mouse numa mensagem e use Fixar."));
  ASSERT_TRUE(screen.h.click_id("details-close"));
  // The details panel closes through the same preference as the member lists, so closing one also
  // hides the others.
  EXPECT_FALSE(screen.state().prefs.show_members);
  EXPECT_FALSE(screen.h.find_id("details-panel"));
}

// A tile's glyph and label stand whole inside its padding, the label's
// descenders too ("Ligar" must not read "Liqar"), at the nominal size and at
// the smallest one a long language shrinks it to.
TEST(DetailsPanel, TileLabelsStandWholeInsideTheirTiles) {
  for (float size : {11.5f, 8.0f}) {
    // The tile needs some message to send when pressed. This one is a placeholder and is never
    // sent, since the test does not press the tile.
    auto h = views::testing::harness(
        [&] { return people::details_action_tile(U'\uE133', "Ligar", ChatMessage{MessageTag::open_dm, id(11)}, size, "tile"); },
        {80, 80});
    const auto tile = h.find_id("tile");
    const auto label = h.find_text("Ligar");
    ASSERT_TRUE(tile && label) << size;
    // A full line is 1.3 times the text size: 14.95 px at 11.5 and 10.4 px at 8. A smaller height
    // would mean that the descenders were squeezed or cut.
    EXPECT_NEAR(label->height, size * 1.3f, 0.01f) << size << ": the whole line, nothing cut";
    EXPECT_LE(label->bottom(), tile->bottom() - 9) << size << ": within the tile's padding";
  }
  // A label the tile cannot hold even at the smallest size (as French "Mettre
  // en sourdine" in a 51 px tile) ends in an ellipsis inside the tile.
  auto narrow = views::testing::harness(
      [] { return people::details_action_tile(U'\uE05A', "Mettre en sourdine", ChatMessage{MessageTag::open_dm, id(11)}, 8, "tile"); },
      {51, 80});
  const auto tile = narrow.find_id("tile");
  const auto runs = views::testing::drawn_text_runs(narrow);
  // Searched by its first word, because the rest is expected to give way to the ellipsis.
  const auto label = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("Mettre"); });
  ASSERT_TRUE(tile);
  ASSERT_NE(label, runs.end());
  EXPECT_TRUE(label->text.ends_with("…")) << label->text;
  EXPECT_LE(label->box.right(), tile->right() + 0.5f) << label->text;
}

// At the largest text size the tiles grow taller and their labels take a
// size that fits: whole lines inside the tiles in every language, and the
// Portuguese ones without an ellipsis.
TEST(DetailsPanel, TileLabelsStayWholeAtTheLargestTextSize) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    Sample sm = ana_details();
    sm.state.prefs.text_scale = 130;
    Screen screen(std::move(sm.state));
    const auto runs = views::testing::drawn_text_runs(screen.h);
    // The tiles are checked on the whole screen and at their real widths, as the size of a label
    // depends on the room its tile gets.
    for (const char* id : {"details-call", "details-video", "details-mute", "details-search"}) {
      const auto tile = screen.h.find_id(id);
      ASSERT_TRUE(tile) << id;
      // A tile draws its glyph as text too. Taking a run that is centred in the tile but starts
      // more than 20 px below its top skips the glyph and finds the label.
      const auto label = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
        return tile->contains(r.box.center()) && r.box.height > 0 && !r.text.empty() && r.box.y > tile->y + 20;
      });
      ASSERT_NE(label, runs.end()) << id << " in " << int(language);
      // A label cut by its box and one shortened with an ellipsis are different things. The first
      // is refused in each language, the second just in Portuguese, which is language 0.
      EXPECT_FALSE(label->cut) << label->text << " in " << int(language);
      // The longest translations still end in an ellipsis at the smallest size.
      if (language == 0) EXPECT_FALSE(label->text.ends_with("…")) << label->text;
      EXPECT_LE(label->box.bottom(), tile->bottom() - 9) << label->text << " in " << int(language);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// In Russian, German and French, in the panel of a 1280 and a 1920 px
// window, each tab's label is its whole translation inside its control, or,
// where even the smallest size is too wide, its start ending in an ellipsis;
// never a text cut at the edge. The tiles take short labels of their own, so
// each shows whole, the mute tile muted or not.
TEST(DetailsPanel, LongTranslationsFitTheirTilesAndTabsOrEndInAnEllipsis) {
  for (settings::Language language : {settings::Language::ru, settings::Language::de, settings::Language::fr}) {
    i18n::set_current_language(language);
    // The muted state is tried at the smaller window alone, where the other label of the mute tile
    // has the least room.
    for (auto [size, muted] : {std::pair{tk::Size{1280, 800}, false}, std::pair{tk::Size{1920, 1080}, false},
                               std::pair{tk::Size{1280, 800}, true}}) {
      Sample sm = ana_details();
      if (muted) {
        // Here the conversation itself is muted, under its own id, without the detour through a
        // server that the menu test takes.
        sm.state.muted_chats.insert(id(10));
        sm.state.mutes[id(10)] = std::nullopt;
      }
      Screen screen(std::move(sm.state), size);
      const auto runs = views::testing::drawn_text_runs(screen.h);
      struct Control {
        const char* id;
        const char* text;
        bool tile;
      };
      // The texts are the Portuguese ones used to look up the translation. The part before the bar
      // in the two mute labels selects the short wording made for this panel, so it must match
      // what the tile itself uses.
      for (const Control& c : {Control{"details-call", "Ligar", true}, Control{"details-video", "Vídeo", true},
                               Control{"details-mute", muted ? "painel|Reativar" : "painel|Silenciar", true},
                               Control{"details-search", "Buscar", true},
                               Control{"details-tab-0", "Detalhes", false}, Control{"details-tab-1", "Mídia", false},
                               Control{"details-tab-2", "Fixadas", false}}) {
        const std::string what = std::string(c.text) + " in " + std::to_string(int(language)) + " at " +
                                 std::to_string(int(size.width)) + (muted ? " muted" : "");
        const auto box = screen.h.find_id(c.id);
        ASSERT_TRUE(box) << what;
        // The 20 px condition applies to the tiles alone, which have a glyph above the label. A
        // tab's label may sit anywhere in its control.
        const auto label = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
          return box->contains(r.box.center()) && !r.text.empty() && (!c.tile || r.box.y > box->y + 20);
        });
        ASSERT_NE(label, runs.end()) << what;
        const std::string whole = i18n::tr_with_context(c.text);
        EXPECT_FALSE(label->cut) << label->text << ": " << what;
        // Either the entire translation or a visibly shortened one. A label that merely lost its
        // end would match neither and fail, even if it stayed inside the box.
        EXPECT_TRUE(label->text == whole || label->text.ends_with("…")) << label->text << ": " << what;
        EXPECT_GE(label->box.x, box->x - 0.5f) << what;
        EXPECT_LE(label->box.right(), box->right() + 0.5f) << what;
        // Stricter than the check before it: a tile's short label must not be shortened at all,
        // while a tab may use the ellipsis.
        if (c.tile) EXPECT_EQ(label->text, whole) << what;
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Ana's conversation with messages, some with pictures already decoded.
void add_pictures(ChatState& s, const Id& conversation, const std::vector<std::size_t>& per_message, MessageId first = 100) {
  // Message ids rise from the first one, so later entries are newer. Attachment ids run on from
  // 200 across the messages: counts of 1 and 2 give 200 to the first message, and 201 and 202 to
  // the second. They are single bytes, so one call has room for 56 pictures before they wrap
  // round.
  MessageId next = first;
  std::uint8_t attachment = 0;
  for (std::size_t count : per_message) {
    Message m = chat::testing::message(conversation, next++, user(2, "Ana Souza"), "fotos");
    for (std::size_t i = 0; i < count; ++i) {
      records::Attachment a;
      a.id = id(static_cast<std::uint8_t>(200 + attachment++));
      a.content_type = "image/png";
      // Storing the picture as already decoded is what makes the grid show it. The 16 bytes are 2
      // by 2 pixels of four bytes each.
      s.attachment_media.images[a.id] = themes::make_image_handle(2, 2, std::vector<std::uint8_t>(16, 200));
      m.attachments.push_back(a);
    }
    s.messages[conversation][m.id] = m;
  }
}

TEST(MediaGrid, TakesTheNewestPicturesUpToTheLimitInRowsForTheWidth) {
  struct Case {
    std::vector<std::size_t> per_message;  // oldest first
    float width;
    std::size_t limit;
    std::vector<std::size_t> rows;
  };
  // The widths mark where the row length changes. At 192.9 px one picture fits to a row, at 193
  // two, at 260 still two and at 300 three, which stays the most even at 1200. Five pictures at
  // 260 px thus make rows of 2, 2 and 1.
  const std::vector<Case> cases{
      {{2, 0, 4}, 300, 3, {3}},          // the newest message's first three, nothing older
      {{2, 0, 1}, 356, 9, {3}},          // a message without pictures is skipped
      {{5, 4}, 356, 9, {3, 3, 3}},
      {{5}, 260, 9, {2, 2, 1}},
      {{3}, 192.9f, 9, {1, 1, 1}},
      {{4}, 193, 9, {2, 2}},
      {{7}, 1200, 60, {3, 3, 1}},        // never more than three to a row
  };
  for (const Case& c : cases) {
    ChatState s = sample().state;
    add_pictures(s, id(10), c.per_message);
    auto h = views::testing::harness([&] { return details_media_grid(s, id(10), c.width, c.limit).value(); }, {1200, 600});
    std::vector<std::size_t> rows;
    float top = -1;
    std::size_t tile = 0;
    // Follows the tile ids upwards until one is missing and rebuilds the rows from their
    // positions: a new height starts a new row, the same height adds to the last one. The starting
    // height of -1 makes the first tile open a row.
    for (; auto at = h.find_id("media-tile-" + std::to_string(tile)); ++tile) {
      EXPECT_FLOAT_EQ(at->width, 78);
      if (at->y != top) rows.push_back(0);
      top = at->y;
      ++rows.back();
    }
    EXPECT_EQ(rows, c.rows) << c.width << " " << c.limit;
  }
  // The newest message's first picture comes first; pressing it opens the viewer there.
  ChatState s = sample().state;
  // The newer message holds pictures 201 and 202 and the older one 200. The first tile must be
  // 201, which shows that messages go newest first while the pictures inside one keep their order.
  add_pictures(s, id(10), {1, 2});
  auto h = views::testing::harness([&] { return details_media_grid(s, id(10), 300, 9).value(); }, {400, 200});
  ASSERT_TRUE(h.click_id("media-tile-0"));
  const auto out = pressed(h);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tag, MessageTag::open_viewer);
  EXPECT_EQ(out[0].arg<Id>(), id(201));
  ChatState none = sample().state;
  EXPECT_FALSE(details_media_grid(none, id(10), 300, 3)) << "no loaded messages";
  none.messages[id(10)][1] = chat::testing::message(id(10), 1, user(2, "Ana Souza"));
  // This attachment is an image by its type, but no decoded picture is stored for it. The grid
  // must then be absent altogether, not shown empty.
  none.messages[id(10)][1].attachments.push_back(records::Attachment{id(250), "a.png", "image/png", 1, "u"});
  EXPECT_FALSE(details_media_grid(none, id(10), 300, 3)) << "no preview decoded yet";
}

TEST(DetailsTabs, TheOverviewListsWhatTheTwoShare) {
  // No public profile: the servers come from the member lists.
  Sample sm = ana_details();
  // Six groups shared by both, of which the panel may list four. "Grupo 3" is the last one shown
  // and "Grupo 4" the first left out.
  for (std::uint8_t g = 0; g < 6; ++g) {
    Channel group;
    group.id = id(static_cast<std::uint8_t>(120 + g));
    group.channel_type = records::ChannelType::group;
    group.name = "Grupo " + std::to_string(g);
    group.recipients = {sm.state.own_user, user(2, "Ana Souza")};
    sm.state.conversations.push_back(group);
  }
  auto screen = panel_alone(sm.state);
  EXPECT_FALSE(screen.find_text("Recado"));
  EXPECT_TRUE(screen.find_text("Servidores em comum · 1"));
  EXPECT_TRUE(screen.find_text("Clube do Livro"));
  EXPECT_TRUE(screen.find_text("2 online"));
  EXPECT_TRUE(screen.find_text("Grupos em comum"));
  EXPECT_TRUE(screen.find_text("Grupo 3"));
  EXPECT_FALSE(screen.find_text("Grupo 4")) << "four groups at most";
  pressed(screen);
  ASSERT_TRUE(screen.click_text("Ver tudo"));
  const auto out = pressed(screen);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tag, MessageTag::set_side_panel);
  EXPECT_EQ(out[0].arg<std::uint8_t>(), 1);

  // A loaded profile decides the servers, and its note joins status and bio.
  records::PublicProfile pub;
  // A status of spaces counts as empty. The note must then read "Oi" alone, without a separator in
  // front of it.
  pub.status_text = "   ";
  pub.bio = "Oi";
  sm.state.public_profiles[id(2)] = pub;
  auto profiled = panel_alone(sm.state);
  EXPECT_TRUE(profiled.find_text("Recado"));
  EXPECT_TRUE(profiled.find_text("Oi"));
  // The member lists still show the club as shared, but the profile names no common server. Once
  // loaded, the profile replaces the lists and is not merged with them.
  EXPECT_FALSE(profiled.find_text("Clube do Livro")) << "no server in the profile's mutual list";
  sm.state.public_profiles[id(2)].status_text = "Lendo";
  auto both = panel_alone(sm.state);
  EXPECT_TRUE(both.find_text("Lendo · Oi"));
}

TEST(DetailsTabs, PinnedMessagesShowNewestFirstCutAt160Characters) {
  // Opens the pinned tab first and then lets the test fill in the pins, either as a fetched list
  // or as loaded messages carrying the pinned mark.
  auto pinned_tab = [](std::function<void(ChatState&)> setup) {
    Sample sm = ana_details();
    sm.state.details_tab = 2;
    setup(sm.state);
    return sm.state;
  };
  // True when each text stands higher than the next. A missing text also gives false, so this
  // checks presence and order together.
  const auto order = [](tk::testing::Harness& h, const std::vector<std::string>& texts) {
    for (std::size_t i = 1; i < texts.size(); ++i) {
      const auto a = h.find_text(texts[i - 1]), b = h.find_text(texts[i]);
      if (!a || !b || a->y >= b->y) return false;
    }
    return true;
  };
  const ChatState with_pins = pinned_tab([](ChatState& s) {
    // Stored from oldest to newest, so showing C, B, A needs the panel to reverse them.
    s.pins[id(10)] = {chat::testing::message(id(10), 1, user(2, "Ana Souza"), "A"), chat::testing::message(id(10), 2, user(2, "Ana Souza"), "B"),
                      chat::testing::message(id(10), 3, user(2, "Ana Souza"), "C")};
  });
  auto fetched = panel_alone(with_pins);
  EXPECT_TRUE(order(fetched, {"C", "B", "A"}));
  // The text has 200 characters, but "ção" takes five bytes in UTF-8 instead of three. A cut at
  // 160 characters keeps 150 + 3 + 7 and so ends in seven b, while a cut at 160 bytes would leave
  // five.
  const std::string long_text = std::string(150, 'a') + "ção" + std::string(47, 'b');
  const ChatState with_loaded = pinned_tab([&](ChatState& s) {
    for (MessageId m = 1; m <= 4; ++m) {
      Message msg = chat::testing::message(id(10), m, user(2, "Ana Souza"), m == 4 ? long_text : "fixada " + std::to_string(m));
      // Message 2 is loaded but not pinned. No fetched list exists in this state, so the tab has
      // to choose from the loaded messages by this mark.
      msg.pinned = m != 2;
      s.messages[id(10)][m] = msg;
    }
  });
  auto loaded = panel_alone(with_loaded);
  EXPECT_TRUE(order(loaded, {std::string(150, 'a') + "ção" + std::string(7, 'b'), "fixada 3", "fixada 1"}));
  EXPECT_FALSE(loaded.find_text("fixada 2"));
  pressed(loaded);
  ASSERT_TRUE(loaded.click_text("fixada 3"));
  const auto out = pressed(loaded);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].tag, MessageTag::locate_message) << "jumps to the message";
  EXPECT_EQ(out[0].arg<MessageId>(), 3u);
}

// Bruno, a friend, sits in the club's voice room; Carla is in it too but is no friend.
Sample friends_tab_with_rooms() {
  Sample sm = home_on(id(10));
  sm.state.sidebar_tab = 1;
  // Each person rules out a different mistake. Bruno is a friend in a room, Carla is in the room
  // but her request is still pending, and Ana is a friend in no room. One join button is therefore
  // expected, for Bruno's call.
  sm.state.relationships = {{user(3, "Bruno Lima"), RelationshipKind::friend_}, {user(4, "Carla Dias"), RelationshipKind::outgoing},
                            {user(2, "Ana Souza"), RelationshipKind::friend_}};
  return sm;
}

TEST(FriendsVoiceRooms, ListsFriendsInRoomsAndJoinsTheirCall) {
  Screen screen(friends_tab_with_rooms().state);
  EXPECT_TRUE(screen.h.find_text("Agora"));
  EXPECT_TRUE(screen.h.find_text("Na Sala de leitura · Clube do Livro"));
  EXPECT_FALSE(screen.h.find_id("voice-rooms-panel").has_value() && screen.h.find_text("Carla Dias")) << "a request is no friend";
  const std::string hint = "Quando um amigo estiver numa chamada aberta de um servidor em comum, ela aparece aqui.";
  EXPECT_TRUE(screen.h.find_text(hint));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Entrar na chamada"));
  const std::vector<ChatAction> sent = screen.actions();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].tag, ActionTag::call_command);
  const auto& join = std::get<CallCommand>(sent[0].payload);
  // The call to join is that of the voice channel, id 56, not of the direct conversation that is
  // open at the same time.
  EXPECT_EQ(join.channel, std::optional<Id>(id(56)));
  EXPECT_FALSE(join.pressed) << "without the camera";

  Sample unknown = friends_tab_with_rooms();
  unknown.state.servers.erase(unknown.state.servers.begin());
  Screen elsewhere(std::move(unknown.state));
  // With the server gone from the list the row still appears, and the place of its name after the
  // separator stays empty.
  EXPECT_TRUE(elsewhere.h.find_text("Na Sala de leitura · "));
  Sample nobody = friends_tab_with_rooms();
  nobody.state.voice_rooms.clear();
  Screen empty(std::move(nobody.state));
  // The hint does not depend on the list being empty: it is expected here and also above, where a
  // friend is in a call.
  EXPECT_TRUE(empty.h.find_text(hint));
  EXPECT_FALSE(empty.h.find_text("Entrar na chamada"));
}

TEST(CallSidePanels, ThePeopleOfTheCallAndWhatEachIsDoing) {
  struct Case {
    const char* what;
    bool muted, deafened, speaking, camera;
    std::string line;
  };
  // The rows also fix which state wins when several hold. Muted or deafened comes before speaking,
  // speaking before the camera, and a person with none of these is simply in the call.
  const std::vector<Case> cases{
      {"not connected yet", false, false, false, false, "na chamada"},
      {"muted wins over speaking", true, false, true, false, "microfone desligado"},
      {"deafened", false, true, false, false, "microfone desligado"},
      {"speaking", false, false, true, true, "falando"},
      {"camera on", false, false, false, true, "câmera ligada"},
  };
  for (const Case& c : cases) {
    Sample sm = docked_call(settings::CallLayout::top);
    // The call moves to the group by changing the open conversation and the call's channel
    // together. If one of the two stayed behind, the call would no longer be docked and this panel
    // would not appear.
    sm.state.open_conversation = id(16);
    sm.state.call_ui->channel = id(16);
    sm.state.call_ui->title = "Família";
    calls::CallParticipant own;
    own.identity = identity_of(sm.state.own_user.id);
    calls::CallParticipant bruno;
    bruno.identity = identity_of(id(3));
    bruno.muted = c.muted;
    bruno.deafened = c.deafened;
    bruno.speaking = c.speaking;
    if (c.camera) bruno.tracks.push_back({"cam", false});
    // Two of the group's three people are in the call. That gives the count of 2 and leaves one
    // person for the section of those outside it.
    sm.state.call_ui->snapshot.participants = {own, bruno};
    Screen screen(std::move(sm.state));
    ASSERT_TRUE(screen.h.find_id("call-people-panel")) << c.what;
    EXPECT_TRUE(screen.h.find_text("Você")) << c.what;
    EXPECT_TRUE(screen.h.find_text("2 na chamada")) << c.what;
    EXPECT_TRUE(screen.h.find_text(c.line)) << c.what;
    EXPECT_TRUE(screen.h.find_text("Do grupo, fora da chamada · 1")) << "Carla stayed out";
  }
  Sample direct = docked_call(settings::CallLayout::faces);
  Screen screen(std::move(direct.state));
  EXPECT_FALSE(screen.h.find_text("Do grupo, fora da chamada · 1")) << "no outsiders in a direct conversation";
  ASSERT_TRUE(screen.h.click_id("call-people-close"));
  EXPECT_FALSE(screen.state().prefs.show_members);
}

TEST(CallSidePanels, TheSideLayoutCarriesTheConversationUntilTheStageTakesOver) {
  Sample sm = docked_call(settings::CallLayout::side);
  // Hidden from the start, to show that the preference has no say in this layout. This is also why
  // the close button below cannot work by changing that preference.
  sm.state.prefs.show_members = false;
  Screen screen(std::move(sm.state));
  ASSERT_TRUE(screen.h.find_id("call-chat-panel"));
  EXPECT_TRUE(screen.h.find_text("A conversa de vocês"));
  ASSERT_TRUE(screen.h.click_id("call-chat-close"));
  // Closing moves the call to the stage layout, where a docked call has no side panel. It is this
  // change of layout that makes the panel go.
  EXPECT_EQ(screen.state().prefs.call_layout, settings::CallLayout::stage);
  EXPECT_FALSE(screen.h.find_id("call-chat-panel"));
}

// For people to look at: each panel beside its conversation, in both
// palettes, and the server list and details panel in Russian.
TEST(SidePanelPictures, EachPanelBesideItsConversation) {
  // Builds the situation for a number from 0 to 6 and saves the screen as a picture. What the
  // pictures look like is not compared here: the test fails just when one cannot be saved.
  auto picture = [](std::uint8_t which, const std::string& name, tk::Size size = {1280, 800}) {
    Sample sm;
    switch (which) {
      case 0: sm = crowded_server(); break;
      case 1: {
        sm = home_on(id(15));
        sm.state.conversations[1].owner_id = sm.state.own_user.id;
        break;
      }
      case 2:
      case 3:
      case 4: {
        sm = ana_details();
        sm.state.relationships = {{user(2, "Ana Souza"), RelationshipKind::incoming}};
        add_pictures(sm.state, id(10), {2, 3});
        // Cases 2, 3 and 4 share one state and open tabs 0, 1 and 2. Case 4 also opens the
        // conversation's menu over the pinned tab.
        sm.state.details_tab = static_cast<std::uint8_t>(which - 2);
        records::PublicProfile pub;
        pub.status_text = "Relendo os clássicos";
        pub.bio = "Bibliotecária, café forte e livros de bolso.";
        // The club is named here because a loaded profile decides which servers are listed as
        // common.
        pub.mutual_guild_ids = {sm.club, id(41)};
        sm.state.public_profiles[id(2)] = pub;
        Message pinned = chat::testing::message(id(10), 90, user(2, "Ana Souza"), "Encontro no sábado às 16h na sala grande da biblioteca.");
        pinned.created_at = sm.now;
        pinned.pinned = true;
        sm.state.messages[id(10)][90] = pinned;
        if (which == 4) sm.state.details_toggle = id(10);
        break;
      }
      case 5: sm = friends_tab_with_rooms(); break;
      default: {
        sm = docked_call(settings::CallLayout::top);
        sm.state.open_conversation = id(16);
        sm.state.call_ui->channel = id(16);
        sm.state.call_ui->title = "Família";
        calls::CallParticipant bruno;
        bruno.identity = identity_of(id(3));
        bruno.speaking = true;
        sm.state.call_ui->snapshot.participants = {bruno};
        break;
      }
    }
    Screen screen(std::move(sm.state), size);
    EXPECT_TRUE(views::testing::save_png(screen.h, name)) << name;
  };
  // Indexed by the same number that picks the situation, so the two orders must stay in step.
  const char* names[] = {"server", "group", "details", "details_media", "details_menu", "voice_rooms", "call_people"};
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    for (std::uint8_t which = 0; which < 7; ++which)
      picture(which, std::string("side_panel_") + names[which] + (mode ? "_light" : "_dark"));
  }
  // The dark palette comes back before the pictures in other languages, and it is also what the
  // tests that follow start with.
  views::testing::set_appearance(0);
  i18n::set_current_language(settings::Language::ru);
  picture(0, "side_panel_server_ru");
  for (auto [language, code] : {std::pair{settings::Language::ru, "ru"}, {settings::Language::de, "de"}, {settings::Language::fr, "fr"}}) {
    i18n::set_current_language(language);
    picture(2, std::string("side_panel_details_") + code, {1280, 800});
    picture(2, std::string("side_panel_details_wide_") + code, {1920, 1080});
  }
  i18n::set_current_language(settings::Language::pt_br);
}


// Scrolled far down a server's long member list, the avatars asked for are
// those of the rows on screen, not the first rows of the list.
TEST(ServerMemberList, AsksForThePicturesOfTheRowsScrolledTo) {
  Sample big = sample();
  std::vector<Member> members;
  for (int i = 0; i < 3000; ++i) {
    Member m{user(static_cast<std::uint8_t>(i % 250), "Membro " + std::to_string(10000 + i))};
    m.user.id.bytes[0] = static_cast<std::uint8_t>(i >> 8);
    m.user.id.bytes[1] = static_cast<std::uint8_t>(i);
    // Each member gets a picture address of their own, so a wanted picture can be traced back to
    // exactly one row.
    m.user.avatar_url = "/avatars/" + std::to_string(i);
    members.push_back(m);
  }
  big.state.server_members[big.club] = members;
  big.state.online_users.clear();
  Screen screen(std::move(big.state));
  const auto list = screen.h.find_id("members-list");
  ASSERT_TRUE(list);
  // The 25 turns add up to 100000 px. Each is followed by a frame, so that the list builds the
  // rows of its new place before the next scroll starts from there.
  for (int turn = 0; turn < 25; ++turn) {
    screen.h.scroll({list->x + 40, list->y + 100}, {tk::ScrollDelta::Unit::Pixels, 0, -4000});
    screen.h.frame();
  }

  // The request list is worked out on a copy of the state, after scrolling, so it depends on the
  // rows the list shows by then.
  ChatState s = screen.state();
  avatars_to_fetch(s, Instant{});
  std::vector<int> on_screen, missing;
  for (int i = 0; i < 3000; ++i) {
    const auto row = screen.h.find_text("Membro " + std::to_string(10000 + i));
    // Skips rows that were not built, and also those built but lying wholly above or below the
    // visible list. A row that is partly visible counts as on screen.
    if (!row || row->y + row->height < list->y || row->y > list->y + list->height) continue;
    on_screen.push_back(i);
    if (!s.avatar_wanted.contains(avatar_key_for(members[i].user))) missing.push_back(i);
  }
  // An empty list of missing pictures would also result from finding no rows. This makes sure that
  // enough of them were really looked at.
  ASSERT_GT(on_screen.size(), 5u);
  EXPECT_GT(on_screen.front(), 1500) << "the list scrolled far";
  // Comparing with an empty list instead of testing a flag makes a failure print the numbers of
  // the rows whose pictures were not asked for.
  EXPECT_EQ(missing, std::vector<int>{}) << "every row on screen has its picture asked for";
}

}  // namespace
}  // namespace tegul::chat::views
