// The friends page, the sidebar's friends tab and the add-friend dialog,
// driven through the whole chat screen as the program runs it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/people/groups.hpp"
#include "screens/chat/views/people/people.hpp"
#include "ui/fonts.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using records::RelationshipKind;
using views::testing::home_on;
using views::testing::sample;
using views::testing::Sample;
using views::testing::person;
using views::testing::Screen;


// The sample's user on the home screen with the friends tab chosen: two
// friends online (one in the voice room), one offline, a request each way.
Sample friends_home() {
  Sample sm = sample();
  ChatState& s = sm.state;
  // The add-friend dialog refuses this name as the user's own and shows it on the tab with the
  // user's code.
  s.own_user.username = "lia.martins";
  s.relationships = {
      {person(2, "Ana Souza", "ana.souza"), RelationshipKind::friend_},
      {person(3, "Bruno Lima", "bruno"), RelationshipKind::friend_},
      {person(20, "Otávio Reis", "otavio"), RelationshipKind::friend_},
      {person(21, "Paula Neri", "paula.n"), RelationshipKind::incoming},
      {person(22, "Quim Alves", "quim"), RelationshipKind::outgoing},
  };
  // Blocked people are kept in a list of their own, apart from the relationships.
  s.blocked_users = {person(23, "Rui Castro", "rui")};
  s.home_selected = true;
  s.selected_server.reset();
  // The home screen shows the friends page in the pane while this sidebar tab is chosen; opening a
  // conversation sets it back to 0.
  s.sidebar_tab = 1;
  return sm;
}

// The page's tabs by number: 0 online, 1 all, 2 pending, 3 blocked.
ChatMessage friends_tab(std::uint8_t tab) { return {MessageTag::add_friend_tab, tab}; }

// Also false when either text is missing, so one expectation covers both the presence and the
// order of the two. Only the vertical position counts: texts on the same line are not above each
// other.
bool above(Screen& screen, const std::string& first, const std::string& second) {
  auto a = screen.h.find_text(first), b = screen.h.find_text(second);
  return a && b && a->y < b->y;
}

TEST(FriendsPage, TabsCountReceivedRequestsAndListTheirPeopleInSections) {
  Screen screen(friends_home().state);
  ASSERT_TRUE(screen.h.find_id("friends-page")) << "the home friends tab shows the page in the pane";
  for (const char* text : {"Amigos", "Online", "Todos", "Pendentes", "Bloqueados", "Adicionar amigo"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  // Two requests are pending, but the one sent to Quim is left out of the badge, which would
  // otherwise read 2.
  EXPECT_TRUE(screen.h.find_text("1")) << "one received request on \"Pendentes\"";
  // "Todos": received requests, then friends (present first); never sent ones.
  EXPECT_TRUE(above(screen, "Pedidos recebidos · 1", "Amigos · 3"));
  // Ana is present and Otávio is offline, so this is the order by presence within the section.
  EXPECT_TRUE(above(screen, "Ana Souza", "Otávio Reis"));
  EXPECT_TRUE(screen.h.find_text("na sala de leitura") || screen.h.find_text("Na Sala de leitura"))
      << "Bruno is in the voice room";
  EXPECT_TRUE(screen.h.find_text("Offline")) << "the presence in the words of every other place";
  EXPECT_FALSE(screen.h.find_text("offline"));
  EXPECT_FALSE(screen.h.find_text("Quim Alves"));

  // The sidebar lists everyone too: the page's sections tell what it keeps.
  screen.send(friends_tab(0));
  EXPECT_TRUE(screen.h.find_text("Amigos · 2")) << "Otávio is offline";
  EXPECT_FALSE(screen.h.find_text("Pedidos recebidos · 1")) << "requests are not friends online";

  screen.send(friends_tab(2));
  EXPECT_TRUE(above(screen, "Pedidos recebidos · 1", "Pedidos enviados · 1"));
  EXPECT_TRUE(screen.h.find_text("Pedido enviado"));
  EXPECT_TRUE(screen.h.find_text("@paula.n"));

  screen.send(friends_tab(3));
  EXPECT_TRUE(screen.h.find_text("Rui Castro"));
  EXPECT_FALSE(screen.h.find_text("Buscar entre os amigos")) << "no search on the blocked tab";
  ASSERT_TRUE(screen.h.click_text("Desbloquear"));
  // actions() returns what the screen has asked for since the last call. Comparing the whole list
  // also shows that moving between the tabs asked for nothing.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::unblock, id(23)}}));
}

// Where the header has no room for its labels (the side panel beside it, a
// longer translation), the add button keeps its glyph and still opens the dialog.
TEST(FriendsPage, TheAddButtonKeepsItsGlyphWhereItsLabelWouldNotFit) {
  // The same page with enough room and the shorter language, to show that the label is there when
  // it fits.
  Screen wide(friends_home().state, {1600, 800});
  EXPECT_TRUE(wide.h.find_text("Adicionar amigo"));
  i18n::set_current_language(settings::Language::ru);
  // The language stays while the screen built in it shows, and goes back
  // however the test ends.
  struct Restore {
    // Runs on every way out, a failed ASSERT included. Locals are destroyed in reverse order, so
    // the narrow screen declared below is gone before the language changes.
    ~Restore() { i18n::set_current_language(settings::Language::pt_br); }
  } restore;
  Screen narrow(friends_home().state, {1280, 800});
  // Texts are looked up by their Portuguese wording, so this gives the label as the Russian screen
  // would draw it.
  const std::string label = i18n::tr("Adicionar amigo");
  EXPECT_FALSE(narrow.h.find_text(label));
  // A button without its label cannot be found by text, so the last tab serves as a landmark and
  // the click goes 40 to the right of it, on the same line.
  const auto tabs = narrow.h.find_text(i18n::tr("Bloqueados"));
  ASSERT_TRUE(tabs);
  // The glyph sits right of the tabs, at the header's end.
  narrow.h.click(tk::Point{tabs->right() + 40, tabs->center().y});
  narrow.h.frame();
  EXPECT_TRUE(narrow.state().add_friend_dialog);
}

// In the smallest window even the glyph and the four tabs of a long
// translation do not fit beside the title: the tabs give way and scroll, and
// the add button stays whole inside the page.
TEST(FriendsPage, TheAddButtonStaysInsideTheSmallestWindow) {
  for (settings::Language language : {settings::Language::pt_br, settings::Language::en, settings::Language::es, settings::Language::ja,
                                       settings::Language::ru, settings::Language::de, settings::Language::fr}) {
    i18n::set_current_language(language);
    Screen screen(friends_home().state, {800, 480});
    const auto add = screen.h.find_id("friends-add");
    // The title has to stay as well: the room for the button is taken from the tabs.
    const auto page = screen.h.find_text(i18n::tr("Amigos"));
    ASSERT_TRUE(add && page) << int(language);
    // The window is 800 wide, so the button may reach 784 at most.
    EXPECT_LE(add->right(), 800 - 16) << int(language) << ": inside the pane";
    EXPECT_GT(add->width, 30) << int(language) << ": the glyph whole";
    // The result of the click is not checked here; the opened dialog is the proof that it reached
    // the button.
    screen.h.click_id("friends-add");
    screen.h.frame();
    EXPECT_TRUE(screen.state().add_friend_dialog) << int(language);
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(FriendsPage, EmptyListsAndSearchesThatMatchNobodyShowTheTabsText) {
  Sample sm = friends_home();
  sm.state.relationships.clear();
  sm.state.blocked_users.clear();
  Screen screen(std::move(sm.state));
  EXPECT_TRUE(screen.h.find_text("Você ainda não tem amigos. Use \"Adicionar amigo\" para começar."));
  // The search field stays over an empty list; only the blocked tab goes without it.
  EXPECT_TRUE(screen.h.find_text("Buscar entre os amigos"));
  screen.send(friends_tab(3));
  EXPECT_TRUE(screen.h.find_text("Ninguém bloqueado."));

  Screen searched(friends_home().state);
  // The spaces around the term are no part of what is searched.
  searched.send({MessageTag::friend_search, std::string("  ZZZ ")});
  EXPECT_TRUE(searched.h.find_text("Você ainda não tem amigos. Use \"Adicionar amigo\" para começar."));
  // Capitals are ignored for accented letters too: "Á" has to match the "á" in "Otávio".
  searched.send({MessageTag::friend_search, std::string("OTÁ")});
  EXPECT_TRUE(searched.h.find_text("Amigos · 1"));
  EXPECT_TRUE(searched.h.find_text("Otávio Reis"));
  searched.send(friends_tab(2));
  // Paula's and Quim's requests do exist, so this text appears only because "OTÁ" still filters
  // them out.
  EXPECT_TRUE(searched.h.find_text("Nenhum pedido pendente.")) << "the search stays across tabs";
}

TEST(FriendsPage, RequestsAreAcceptedIgnoredAndCancelledByTheirButtons) {
  Screen screen(friends_home().state);
  screen.send(friends_tab(2));
  ASSERT_TRUE(screen.h.click_text("Aceitar"));
  // Accepting only sends a request and changes no relationship here, so Paula's row is still there
  // to be ignored.
  ASSERT_TRUE(screen.h.click_id("friend-ignore-paula.n"));
  ASSERT_TRUE(screen.h.click_id("friend-cancel-quim"));
  // What row_second does depends on the person's relationship: for 21 it ignores a received
  // request and for 22 it cancels a sent one. The removal of a friend uses it as well.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::row_first, id(21)},
                                                       {ActionTag::row_second, id(21)},
                                                       {ActionTag::row_second, id(22)}}));
}

TEST(FriendsPage, TheRowMenuRemovesOrAsksToBlockAndMessageOpensTheConversation) {
  Screen screen(friends_home().state);
  ASSERT_TRUE(screen.h.click_id("friend-more-otavio"));
  ASSERT_TRUE(screen.h.find_text("Remover amigo"));
  // Goes to another tab and back to see that the open menu is kept in the state, not in the row.
  screen.send(friends_tab(2));
  screen.send(friends_tab(1));
  ASSERT_TRUE(screen.h.find_text("Remover amigo")) << "the menu stays open across tabs";
  ASSERT_TRUE(screen.h.click_text("Remover amigo"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::row_second, id(20)}}));
  // Choosing an entry closes the menu.
  EXPECT_FALSE(screen.state().friend_menu);

  ASSERT_TRUE(screen.h.click_id("friend-more-otavio"));
  ASSERT_TRUE(screen.h.click_text("Bloquear"));
  // Blocking is not asked for at once: the entry only opens the confirmation.
  ASSERT_TRUE(screen.state().block_dialog);
  EXPECT_EQ(screen.state().block_dialog->id, id(20));
  // While the confirmation is open the page below takes no clicks, so it is closed before going
  // on.
  screen.state().block_dialog.reset();

  // "Mensagem" and "Ligar" both open the existing conversation with Ana.
  for (const char* button : {"friend-message-ana.souza", "friend-call-ana.souza"}) {
    // Opening the conversation moves the sidebar to tab 0, which hides the friends page, so every
    // round has to bring the page back before its button can be clicked.
    screen.state().sidebar_tab = 1;
    screen.send(friends_tab(1));
    ASSERT_TRUE(screen.h.click_id(button)) << button;
    EXPECT_EQ(screen.state().open_conversation, id(10)) << button;
    EXPECT_EQ(screen.state().sidebar_tab, 0) << button;
    EXPECT_FALSE(screen.h.find_id("friends-page"));
  }
  // Otávio has no conversation yet: it is made.
  screen.state().sidebar_tab = 1;
  screen.send(friends_tab(1));
  // Discards what opening Ana's conversation and calling her asked for, so that only the next
  // click is compared.
  screen.actions();
  ASSERT_TRUE(screen.h.click_id("friend-message-otavio"));
  // With no conversation in the state to switch to, the button asks for one to be made with this
  // user.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::open_direct, id(20)}}));
}

// The row menu's entries ("Удалить из друзей", "Заблокировать") keep their
// words whole in every language, with larger text too.
TEST(FriendsPage, TheRowMenuKeepsItsWordsWholeInEveryLanguage) {
  // Walks the languages by their number, so the bound has to follow the count of languages, seven
  // here.
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      Sample sm = friends_home();
      // A percentage: 130 draws the text almost a third larger, in a window that stays the same
      // size.
      sm.state.prefs.text_scale = text_scale;
      // Opens Ana's menu through the state, so the test does not depend on reaching the button in
      // each language.
      sm.state.friend_menu = id(2);
      Screen screen(std::move(sm.state), {800, 480});
      for (const char* entry : {"Remover amigo", "Bloquear"}) {
        ASSERT_TRUE(screen.h.find_text(i18n::tr(entry))) << entry;
        const auto broken = views::testing::word_broken_in(screen.h, i18n::tr(entry));
        // The optional holds the word that was broken, so the failure can name it.
        EXPECT_FALSE(broken) << "language " << int(language) << " at " << text_scale << ": " << broken.value_or("");
      }
      // One picture is enough to look at: Russian at the larger size.
      if (language == static_cast<std::uint8_t>(settings::Language::ru) && text_scale == 130)
        EXPECT_TRUE(views::testing::save_png(screen.h, "people_friend_menu_ru_130"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(SidebarFriends, RequestsThenFriendsOnlineAndOfflineEachOpeningTheCard) {
  Screen screen(friends_home().state);
  // Ana and Bruno make up the two online and Otávio the one offline. Sent requests have no section
  // here.
  for (const char* text : {"Pedidos · 1", "quer ser seu amigo", "Online · 2", "Offline · 1"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  EXPECT_TRUE(above(screen, "Pedidos · 1", "Online · 2"));
  EXPECT_TRUE(above(screen, "Online · 2", "Offline · 1"));
  // Leads to the pending tab of the page, where the request can be answered.
  ASSERT_TRUE(screen.h.click_text("Ver"));
  EXPECT_EQ(screen.state().friends_tab, 2);
  // The id belongs to the sidebar's row; Otávio's name also stands in the page beside it, where a
  // click by text could land.
  ASSERT_TRUE(screen.h.click_id("sidebar-person-otavio"));
  ASSERT_TRUE(screen.state().user_card);
  EXPECT_EQ(screen.state().user_card->id, id(20));
}

// Without a tab the message carries 0, the tab with the name field; 1 is the one with the user's
// own code.
ChatMessage add_friend(AddFriendMessage::Kind kind, std::uint8_t tab = 0) {
  return {MessageTag::add_friend_dialog, AddFriendMessage{kind, tab}};
}

TEST(AddFriendDialog, TheFieldExplainsWhatItRefusesAndSendsOnlyAGoodName) {
  Screen screen(friends_home().state);
  ASSERT_TRUE(screen.h.click_text("Adicionar amigo"));
  ASSERT_TRUE(screen.h.find_text("Adicionar pessoa"));
  // Opening the dialog asks for the focus to go to its field. Reading that action here also
  // empties the list, so the check after the next click sees only that click.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::focus_add_friend, {}}}));
  EXPECT_TRUE(screen.h.find_text("3 a 20 letras minúsculas, números, ponto ou sublinhado. Maiúsculas não importam."));
  ASSERT_TRUE(screen.h.click_text("Enviar pedido"));
  EXPECT_TRUE(screen.actions().empty()) << "an empty field sends nothing";

  // A text typed into the field and the explanation it must produce.
  struct Case {
    std::string typed;
    std::string problem;
  };
  // The first name is the user's own once spaces, leading @ signs and capitals are set aside. "ab"
  // is one character short, "jo ão" has a space and an accent, and "a..b" is long enough but
  // repeats the dot.
  for (const Case& c : std::vector<Case>{{"  @@LIA.MARTINS ", "Esse é você."},
                                         {"ab", "Use de 3 a 20 caracteres."},
                                         {"jo ão", "Use só letras sem acento, números, ponto e sublinhado."},
                                         {"a..b", "O ponto não pode ficar no começo, no fim nem repetido."}}) {
    screen.send({MessageTag::add_friend_input, c.typed});
    EXPECT_TRUE(screen.h.find_text(c.problem)) << c.typed;
    // A refused name must be held back by the Enter key as well as by the button.
    screen.key(tk::Key::named(tk::Named::Enter));
    // The result is ignored on purpose: whether the button takes the click does not matter, only
    // that nothing is sent.
    screen.h.click_text("Enviar pedido");
    EXPECT_TRUE(screen.actions().empty()) << c.typed;
  }
  screen.send({MessageTag::add_friend_input, std::string(" Carla.Dias ")});
  ASSERT_TRUE(screen.h.click_text("Enviar pedido"));
  // The spaces around the name are cut, but its capitals are sent as typed.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::send_friend_request, std::string("Carla.Dias")}}));
  // The field is emptied after a good name, ready for another.
  EXPECT_TRUE(screen.state().add_friend_input.empty());
}

TEST(AddFriendDialog, SentRequestsShowFiveRowsTheResultCardAndTheOwnCodeTab) {
  Sample sm = friends_home();
  sm.state.relationships.clear();
  // Gives the ids 30 to 36 and the names "Pessoa 0" to "Pessoa 6", two more than the dialog has
  // rows for.
  for (std::uint8_t n = 0; n < 7; ++n)
    sm.state.relationships.push_back(
        {person(30 + n, "Pessoa " + std::to_string(n), "pessoa" + std::to_string(n)), RelationshipKind::outgoing});
  Screen screen(std::move(sm.state));
  screen.send(add_friend(AddFriendMessage::Kind::open));
  // Discards the request for focus that comes with opening.
  screen.actions();
  // The heading counts all seven requests even though only five get a row.
  EXPECT_TRUE(screen.h.find_text("Pedidos enviados · 7"));
  EXPECT_TRUE(screen.h.find_text("Pessoa 4"));
  EXPECT_FALSE(screen.h.find_text("Pessoa 5")) << "five rows at most";
  ASSERT_TRUE(screen.h.click_id("sent-cancel-pessoa2"));
  // "pessoa2" has the id 30 + 2.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::row_second, id(32)}}));

  // The result of a request names the person in the card above the field.
  screen.state().add_friend_dialog = std::optional<UserProfile>(person(40, "Carla Dias", "carla.dias"));
  // The card needs both the person held by the dialog and this notice; the check further down
  // keeps the person and drops the notice.
  screen.state().add_friend_notice = "Pedido enviado para Carla Dias.";
  // Choosing the tab that already shows makes the screen draw the state that was just changed
  // directly.
  screen.send(add_friend(AddFriendMessage::Kind::tab, 0));
  EXPECT_TRUE(screen.h.find_text("Pedido enviado para Carla Dias."));
  screen.state().add_friend_notice.reset();
  screen.send(add_friend(AddFriendMessage::Kind::tab, 0));
  EXPECT_FALSE(screen.h.find_text("Carla Dias @carla.dias")) << "no card without a notice";

  // The second tab replaces the name field and its button with the user's own name, which is shown
  // and copied with the @ in front.
  ASSERT_TRUE(screen.h.click_text("Meu código"));
  EXPECT_TRUE(screen.h.find_text("@lia.martins"));
  EXPECT_FALSE(screen.h.find_text("Enviar pedido"));
  EXPECT_FALSE(screen.h.find_text("Nome de usuário"));
  ASSERT_TRUE(screen.h.click_text("Copiar @lia.martins"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::copy_text, std::string("@lia.martins")}}));
  ASSERT_TRUE(screen.h.click_text("Fechar"));
  EXPECT_FALSE(screen.state().add_friend_dialog);
}

// Fills in both the profile and the id, so the message serves actions that read either one.
ChatMessage people(PeopleMessage::Kind kind, const UserProfile& who) {
  PeopleMessage m;
  m.kind = kind;
  m.profile = who;
  m.user = who.id;
  return {MessageTag::people_action, m};
}

TEST(LeaveGroupConfirmation, NamesTheGroupAndLeavesSilentlyOnlyWhenTicked) {
  Sample sm = sample();
  const Id group = sm.group;
  Screen screen(std::move(sm.state));
  // Asking to leave only opens the confirmation; nothing is sent until its button is clicked.
  screen.send({MessageTag::leave_group, group});
  ASSERT_TRUE(screen.h.find_text("Sair do Trilha de sábado?"));
  ASSERT_TRUE(screen.h.click_text("Ficar"));
  EXPECT_FALSE(screen.state().leave_group_confirm);

  screen.send({MessageTag::leave_group, group});
  ASSERT_TRUE(screen.h.click_text("Sair sem mostrar uma mensagem no grupo"));
  EXPECT_TRUE(screen.state().leave_group_confirm->silent);
  // Escape closes the dialog like "Ficar" does, and the ticked box must not survive it.
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().leave_group_confirm);
  screen.send({MessageTag::leave_group, group});
  EXPECT_FALSE(screen.state().leave_group_confirm->silent) << "each opening starts unticked";
  ASSERT_TRUE(screen.h.click_text("Sair sem mostrar uma mensagem no grupo"));
  ASSERT_TRUE(screen.h.click_text("Sair do grupo"));
  // Leaving is sent as a removal in which the user is the only person listed. The last value
  // carries the tick, so it is true here.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{
                                  {ActionTag::remove_from_group, GroupRequest{group, {}, {screen.state().own_user.id}, true}}}));
  EXPECT_FALSE(screen.state().leave_group_confirm);
}

TEST(BlockConfirmation, ListsTheConsequencesAndBlocksOnlyWithItsButton) {
  struct Case {
    UserProfile who;
    std::string title;
    bool related;
  };
  // Never moved from, so every case starts from the same relationships.
  Sample base = friends_home();
  // The title uses the first word of the display name: "Ana Souza" gives "Ana". Leading spaces are
  // skipped and U+2003 ends a word like a plain space, so the third name gives "Zé"; a name made
  // only of spaces leaves nothing before the question mark.
  const std::vector<Case> cases{
      {person(2, "Ana Souza", "ana.souza"), "Bloquear Ana?", true},         // a friend
      {person(22, "Quim Alves", "quim"), "Bloquear Quim?", true},           // a request sent
      {person(50, "  Zé\u2003da Silva", "ze"), "Bloquear Zé?", false},     // a stranger; Unicode spaces
      {person(51, " \u00A0 ", "blank"), "Bloquear ?", false},
  };
  for (const Case& c : cases) {
    Screen screen(base.state);
    screen.send(people(PeopleMessage::Kind::ask_block, c.who));
    ASSERT_TRUE(screen.h.find_text(c.title)) << c.title;
    EXPECT_TRUE(screen.h.find_text("Não pode mandar mensagem nem ligar para você."));
    EXPECT_TRUE(screen.h.find_text("Não vê se você leu as mensagens."));
    // This consequence is listed only where there is something to undo, a friendship or a request
    // in either direction, so its presence is compared with the flag of the case.
    EXPECT_EQ(screen.h.find_text("A amizade (ou o pedido) entre vocês é desfeita.").has_value(), c.related) << c.title;
    EXPECT_FALSE(screen.h.find_id("friends-page")) << "the screen below is deaf";
    // Enter must not confirm: blocking takes a click on its own button.
    screen.key(tk::Key::named(tk::Named::Enter));
    EXPECT_TRUE(screen.actions().empty());
    ASSERT_TRUE(screen.h.click_text("Cancelar"));
    EXPECT_FALSE(screen.state().block_dialog);
  }
  // The rounds above all ended in "Cancelar"; this one goes through with the block.
  Screen screen(base.state);
  screen.send(people(PeopleMessage::Kind::ask_block, person(2, "Ana Souza", "ana.souza")));
  ASSERT_TRUE(screen.h.click_text("Bloquear"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::block, id(2)}}));
  EXPECT_FALSE(screen.state().block_dialog);
}

TEST(NewGroupDialog, PicksFriendsAndPartnersOnceAndCreatesWithTwoOrMore) {
  Sample sm = friends_home();
  // "Novo grupo" is reached from the sidebar's first tab, not from the friends tab that the sample
  // starts on.
  sm.state.sidebar_tab = 0;
  sm.state.own_user.display_name = "Lia Martins";
  Screen screen(std::move(sm.state));
  ASSERT_TRUE(screen.h.click_text("Novo grupo"));
  ASSERT_TRUE(screen.h.find_text("Nome do grupo (opcional)"));
  // Discards what opening the dialog asked for, so that the later checks see only the create
  // button.
  screen.actions();
  // Ana is a friend and a conversation partner: listed once; the user never is.
  ASSERT_TRUE(screen.h.find_text("@ana.souza"));
  EXPECT_FALSE(screen.h.find_text("@Lia Martins"));
  ASSERT_TRUE(screen.h.click_text("@ana.souza"));
  // The number counts the user as well: one person picked makes a group of 2.
  EXPECT_TRUE(screen.h.find_text("Criar grupo com 2"));
  ASSERT_TRUE(screen.h.click_text("Criar grupo com 2"));
  // The button is there with one person picked, but a group needs two besides the user, so
  // clicking it sends nothing.
  EXPECT_TRUE(screen.actions().empty()) << "two people besides the user at least";

  // The term is cleaned like a typed user name: the spaces and the @ signs in front are dropped
  // and capitals are ignored, which leaves Otávio as a match and Bruno out.
  screen.send({MessageTag::group_header_menu, [] {
                 GroupMenuMessage m;
                 m.kind = GroupMenuMessage::Kind::dialog_search;
                 m.text = "  @@OTÁ";
                 return m;
               }()});
  EXPECT_TRUE(screen.h.find_text("@otavio"));
  EXPECT_FALSE(screen.h.find_text("@bruno"));
  ASSERT_TRUE(screen.h.click_text("@otavio"));
  // A search that matches nobody empties the list but must not undo the picks already made.
  screen.send({MessageTag::group_header_menu, [] {
                 GroupMenuMessage m;
                 m.kind = GroupMenuMessage::Kind::dialog_search;
                 m.text = "zzz";
                 return m;
               }()});
  EXPECT_TRUE(screen.h.find_text("Ninguém com esse nome."));
  EXPECT_TRUE(screen.h.find_text("Ana")) << "the chip of a picked person stays";
  // The spaces show where the name is trimmed: the request carries "Leitura", while the field
  // keeps what was typed.
  screen.send({MessageTag::group_dialog_name, std::string("  Leitura  ")});
  ASSERT_TRUE(screen.h.click_text("Criar grupo com 3"));
  // A request for a new group has no group id; it lists the two people picked and leaves the user
  // out, although the button counts three.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::create_group, GroupRequest{std::nullopt, "Leitura", {id(2), id(20)}, false}}}));
  ASSERT_TRUE(screen.state().new_group) << "the dialog waits for the answer";
  // The first request has not been answered yet, so a second click must not make a second group.
  ASSERT_TRUE(screen.h.click_text("Criar grupo com 3"));
  EXPECT_TRUE(screen.actions().empty()) << "disabled while the request runs";

  // A refusal shows in the dialog, with the name and the people kept.
  ASSERT_TRUE(group_create_failed(screen.state(), "Só dá para criar 10 grupos por dia."));
  // The refusal was written to the state from outside the screen, so a message is needed for the
  // dialog to draw it.
  screen.send({MessageTag::idle_186, {}});
  EXPECT_TRUE(screen.h.find_text("Só dá para criar 10 grupos por dia."));
  EXPECT_TRUE(screen.h.find_text("Criar grupo com 3"));
  EXPECT_EQ(screen.state().new_group->name, "  Leitura  ");
  ASSERT_TRUE(screen.h.click_text("Criar grupo com 3"));
  // The refusal also ends the wait, so the same group can be tried again without picking anyone
  // anew.
  EXPECT_EQ(screen.actions().size(), 1u) << "sent again";
}

TEST(NewGroupDialog, AddingToAGroupCountsItsFreePlacesAndLeavesItsMembersOut) {
  Sample sm = friends_home();
  const Id group = sm.group;
  Screen screen(std::move(sm.state));
  // The same dialog, opened for a group that exists: the request below carries the group's id and
  // no name.
  screen.send({MessageTag::group_dialog_first, ByteId{1, group}});
  ASSERT_TRUE(screen.h.find_text("Adicionar ao grupo"));
  EXPECT_FALSE(screen.h.find_text("Nome do grupo (opcional)"));
  // Here the number counts only the people picked, so it starts at 0, unlike the button for a new
  // group.
  EXPECT_TRUE(screen.h.find_text("Adicionar 0 pessoas"));
  ASSERT_TRUE(screen.h.click_text("@otavio"));
  ASSERT_TRUE(screen.h.click_text("Adicionar 1 pessoa"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::add_to_group, GroupRequest{group, {}, {id(20)}, false}}}));
}

TEST(ConversationHeader, NamesWhoOrWhatTheConversationIsWithItsStatusLine) {
  // Each case makes its own sample; the texts in hidden are those that would show if the wrong
  // kind of header or status line were chosen.
  struct Case {
    const char* name;
    std::function<Sample()> make;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Case> cases{
      {"direct", [] { return home_on(id(10)); }, {"Ana Souza", "Online"}, {"Silenciar canal"}},
      {"typing", [] { return home_on(id(11)); }, {"Bruno Lima", "digitando…"}, {"Online"}},
      // The family group: Bruno online, Carla offline, the user always counted.
      {"group", [] { return home_on(id(16)); }, {"3 pessoas · 2 online"}, {}},
      {"server channel", [] { return sample(); }, {"boas-vindas", "Clube do Livro"}, {}},
  };
  for (const Case& c : cases) {
    Sample sm = c.make();
    // Declared after the sample it reads by reference, so it is destroyed first. The width is
    // given to the view and to the window alike.
    auto header = views::testing::harness([&] { return conversation_header_view(sm.state, 900); }, {900, 64});
    for (const std::string& text : c.shown) EXPECT_TRUE(header.find_text(text)) << c.name << ": " << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(header.find_text(text)) << c.name << ": " << text;
  }
}

TEST(ConversationHeader, CallsStartOnlyWhereTheyMayAndTheGroupMenuLeadsToItsDialogs) {
  Sample direct = home_on(id(10));
  Screen screen(std::move(direct.state));
  // Discards what opening the conversation asked for, so that the call is the only action left to
  // count.
  screen.actions();
  const auto header = screen.h.find_id("conversation-header");
  ASSERT_TRUE(header);
  ASSERT_TRUE(screen.h.click_id("start-video-call"));
  std::vector<ChatAction> sent = screen.actions();
  ASSERT_EQ(sent.size(), 1u);
  // Checked before the payload is read, because std::get throws when the payload holds another
  // type.
  ASSERT_EQ(sent[0].tag, ActionTag::call_command);
  const auto& video = std::get<CallCommand>(sent[0].payload);
  EXPECT_EQ(video.channel, std::optional<Id>(id(10)));
  EXPECT_TRUE(video.pressed) << "with the camera";

  // A voice room without the right to join: the buttons show and do nothing.
  Sample room = sample();
  for (Channel& c : room.state.server_channels[room.club])
    if (c.id == room.voice) c.voice_permissions = 8;
  // The call buttons belong to the open conversation, so the room has to be the one that is open.
  room.state.open_conversation = room.voice;
  Screen in_room(std::move(room.state));
  in_room.actions();
  // The click must find the button, which shows that it is drawn; the empty list after it shows
  // that it is disabled.
  ASSERT_TRUE(in_room.h.click_id("start-call"));
  EXPECT_TRUE(in_room.actions().empty());

  Sample group = home_on(id(15));
  group.state.prefs.show_members = false;  // the member panel beside it offers "Sair do grupo" too
  Screen in_group(std::move(group.state));
  // A message with its default values opens the menu.
  in_group.send({MessageTag::group_header_menu, GroupMenuMessage{}});
  ASSERT_TRUE(in_group.state().group_menu_open);
  for (const char* text : {"Informações do grupo", "Trocar foto do grupo", "Buscar na conversa", "Mensagens fixadas", "Sair do grupo"})
    EXPECT_TRUE(in_group.h.find_text(text)) << text;
  // The user is a plain member of this group in the sample; further down the same group is given
  // to the user to see the entries of an owner.
  EXPECT_FALSE(in_group.h.find_text("Renomear grupo")) << "only the owner renames";
  EXPECT_FALSE(in_group.h.find_text("Adicionar pessoas"));
  // Leads to the same confirmation as elsewhere instead of leaving at once.
  ASSERT_TRUE(in_group.h.click_text("Sair do grupo"));
  ASSERT_TRUE(in_group.state().leave_group_confirm);
  EXPECT_TRUE(in_group.h.find_text("Sair do Trilha de sábado?"));

  Sample owned = home_on(id(15));
  for (Channel& c : owned.state.conversations)
    if (c.id == id(15)) c.owner_id = owned.state.own_user.id;
  Screen as_owner(std::move(owned.state));
  as_owner.send({MessageTag::group_header_menu, GroupMenuMessage{}});
  EXPECT_TRUE(as_owner.h.find_text("Renomear grupo"));
  ASSERT_TRUE(as_owner.h.click_text("Adicionar pessoas"));
  ASSERT_TRUE(as_owner.state().group_dialog);
  // The two numbers add up to the limit of 20 people: 4 are in, so 16 more fit.
  EXPECT_TRUE(as_owner.h.find_text("O grupo tem 4 pessoas e cabe mais 16. Quem entra vê as mensagens a partir de agora."));
}

TEST(ConversationHeader, ServerTextChannelsHaveNoCallButtonsAndTheNarrowFormDropsTheSubtitle) {
  Sample sm = sample();
  sm.state.reconnect = Reconnect{2, 5};
  auto wide = views::testing::harness([&] { return conversation_header_view(sm.state, 900); }, {900, 64});
  EXPECT_FALSE(wide.find_text("Iniciar chamada"));
  EXPECT_TRUE(wide.find_text("Clube do Livro"));
  EXPECT_TRUE(wide.find_text("Reconectando…"));
  // The connection is still missing, but no further try is coming, so the line has to change its
  // words.
  sm.state.reconnect->stopped = true;
  auto given_up = views::testing::harness([&] { return conversation_header_view(sm.state, 900); }, {900, 64});
  EXPECT_TRUE(given_up.find_text("Sem conexão.")) << "a gateway that gave up is not reconnecting";
  EXPECT_FALSE(given_up.find_text("Reconectando…"));
  // Goes back to reconnecting, so that the missing text in the narrow form is due to the width and
  // not to the state.
  sm.state.reconnect->stopped = false;
  // Just under the limit of 520, where the narrow form begins; the window itself keeps a whole
  // number.
  auto narrow = views::testing::harness([&] { return conversation_header_view(sm.state, 519.9f); }, {520, 64});
  EXPECT_TRUE(narrow.find_text("boas-vindas"));
  EXPECT_FALSE(narrow.find_text("Clube do Livro"));
  EXPECT_FALSE(narrow.find_text("Reconectando…")) << "only the dot, with its tip";
  // Exactly 520 already counts as wide.
  auto at_520 = views::testing::harness([&] { return conversation_header_view(sm.state, 520); }, {520, 64});
  EXPECT_TRUE(at_520.find_text("Clube do Livro"));
}

// A channel and a server of the longest names (100 characters): the title
// and the line under it end in an ellipsis before the buttons, never under
// them, in the wide form and in the narrow one.
TEST(ConversationHeader, LongNamesEndInAnEllipsisBeforeTheButtons) {
  // The written part has 56 characters and 44 more make 100; the server's name is 61 and 39.
  const std::string channel_name = "conversas-sobre-trilhas-e-acampamentos-no-fim-de-semana-" + std::string(44, 'y');
  const std::string server_name = std::string("Servidor dos amigos que jogam nas sextas à noite e conversam ") + std::string(39, 'x');
  // The smallest wide form, the largest narrow one and a roomy header.
  for (const float width : {520.f, 519.f, 900.f}) {
    SCOPED_TRACE(width);
    Sample sm = sample();
    sm.state.servers[0].name = server_name;
    for (Channel& c : sm.state.server_channels[sm.club])
      if (c.id == *sm.state.open_conversation) c.name = channel_name;
    auto header = views::testing::harness([&] { return conversation_header_view(sm.state, width); }, {width, 64});
    const auto runs = views::testing::drawn_text_runs(header);
    // The pin's glyph marks where the buttons stand; it is searched among the drawn runs to have
    // its box beside those of the names.
    const auto pin = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text == ui::icon_text(assets::icon_pin); });
    ASSERT_NE(pin, runs.end());
    std::size_t names = 0;
    for (const auto& r : runs) {
      // Matched by how the names begin, since their ends are cut off.
      if (r.text.find("conversas-sobre") == std::string::npos && r.text.find("Servidor dos amigos") == std::string::npos) continue;
      ++names;
      EXPECT_TRUE(r.text.ends_with("…")) << r.text;
      // Only a text on the pin's own line, with centres less than 12 apart, can run under the
      // buttons. The line below it is held only to the header's width.
      if (std::abs(r.box.center().y - pin->box.center().y) < 12) EXPECT_LE(r.box.right(), pin->box.x) << r.text;
      EXPECT_LE(r.box.right(), width) << r.text;
    }
    // Without this count the loop would also pass if neither name had been drawn at all.
    EXPECT_EQ(names, width < 520 ? 1u : 2u) << "the title, and in the wide form the server under it";
  }
}

// For people to look at: the page on each tab and the dialog's two tabs, in
// both palettes, and the page in Russian.
TEST(PeoplePictures, FriendsPageAndAddFriendDialog) {
  // Draws one picture from a fresh sample. The last two arguments before the name matter only with
  // the dialog: whether it is open and on which of its tabs.
  auto picture = [](std::uint8_t tab, bool dialog, std::uint8_t dialog_tab, const std::string& name) {
    Sample sm = friends_home();
    sm.state.friends_tab = tab;
    // Without the dialog Ana's row menu is opened, so that the picture shows it over the list.
    sm.state.friend_menu = dialog ? std::nullopt : std::optional<Id>(id(2));
    if (dialog) {
      // An empty value opens the dialog with no person in it, as before any request was sent.
      sm.state.add_friend_dialog.emplace();
      sm.state.add_friend_tab = dialog_tab;
      // The repeated dot makes the name a bad one, so the picture includes the explanation under
      // the field.
      sm.state.add_friend_input = "carla..dias";
    }
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(views::testing::save_png(screen.h, name)) << name;
  };
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    const std::string suffix = mode ? "_light" : "_dark";
    picture(1, false, 0, "people_friends_all" + suffix);
    picture(2, false, 0, "people_friends_pending" + suffix);
    picture(3, false, 0, "people_friends_blocked" + suffix);
    picture(1, true, 0, "people_add_friend" + suffix);
    picture(1, true, 1, "people_add_friend_code" + suffix);
    Sample sm = friends_home();
    // The dialogs below are opened by writing their state directly, each on a sample of its own,
    // so that none covers another.
    sm.state.block_dialog = person(2, "Ana Souza", "ana.souza");
    Screen block(std::move(sm.state));
    EXPECT_TRUE(views::testing::save_png(block.h, "people_block" + suffix));
    Sample group = sample();
    // The last value ticks the box for leaving silently, so the picture shows it ticked.
    group.state.leave_group_confirm = LeaveGroupConfirm{"Trilha de sábado", group.group, true};
    Screen leave(std::move(group.state));
    EXPECT_TRUE(views::testing::save_png(leave.h, "people_leave_group" + suffix));
    Sample picking = friends_home();
    picking.state.new_group = NewGroupDialog{"Trilha de domingo", {id(2), id(3)}, {}, false, std::nullopt};
    Screen pick(std::move(picking.state));
    EXPECT_TRUE(views::testing::save_png(pick.h, "people_new_group" + suffix));
    // The same dialog as the one before, with the refusal added, to compare how it makes room for
    // the text.
    Sample refused = friends_home();
    refused.state.new_group = NewGroupDialog{"Trilha de domingo", {id(2), id(3)}, {}, false,
                                             std::string("Só dá para criar 10 grupos por dia.")};
    Screen refusal(std::move(refused.state));
    EXPECT_TRUE(views::testing::save_png(refusal.h, "people_new_group_refused" + suffix));
  }
  views::testing::set_appearance(0);
  // Set only after the loop, so the Russian pictures use the default palette and the others stay
  // in Portuguese.
  i18n::set_current_language(settings::Language::ru);
  picture(1, false, 0, "people_friends_all_ru");
  picture(1, true, 0, "people_add_friend_ru");
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
