// The confirmations and the shortcut list of the chat screen, driven as the
// program drives them: opened by the message the screen sends, read from the
// state, confirmed, closed with Escape or a press beside the card, and the
// screen beneath them deaf while they show.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/feed/receipts.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "tk/widget/lazy.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

// A point near the window's top left corner, off the cards drawn in it. The tests press here to
// stand for a press beside a dialog; a dialog that grew to cover this corner would take the press
// itself and seem not to close.
constexpr tk::Point beside{6, 6};

const tk::Key escape = tk::Key::named(tk::Named::Escape);

// The server rail answers only while nothing modal covers it.
bool screen_below_answers(Screen& screen) { return screen.h.find_id("server-rail").has_value(); }

// The id may be left out for kinds that work on whatever is already pending, as cancel_delete
// does; ask_delete has to name its message.
ChatMessage menu(MessageMenuMessage::Kind kind, std::optional<MessageId> id = std::nullopt) {
  MessageMenuMessage m;
  m.kind = kind;
  m.message = id;
  return {MessageTag::message_menu, m};
}

// LookMessage travels behind a shared pointer inside LookBox, so its kind is filled in before the
// pointer is moved into the box.
ChatMessage look(LookMessage::Kind kind) {
  auto m = std::make_shared<LookMessage>();
  m->kind = kind;
  return {MessageTag::look, LookBox(std::move(m))};
}

// Ana, a member of the user's own server, with her profile card open.
Sample with_card_of(std::string display_name) {
  // The same profile goes into the card and into the membership record, so both carry id 2, the id
  // the kick tests send. The name is moved in once and copied from there.
  Sample sm = sample();
  UserProfile ana = user(2, std::move(display_name));
  sm.state.user_card = ana;
  sm.state.user_card_member = records::MemberProfile{ana};
  return sm;
}

// Follows the whole path of one kick: the message opens the dialog, the button issues exactly one
// remove_member carrying server 40 and member 2, and the dialog takes the profile card with it
// when it closes.
TEST(KickConfirmation, NamesTheMemberAndTheServerAndExpelsOnlyFromTheCard) {
  Screen screen(with_card_of("Ana Souza").state);
  screen.send({MessageTag::kick_member, id(2)});
  ASSERT_TRUE(screen.h.find_text("Expulsar Ana?")) << "the first word of the name";
  EXPECT_TRUE(screen.h.find_text(
      "Sai do Clube do Livro agora. Pode voltar se receber um convite novo, e as mensagens continuam no servidor."));
  // The rail is looked for while the dialog shows and again after it closes; the second check
  // proves that the first one failed because of the dialog and not because the rail was missing.
  EXPECT_FALSE(screen_below_answers(screen));

  ASSERT_TRUE(screen.h.click_text("Expulsar"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::remove_member, ServerItem{id(40), id(2), {}}}));
  EXPECT_FALSE(screen.state().kick_confirm || screen.state().user_card) << "the dialog and the card close";
  EXPECT_FALSE(screen.h.find_text("Expulsar Ana?"));
  EXPECT_TRUE(screen_below_answers(screen));
}

// Holds the pending kick apart from its drawing: the id can stay in the state while the card or
// the server it belongs to is gone, and then the view must draw neither the dialog nor the layer
// that blocks the screen.
TEST(KickConfirmation, DrawsOnlyInTheMembersServerWithTheCardOpen) {
  struct Case {
    const char* name;
    std::string display_name;
    std::function<void(ChatState&)> change;
    std::optional<std::string> title;
  };
  // An empty title means that no dialog may show. The first case leaves the state alone and keeps
  // the dialog: a name made of blanks has no first word, so the title is built around nothing and
  // reads "Expulsar ?".
  const std::vector<Case> cases = {
      {"a name of blanks", "   ", [](ChatState&) {}, "Expulsar ?"},
      {"direct conversations shown", "Ana Souza", [](ChatState& s) { s.home_selected = true; }, std::nullopt},
      {"another member's card", "Ana Souza", [](ChatState& s) { s.user_card = user(3, "Bruno Lima"); }, std::nullopt},
      {"the card closed", "Ana Souza", [](ChatState& s) { s.user_card.reset(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    Screen screen(with_card_of(c.display_name).state);
    screen.send({MessageTag::kick_member, id(2)});
    // Checked before the state is altered, so that a dialog missing further down comes from the
    // altered state and not from a kick that was never taken up.
    ASSERT_TRUE(screen.state().kick_confirm) << c.name;
    c.change(screen.state());
    // The state was changed directly, without a message. Sending one that carries nothing gives
    // the screen a turn to draw from the new state before its texts are searched.
    screen.send({MessageTag::idle_12, {}});
    EXPECT_EQ(screen.h.find_text("Sai do Clube do Livro agora. Pode voltar se receber um convite novo, e as mensagens "
                                 "continuam no servidor.")
                  .has_value(),
              c.title.has_value())
        << c.name;
    if (c.title) EXPECT_TRUE(screen.h.find_text(*c.title)) << c.name;
    EXPECT_EQ(screen_below_answers(screen), !c.title.has_value()) << c.name << ": nothing drawn, nothing blocked";
  }
}

TEST(LeaveServerConfirmation, StaysWithFicarAndLeavesWithTheDangerButton) {
  Screen screen(sample().state);
  screen.send({MessageTag::server_menu_action, ByteId{4, id(40)}});
  EXPECT_FALSE(screen.h.find_text("Sair do Clube do Livro?")) << "the user owns it: no dialog";

  // The byte is the same as for server 40 above, so the server alone makes the difference: the
  // user owns 40 and gets no dialog, and is a plain member of 41.
  screen.send({MessageTag::server_menu_action, ByteId{4, id(41)}});
  ASSERT_TRUE(screen.h.find_text("Sair do Estúdio Caju?"));
  EXPECT_TRUE(screen.h.find_text("Você deixa de receber as mensagens. Dá para voltar se alguém te convidar de novo."));
  // Staying clears leave_confirm and issues nothing, so the dialog has to be asked for again
  // before the other button can be tried.
  ASSERT_TRUE(screen.h.click_text("Ficar"));
  EXPECT_FALSE(screen.state().leave_confirm);
  EXPECT_TRUE(screen.actions().empty());

  screen.send({MessageTag::server_menu_action, ByteId{4, id(41)}});
  ASSERT_TRUE(screen.h.click_text("Sair do servidor"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::leave_server, id(41)}}));
  EXPECT_FALSE(screen.h.find_text("Sair do Estúdio Caju?"));
}

// A conversation whose message 900 has the text and author given.
Sample with_message(const UserProfile& author, std::string content) {
  Sample sm = sample();
  // This has to come first: the lines below dereference open_conversation, which must hold a value
  // by then.
  views::testing::add_conversation(sm);
  Message m = chat::testing::message(*sm.state.open_conversation, 900, author, std::move(content));
  // Dated by the sample's own clock, so the message is as old as the sample's present whatever the
  // day the test runs.
  m.created_at = sm.now;
  // emplace leaves an entry that already exists as it is, so 900 must be an id the sample's feed
  // does not use; otherwise the tests would quote the older message.
  sm.state.messages[*sm.state.open_conversation].emplace(900, std::move(m));
  return sm;
}

TEST(DeleteConfirmation, QuotesTheMessageOnOneLine) {
  const UserProfile lia = sample().state.own_user, carla = user(4, "Carla Dias");
  std::string accented;
  // Each é takes two bytes in UTF-8, so this is 200 characters in 400 bytes. The expected preview
  // keeps 140 * 2 = 280 bytes, which are 140 characters, and adds the ellipsis; a limit counted in
  // bytes would stop after 70 characters and fail.
  for (int i = 0; i < 200; ++i) accented += "é";
  struct Case {
    const char* name;
    UserProfile author;
    std::string content;
    std::string who, preview;
  };
  // The preview is the content with each run of blanks and line breaks turned into one space.
  // Content made of blanks alone leaves nothing to quote, so the attachment label stands in, and
  // the user's own messages are signed "Você" in place of the name.
  const std::vector<Case> cases = {
      {"own message", lia, "Até sábado", "Você", "Até sábado"},
      {"a moderated member's", carla, "Oi", "Carla Dias", "Oi"},
      {"only an attachment", lia, "  \n ", "Você", "Anexo"},
      {"breaks and runs of spaces", lia, "linha um\n\nlinha   dois", "Você", "linha um linha dois"},
      {"200 characters", lia, accented, "Você", accented.substr(0, 140 * 2) + "…"},
  };
  for (const Case& c : cases) {
    Sample sm = with_message(c.author, c.content);
    // One case deletes a message by Carla, who is not the user, so the user is given the right to
    // moderate messages in the club. The cases with the user's own messages get it too and expect
    // the same dialog.
    sm.state.server_permissions[sm.club] = records::role_permission::moderate_messages;
    Screen screen(std::move(sm.state));
    screen.send(menu(MessageMenuMessage::Kind::ask_delete, 900));
    ASSERT_TRUE(screen.h.find_text("Apagar mensagem?")) << c.name;
    EXPECT_TRUE(screen.h.find_text(c.who)) << c.name;
    EXPECT_TRUE(screen.h.find_text(c.preview)) << c.name;
  }
}

// Tries the keys that commonly press a focused button, the Delete key and a letter. None may
// confirm, close the dialog or reach the composer; after that a click on the button must still
// issue the deletion.
TEST(DeleteConfirmation, DeletesOnlyWithTheButtonNeverOnAStrayKey) {
  Sample sm = with_message(sample().state.own_user, "Apagar isto");
  Screen screen(std::move(sm.state));
  // Copied before anything is sent, so the expected action names the conversation that was open
  // when the deletion was asked for.
  const Id channel = *screen.state().open_conversation;
  screen.send(menu(MessageMenuMessage::Kind::ask_delete, 900));
  ASSERT_TRUE(screen.h.find_text("Ela some para todo mundo na conversa. Não dá para desfazer. Dica: Shift + Del apaga "
                                 "sem perguntar."));
  EXPECT_FALSE(screen_below_answers(screen));
  for (tk::Key key : {tk::Key::named(tk::Named::Enter), tk::Key::named(tk::Named::Space),
                      tk::Key::named(tk::Named::Delete), tk::Key::character("a")})
    screen.key(key);
  tk::Modifiers shift;
  shift.shift = true;
  screen.key(tk::Key::named(tk::Named::Enter), shift);
  EXPECT_TRUE(screen.actions().empty()) << "no key deletes";
  // The dialog must outlast the keys: an empty action list alone would also fit a key that had
  // quietly cancelled it.
  EXPECT_EQ(screen.state().delete_confirm, 900u);
  EXPECT_EQ(screen.state().draft, "") << "nothing typed reached the composer beneath";

  ASSERT_TRUE(screen.h.click_text("Apagar"));
  // The feed under the pointer hears of it again once the dialog goes, and
  // may mark the channel read; one deletion is asked for.
  std::vector<ChatAction> deleted = screen.actions();
  std::erase_if(deleted, [](const ChatAction& a) { return a.tag == ActionTag::mark_read; });
  EXPECT_EQ(deleted, (std::vector<ChatAction>{{ActionTag::delete_message, MessageRef{channel, 900}}}));
  EXPECT_FALSE(screen.h.find_text("Apagar mensagem?"));
}

// Opened from the message's hover bar and closed again, the confirmation is
// laid over the screen as it was built: nothing beneath is built again (the
// memo check comparing it with a fresh build all the while).
TEST(DeleteConfirmation, OpensAndClosesOverTheScreenAsItWasBuilt) {
  // Two passes are needed because the memo check makes fresh builds of its own to compare with.
  // With it on, the differences say something and the count of builds does not; with it off, the
  // count can be trusted to be zero.
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Sample sm = with_message(sample().state.own_user, "Apagar isto");
    Screen screen(std::move(sm.state));
    screen.h.check_memoised(checked);
    // One turn before measuring lets the first build settle, so the revision read next and the
    // counts below concern the dialog alone.
    screen.send({MessageTag::idle_12, {}});
    const std::uint64_t revision = screen.state().screen_revision;
    // The counter is put back to zero right before each message, so that it holds the builds
    // caused by opening, and later by closing, and nothing from earlier frames.
    tk::lazy_work() = {};
    screen.send(menu(MessageMenuMessage::Kind::ask_delete, 900));
    ASSERT_TRUE(screen.h.find_text("Apagar mensagem?"));
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 0u) << "the screen beneath kept";
    tk::lazy_work() = {};
    screen.send(menu(MessageMenuMessage::Kind::cancel_delete));
    EXPECT_FALSE(screen.h.find_text("Apagar mensagem?"));
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 0u);
    // Compared after both opening and closing: neither may raise the revision.
    EXPECT_EQ(screen.state().screen_revision, revision);
    EXPECT_TRUE(screen.h.memo_differences().empty());
  }
}

TEST(DeleteConfirmation, AMessageNoLongerLoadedDrawsNothingAndBlocksNothing) {
  Sample sm = with_message(sample().state.own_user, "Apagar isto");
  Screen screen(std::move(sm.state));
  screen.send(menu(MessageMenuMessage::Kind::ask_delete, 900));
  // Takes the message away while its deletion is pending, as the id in delete_confirm is not tied
  // to the feed's contents. The view has to look the message up again and draw nothing when the
  // lookup fails.
  screen.state().messages[*screen.state().open_conversation].erase(900);
  screen.send({MessageTag::idle_12, {}});
  EXPECT_FALSE(screen.h.find_text("Apagar mensagem?"));
  EXPECT_TRUE(screen_below_answers(screen));
}

TEST(RoleConfirmation, NamesTheRoleAndDeletesItFromTheServerSettings) {
  Sample sm = sample();
  sm.state.server_settings = ServerSettings{};
  // The settings must point at the server whose roles are filled in below, since the role to
  // delete is looked up among that server's roles.
  sm.state.server_settings->server_id = sm.club;
  Role role;
  role.id = id(70);
  role.name = "Moderação";
  sm.state.server_roles[sm.club] = {role};
  Screen screen(std::move(sm.state));
  ServerSettingsEdit ask;
  ask.kind = ServerSettingsEdit::Kind::delete_role;
  // The list holds role 70 alone, so 71 is an id with no name to show. The same request is then
  // sent with 70, and the id is the one thing that changes between the two.
  ask.id = id(71);
  screen.send({MessageTag::server_settings_edit, ask});
  EXPECT_FALSE(screen.h.find_text("Excluir cargo “Moderação”?")) << "a role not among the server's draws nothing";

  ask.id = id(70);
  screen.send({MessageTag::server_settings_edit, ask});
  ASSERT_TRUE(screen.h.find_text("Excluir cargo “Moderação”?"));
  EXPECT_TRUE(screen.h.find_text("O cargo desaparecerá de todos os membros. Não dá para desfazer."));
  ASSERT_TRUE(screen.h.click_text("Excluir"));
  // The action carries the server first and the role second; 40 is the id behind sm.club, taken
  // from the open settings and not from the request, which names the role alone.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::delete_role, ServerItem{id(40), id(70), {}}}}));

  screen.send({MessageTag::server_settings_edit, ask});
  screen.state().server_settings.reset();
  screen.send({MessageTag::idle_12, {}});
  EXPECT_FALSE(screen.h.find_text("Excluir cargo “Moderação”?")) << "closing the server settings hides it";
}

TEST(SessionConfirmation, NamesTheDeviceAndEndsItsSession) {
  Sample sm = sample();
  // The sessions belong to the account section of the settings, so that section is the one opened
  // before the message is sent.
  sm.state.settings_section = 2;
  records::SessionInfo here, phone;
  here.id = id(80);
  // This flag marks the session the program itself runs in; asking to end it must open nothing,
  // while the same message with the phone's id opens the dialog.
  here.current = true;
  phone.id = id(81);
  // The dialog takes this string apart and turns it round: the system in the brackets comes first,
  // then the program with its version, the slash replaced by a space, giving "Android 14 · Tegul
  // 0.2.6".
  phone.device = "Tegul/0.2.6 (Android 14)";
  sm.state.account_dialogs.sessions = {here, phone};
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::account_section, AccountMessage{0, id(80), {}}});
  EXPECT_FALSE(screen.h.find_text("Encerrar esta sessão?")) << "this device's own session";

  screen.send({MessageTag::account_section, AccountMessage{0, id(81), {}}});
  ASSERT_TRUE(screen.h.find_text("Encerrar esta sessão?"));
  EXPECT_TRUE(screen.h.find_text("Android 14 · Tegul 0.2.6 sai da conta na próxima vez que falar com o servidor. Se não "
                                 "reconhece o aparelho, troque a senha também."));
  ASSERT_TRUE(screen.h.click_text("Encerrar sessão"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::end_session, id(81)}}));
}

TEST(SignOutConfirmation, ShowsTheAccountAndOnlySairSignsOut) {
  Sample sm = sample();
  // The dialog prints the username after an @ beneath the display name, so it is set to a known
  // value here.
  sm.state.own_user.username = "lia.martins";
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::open_sign_out, {}});
  ASSERT_TRUE(screen.h.find_text("Sair da conta?"));
  EXPECT_TRUE(screen.h.find_text("Lia Martins"));
  EXPECT_TRUE(screen.h.find_text("@lia.martins · neste computador"));
  ASSERT_TRUE(screen.h.click_text("Continuar no Tegul"));
  EXPECT_FALSE(screen.state().sign_out_confirm);

  screen.send({MessageTag::open_sign_out, {}});
  // Enter must not confirm: no action may come of it, and the dialog has to be still there for the
  // click that follows.
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_TRUE(screen.actions().empty());
  ASSERT_TRUE(screen.h.click_text("Sair"));
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::sign_out, {}}}));
  EXPECT_FALSE(screen.state().sign_out_confirm);
}

// The text depends on two things, what the user has set and the appearance in use. The first part
// closes each dialog without confirming and checks that the background is kept as it was; the
// second part confirms and checks that the theme goes.
TEST(ThemeRemovalConfirmation, NamesWhatGoesAndTheDefaultThatReturns) {
  const std::string both_light = "O tema e o fundo saem e o Tegul volta ao Claro do Tegul. Você pode escolher o arquivo "
                                 "do tema de novo quando quiser.";
  struct Case {
    const char* name;
    bool theme, background;
    std::uint8_t appearance;
    std::string text;
  };
  // Without a theme the text names no default, as with the background alone. With one, the
  // appearance picks the name: 1 is light and gives "Claro", while 2 is the dark high contrast one
  // and still gives "Escuro".
  const std::vector<Case> cases = {
      {"background only", false, true, 0,
       "O seu fundo sai de trás das conversas. Você pode escolher o arquivo de novo quando quiser."},
      {"both, light", true, true, 1, both_light},
      {"theme, dark high contrast", true, false, 2,
       "O tema sai e o Tegul volta ao Escuro do Tegul. Você pode escolher o arquivo do tema de novo quando quiser."},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    // A default-made value is enough: the dialog's text turns on whether a theme or a background
    // is there, not on what it contains.
    if (c.theme) sm.state.prefs.look.theme = settings::SavedTheme{};
    if (c.background) sm.state.prefs.look.background = settings::SavedBackground{};
    // The appearance is kept outside the sample's state, so it is set before the screen is built
    // and has to be put back to 0 after the loop, or later tests would run in the last case's
    // appearance.
    views::testing::set_appearance(c.appearance);
    Screen screen(std::move(sm.state));
    screen.send(look(LookMessage::Kind::ask_reset));
    EXPECT_TRUE(screen.h.find_text("Voltar ao padrão?")) << c.name;
    EXPECT_TRUE(screen.h.find_text(c.text)) << c.name;
    screen.h.click(beside);
    screen.h.frame();
    EXPECT_FALSE(screen.state().look.reset_confirm) << c.name;
    EXPECT_EQ(screen.state().prefs.look.background.has_value(), c.background) << c.name << ": nothing removed";
  }
  views::testing::set_appearance(0);

  Sample sm = sample();
  sm.state.prefs.look.theme = settings::SavedTheme{};
  Screen screen(std::move(sm.state));
  screen.send(look(LookMessage::Kind::ask_reset));
  // The button reads like the title without its question mark, so the search has to tell the two
  // apart; a click landing on the title would leave the theme in place.
  ASSERT_TRUE(screen.h.click_text("Voltar ao padrão"));
  EXPECT_FALSE(screen.state().prefs.look.theme) << "the theme is gone";
  EXPECT_FALSE(screen.h.find_text("Voltar ao padrão?"));
}

// Opens the list with the key itself, not by a message, and uses the same key to close it. The
// layout is judged by where the group headings stand, which tells of columns without fixing their
// exact places.
TEST(ShortcutList, CtrlSlashOpensAndClosesItAndItsColumnsKeepTheirGroups) {
  Screen screen(sample().state);
  tk::Modifiers ctrl;
  ctrl.ctrl = true;
  screen.key(tk::Key::character("/"), ctrl);
  ASSERT_TRUE(screen.h.find_text("Atalhos do teclado"));
  EXPECT_FALSE(screen_below_answers(screen));
  const auto navigate = screen.h.find_text("Navegar"), call = screen.h.find_text("Chamada"),
             messages = screen.h.find_text("Mensagens (com o menu da mensagem aberto)"), app = screen.h.find_text("App");
  ASSERT_TRUE(navigate && call && messages && app);
  // Headings with the same x share a column and the smaller y is the upper one: "Navegar" stands
  // over "Chamada", and "Mensagens" over "App". The second column must begin more than 200 to the
  // right of the first.
  EXPECT_EQ(navigate->x, call->x);
  EXPECT_LT(navigate->y, call->y);
  EXPECT_EQ(messages->x, app->x);
  EXPECT_LT(messages->y, app->y);
  EXPECT_GT(messages->x, navigate->x + 200) << "two columns";
  EXPECT_LT(screen.h.find_text("Buscar ou ir para")->y, screen.h.find_text("Fechar janela ou menu")->y);
  EXPECT_TRUE(screen.h.find_text("Ctrl / abre esta lista de qualquer lugar."));

  screen.key(tk::Key::character("/"), ctrl);
  EXPECT_FALSE(screen.h.find_text("Atalhos do teclado")) << "a second Ctrl / closes it";
  EXPECT_TRUE(screen_below_answers(screen));

  // The keys read the same in every language; the rest follows it.
  i18n::set_current_language(settings::Language::ja);
  screen.key(tk::Key::character("/"), ctrl);
  // Both searches are stored before the language is put back, because the language is shared by
  // all tests and the ASSERT below would leave the test early on a failure. The title must no
  // longer be found in Portuguese.
  const bool title_translated = !screen.h.find_text("Atalhos do teclado");
  const bool keys_kept = screen.h.find_text("Ctrl Shift M") && screen.h.find_text("Alt ↑ / ↓");
  i18n::set_current_language(settings::Language::pt_br);
  EXPECT_TRUE(title_translated);
  EXPECT_TRUE(keys_kept);
  // The third Ctrl / left the list open, so Escape has something to close; without this check a
  // list that had never opened would pass the last line.
  ASSERT_TRUE(screen.state().shortcut_list_open);
  screen.key(escape);
  EXPECT_FALSE(screen.state().shortcut_list_open);
}

// In the smallest window the list is taller than the room it has: the wheel
// over it brings its last rows and its button into view, and the button works.
TEST(ShortcutList, InTheSmallestWindowTheWheelReachesItsButton) {
  Sample sm = sample();
  sm.state.shortcut_list_open = true;
  Screen screen(std::move(sm.state), {800, 480});
  // Tells whether a text can really be seen. find_text gives the place a text has in the layout,
  // which may be scrolled out of view, so that place is compared with the boxes actually drawn.
  const auto shown = [&](const std::string& text) {
    const auto at = screen.h.find_text(text);
    if (!at) return false;
    const auto boxes = views::testing::drawn_text_boxes(screen.h, true);
    // A box counts when it touches the text's place and has its height, give or take 1: for a text
    // 20 high a box of 19 passes, and a row cut in half by the edge of the scrolled area does not.
    return std::any_of(boxes.begin(), boxes.end(), [&](const tk::Rect& b) { return b.intersects(*at) && b.height >= at->height - 1; });
  };
  ASSERT_TRUE(shown("Atalhos do teclado"));
  EXPECT_FALSE(shown("Fechar")) << "below the fold at first";
  // Taken once, before scrolling: the pointer stays where the heading first stood while the rows
  // move beneath it, so it remains over the list.
  const tk::Point over = screen.h.find_text("Navegar")->center();
  // Scrolls down one line at a time and stops as soon as the button is seen. The limit of 20 makes
  // a list that does not scroll fail at the next check in place of looping without end.
  for (int i = 0; i < 20 && !shown("Fechar"); ++i) screen.h.scroll(over, {tk::ScrollDelta::Unit::Lines, 0, -1});
  ASSERT_TRUE(shown("Fechar"));
  EXPECT_TRUE(shown("Esta lista")) << "the last row too";
  EXPECT_TRUE(views::testing::texts_outside(screen.h).empty());
  ASSERT_TRUE(screen.h.click_text("Fechar"));
  screen.h.frame();
  EXPECT_FALSE(screen.state().shortcut_list_open);
}

// Every modal layer the root view draws, bottom to top, each with what opens
// it and a text only it shows.
struct Layer {
  const char* name;
  // Changes the state directly, either before a screen is built or on a running one. It has to
  // work after the openers listed before it, since one test applies the whole list to a single
  // state.
  std::function<void(ChatState&)> open;
  std::string title;
  // Empty, like the title, for entries that are never searched for by text nor pictured, such as
  // those of framed_layers().
  const char* picture;    // the file name its pictures start with
  bool long_texts = false;  // also pictured in Russian and Japanese
};

// Opens the "Trilha de sábado" group with the loaded feed moved into it, so
// the dialogs of a group and those of a message can show together.
void open_group_with_feed(ChatState& s) {
  const Id group = id(15);
  // Three openers call this. When they all run on one state, the first call switches to the group
  // and the later ones return here, keeping the feed as it is.
  if (s.open_conversation == group) return;
  // The feed is copied, so the conversation it came from keeps its messages. Message 5004 can then
  // be found whether or not the group has been opened, which the delete confirmation needs because
  // it looks its message up in the open conversation.
  if (s.open_conversation) s.messages[group] = s.messages[*s.open_conversation];
  s.open_conversation = group;
}

// The order matters: it must match the order of drawing, from the bottom up, because a test opens
// all of them and closes them from the end of the list. A new layer goes in at the place where it
// is drawn. Some entries are also picked by name in the DialogFields test.
std::vector<Layer> modal_layers() {
  return {
      {"feedback dialog", [](ChatState& s) { s.feedback_dialog = FeedbackDialog{}; }, "Enviar feedback", "dialog_feedback"},
      {"invitation dialog",
       [](ChatState& s) {
         s.invite_dialog = InviteDialog{};
         s.invite_dialog->server = id(41);
         s.invite_dialog->code = "caju2024";
       },
       "Quem tiver o código entra no Estúdio Caju.", "dialog_invite"},
      {"mute dialog",
       [](ChatState& s) {
         MuteDialog d;
         d.target_text = "Trilha de sábado";
         d.target_id = id(15);
         s.mute_dialog = d;
       },
       "Silenciar notificações", "dialog_mute"},
      {"group information dialog",
       [](ChatState& s) {
         open_group_with_feed(s);
         s.group_name_edit = "Trilha de sábado";
         s.group_rename_active = true;
       },
       "Informações do grupo", "dialog_group_info", true},
      {"kick confirmation",
       [](ChatState& s) {
         // The card, the membership and the pending kick all name person 2; with another person's
         // card, or none, the confirmation would not be drawn.
         s.user_card = user(2, "Ana Souza");
         s.user_card_member = records::MemberProfile{*s.user_card};
         s.kick_confirm = id(2);
       },
       "Expulsar Ana?", "dialog_kick"},
      {"leave-server confirmation", [](ChatState& s) { s.leave_confirm = id(41); }, "Sair do Estúdio Caju?", "dialog_leave_server"},
      {"data export dialog (of the account settings)",
       [](ChatState& s) {
         s.settings_section = 2;
         s.account_dialogs.export_details_open = true;
       },
       "Um arquivo JSON que você pode abrir ou levar para outro lugar.", "dialog_export"},
      {"add friend dialog", [](ChatState& s) { s.add_friend_dialog.emplace(); }, "Adicionar pessoa", "dialog_add_friend"},
      {"forward dialog",
       [](ChatState& s) {
         ForwardDialog d;
         d.author_name = "Ana";
         d.preview = "Você viu o capítulo novo?";
         d.source_conversation = id(10);
         d.message_id = 5004;
         s.forward_dialog = d;
       },
       "Mensagem de Ana", "dialog_forward"},
      {"message delete confirmation", [](ChatState& s) { s.delete_confirm = 5004; }, "Apagar mensagem?", "dialog_delete_message", true},
      {"role delete confirmation",
       [](ChatState& s) {
         // Sets up by hand what the role test reaches by a message: open settings for server 40, a
         // role 70 among that server's roles, and the same 70 pending for deletion.
         s.server_settings = ServerSettings{};
         s.server_settings->server_id = id(40);
         Role role;
         role.id = id(70);
         role.name = "Moderação";
         s.server_roles[id(40)] = {role};
         s.server_settings->pending_role_delete = id(70);
       },
       "Excluir cargo “Moderação”?", "dialog_delete_role"},
      {"read receipts dialog",
       [](ChatState& s) {
         open_group_with_feed(s);
         // The two read positions lie on either side of message 5004, which the dialog is opened
         // for: 5010 is past it and 5001 falls short of it. Person 7 gets no position but an
         // update set to false, so the members are not all in the same situation.
         apply_read_receipts(s, {records::ReadReceipt{id(15), id(5), 5010}, records::ReadReceipt{id(15), id(6), 5001}});
         apply_read_receipts_update(s, records::ReadReceiptsUpdate{id(7), false});
         s.seen_by_message = 5004;
       },
       "Visto por", "dialog_read_receipts", true},
      {"GIF send confirmation",
       [](ChatState& s) {
         // The confirmation belongs to the picker, so the picker is open at its GIF tab with one
         // result selected.
         s.picker_open = true;
         s.picker_tab = picker_tab_gifs;
         GifResult g;
         g.id = "gato";
         g.gif_url = "https://media.example.com/gato.gif";
         s.gifs.selected = g;
       },
       "Enviar este GIF?", "dialog_gif_send"},
      {"file send confirmation",
       [](ChatState& s) {
         open_group_with_feed(s);
         // The title counts these files, so adding or removing a name changes the "3" it is found
         // by. One is a video and two are images, told apart by the ending of the name.
         for (const char* name : {"capa-do-livro.png", "roteiro-do-encontro-de-sábado.png", "sala.mp4"}) {
           StagedFile f;
           f.name = name;
           f.kind = std::string_view(name).ends_with(".mp4") ? media::MediaKind::video : media::MediaKind::image;
           // 420 * 1024 = 430080 zero bytes for each file: enough to give it a size to show, with
           // no picture inside.
           f.bytes = std::make_shared<std::vector<std::uint8_t>>(420 * 1024);
           s.staged_files.push_back(std::move(f));
         }
         s.attachments_shown = true;
       },
       "Enviar 3 arquivos para Trilha de sábado", "dialog_file_send", true},
      {"sign-out confirmation", [](ChatState& s) { s.sign_out_confirm = true; }, "Sair da conta?", "dialog_sign_out", true},
      {"theme removal confirmation",
       [](ChatState& s) {
         s.prefs.look.theme = settings::SavedTheme{};
         s.look.reset_confirm = true;
       },
       "Voltar ao padrão?", "dialog_theme_removal", true},
      {"theme store preview",
       [](ChatState& s) {
         records::StoreTheme dusk;
         dusk.id = id(70);
         dusk.name = "Entardecer";
         dusk.author_name = "Rafa Costa";
         dusk.description = "Tons de laranja e roxo para o fim do dia";
         dusk.background_animated = true;
         s.theme_store.themes = {dusk};
         LivePreview preview;
         // The preview names its theme by id and the theme itself is in the store's list, so the
         // two ids must match. The content is marked ready so that the preview shows its
         // demonstration instead of waiting for it.
         preview.theme_id = dusk.id;
         preview.content.kind = PreviewContent::Kind::ready;
         s.theme_store.live_preview = preview;
       },
       "Prévia de aparência com dados de demonstração. Seu Tegul não foi alterado.", "dialog_theme_preview", true},
      {"keyboard shortcut list", [](ChatState& s) { s.shortcut_list_open = true; }, "Atalhos do teclado", "dialog_shortcut_list", true},
  };
}

Sample conversation() {
  Sample sm = sample();
  views::testing::add_conversation(sm);
  return sm;
}

// Takes each layer through both ways of closing on a fresh state, so nothing left over by one run
// can hide a fault in the next. Finding the title first matters: without it, a layer that never
// opened would count as closed.
TEST(RootLayers, EachModalLayerIsAloneOnTopAndClosesOnEscapeOrAPressBeside) {
  for (const Layer& layer : modal_layers()) {
    for (bool by_escape : {true, false}) {
      Sample sm = conversation();
      layer.open(sm.state);
      Screen screen(std::move(sm.state));
      ASSERT_TRUE(screen.h.find_text(layer.title)) << layer.name;
      EXPECT_FALSE(screen_below_answers(screen)) << layer.name << ": the screen beneath is inert";
      // The comma keeps the press and the frame after it together in the else branch. With a
      // semicolon between them the frame would run after Escape as well.
      if (by_escape) screen.key(escape);
      else screen.h.click(beside), screen.h.frame();
      EXPECT_FALSE(screen.h.find_text(layer.title)) << layer.name << (by_escape ? ": Escape" : ": a press beside");
      EXPECT_TRUE(screen_below_answers(screen)) << layer.name;
      // Closing confirms nothing; only the feed, answering again, marks the conversation read.
      for (const ChatAction& a : screen.actions()) EXPECT_EQ(a.tag, ActionTag::mark_read) << layer.name;
    }
  }
}

// The pairs of drawn texts that cover each other by more than a sliver.
std::vector<std::pair<tk::Rect, tk::Rect>> overlapping(const std::vector<tk::Rect>& texts) {
  std::vector<std::pair<tk::Rect, tk::Rect>> out;
  // j starts after i, so each pair is compared once and no box with itself.
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const tk::Rect both = texts[i].intersection(texts[j]);
      // The shared area must be more than 2 both ways: boxes sharing a strip 50 wide and 2 high
      // pass, and those sharing 3 by 3 are reported. Lines set close together may touch without
      // being taken for a fault.
      if (!both.empty() && both.width > 2 && both.height > 2) out.emplace_back(texts[i], texts[j]);
    }
  return out;
}

// The framed dialogs of servers, groups and people, with what opens each.
std::vector<Layer> framed_layers() {
  // The titles are left empty, so these entries serve the tests that measure what is drawn and not
  // those that search for a layer by its text.
  return {
      {"server entrance", [](ChatState& s) { s.join_dialog.emplace(); }, "", ""},
      {"channel editor",
       [](ChatState& s) {
         s.channel_editor.emplace();
         s.channel_editor->server = id(40);
       },
       "", ""},
      {"voice room rules",
       [](ChatState& s) {
         s.room_permissions_editor.emplace();
         s.room_permissions_editor->server_id = id(40);
         // Marked as loaded and no longer loading, so that the full form is measured, which is
         // harder to fit than a waiting state.
         s.room_permissions_editor->loading = false;
         s.room_permissions_editor->loaded = true;
       },
       "", ""},
      {"server profile editor",
       [](ChatState& s) {
         s.server_profile_editor.emplace();
         s.server_profile_editor->target = id(40);
         s.server_profile_editor->loaded = true;
       },
       "", ""},
      {"report dialog",
       [](ChatState& s) {
         s.report_dialog.emplace();
         s.report_dialog->target = user(2, "Ana Souza");
       },
       "", ""},
      {"block confirmation", [](ChatState& s) { s.block_dialog = user(2, "Ana Souza"); }, "", ""},
      {"new group", [](ChatState& s) { s.new_group.emplace(); }, "", ""},
      {"people added to a group",
       [](ChatState& s) {
         s.group_dialog.emplace();
         s.group_dialog->target = id(15);
       },
       "", ""},
      {"group leave confirmation",
       [](ChatState& s) { s.leave_group_confirm = LeaveGroupConfirm{"Trilha de sábado", id(15), false}; }, "", ""},
      {"quick switcher", [](ChatState& s) { s.switcher.emplace(); }, "", ""},
      {"full profile with its menu",
       [](ChatState& s) {
         s.user_card = user(2, "Ana Souza");
         s.user_card_full = true;
         s.user_card_menu_open = true;
       },
       "", ""},
  };
}

// In the smallest window the program allows, in Portuguese and in a language
// with longer words, each dialog stays inside the window with no two of its
// texts over each other; what does not fit scrolls inside the dialog.
TEST(RootLayers, EachModalLayerFitsTheSmallestWindow) {
  const tk::Size smallest{800, 480};
  std::vector<Layer> layers = modal_layers();
  // The list returned here lives as long as the loop does, so its entries can be moved out of it.
  for (Layer& framed : framed_layers()) layers.push_back(std::move(framed));
  for (settings::Language language : {settings::Language::pt_br, settings::Language::ru}) {
    // Set before the screen is built, as the texts are laid out in the language current at that
    // moment.
    i18n::set_current_language(language);
    for (const Layer& layer : layers) {
      Sample sm = conversation();
      layer.open(sm.state);
      Screen screen(std::move(sm.state), smallest);
      const std::vector<tk::Rect> texts = views::testing::drawn_text_boxes(screen.h, true);
      // With nothing drawn, every check below would pass without having looked at anything.
      ASSERT_FALSE(texts.empty()) << layer.name;
      for (const auto& t : views::testing::drawn_text_runs(screen.h, true))
        EXPECT_FALSE(t.cut) << layer.name << ": \"" << t.text << "\" is cut off";
      EXPECT_TRUE(views::testing::texts_outside(screen.h).empty()) << layer.name << " leaves the window";
      for (const auto& [a, b] : overlapping(texts))
        ADD_FAILURE() << layer.name << ": texts at " << a.x << "," << a.y << " and " << b.x << "," << b.y << " overlap";
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// At the largest text size every modal layer keeps its words whole, in
// every language with spaces between words; the theme store's preview lays
// its demonstration chat out at the size it is drawn at, which the memo
// check holds it to.
TEST(RootLayers, EachModalLayerKeepsItsWordsWholeAtTheLargestTextSize) {
  std::vector<Layer> layers = modal_layers();
  for (Layer& framed : framed_layers()) layers.push_back(std::move(framed));
  // Goes through the languages by their numeric values, 0 to 6; another language would need this
  // bound raised to be covered.
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const Layer& layer : layers) {
      Sample sm = conversation();
      // Set in the state before the screen is built, so the first layout already uses the larger
      // text.
      sm.state.prefs.text_scale = 130;
      layer.open(sm.state);
      SCOPED_TRACE(std::string(layer.name) + " in " + std::to_string(language));
      Screen screen(std::move(sm.state));
      const auto broken = views::testing::word_broken_in(screen.h);
      EXPECT_FALSE(broken) << layer.name << " in " << int(language) << ": " << broken.value_or("");
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Opens the whole list on one state and takes it down from the top. In each round the topmost
// title is the only one that may be found, which shows both that the layers beneath are out of
// reach and that one Escape closes one layer.
TEST(RootLayers, WithAllOpenOnlyTheTopmostAnswersAndEscapeUncoversThemOneByOne) {
  Sample sm = conversation();
  const std::vector<Layer> layers = modal_layers();
  for (const Layer& layer : layers) layer.open(sm.state);
  Screen screen(std::move(sm.state));
  // The test compares before it subtracts, so the body sees the last index down to 0, and the
  // unsigned counter is never used after it wraps.
  for (std::size_t top = layers.size(); top-- > 0;) {
    for (std::size_t i = 0; i < layers.size(); ++i)
      EXPECT_EQ(screen.h.find_text(layers[i].title).has_value(), i == top)
          << layers[top].name << " on top: " << layers[i].name;
    EXPECT_FALSE(screen_below_answers(screen));
    screen.key(escape);
  }
  EXPECT_TRUE(screen_below_answers(screen));
  for (const ChatAction& a : screen.actions()) EXPECT_EQ(a.tag, ActionTag::mark_read);
}

// Covers both sides of the focus: while the dialog shows the composer must lose it, and once the
// dialog closes the composer must have it again without a click.
TEST(RootLayers, TheFocusComesBackWhereItWasWhenADialogCloses) {
  Screen screen(conversation().state);
  ASSERT_TRUE(screen.h.click_id("composer-input"));
  ASSERT_EQ(screen.h.focused(), "composer-input");
  screen.send({MessageTag::open_sign_out, {}});
  EXPECT_NE(screen.h.focused(), "composer-input") << "the composer is out of reach beneath the dialog";
  screen.h.type_text("x");
  // Tab moves the focus on, so typing again after it shows that the round of focusable parts stays
  // inside the dialog and does not wander down to the composer.
  screen.key(tk::Key::named(tk::Named::Tab));
  screen.h.type_text("y");
  EXPECT_EQ(screen.state().draft, "") << "neither typing nor Tab reaches the composer";
  screen.key(escape);
  EXPECT_EQ(screen.h.focused(), "composer-input");
  screen.h.type_text("z");
  // Exactly "z": the letters typed while the dialog was open were dropped and not kept for later.
  EXPECT_EQ(screen.state().draft, "z");
}

// Every dialog with a text field: its first field takes what is typed as it
// shows, without a click, and is the one field in reach with the focus,
// whether or not the composer (beneath, out of reach) had it before.
TEST(DialogFields, TheFirstFieldTakesTheKeysAsTheDialogShows) {
  // Four of the cases are taken from modal_layers() by name and five are added here, 4 + 5 = 9. A
  // renamed layer would silently drop out, and the count below catches that.
  std::vector<Layer> cases;
  for (const Layer& layer : modal_layers())
    for (std::string_view name : {"feedback dialog", "add friend dialog", "forward dialog", "file send confirmation"})
      if (layer.name == name) cases.push_back(layer);
  cases.push_back({"report", [](ChatState& s) { s.report_dialog.emplace(); }, "", ""});
  cases.push_back({"new group", [](ChatState& s) { s.new_group.emplace(); }, "", ""});
  cases.push_back({"switcher", [](ChatState& s) { s.switcher.emplace(); }, "", ""});
  cases.push_back({"channel editor", [](ChatState& s) { s.channel_editor.emplace(); }, "", ""});
  cases.push_back({"join a server", [](ChatState& s) { s.join_dialog.emplace(); }, "", ""});
  ASSERT_EQ(cases.size(), 9u);
  // Walks the widgets and counts those that hold the focus, each adding 1 or 0. A total of 0 means
  // the dialog did not take the focus, and 2 or more that something else kept it as well.
  struct Focused final : tk::Operation {
    int count = 0;
    void focusable(tk::operation::Focusable& f, const std::string*) override { count += f.is_focused(); }
  };
  for (const Layer& c : cases) {
    for (bool composer_first : {false, true}) {
      Screen screen(conversation().state);
      if (composer_first) ASSERT_TRUE(screen.h.click_id("composer-input"));
      // Here the dialog opens on a running screen, after the composer may have been clicked,
      // because a screen built with the dialog already open would have no earlier focus to take
      // over.
      c.open(screen.state());
      screen.send({MessageTag::idle_12, {}});
      screen.h.frame();
      Focused focused;
      screen.h.operate(focused);
      EXPECT_EQ(focused.count, 1) << c.name;
      // Captured means that some widget used the key; together with the single focus counted
      // above, it shows that the field in the dialog takes typing at once.
      EXPECT_EQ(screen.h.press_key(tk::Key::character("x"), {}, "x"), tk::Status::Captured) << c.name;
    }
  }
}

// For people to look at: each dialog over the screen in both palettes, the
// ones with the longest texts also in Russian and Japanese.
TEST(DialogPictures, EachDialogInBothPalettesAndTheLongestInTwoLanguages) {
  std::vector<Layer> layers = modal_layers();
  // Added to this test's own copy and not to modal_layers(), so the tests of stacking and closing
  // do not run over the entries added from here on.
  layers.push_back({"session end confirmation",
                    [](ChatState& s) {
                      s.settings_section = 2;
                      records::SessionInfo phone;
                      phone.id = id(81);
                      phone.device = "Tegul/0.2.6 (Android 14)";
                      s.account_dialogs.sessions = {phone};
                      s.account_dialogs.end_session_confirm = id(81);
                    },
                    "Encerrar esta sessão?", "dialog_end_session"});
  // The cards that float above the screen without a backdrop.
  layers.push_back({"light mode suggestion", [](ChatState& s) { s.slow_hint_visible = true; },
                    "O Tegul parece pesado neste computador", "card_light_mode", true});
  layers.push_back({"incoming call banner",
                    [](ChatState& s) {
                      // The call that rings and the session below share channel 15, which ties the
                      // two people already in the call to the banner.
                      s.ringing_call = RingingCall{records::CallInvite{id(15), user(5, "Davi Rocha"), true}, {}, false};
                      records::CallSession call;
                      call.channel_id = id(15);
                      call.participants = {{user(5, "Davi Rocha"), "accepted"}, {user(6, "Eduardo Nunes"), "accepted"}};
                      s.calls[id(90)] = call;
                    },
                    "CHAMADA DE GRUPO", "card_incoming_call", true});
  layers.push_back({"username migration screen",
                    [](ChatState& s) {
                      s.own_profile = records::SelfProfile{};
                      s.own_profile->needs_username = true;
                      s.username_form = UsernameForm{};
                      // A name already taken, with suggestions beside it, brings out the error and
                      // the suggested names, so the picture shows the form at its fullest.
                      s.username_form->field.value = "lia";
                      s.username_form->field.status = UsernameStatus::Taken;
                      s.username_form->field.suggestions = {"lia.martins", "lia_m", "liamartins2"};
                    },
                    "Escolha o seu nome de usuário", "screen_username_migration", true});
  layers.push_back({"friend accepted notice", [](ChatState& s) { s.new_friend_card = user(7, "Fabiana Prado"); },
                    "Agora vocês são amigos", "card_friend_accepted"});
  // Builds a new screen for each picture, so the appearance and the language must be set before
  // the call. The file name joins the two parts, as in dialog_kick_dark or dialog_group_info_ru.
  auto picture = [](const Layer& layer, const std::string& suffix) {
    Sample sm = conversation();
    sm.state.own_user.username = "lia.martins";
    layer.open(sm.state);
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(views::testing::save_png(screen.h, std::string(layer.picture) + "_" + suffix)) << layer.name;
  };
  for (const Layer& layer : layers) {
    for (std::uint8_t mode : {0, 1}) {
      views::testing::set_appearance(mode);
      picture(layer, mode ? "light" : "dark");
    }
    // Back to the dark appearance before the languages, so the Russian and Japanese pictures are
    // dark ones, and the next layer or test starts from the usual state.
    views::testing::set_appearance(0);
    if (!layer.long_texts) continue;
    for (auto [language, suffix] : {std::pair{settings::Language::ru, "ru"}, std::pair{settings::Language::ja, "ja"}}) {
      i18n::set_current_language(language);
      picture(layer, suffix);
    }
    i18n::set_current_language(settings::Language::pt_br);
  }
}

}  // namespace
}  // namespace tegul::chat::views
