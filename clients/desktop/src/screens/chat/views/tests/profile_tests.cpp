// The profile card, opened as the program opens it: from a name in the feed
// or a person's row, with the actions the viewer has towards that person.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "ui/colors.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using records::RelationshipKind;
using views::testing::sample;
using views::testing::Sample;
using views::testing::person;
using views::testing::Screen;


// The state keeps the anchor as a plain ScreenRect. The tests need the tk::Rect methods, such as
// contains() and right(), to compare it with what was drawn.
tk::Rect as_rect(const ScreenRect& r) { return {r.x, r.y, r.width, r.height}; }

// Sends to the card what its buttons would, so a test can open a menu without having to find the
// button first.
ChatMessage card_command(UserCardMessage::Kind kind) {
  UserCardMessage m;
  m.kind = kind;
  return {MessageTag::user_card, m};
}

// Follows one card from the press on a name to the end of its closing animation. The state forgets
// the person at once, while the drawn card lingers, so the two are checked separately.
TEST(ProfileCard, OpensFromANameInTheFeedAndAsksForTheProfiles) {
  Sample sm = sample();
  const Id channel = *sm.state.open_conversation;
  Message hello = chat::testing::message(channel, 900, user(2, "Ana Souza"), "Alguém já leu o capítulo sete?");
  hello.created_at = sm.now;
  // Filed under the open conversation and keyed by the message's own id, so the feed draws it and
  // its author's name can be pressed.
  sm.state.messages[channel][hello.id] = hello;
  Screen screen(std::move(sm.state));
  ASSERT_TRUE(screen.h.click_text("Ana Souza"));
  ASSERT_TRUE(screen.state().user_card);
  EXPECT_EQ(screen.state().user_card->id, id(2));
  ASSERT_TRUE(screen.h.find_id("profile-card"));
  const std::vector<ChatAction> asked = screen.actions();
  // Any batch among the actions is enough, since opening the card may come with other requests.
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const ChatAction& a) { return a.tag == ActionTag::batch; }))
      << "the member data and the public profile in one go";
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().user_card);
  EXPECT_TRUE(screen.h.find_id("profile-card")) << "still closing";
  // The harness clock moves only when told to, so the test jumps past the closing animation
  // instead of waiting for it.
  screen.h.advance(std::chrono::milliseconds(130));
  EXPECT_FALSE(screen.h.find_id("profile-card"));
}

// The card opens beside the pressed name, its top at the name's top, on the
// name's right, or on its left where the right has no room, and wholly
// inside the window, near the window's top as at its bottom.
TEST(ProfileCard, OpensBesideWhatWasPressedInsideTheWindow) {
  enum class Place { top_name, bottom_name, right_edge };
  // Names are drawn isolated from the text around them.
  const std::vector<std::string> authors{isolated_name("Ana Souza"), isolated_name("Bruno Lima"), isolated_name("Carla Dias")};
  // The small window leaves little room below a name and the large one leaves plenty, so both the
  // clamped and the free position are tried.
  for (const tk::Size window : {tk::Size{800, 480}, tk::Size{1920, 1080}}) {
    for (const Place place : {Place::top_name, Place::bottom_name, Place::right_edge}) {
      const std::string what = std::to_string(int(window.width)) + "x" + std::to_string(int(window.height)) + " " +
                               (place == Place::top_name ? "top" : place == Place::bottom_name ? "bottom" : "right");
      Screen screen(views::testing::loaded_conversation().state, window);
      const std::optional<tk::Rect> feed = screen.h.find_id("feed");
      ASSERT_TRUE(feed) << what;
      if (place == Place::right_edge) {
        // A person's row along the window's right edge (the member list's place).
        screen.send({MessageTag::open_user_card,
                     ProfileAt{user(2, "Ana Souza"), ScreenRect{window.width - 240, window.height - 60, 232, 44}}});
      } else {
        // The author names the feed shows, top to bottom.
        std::vector<tk::Rect> names;
        for (const views::testing::DrawnText& t : views::testing::drawn_text_runs(screen.h))
          if (std::find(authors.begin(), authors.end(), t.text) != authors.end() && !t.cut &&
              feed->contains(t.box.center()))
            names.push_back(t.box);
        // With fewer than two names, the top and bottom cases would press the same one.
        ASSERT_GE(names.size(), 2u) << what;
        std::sort(names.begin(), names.end(), [](const tk::Rect& a, const tk::Rect& b) { return a.y < b.y; });
        const tk::Rect name = place == Place::top_name ? names.front() : names.back();
        screen.h.click(name.center());
        // The anchor is recorded by the press itself. It must hold the pressed point, or the card
        // would be placed beside something else.
        ASSERT_TRUE(screen.state().user_card_anchor) << what;
        EXPECT_TRUE(as_rect(*screen.state().user_card_anchor).contains(name.center())) << what;
      }
      ASSERT_TRUE(screen.state().user_card) << what;
      const tk::Rect anchor = as_rect(*screen.state().user_card_anchor);
      const std::optional<tk::Rect> card = screen.h.find_id("profile-card");
      ASSERT_TRUE(card) << what;
      views::testing::save_png(screen.h, "profile-card-beside-" + std::to_string(int(window.width)) + "-" +
                                             std::to_string(int(place)));
      EXPECT_GE(card->x, 0) << what;
      EXPECT_GE(card->y, 0) << what;
      EXPECT_LE(card->right(), window.width) << what;
      EXPECT_LE(card->bottom(), window.height) << what;
      // The card starts at the pressed top unless it would then run off the bottom. For the row at
      // y = 420 in the 480 high window, a card 300 high would start at min(420, 180) = 180.
      EXPECT_NEAR(card->y, std::min(anchor.y, window.height - card->height), 1) << what << ": top by the pressed top";
      // At least one side must be free of horizontal overlap, with a gap of at most 12. Together
      // the checks reject a card that covers its name and one that drifts away from it.
      const bool on_right = card->x >= anchor.right(), on_left = card->right() <= anchor.x;
      EXPECT_TRUE(on_right || on_left) << what << ": beside, not over it";
      if (place == Place::right_edge) EXPECT_TRUE(on_left) << what << ": no room on the right";
      if (on_right) EXPECT_LE(card->x - anchor.right(), 12) << what;
      if (on_left) EXPECT_LE(anchor.x - card->right(), 12) << what;
    }
  }
}

// Someone else's card, away from any server: the relationship line and the
// menu's entries follow how the user stands with the person.
TEST(ProfileCard, TheMenuOffersWhatTheRelationshipAllows) {
  struct Case {
    const char* name;
    std::optional<RelationshipKind> kind;
    bool blocked;
    std::optional<std::string> line;
    std::vector<std::string> shown, hidden;
  };
  // Each case names the relationship line expected, if one is, and what the menu must and must not
  // offer. Blocking is kept in a list of its own, apart from relationships, so that case has no
  // kind.
  const std::vector<Case> cases{
      {"stranger", std::nullopt, false, std::nullopt, {"Adicionar amigo", "Bloquear"}, {"Desfazer amizade", "Aceitar amizade"}},
      {"friend", RelationshipKind::friend_, false, "Vocês são amigos", {"Desfazer amizade", "Bloquear"}, {"Adicionar amigo"}},
      {"asked us", RelationshipKind::incoming, false, "Quer ser seu amigo", {"Aceitar amizade"}, {"Adicionar amigo"}},
      {"we asked", RelationshipKind::outgoing, false, "Pedido de amizade enviado", {"Bloquear"},
       {"Adicionar amigo", "Desfazer amizade", "Aceitar amizade"}},
      {"blocked", std::nullopt, true, std::nullopt, {"Desbloquear"}, {"Bloquear"}},
  };
  const UserProfile bia = person(30, "Bia Reis", "bia.reis");
  for (const Case& c : cases) {
    Sample sm = sample();
    // With home selected and no server, the card has no member data to show and cannot offer to
    // remove the person from a server.
    sm.state.selected_server.reset();
    sm.state.home_selected = true;
    if (c.kind) sm.state.relationships.push_back({bia, *c.kind});
    if (c.blocked) sm.state.blocked_users.push_back(bia);
    sm.state.user_card = bia;
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(screen.h.find_text("@bia.reis · Offline")) << c.name;
    for (const char* line : {"Vocês são amigos", "Quer ser seu amigo", "Pedido de amizade enviado"})
      EXPECT_EQ(screen.h.find_text(line).has_value(), c.line == line) << c.name << ": " << line;
    EXPECT_FALSE(screen.h.find_text("Ver perfil")) << "the menu opens on request";
    // The entries are looked for only after this, since the menu starts closed. The check above on
    // "Ver perfil" proves that it did.
    screen.send(card_command(UserCardMessage::Kind::toggle_menu));
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.h.find_text(text)) << c.name << ": " << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(screen.h.find_text(text)) << c.name << ": " << text;
    EXPECT_FALSE(screen.h.find_text("Expulsar do servidor")) << "no server chosen";
    EXPECT_FALSE(screen.h.find_text("Editar perfil"));
  }
}

// Presses the card's entries in turn on one screen. Each call of actions() hands over only what
// was asked since the previous call, so the exact lists below also prove that opening the block
// dialog and the full profile asks nothing of the service.
TEST(ProfileCard, ItsActionsReachTheServiceOrTheirOwnLayers) {
  const UserProfile bia = person(30, "Bia Reis", "abcdefghijkl");
  Sample sm = sample();
  sm.state.user_card = bia;
  Screen screen(std::move(sm.state));
  // Shortening is for display only: the friend request below still carries all twelve characters
  // of the name.
  EXPECT_TRUE(screen.h.find_text("Mensagem para @abcdefghij…")) << "twelve characters: ten and the ellipsis";
  screen.send(card_command(UserCardMessage::Kind::toggle_menu));
  ASSERT_TRUE(screen.h.click_text("Adicionar amigo"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::send_friend_request, std::string("abcdefghijkl")}}));
  EXPECT_TRUE(screen.state().user_card) << "the card stays";
  ASSERT_TRUE(screen.h.click_text("Bloquear"));
  // Pressing the entry only opens a confirmation. Nobody is blocked yet, and the card stays open
  // underneath.
  ASSERT_TRUE(screen.state().block_dialog);
  EXPECT_EQ(screen.state().block_dialog->id, id(30));
  ASSERT_TRUE(screen.h.find_text("Bloquear Bia?")) << "the confirmation comes over the card";
  // The dialog is closed directly in the state, which draws nothing by itself. The message on the
  // next line makes the screen draw again before another press.
  screen.state().block_dialog.reset();
  screen.send(card_command(UserCardMessage::Kind::tab));  // draws the card again
  ASSERT_TRUE(screen.h.click_text("Ver perfil"));
  EXPECT_TRUE(screen.state().user_card_full);
  screen.send({MessageTag::toggle_card_role_menu, {}});
  ASSERT_TRUE(screen.h.click_text("Mensagem para @abcdefghij…"));
  // Unlike the friend request, which goes by user name, a conversation is opened by the person's
  // id. It also closes the card.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::open_direct, id(30)}}));
  EXPECT_FALSE(screen.state().user_card);
}

// Shows one server member's card to the server's owner, then turns the same screen into the
// owner's own card. The first half needs member data and the server's roles, and the second has to
// clear the member data again.
TEST(ProfileCard, TheOwnCardEditsTheProfileAndTheOwnerManagesTitleAndRoles) {
  Sample sm = sample();  // the user owns the selected server
  const UserProfile ana = person(2, "Ana Souza", "ana.souza");
  Role host;
  host.id = id(70);
  host.name = "Anfitriã";
  host.hoist = true;
  Role reader;
  reader.id = id(71);
  reader.name = "Leitora";
  // The server has both roles but the member holds only the first, so pressing "Leitora" below is
  // a role being given.
  sm.state.server_roles[sm.club] = {host, reader};
  records::MemberProfile member;
  member.user = ana;
  member.title = "Organiza os eventos";
  member.roles = {host};
  // parse() gives an optional that is dereferenced unchecked, so the text has to be a valid time.
  // The card shows only its month and year.
  member.joined_at = *json::Time::parse("2024-03-15T12:00:00Z");
  sm.state.user_card = ana;
  sm.state.user_card_member = member;
  // The card's line reads the member's title, while the editing field reads this separate text.
  // The card is put into the state directly here, so both have to be filled in.
  sm.state.member_title_input = "Organiza os eventos";
  Screen screen(std::move(sm.state));
  for (const char* text : {"TÍTULO", "Organiza os eventos", "MEMBRO DESDE", "mar de 2024", "CARGOS", "Anfitriã"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  EXPECT_FALSE(screen.h.find_text("Vocês são amigos")) << "member data replaces the relationship line";
  // Removal sits in the closed menu, so the menu is opened before looking for it.
  screen.send(card_command(UserCardMessage::Kind::toggle_menu));
  EXPECT_TRUE(screen.h.find_text("Expulsar do servidor")) << "the owner may remove any other member";
  screen.send(card_command(UserCardMessage::Kind::toggle_manage));
  ASSERT_TRUE(screen.h.find_text("Gerenciar"));
  ASSERT_TRUE(screen.h.click_text("Leitora"));
  ASSERT_TRUE(screen.h.click_text("Salvar"));
  // Two actions in the order of the presses: a role goes out as soon as it is pressed, while the
  // title waits for "Salvar".
  const std::vector<ChatAction> sent = screen.actions();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].tag, ActionTag::toggle_member_role);
  EXPECT_EQ(sent[1].tag, ActionTag::set_member_title);

  screen.state().user_card = screen.state().own_user;
  // Member data belongs to the person shown before, so it is cleared together with the change of
  // person, or it would describe the wrong one.
  screen.state().user_card_member.reset();
  // Changes made through state() are not drawn until a message arrives, and this one brings the
  // new card onto the screen.
  screen.send(card_command(UserCardMessage::Kind::tab));
  EXPECT_FALSE(screen.h.find_text("Mensagem para @Lia Martins"));
  ASSERT_TRUE(screen.h.click_text("Editar perfil"));
  EXPECT_FALSE(screen.state().user_card);
  // Editing one's profile happens in the settings, so the press swaps the card for a settings
  // section.
  EXPECT_TRUE(screen.state().settings_section);
}

// The owner's title field shows the member's title whole, at the largest
// text size too (the card widens with larger text), and so does the
// card's own line of it.
TEST(ProfileCard, TheMembersTitleShowsWholeAtEveryTextSize) {
  for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
    Sample sm = sample();  // the user owns the selected server
    sm.state.prefs.text_scale = text_scale;
    const UserProfile ana = person(2, "Ana Souza", "ana.souza");
    records::MemberProfile member;
    member.user = ana;
    member.title = "Organiza os eventos";
    member.joined_at = *json::Time::parse("2024-03-15T12:00:00Z");
    sm.state.user_card = ana;
    sm.state.user_card_member = member;
    // Same words as the title above, so that the loop below finds the line and the field by one
    // text.
    sm.state.member_title_input = "Organiza os eventos";
    Screen screen(std::move(sm.state));
    // Opens the management part, which holds the title field. Without it only the card's own line
    // would be drawn.
    screen.send(card_command(UserCardMessage::Kind::toggle_manage));
    ASSERT_TRUE(screen.h.find_text("Gerenciar")) << text_scale;
    const auto card = screen.h.find_id("profile-card");
    ASSERT_TRUE(card);
    int shown = 0;
    // The drawn runs say whether a text was cut, which finding the text alone would not reveal.
    for (const auto& run : views::testing::drawn_text_runs(screen.h, true)) {
      if (run.text != "Organiza os eventos") continue;
      ++shown;
      EXPECT_FALSE(run.cut) << "at " << text_scale;
    }
    // The count guards the loop: had one of the two not been drawn under this text, no run would
    // have failed the check above.
    EXPECT_EQ(shown, 2) << "the title and its field at " << text_scale;
  }
}

// Opens the full profile for each kind of relationship and for oneself, then once more for someone
// whose public profile has not arrived. The buttons depend on how the two people stand, while the
// status and the date come from the public profile and are expected in every case.
TEST(ProfilePanel, ShowsTheActionsEachPersonAllowsAndWhatIsShared) {
  struct Case {
    const char* name;
    std::optional<RelationshipKind> kind;
    bool blocked, self;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Case> cases{
      {"stranger", std::nullopt, false, false, {"Adicionar amigo", "Mensagem", "Ligar", "Bloquear", "EM COMUM COM VOCÊ"}, {"Desbloquear"}},
      {"friend", RelationshipKind::friend_, false, false, {"Amigos", "Bloquear"}, {"Adicionar amigo"}},
      {"asked us", RelationshipKind::incoming, false, false, {"Aceitar amizade"}, {"Adicionar amigo"}},
      {"we asked", RelationshipKind::outgoing, false, false, {"Pedido enviado"}, {"Adicionar amigo"}},
      {"blocked", std::nullopt, true, false, {"Desbloquear", "Denunciar"}, {"Bloquear"}},
      {"oneself", std::nullopt, false, true, {"RECADO"}, {"Mensagem", "Ligar", "EM COMUM COM VOCÊ"}},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    // The user's own profile is used for "oneself", since the panel can tell it is one's own only
    // by the person it is given.
    UserProfile who = c.self ? sm.state.own_user : person(30, "Bia Reis", "bia.reis");
    if (c.kind) sm.state.relationships.push_back({who, *c.kind});
    if (c.blocked) sm.state.blocked_users.push_back(who);
    records::PublicProfile pub;
    pub.user = who;
    pub.status_text = "De férias";
    // Noon in UTC falls on the same date in zones from UTC-12 to UTC+11, so the expected "5 mar
    // 2024" does not hang on where the test runs.
    pub.member_since = *json::Time::parse("2024-03-05T12:00:00Z");
    pub.mutual_guild_ids = {sm.club};
    sm.state.public_profiles[who.id] = pub;
    sm.state.user_card = who;
    sm.state.user_card_full = true;
    // Blocking and reporting sit behind the "…" menu, so it starts open and one look covers
    // buttons and entries alike.
    sm.state.user_card_menu_open = true;
    Screen screen(std::move(sm.state));
    ASSERT_TRUE(screen.h.find_id("profile-panel")) << c.name;
    EXPECT_TRUE(screen.h.find_text("5 mar 2024")) << c.name;
    EXPECT_TRUE(screen.h.find_text("De férias")) << c.name;
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.h.find_text(text)) << c.name << ": " << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(screen.h.find_text(text)) << c.name << ": " << text;
    // One shared server was put in the profile above, hence the 1. One's own panel has no part for
    // things in common, so the count is not expected there.
    if (!c.self) EXPECT_TRUE(screen.h.find_text("Servidores · 1")) << c.name;
  }

  // Without a public profile the panel still opens. It shows the text for no servers in common,
  // and its friend button works from the name in the card's own profile.
  Sample sm = sample();
  sm.state.user_card = person(30, "Bia Reis", "bia.reis");
  sm.state.user_card_full = true;
  Screen screen(std::move(sm.state));
  EXPECT_TRUE(screen.h.find_text("Nenhum servidor em comum.")) << "no public profile yet";
  ASSERT_TRUE(screen.h.click_text("Adicionar amigo"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::send_friend_request, std::string("bia.reis")}}));
  // Escape closes the full profile all the way and does not step back to the small card.
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().user_card);
}

// The full profile's "…" opens a menu: its entries sit in a menu frame in
// the red of what cannot be undone lightly, with no fill of their own until
// the pointer is on them, in both palettes.
TEST(ProfilePanel, BlockAndReportShowAsAMenuNotAsPills) {
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    Sample sm = sample();
    sm.state.user_card = person(30, "Bia Reis", "bia.reis");
    sm.state.user_card_full = true;
    sm.state.user_card_menu_open = true;
    Screen screen(std::move(sm.state));
    // The pointer is parked in the window's corner and a new frame drawn, so no entry is under it.
    // A hover fill would otherwise spoil the comparison of colours.
    screen.h.move_to({1, 1});
    screen.h.frame();
    const auto menu = screen.h.find_id("profile-panel-menu");
    ASSERT_TRUE(menu) << int(mode);
    // Taken 3 pixels inside the menu's left edge, beside the entries, as the bare colour of the
    // frame. It is read anew for each palette.
    const tk::Color frame = screen.h.pixel(screen.h.main(), {menu->x + 3, menu->center().y});
    for (const char* entry : {"Bloquear", "Denunciar"}) {
      const auto text = screen.h.find_text(entry);
      ASSERT_TRUE(text && menu->contains(*text)) << entry;
      // Just left of the entry's words a pill would show its own fill. The same colour as the
      // frame means that there is none.
      EXPECT_EQ(screen.h.pixel(screen.h.main(), {text->x - 6, text->center().y}), frame) << entry << ": no fill at rest";
      // The text's colour is read from the drawing commands, because pixels of thin letters are
      // blended with what lies behind them. find_text() above has already made sure that the entry
      // is there.
      const tk::DisplayList& list = screen.h.display_list(screen.h.main());
      for (const auto& c : list.commands())
        if (const auto* t = std::get_if<tk::draw::Text>(&c); t && t->paragraph.shaped()->text() == entry)
          EXPECT_EQ(t->color, ui::danger_red) << entry;
    }
  }
  views::testing::set_appearance(0);
}

// For people to look at: a friend's card with a long name and bio, one's own,
// a member's with the management open, in both palettes and in Russian.
TEST(ProfilePictures, CardsOfAFriendOneselfAndAMember) {
  // Draws one picture: 0 is a friend seen from home, 1 oneself, 3 the full profile, and anything
  // else a server member with the management open. The long name, status and bio are shared, so 0,
  // 2 and 3 all test how they wrap.
  auto picture = [](int which, const std::string& name) {
    Sample sm = sample();
    const UserProfile far = person(2, "Maria Eduarda de Albuquerque Vasconcelos Ferreira", "maria.eduarda.albuq");
    sm.state.relationships.push_back({far, RelationshipKind::friend_});
    records::PublicProfile pub;
    pub.user = far;
    pub.status_text = "Lendo três livros ao mesmo tempo, de novo";
    pub.bio = "Professora de literatura, organizo o clube do livro desde 2019 e coleciono edições antigas de poesia. "
              "Aos sábados faço trilhas e aos domingos revisito Machado de Assis com café e bolo de fubá.";
    pub.banner_color = "#2f5d62";
    sm.state.public_profiles[far.id] = pub;
    sm.state.user_card = far;
    if (which == 0) {
      sm.state.selected_server.reset();
      sm.state.home_selected = true;
      sm.state.user_card_menu_open = true;
    } else if (which == 1) {
      sm.state.user_card = sm.state.own_user;
    } else if (which == 3) {
      // The profile was copied into the map above, so changing pub here would no longer show. The
      // stored copy is changed instead.
      sm.state.public_profiles[far.id].member_since = *json::Time::parse("2021-07-09T12:00:00Z");
      sm.state.public_profiles[far.id].mutual_guild_ids = {sm.club};
      // The count and the list of friends are separate fields, so both are set and kept in
      // agreement.
      sm.state.public_profiles[far.id].mutual_friend_count = 1;
      sm.state.public_profiles[far.id].mutual_friends = {user(3, "Bruno Lima")};
      sm.state.user_card_full = true;
    } else {
      Role host;
      host.id = id(70);
      host.name = "Anfitriã";
      host.hoist = true;
      sm.state.server_roles[sm.club] = {host};
      records::MemberProfile member;
      member.user = far;
      member.title = "Organiza os eventos";
      member.roles = {host};
      member.joined_at = *json::Time::parse("2024-03-15T12:00:00Z");
      sm.state.user_card_member = member;
      // Opens the role management directly in the state, so the picture needs no message sent
      // first.
      sm.state.user_card_role_menu = true;
    }
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(views::testing::save_png(screen.h, name)) << name;
  };
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    const std::string suffix = mode ? "_light" : "_dark";
    picture(0, "profile_card_friend" + suffix);
    picture(1, "profile_card_own" + suffix);
    picture(2, "profile_card_member" + suffix);
    picture(3, "profile_panel_friend" + suffix);
  }
  // The Russian pictures use palette 0 only. The palette and the language are both put back by the
  // end, since they outlast this test.
  views::testing::set_appearance(0);
  i18n::set_current_language(settings::Language::ru);
  picture(0, "profile_card_friend_ru");
  picture(2, "profile_card_member_ru");
  picture(3, "profile_panel_friend_ru");
  i18n::set_current_language(settings::Language::pt_br);
}

// A person's profile style draws their card and full profile: the style's
// colours, outline and corners, the banner's corners inside the outline;
// none under high contrast or for a style that is not one.
TEST(ProfileStyle, TheCardAndPanelFollowThePersonsStyle) {
  struct Case {
    std::optional<std::string> style;
    bool high_contrast;
    bool styled;
    float banner_radius;
  };
  // The 16 passed in below comes back unchanged when no style applies. With one, the banner's
  // radius differs by style: 14 for "urucum", 13 for "ipe" and 18.5 for "maresia". High contrast
  // gives 16 again even for "urucum".
  for (const Case& c : {Case{std::nullopt, false, false, 16}, Case{"urucum", false, true, 14}, Case{"ipe", false, true, 13},
                        Case{"maresia", false, true, 18.5f}, Case{"urucum", true, false, 16}, Case{"neon", false, false, 16}}) {
    Sample sm = sample();
    sm.state.prefs.high_contrast = c.high_contrast;
    records::PublicProfile pub;
    pub.profile_style = c.style;
    sm.state.public_profiles[id(2)] = pub;
    const people::PersonLook look = people::person_look(sm.state, id(2), 16);
    EXPECT_EQ(look.styled(), c.styled) << c.style.value_or("none");
    EXPECT_FLOAT_EQ(look.banner_radius, c.banner_radius) << c.style.value_or("none");
  }
  // The card shows the style's outline where the plain card has its own line.
  Sample plain = sample();
  plain.state.user_card = user(2, "Ana Souza");
  // Copied before either state is moved into a screen, so the two differ in the style alone and
  // any difference in the pixel comes from it.
  Sample styled = plain;
  styled.state.public_profiles[id(2)].profile_style = "urucum";
  Screen without(std::move(plain.state)), with(std::move(styled.state));
  const auto card = with.h.find_id("profile-card");
  ASSERT_TRUE(card);
  // The middle of the bottom edge, one pixel up, lies on the outline and away from the rounded
  // corners. The point comes from the styled card and is read in both windows, so it relies on
  // both cards having the same place and size.
  const tk::Point edge{card->x + card->width / 2, card->bottom() - 1};
  EXPECT_NE(with.h.pixel(with.h.main(), edge), without.h.pixel(without.h.main(), edge));
}

// A banner's colour text, read as the service stores it: leading "#"s, then
// exactly six hexadecimal digits; anything else gives the default colour.
TEST(ProfileStyle, TheBannerBandTakesTheColourTextOrTheDefault) {
  const tk::Color fallback = ui::rgb(0x102030);
  // Two leading "#"s and capital digits are accepted. Five digits or eight give the default, so a
  // colour with an alpha part is refused whole and not shortened to six digits.
  for (const auto& [text, expected] : {std::pair{"#2f5d62", ui::rgb(0x2f5d62)}, {"2f5d62", ui::rgb(0x2f5d62)},
                                        {"##2F5D62", ui::rgb(0x2f5d62)}, {"#2f5d6", fallback}, {"#2f5d62ff", fallback},
                                        {"", fallback}}) {
    Sample sm = sample();
    sm.state.public_profiles[id(2)].banner_color = text;
    auto h = views::testing::harness([&] { return people::user_banner_view(sm.state, id(2), people::BannerSize::card, fallback); },
                                     {200, 80});
    // A point well inside the band, halfway across the 200 pixel window.
    const tk::Color shown = h.pixel(h.main(), {100, 60});
    // Compared with a tolerance of about two and a half steps of 255, since the band's colour is
    // read back from drawn pixels.
    EXPECT_NEAR(shown.r, expected.r, 0.01f) << text;
    EXPECT_NEAR(shown.g, expected.g, 0.01f) << text;
    EXPECT_NEAR(shown.b, expected.b, 0.01f) << text;
  }
}

// For people to look at: a styled card and full profile, in both palettes.
TEST(ProfilePictures, StyledCardAndPanel) {
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    for (const bool full : {false, true}) {
      Sample sm = sample();
      // A reference into the state, creating the entry if there is none. It must not be used once
      // the state has moved into the screen below.
      records::PublicProfile& pub = sm.state.public_profiles[id(2)];
      pub.profile_style = "jabuticaba";
      pub.status_text = "Relendo os clássicos";
      pub.member_since = *json::Time::parse("2022-05-20T12:00:00Z");
      sm.state.user_card = user(2, "Ana Souza");
      sm.state.user_card_full = full;
      Screen screen(std::move(sm.state));
      // The name carries both choices, as in "profile_panel_styled_light", so the four pictures do
      // not overwrite one another.
      const std::string name = std::string(full ? "profile_panel_styled" : "profile_card_styled") + (mode ? "_light" : "_dark");
      EXPECT_TRUE(views::testing::save_png(screen.h, name)) << name;
    }
  }
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
