// The server views driven as the program drives them: the server menu from
// the server's name, the invite dialog it opens, the entrance the "+" tile
// opens (create a server or join one) and an opened invitation; each sends
// its request, shows the answer or the refusal, and leaves the screen
// answering once it closes.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "fixture.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/servers/dialogs.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/operation.hpp"
#include "tk/widget/lazy.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::asks_for;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

// The rail's id stands for the whole screen behind a dialog. Tests expect this to be false while a
// dialog or page covers the screen and true once it has closed, so renaming that id would make the
// "covered" checks pass for the wrong reason.
bool screen_below_answers(Screen& screen) { return screen.h.find_id("server-rail").has_value(); }

// Draws the state the test changed by hand, as the next update would.
void redraw(Screen& screen) { screen.send({MessageTag::idle_186, {}}); }

// A message of the server profile editor of server 40.
void server_profile_says(Screen& screen, ServerProfileBookMessage::Kind kind, std::string text = {},
                         std::optional<records::MyServerProfile> profile = std::nullopt) {
  // The fields used depend on the kind: own_loaded brings a profile, nickname brings the typed
  // name in text, save needs neither, and saved with a text is a refusal whose text is the reason
  // shown.
  ServerProfileBookMessage m;
  m.kind = kind;
  m.server = id(40);
  m.text = std::move(text);
  m.profile = std::move(profile);
  screen.send({MessageTag::server_profile_book, std::move(m)});
}

// The editor opened from server 40's menu, with its stored profile arrived.
void open_server_profile(Screen& screen, records::MyServerProfile stored) {
  // The editor has to exist before its answer arrives, so it is opened through the menu entry
  // first. The own_loaded message then ends the loading state with the profile given.
  screen.send({MessageTag::server_menu, BoolId{true, id(40)}});
  screen.h.click_text("Meu perfil neste servidor");
  server_profile_says(screen, ServerProfileBookMessage::Kind::own_loaded, {}, std::move(stored));
}

// Plays the service's answer to the dialog's pending request. The dialog must be open, since its
// fields are read without a check. The request number is taken at the time of the call, so after
// another choice in the dialog the answer belongs to the newest request rather than to an earlier
// one.
void answer_invite(Screen& screen, InviteMessage::Kind kind, std::string text) {
  auto m = std::make_shared<InviteMessage>();
  m->kind = kind;
  m->text = std::move(text);
  m->id = screen.state().invite_dialog->server;
  m->request = screen.state().invite_dialog->awaited;
  screen.send({MessageTag::copy_invite_link, InviteBox(std::move(m))});
}

// Runs one menu per row of the table, each on a state of its own, and looks for entries by their
// Portuguese labels. The rows show the two sources of rights: server 40 has permissions 0 and
// still offers the settings because the user owns it, while server 42 offers them through
// manage_art alone.
TEST(ServerMenu, ListsWhatTheUserMayDoInTheServer) {
  struct Case {
    const char* name;
    Id server;
    std::uint32_t permissions;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // Leaving and managing vary separately. With permissions 0, server 41 offers "Sair do servidor"
  // but no settings; with manage_art, server 42 offers both, yet still no "Criar categoria". The
  // owner gets the management entries and no way to leave.
  const std::vector<Case> cases = {
      {"the owner, in the server shown",
       id(40),
       0,
       {"Convidar pessoas", "Silenciar servidor", "Buscar no servidor", "Criar canal", "Criar categoria",
        "Configurações do servidor"},
       {"Sair do servidor"}},
      {"a member without permissions, elsewhere", id(41), 0, {"Marcar tudo como lido", "Sair do servidor"},
       {"Buscar no servidor", "Criar categoria", "Configurações do servidor"}},
      {"a member who manages emoji, elsewhere",
       id(42),
       records::role_permission::manage_art,
       {"Configurações do servidor", "Sair do servidor"},
       {"Criar categoria"}},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    // The permissions go in before the state is moved into the Screen, so the first menu built
    // already knows them. After the move sm.state must not be read again.
    sm.state.server_permissions[c.server] = c.permissions;
    Screen screen(std::move(sm.state));
    screen.send({MessageTag::server_menu, BoolId{true, c.server}});
    ASSERT_TRUE(screen.h.find_id("server-menu")) << c.name;
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.h.find_text(text)) << c.name << ": " << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(screen.h.find_text(text)) << c.name << ": " << text;
  }
}

// With larger text each entry keeps the lines it has at 100 % (where a long
// translation wraps, it does so by whole words), and the card stays inside
// the smallest window.
TEST(ServerMenu, EachEntryKeepsItsLinesWithLargerText) {
  // The seven languages are walked by number, 0 to 6. The language set here lives outside the
  // Screen, so it has to be set before one is built and put back at the end of the test.
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    // Server 40 gives the owner's menu and server 41 a plain member's, so both sets of entries are
    // measured.
    for (const Id& server : {id(40), id(41)}) {
      // Line counts at 100 %, keyed by the entry's text. The map lives outside the loop over the
      // scales, because the runs at 85 and 130 compare against what the first run stored.
      std::map<std::string, std::size_t> at_100;
      // The 100 has to stay first in this list: it fills the map that the other two scales look
      // up. With another order nothing would be found and the count of entries below would fail.
      for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{85}, std::uint16_t{130}}) {
        SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale);
        Sample sm = sample();
        sm.state.prefs.text_scale = text_scale;
        Screen screen(std::move(sm.state), {800, 480});
        screen.send({MessageTag::server_menu, BoolId{true, server}});
        const auto menu = screen.h.find_id("server-menu");
        ASSERT_TRUE(menu);
        EXPECT_LE(menu->right(), 800.0f) << "inside the window";
        EXPECT_FALSE(views::testing::word_broken_in(screen.h));
        std::size_t entries = 0;
        // The draw commands are read directly because the number of lines belongs to the drawn
        // paragraph. Commands are chosen by whether their starting point lies in the menu's
        // rectangle, which also lets through text of the screen that the card covers.
        for (const tk::draw::Command& c : screen.h.display_list(screen.h.main()).commands()) {
          const auto* t = std::get_if<tk::draw::Text>(&c);
          if (!t || !menu->contains(t->at)) continue;
          const std::string& text = t->paragraph.shaped()->text();
          if (text_scale == 100) {
            at_100[text] = t->paragraph.line_count();
          } else if (auto kept = at_100.find(text); kept != at_100.end()) {  // not what lies beneath
            ++entries;
            EXPECT_LE(t->paragraph.line_count(), kept->second) << text;
          }
        }
        // Guards the comparison itself: if no text matched one seen at 100 %, the loop would
        // finish without checking anything. At 100 % the counter stays 0, as that run only
        // records.
        if (text_scale != 100) EXPECT_GE(entries, 3u);
        // One picture is kept out of the 42 runs (7 languages, 2 servers, 3 scales).
        if (language == static_cast<std::uint8_t>(settings::Language::de) && text_scale == 130 && server == id(41))
          views::testing::save_png(screen.h, "server_menu_de_130");
      }
    }
  }
  // Other tests look texts up in Portuguese, so the language has to be put back before this one
  // ends.
  i18n::set_current_language(settings::Language::pt_br);
}

// Follows the menu through both ways of closing it: choosing an entry, which also opens what the
// entry names, and pressing outside the card. The last press on a channel shows that nothing is
// left over the screen to swallow it.
TEST(ServerMenu, OpensFromTheNameAndEachEntryClosesIt) {
  Screen screen(sample().state);
  ASSERT_TRUE(screen.h.click_text("Clube do Livro"));
  ASSERT_TRUE(screen.h.find_id("server-menu"));
  ASSERT_TRUE(screen.h.click_text("Criar categoria"));
  EXPECT_FALSE(screen.state().server_menu);
  ASSERT_TRUE(screen.state().channel_editor);
  // Kind 2 is the category form of the editor, as the entry pressed was "Criar categoria"; a text
  // channel is kind 0.
  EXPECT_EQ(screen.state().channel_editor->kind, 2);
  // Dropped by hand so that the editor does not lie over the menu opened next.
  screen.state().channel_editor.reset();

  // A server's menu opened from elsewhere closes with a press beside it.
  screen.send({MessageTag::server_menu, BoolId{true, id(41)}});
  ASSERT_TRUE(screen.h.find_id("server-menu"));
  // The point has to lie outside the menu's card, wherever server 41's menu is placed. If the card
  // moved or grew over it, the press would reach an entry instead of closing the menu.
  screen.h.click({900, 200});
  EXPECT_FALSE(screen.state().server_menu);
  EXPECT_FALSE(screen.h.find_id("server-menu"));
  EXPECT_TRUE(screen.h.click_text("leituras")) << "the screen answers again";
}

// Takes one dialog through its whole life: waiting for a code, code shown, link copied and sent,
// another code asked for and refused, closed. The three relationships test the friend list: a
// friend outside the server is offered, a friend already in it is not, and an incoming request is
// not a friend yet.
TEST(InviteDialogView, AsksForACodeShowsItsLinkAndSendsItToAFriend) {
  Sample sm = sample();
  sm.state.relationships = {{user(7, "Fabiana Prado"), records::RelationshipKind::friend_},
                            {user(2, "Ana Souza"), records::RelationshipKind::friend_},  // already a member
                            {user(8, "Gil Ramos"), records::RelationshipKind::incoming}};
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::server_menu, BoolId{true, id(40)}});
  ASSERT_TRUE(screen.h.click_text("Convidar pessoas"));
  // actions() hands over what the updates queued since the last call and empties the queue.
  // Elsewhere a bare call to it throws away what a setup step queued, so that the next count
  // covers just the step under test.
  auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].tag, ActionTag::create_invite);
  EXPECT_TRUE(screen.h.find_text("Gerando o convite…"));
  EXPECT_TRUE(screen.h.find_text("Quem tiver o código entra no Clube do Livro."));
  EXPECT_FALSE(screen_below_answers(screen));
  EXPECT_TRUE(screen.h.find_text("Fabiana Prado"));
  EXPECT_FALSE(screen.h.find_text("Ana Souza")) << "a member";
  EXPECT_FALSE(screen.h.find_text("Gil Ramos")) << "a request, not a friend";

  // The friend's button is there before the code is, so the press finds it but queues nothing:
  // without a code there is no link to send.
  ASSERT_TRUE(screen.h.click_id("invite-friend"));
  EXPECT_TRUE(screen.actions().empty()) << "nothing to send before the code";
  answer_invite(screen, InviteMessage::Kind::code_created, "ABCD2345");
  const std::string link = "https://" + std::string(config::web_site_host()) + "/convite/ABCD2345";
  EXPECT_TRUE(screen.h.find_text(link));
  ASSERT_TRUE(screen.h.click_text("Copiar"));
  actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::copy_text, link}));
  ASSERT_TRUE(screen.h.click_id("invite-friend"));
  // With the code present the same button now queues one action, and its label turns into
  // "Enviado".
  ASSERT_EQ(screen.actions().size(), 1u);
  EXPECT_TRUE(screen.h.find_text("Enviado"));

  // Another choice asks for another code and the one shown goes away.
  ASSERT_TRUE(screen.h.click_text("1 dia"));
  actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The link is gone as soon as the new request leaves, before its answer. When that answer is a
  // refusal, the dialog therefore shows the reason and no link made with the earlier choice.
  EXPECT_FALSE(screen.h.find_text(link));
  answer_invite(screen, InviteMessage::Kind::failed, "Sem permissão para convidar.");
  EXPECT_TRUE(screen.h.find_text("Sem permissão para convidar."));

  ASSERT_TRUE(screen.h.click_text("Pronto"));
  EXPECT_FALSE(screen.state().invite_dialog);
  EXPECT_TRUE(screen_below_answers(screen));
}

// The expiry and uses choices read on one line inside their pills in
// every language.
TEST(InviteDialogView, TheChoicesFitTheirPillsInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    // Has to run before the Screen is built and before the choices are translated below, since
    // both read the current language.
    i18n::set_current_language(static_cast<settings::Language>(language));
    // At the largest text size too, in the smallest window.
    for (const auto& [text_scale, size] : {std::pair{std::uint16_t{100}, tk::Size{1280, 800}},
                                           std::pair{std::uint16_t{130}, tk::Size{800, 480}}}) {
      ChatState s = sample().state;
      // The dialog is put into the state directly, code included, so the choices are drawn without
      // a request or its answer.
      s.invite_dialog = InviteDialog{};
      s.invite_dialog->server = id(40);
      s.invite_dialog->code = "ABCD2345";
      s.prefs.text_scale = text_scale;
      Screen screen(std::move(s), size);
      const auto drawn = testing::drawn_text_runs(screen.h, true);
      // The choices are given in Portuguese, which is the key for tr(). The digits go through the
      // same call, so the loop treats them like the words.
      for (const char* choice : {"1 dia", "7 dias", "Nunca", "1", "10", "Sem limite"}) {
        const std::string text = i18n::tr(choice);
        const auto run = std::ranges::find(drawn, text, &tk::testing::DrawnText::text);
        ASSERT_NE(run, drawn.end()) << text;
        // The limit is two lines of 13 px text at a line height of 1.3, less one pixel. At 100 %
        // that is 33.8 - 1 = 32.8, where one line takes 16.9; at 130 % it is about 42.9, where one
        // line takes about 22. A second line would go over it in both cases.
        EXPECT_LT(run->box.height, 2 * 13 * 1.3f * text_scale / 100.f - 1) << text << ": one line at " << text_scale;
        EXPECT_FALSE(run->cut) << text << " at " << text_scale;
      }
      if (text_scale == 100 && language == static_cast<std::uint8_t>(settings::Language::ru))
        EXPECT_TRUE(views::testing::save_png(screen.h, "invite_dialog_ru"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The "+" tile of the rail.
void open_entrance(Screen& screen) {
  // Presses 60 px in from the rail's right end and 36 px below its top. The rail has to be on
  // screen, as its rectangle is read without a check, and the "+" tile has to stand at that point,
  // which is why the caller clears the list of servers first.
  const tk::Rect rail = *screen.h.find_id("server-rail");
  screen.h.click({rail.x + rail.width - 60, rail.y + 36});
  redraw(screen);
}

// Follows the create form: the suggested name, a name too short to send, a valid one sent with its
// template, the locked form while the request is out, the refusal, and Cancel. What was typed has
// to survive the refusal, so the text is read once and compared again after it.
TEST(ServerEntrance, CreatesAServerWithTheTemplateAndShowsTheRefusal) {
  Sample sm = sample();
  sm.state.servers.clear();  // the "+" tile sits right after the home tile
  sm.state.home_selected = true;
  Screen screen(std::move(sm.state));
  open_entrance(screen);
  ASSERT_TRUE(screen.state().join_dialog);
  ASSERT_TRUE(screen.h.find_text("Seu próximo lugar"));
  EXPECT_FALSE(screen_below_answers(screen));
  // The suggested name is made from the user's own display name, Lia Martins in the sample.
  EXPECT_EQ(screen.state().join_dialog->server_name, "Servidor de Lia Martins");

  // Too short a name leaves the button without a message; a longer one is sent trimmed.
  screen.send({MessageTag::join_server_name, std::string(" x ")});
  // " x " is three characters long but trims to one, so the length is judged after trimming and
  // the press sends nothing.
  ASSERT_TRUE(screen.h.click_text("Criar servidor"));
  EXPECT_TRUE(screen.actions().empty());
  ASSERT_TRUE(screen.h.click_id("server-name-input"));
  screen.h.type_text("y");
  // Where the "y" lands depends on where the click put the caret, so the test reads the result
  // instead of assuming it. In either case " x " plus one character makes 4, and the trimmed form
  // is what must be sent.
  const std::string typed = screen.state().join_dialog->server_name;
  EXPECT_EQ(typed.size(), 4u) << "typing reaches the field";
  ASSERT_TRUE(screen.h.click_text("Estudos"));
  ASSERT_TRUE(screen.h.click_text("Criar servidor"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The 1 is the place of the "Estudos" template among the choices, the same number second_choice
  // holds below. The null pointer is the picture, as none was picked.
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::create_server, CreateServer{std::string(trim(typed)), 1, nullptr}}));
  EXPECT_TRUE(screen.h.find_text("Aguarde…"));
  // The press does reach the "Do zero" tile, so click_text succeeds; what must not change is the
  // choice stored in the state while the request is out.
  ASSERT_TRUE(screen.h.click_text("Do zero"));
  EXPECT_EQ(screen.state().join_dialog->second_choice, 1) << "the form is read-only while sent";

  // The service refuses: the form keeps what was typed and says why.
  screen.state().join_dialog->busy = false;
  // The refusal is written into the state by hand together with busy = false, as the form is
  // locked while busy is set. The redraw after it is needed because a direct write draws nothing.
  screen.state().join_dialog->error = "Limite de servidores atingido.";
  redraw(screen);
  EXPECT_TRUE(screen.h.find_text("Limite de servidores atingido."));
  EXPECT_EQ(screen.state().join_dialog->server_name, typed);

  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_FALSE(screen.state().join_dialog);
  EXPECT_TRUE(screen_below_answers(screen));
}

// The starting templates' names and contents stand whole inside their
// tiles in every language, in the smallest window and with the largest text.
TEST(ServerEntrance, TheTemplateTilesHoldTheirTextsInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale);
      ChatState s = sample().state;
      s.prefs.text_scale = text_scale;
      // An empty dialog is enough here: it opens on the create form, where the template tiles are.
      s.join_dialog.emplace();
      Screen screen(std::move(s), {800, 480});
      const auto runs = testing::drawn_text_runs(screen.h, true);
      for (std::uint8_t which = 0; which < 3; ++which) {
        const auto tile = screen.h.find_id("server-template-" + std::to_string(which));
        ASSERT_TRUE(tile) << int(which);
        std::size_t texts = 0;
        for (const auto& run : runs) {
          // A text belongs to the tile that holds its centre. A text that spills over an edge is
          // therefore still assigned to its tile and then fails the check on its whole box,
          // instead of being passed over.
          if (!tile->contains(run.box.center())) continue;
          ++texts;
          EXPECT_TRUE(tile->contains(run.box)) << run.text << ": inside its tile";
          EXPECT_FALSE(run.cut) << run.text;
        }
        // Guards the loop above: a text pushed so far out that its centre leaves the tile would
        // not be looked at, and the count would drop to 1.
        EXPECT_EQ(texts, 2u) << "the name and what it brings, tile " << int(which);
      }
      if (language == static_cast<std::uint8_t>(settings::Language::de) && text_scale == 130)
        EXPECT_TRUE(views::testing::save_png(screen.h, "server_entrance_800_130_de"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Checks the two sides of the icon tile. Without a picture it shows "Ícone" and asks for a file;
// with one it loses that word and "Remover" appears, which drops the picture and brings the word
// back.
TEST(ServerEntrance, TheIconTileAsksForAPictureAndRemoverDropsIt) {
  Screen screen(sample().state);
  screen.send({MessageTag::default_server_name, {}});
  ASSERT_TRUE(screen.h.click_id("server-icon-tile"));
  auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::pick_server_icon, true}));
  EXPECT_FALSE(screen.h.find_text("Remover"));

  // Four bytes for each of the 4 × 4 pixels, 64 in all, which is the size the image handle is made
  // from.
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
  // The picture arrives in two forms: the decoded pixels to show and the encoded bytes to send.
  // The three bytes need not be a real picture, because the test just checks that they are
  // dropped.
  apply_create_icon_picked(screen.state(), themes::make_image_handle(4, 4, pixels),
                           std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3}));
  redraw(screen);
  EXPECT_FALSE(screen.h.find_text("Ícone"));
  ASSERT_TRUE(screen.h.click_text("Remover"));
  EXPECT_FALSE(screen.state().join_dialog->icon_jpeg);
  EXPECT_TRUE(screen.h.find_text("Ícone"));
}

// Goes from an empty invite form through lookup, preview and joining to a failed lookup. Lookup
// and joining are separate requests: typing a code queues the first, and the button queues the
// second.
TEST(ServerEntrance, JoiningShowsTheCodeAndTheServerBeforeJoining) {
  Screen screen(sample().state);
  screen.send({MessageTag::default_server_name, {}});
  ASSERT_TRUE(screen.h.click_text("Tenho um convite"));
  EXPECT_TRUE(screen.h.find_text("Também funciona colar só o código."));
  // Changing to this form queues one action, the request to focus the field. Reading it here also
  // empties the queue, so the next check sees just what the press on the button did.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::focus_invite_code, {}}})) << "the caret goes to the field";
  ASSERT_TRUE(screen.h.click_text("Entrar no servidor"));
  EXPECT_TRUE(screen.actions().empty()) << "no code yet";

  ASSERT_TRUE(screen.h.click_id("invite-code-input"));
  // A whole link in small letters is typed on purpose: the form has to take the last part of the
  // path and put it in capitals, giving ABCD2345 both in the hint and in the request.
  screen.h.type_text("https://tegul.example/convite/abcd2345");
  EXPECT_TRUE(screen.h.find_text("Código do convite: ABCD2345"));
  EXPECT_TRUE(screen.h.find_text("Procurando o convite…"));
  auto actions = screen.actions();
  ASSERT_FALSE(actions.empty());
  // Typing passes through partial texts that may queue requests of their own, so the test does not
  // count them and looks at the last one, which must carry the finished code.
  EXPECT_EQ(actions.back(), (ChatAction{ActionTag::fetch_invite_preview, std::string("ABCD2345")}));

  records::InvitePreview preview;
  preview.code = "ABCD2345";
  preview.guild_id = id(70);
  preview.guild_name = "Roda de Choro";
  preview.member_count = 1;
  // The answer names the code it belongs to, the one the field now holds. It is applied straight
  // to the state, so a redraw has to follow before the preview can be found.
  apply_join_dialog_preview(screen.state(), "ABCD2345", preview);
  redraw(screen);
  EXPECT_TRUE(screen.h.find_id("invite-preview"));
  // One member takes the singular; the plural "pessoas" is checked with 1000 members in the test
  // of the opened invitation.
  EXPECT_TRUE(screen.h.find_text("1 pessoa"));
  // Once the preview is in, the button carries the server's name in place of the plain "Entrar no
  // servidor".
  ASSERT_TRUE(screen.h.click_text("Entrar no Roda de Choro"));
  actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::join_server, std::string("ABCD2345")}));

  // A failed lookup says why under the field.
  screen.state().join_dialog->busy = false;
  // The press above left the form busy, so that is cleared first. The error then replaces the
  // preview kept from the successful lookup, which is why the card must be gone as well.
  apply_join_dialog_preview(screen.state(), "ABCD2345", tl::unexpected(std::string("Convite expirado.")));
  redraw(screen);
  EXPECT_TRUE(screen.h.find_text("Convite expirado."));
  EXPECT_FALSE(screen.h.find_id("invite-preview"));
}

// Opens an invitation by its code and takes it through three states: preview pending, preview of
// an unknown server that can be joined, and preview of a server already in the list, where the
// button opens it instead of joining.
TEST(InviteAccept, ShowsTheServerThenJoinsOrOpensIt) {
  Screen screen(sample().state);
  screen.send({MessageTag::accept_invite_code, std::string("ABCD2345")});
  ASSERT_TRUE(screen.state().accept_invite);
  EXPECT_TRUE(screen.h.find_text("Carregando o convite…"));
  ASSERT_TRUE(screen.h.click_text("Entrar no servidor"));
  screen.actions();
  // The button is drawn before the preview arrives, so the press succeeds without starting
  // anything. joining is the flag that would show a request had gone out.
  EXPECT_FALSE(screen.state().accept_invite->joining) << "nothing to join before the preview";

  records::InvitePreview preview;
  preview.code = "ABCD2345";
  preview.guild_id = id(70);
  preview.guild_name = "Roda de Choro";
  preview.member_count = 1000;
  apply_accept_invite_preview(screen.state(), "ABCD2345", preview);
  redraw(screen);
  EXPECT_TRUE(screen.h.find_text("1000 pessoas"));
  EXPECT_TRUE(screen.h.find_text("Ao entrar, você passa a ver as conversas do servidor."));
  EXPECT_FALSE(screen.h.find_text("Vale até 5 jan 2025")) << "no line without an expiry";
  // Noon keeps the date at 5 January for local times from twelve hours behind UTC to just under
  // twelve ahead, so the expected text does not depend on the zone of the machine in that range.
  screen.state().accept_invite->preview->expires_at = json::Time{1'736'078'400, 0};  // 2025-01-05 12:00 UTC
  redraw(screen);
  EXPECT_TRUE(screen.h.find_text("Vale até 5 jan 2025"));
  ASSERT_TRUE(screen.h.click_text("Entrar no servidor"));
  auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::join_server, std::string("ABCD2345")}));
  EXPECT_TRUE(screen.h.find_text("Entrando…"));

  // An invitation to a server of the list opens it.
  screen.state().accept_invite->joining = false;
  // Server 41 is in the sample's list, and changing the id is enough to turn the same invitation
  // into one for a server the user is already in. joining was cleared first, as the press above
  // had set it.
  screen.state().accept_invite->preview->guild_id = id(41);
  redraw(screen);
  EXPECT_TRUE(screen.h.find_text("Você já está neste servidor."));
  ASSERT_TRUE(screen.h.click_text("Abrir servidor"));
  EXPECT_FALSE(screen.state().accept_invite);
  EXPECT_EQ(screen.state().selected_server, id(41));
  EXPECT_TRUE(screen_below_answers(screen));
}

// Creates a text channel from the keyboard: an empty name is refused by Enter, the name is
// rewritten while it is typed, and the category chosen travels with the request. The editor closes
// as soon as the request is queued.
TEST(ChannelEditorView, CreatesANormalisedChannelInTheChosenCategory) {
  Screen screen(sample().state);
  screen.send({MessageTag::new_channel, NewChannel{0, std::nullopt}});
  screen.actions();
  ASSERT_TRUE(screen.h.find_id("channel-name-input"));
  EXPECT_TRUE(screen.h.find_text("Criar"));
  EXPECT_TRUE(screen.h.find_text("Texto"));
  EXPECT_TRUE(screen.h.find_text("Sem categoria")) << "the server has categories";
  EXPECT_FALSE(screen_below_answers(screen));
  ASSERT_TRUE(screen.h.click_id("channel-name-input"));
  // Enter does the same as the button. With an empty name it has to leave the editor open and
  // queue nothing.
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_TRUE(screen.state().channel_editor) << "an empty name sends nothing";
  EXPECT_TRUE(screen.actions().empty());
  screen.h.type_text("Meu Canal");
  // The name is rewritten as it is typed, not when it is sent: "Meu Canal" becomes small letters
  // with a hyphen for the space.
  EXPECT_EQ(screen.state().channel_editor->name, "meu-canal");
  // Chooses category 54, named "Salas", by message rather than by opening the list of categories.
  screen.send({MessageTag::channel_parent, std::optional<Id>(id(54))});
  EXPECT_TRUE(screen.h.find_text("Salas"));
  screen.key(tk::Key::named(tk::Named::Enter));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The fields are the server, the kind (0 for text), the category and the name, in that order.
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::create_channel, CreateChannel{id(40), 0, id(54), "meu-canal"}}));
  EXPECT_FALSE(screen.state().channel_editor);
  EXPECT_TRUE(screen_below_answers(screen));
}

// Channel 56 is a voice room and 55 a text channel, so the same editor is opened on both to
// compare what it offers. An existing channel shows no choice of kind, and deleting it takes two
// presses.
TEST(ChannelEditorView, EditingAVoiceRoomOffersItsPermissionsAndDeletesOnTheSecondPress) {
  Screen screen(sample().state);
  screen.send({MessageTag::edit_channel, id(56)});
  screen.actions();
  EXPECT_TRUE(screen.h.find_text("Editar canal"));
  EXPECT_TRUE(screen.h.find_text("Editar")) << "the heading names the editing";
  EXPECT_FALSE(screen.h.find_text("Criar"));
  EXPECT_FALSE(screen.h.find_text("Texto")) << "an existing channel keeps its kind";
  ASSERT_TRUE(screen.h.find_text("Permissões da sala"));
  // The first press just changes the label to "Apagar mesmo?" and queues nothing; the second, on
  // the new label, sends the request and closes the editor.
  ASSERT_TRUE(screen.h.click_text("Apagar"));
  EXPECT_TRUE(screen.actions().empty());
  ASSERT_TRUE(screen.h.click_text("Apagar mesmo?"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The third field stays empty for a channel. The same type carries an invitation's code there
  // when one is revoked.
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::delete_channel, ServerItem{id(40), id(56), {}}}));
  EXPECT_FALSE(screen.state().channel_editor);

  screen.send({MessageTag::edit_channel, id(55)});
  EXPECT_FALSE(screen.h.find_text("Permissões da sala")) << "a text channel";
  screen.send({MessageTag::escape, {}});
  EXPECT_FALSE(screen.state().channel_editor);
}

// A member who manages channels edits the room but not its permissions, which
// only the owner sets: the editor offers no button that would do nothing.
TEST(ChannelEditorView, AManagerWhoIsNotTheOwnerIsNotOfferedTheRoomPermissions) {
  Sample sm = sample();
  for (auto& g : sm.state.servers.edit()) {
    // Gives server 40 to user 7, so the user of the sample stops being its owner and keeps just
    // the permission granted below.
    if (g.id == id(40)) g.owner_id = id(7);
  }
  // Manages channels and nothing else: enough for the editor and its "Apagar" button, not for the
  // permissions of the room.
  sm.state.server_permissions[id(40)] = records::role_permission::manage_channels;
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::edit_channel, id(56)});
  screen.actions();
  ASSERT_TRUE(screen.h.find_text("Editar canal")) << "a manager still edits the room";
  EXPECT_TRUE(screen.h.find_text("Apagar"));
  EXPECT_FALSE(screen.h.find_text("Permissões da sala"));
}

// The editor opens above the channel editor and starts by loading the rules. Until they arrive
// saving is refused, and afterwards a choice for a role becomes one rule that can be saved.
TEST(RoomPermissionsView, TheOwnerSetsARoleRuleAboveTheChannelEditor) {
  Sample sm = sample();
  records::Role readers;
  readers.id = id(90);
  readers.name = "Leitores";
  // The role has to be known before the editor opens, because the rule below is set by pressing
  // its name.
  sm.state.server_roles[id(40)] = {readers};
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::edit_channel, id(56)});
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Permissões da sala"));
  ASSERT_TRUE(screen.state().room_permissions_editor);
  EXPECT_TRUE(screen.h.find_text("Carregando permissões…"));
  ASSERT_TRUE(screen.h.click_text("Salvar permissões"));
  // The queue was emptied before the editor opened, so it now holds what opening and the press on
  // save produced together. One action means the load went out and the save did not.
  EXPECT_EQ(screen.actions().size(), 1u) << "only the load: nothing to save before the rules arrive";
  // Stands for the rules having arrived with none stored: loading ends, loaded is set and the list
  // of rules stays empty, so the single rule found later comes from the press alone.
  screen.state().room_permissions_editor->loading = false;
  screen.state().room_permissions_editor->loaded = true;
  redraw(screen);
  ASSERT_TRUE(screen.h.click_text("Leitores"));
  ASSERT_TRUE(screen.h.find_text("Herdar"));
  ASSERT_TRUE(screen.h.click_text("Negar"));  // the first row: seeing the room
  ASSERT_EQ(screen.state().room_permissions_editor->rules.size(), 1u);
  // "Negar" on the first row sets the lowest bit of deny, value 1. The rule itself did not exist
  // before that press; choosing the role alone does not make one.
  EXPECT_EQ(screen.state().room_permissions_editor->rules[0].deny, 1);
  ASSERT_TRUE(screen.h.click_text("Salvar permissões"));
  EXPECT_EQ(screen.actions().size(), 1u);
  EXPECT_TRUE(screen.h.find_text("Salvando…"));

  // Escape closes the editor on top; the channel editor beneath stays.
  screen.send({MessageTag::escape, {}});
  EXPECT_FALSE(screen.state().room_permissions_editor);
  EXPECT_TRUE(screen.state().channel_editor);
}

// Opens the profile with nothing stored, checks that an unchanged form does not save, then types a
// nickname and finds it both in the state and in the preview before it is saved.
TEST(ServerProfileView, ANicknameShowsInThePreviewAndIsSaved) {
  Screen screen(sample().state);
  screen.send({MessageTag::server_menu, BoolId{true, id(40)}});
  ASSERT_TRUE(screen.h.click_text("Meu perfil neste servidor"));
  ASSERT_TRUE(screen.state().server_profile_editor);
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  ServerProfileBookMessage loaded;
  loaded.kind = ServerProfileBookMessage::Kind::own_loaded;
  loaded.server = id(40);
  // An empty profile: no nickname is stored for this server, so what is typed later is the whole
  // of the new one.
  loaded.profile = records::MyServerProfile{};
  screen.send({MessageTag::server_profile_book, loaded});
  EXPECT_FALSE(screen.h.find_text("Carregando…"));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Salvar"));
  // Saving compares the form with the stored profile. Right after loading the two are equal, so
  // the press queues nothing.
  EXPECT_TRUE(screen.actions().empty()) << "nothing changed yet";
  ASSERT_TRUE(screen.h.click_id("server-nickname-input"));
  screen.h.type_text("Lia do Clube");
  EXPECT_EQ(screen.state().server_profile_editor->nickname, "Lia do Clube");
  EXPECT_TRUE(screen.h.find_text("Lia do Clube")) << "the preview";
  ASSERT_TRUE(screen.h.click_text("Salvar"));
  EXPECT_EQ(screen.actions().size(), 1u);
  screen.send({MessageTag::escape, {}});
  EXPECT_FALSE(screen.state().server_profile_editor);
}

// Opens the switcher with Ctrl+K, tries queries that hit a channel, a server and a conversation,
// and one that hits nothing, then types a name and takes the first result with Enter.
TEST(QuickSwitcher, FindsByTypingAndOpensTheChosenRowWithEnter) {
  Screen screen(sample().state);
  screen.key(tk::Key::character("k"), tk::Modifiers{.ctrl = true});
  ASSERT_TRUE(screen.state().switcher);
  const auto card = screen.h.find_id("quick-switcher");
  const auto input = screen.h.find_id("switcher-input");
  ASSERT_TRUE(card && input);
  // The search box spans the card: only the key cap, the gaps and the
  // paddings stand between the field and the card's right edge.
  EXPECT_GT(input->x + input->width, card->x + card->width - 90) << "the field ends short of the card";
  EXPECT_FALSE(screen_below_answers(screen));
  screen.actions();

  struct Case {
    const char* query;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"leit", "#leituras"}, {"caju", "Estúdio Caju"}, {"trilha", "Trilha de sábado"}, {"zzzz", "Nada encontrado."}}) {
    // The query is sent whole as a message, replacing the one before it. A part of the name is
    // enough: "leit" finds #leituras and "caju" finds Estúdio Caju although it is the second word.
    screen.send({MessageTag::switcher_query, std::string(c.query)});
    EXPECT_TRUE(screen.h.find_text(c.shown)) << c.query;
  }
  ASSERT_TRUE(screen.h.click_id("switcher-input"));
  // Clears the last query, which would otherwise stay in the field and be joined to the typed
  // text.
  screen.send({MessageTag::switcher_query, std::string()});
  screen.h.type_text("avisos");
  EXPECT_EQ(screen.state().switcher->query, "avisos");
  ASSERT_TRUE(screen.h.find_text("#avisos"));
  screen.key(tk::Key::named(tk::Named::Enter));
  EXPECT_FALSE(screen.state().switcher);
  EXPECT_EQ(screen.state().open_conversation, id(55));
  EXPECT_TRUE(screen_below_answers(screen));
}

// A channel's server of the longest name (100 characters) ends the row's
// second line in an ellipsis before the chosen row's "↵", on one line.
TEST(QuickSwitcher, ALongServerNameEndsInAnEllipsisBeforeTheEnterKey) {
  Sample sm = sample();
  // The sentence has 61 characters with its last space, and 39 more make 100. The accented letter
  // counts as one character here, though it takes two bytes.
  const std::string name = std::string("Servidor dos amigos que jogam nas sextas à noite e conversam ") + std::string(39, 'x');
  sm.state.servers[0].name = name;
  Screen screen(std::move(sm.state), {800, 480});
  screen.key(tk::Key::character("k"), tk::Modifiers{.ctrl = true});
  screen.send({MessageTag::switcher_query, std::string("leit")});
  ASSERT_TRUE(screen.h.find_text("#leituras"));
  const auto runs = views::testing::drawn_text_runs(screen.h, true);
  // The drawn text is already shortened, so it cannot be found by the full name. Its beginning is
  // enough to pick it out.
  const auto subtitle = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("Servidor dos amigos"); });
  const auto enter = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text == "↵"; });
  ASSERT_NE(subtitle, runs.end());
  ASSERT_NE(enter, runs.end());
  EXPECT_TRUE(subtitle->text.ends_with("…")) << subtitle->text;
  // One line of 12.5 px text at 1.3 is 16.25 px high and two are 32.5. The limit of one and a half
  // lines, about 24.4, stands between them.
  EXPECT_LT(subtitle->box.height, 12.5f * 1.3f * 1.5f) << "one line";
  EXPECT_LE(subtitle->box.right(), enter->box.x) << "before the key cap, not under it";
}

// In the smallest window the list shows a few rows: the row the arrows
// choose is brought into view, below as above.
TEST(QuickSwitcher, TheRowTheArrowsChooseComesIntoView) {
  Screen screen(sample().state, {800, 480});
  screen.send({MessageTag::open_switcher, {}});
  screen.send({MessageTag::switcher_query, std::string("a")});
  // Asks the switcher's own search for the number of rows, so the loops below go exactly from the
  // first row to the last whatever the sample holds.
  const std::size_t rows = switcher_results(screen.state(), *screen.state().switcher).size();
  ASSERT_GE(rows, 6u) << "more rows than the list shows";
  screen.actions();
  // What the application does with the update's answers.
  auto reveal = [&] {
    // The update does not scroll by itself: it answers with the row to reveal, and the application
    // carries that out on the list. Without this step the choice would move while the list stayed
    // where it was.
    for (const ChatAction& a : screen.actions()) {
      if (a.tag != ActionTag::reveal_switcher_row) continue;
      auto op = tk::operation::scroll_into_view(switcher_list_id, switcher_row_id(a.as<std::uint8_t>()));
      screen.h.operate(*op);
    }
  };
  auto press = [&](tk::Named key) {
    screen.key(tk::Key::named(key));
    reveal();
  };
  auto shown = [&] {
    const auto list = screen.h.find_id(switcher_list_id);
    const auto row = screen.h.find_id(switcher_row_id(screen.state().switcher->selected));
    // Half a pixel of play at both edges absorbs rounding in the layout. The row has to lie wholly
    // inside the list, not just touch it.
    return list && row && row->y >= list->y - 0.5f && row->bottom() <= list->bottom() + 0.5f;
  };
  // The first row with its caption above it.
  auto shown_first = [&] {
    // The first row can be in view while the caption above it is still scrolled off, so the
    // caption is what shows that the list is back at its very top.
    const auto list = screen.h.find_id(switcher_list_id);
    const auto caption = screen.h.find_text("Ir para");
    return list && caption && caption->y >= list->y - 0.5f;
  };
  ASSERT_TRUE(shown());
  // Starting at row 0, rows - 1 presses end on the last row: with 6 rows, 5 presses.
  for (std::size_t i = 1; i < rows; ++i) {
    press(tk::Named::ArrowDown);
    EXPECT_TRUE(shown()) << "row " << screen.state().switcher->selected;
  }
  for (std::size_t i = 1; i < rows; ++i) {
    press(tk::Named::ArrowUp);
    EXPECT_TRUE(shown()) << "row " << screen.state().switcher->selected;
  }
  EXPECT_EQ(screen.state().switcher->selected, 0);
  EXPECT_TRUE(shown_first()) << "the first row's caption comes back with it";

  // Down to the last row, then another query or tab: the first row, chosen
  // again, shows.
  for (const ChatMessage& next : {ChatMessage{MessageTag::switcher_query, std::string("a ")},
                                  ChatMessage{MessageTag::switcher_filter, std::uint8_t{0}}}) {
    // Starts from the first row again in both rounds, since the round before ended by choosing it.
    // The check after the loop makes sure the list really moved, otherwise a return to the top
    // would prove nothing.
    for (std::size_t i = 1; i < rows; ++i) press(tk::Named::ArrowDown);
    ASSERT_FALSE(shown_first()) << "scrolled down";
    screen.send(next);
    reveal();
    EXPECT_EQ(screen.state().switcher->selected, 0);
    EXPECT_TRUE(shown_first());
  }
}

// Checks from two sides that the screen beneath is kept when it may be and rebuilt when it must
// be. First the revision counter is compared on a bare state, then a real Screen runs the same
// steps with its check for stale parts.
TEST(QuickSwitcher, TypingKeepsTheScreenBeneathWhichStillShowsWhatElseChanges) {
  Sample sm = sample();
  // Another server whose emoji the user manages: choosing it selects it.
  const Id studio = id(41);
  sm.state.server_permissions[studio] = records::role_permission::manage_art;
  // A copy, so that the steps on the bare state leave sm.state as it was for the Screen built
  // further down.
  ChatState s = sm.state;
  chat_update(s, {MessageTag::open_switcher, {}});
  // Taken after the switcher has opened, because the opening itself may raise the counter and is
  // not what is measured here.
  const std::uint64_t opened = s.screen_revision;
  chat_update(s, {MessageTag::switcher_query, std::string("leit")});
  chat_update(s, {MessageTag::switcher_filter, std::uint8_t{4}});
  EXPECT_EQ(s.screen_revision, opened) << "the query and the tab change the switcher alone";
  chat_update(s, {MessageTag::select_guild, studio});
  // Choosing the server changes what lies beneath, so the counter has to go up even though the
  // switcher is still open.
  EXPECT_GT(s.screen_revision, opened);

  // A server chosen beneath the open switcher (by a shortcut, say) is built
  // at once: the harness's memo check fails on a kept screen gone stale.
  Screen screen(sm.state);
  screen.send({MessageTag::open_switcher, {}});
  screen.send({MessageTag::switcher_query, std::string("leit")});
  screen.send({MessageTag::select_guild, studio});
  ASSERT_TRUE(screen.state().switcher);
  EXPECT_EQ(screen.state().selected_server, studio);
}

// A table of messages sent to an open settings page, with whether the screen beneath may be kept
// for each. Changes inside the page leave the revision alone, while those that load something,
// save or change the conversation screen raise it.
TEST(ServerSettingsView, ItsSectionsAndFieldsKeepTheScreenBeneathWhichStillShowsWhatElseChanges) {
  using Kind = ServerSettingsEdit::Kind;
  struct Case {
    const char* what;
    ChatMessage message;
    // True where the message must leave the revision as it was; the comparison below has to fail
    // in both directions if the update treats it differently.
    bool kept;
    bool art_loaded = false;
  };
  const std::vector<Case> cases{
      {"a section", {MessageTag::server_settings_tab, std::uint8_t{3}}, true},
      {"the emoji section", {MessageTag::server_settings_tab, std::uint8_t{6}}, true, true},
      {"the members section", {MessageTag::server_settings_tab, std::uint8_t{4}}, true},
      {"the name typed", {MessageTag::server_settings_edit, ServerSettingsEdit{Kind::name, "Clube"}}, true},
      {"the search typed", {MessageTag::server_settings_edit, ServerSettingsEdit{Kind::search_typed, "car"}}, true},
      {"a member searched", {MessageTag::server_settings_edit, ServerSettingsEdit{Kind::member_search, "an"}}, true},
      {"the emoji section, which loads the own art", {MessageTag::server_settings_tab, std::uint8_t{6}}, false},
      {"the overview saved", {MessageTag::server_settings_edit, ServerSettingsEdit{Kind::save_overview, {}}}, false},
      {"the members panel", {MessageTag::toggle_members, {}}, false},
  };
  for (const Case& c : cases) {
    ChatState s = sample().state;
    // Decides the two cases about the emoji section. With the art loaded, going there changes the
    // page alone; without it, going there also starts a load, and that counts as a change to the
    // screen.
    s.own_art_loaded = c.art_loaded;
    chat_update(s, {MessageTag::select_guild, id(40)});
    ASSERT_TRUE(s.server_settings);
    const std::uint64_t opened = s.screen_revision;
    chat_update(s, c.message);
    // The comparison yields a bool that is matched with kept, so one line checks both an unchanged
    // counter and a raised one.
    EXPECT_EQ(s.screen_revision == opened, c.kept) << c.what;
  }
  ChatState closed = sample().state;
  // The same message with no page open is not one of the kept cases: the counter goes up, so the
  // exception holds only while the settings are open.
  const std::uint64_t before = closed.screen_revision;
  chat_update(closed, {MessageTag::server_settings_tab, std::uint8_t{3}});
  EXPECT_GT(closed.screen_revision, before) << "no settings open";

  // Under the page at rest, what changes the screen beneath is built at
  // once: the harness's memo check fails on a kept screen gone stale.
  Sample sm = sample();
  // Without motion the page is at rest as soon as it opens. The check that no opening animation is
  // listed depends on this.
  sm.state.layer_animations.motion_allowed = false;
  sm.state.own_art_loaded = true;
  Screen screen(sm.state);
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.state().server_settings);
  ASSERT_TRUE(screen.state().layer_animations.opening.empty());
  screen.send({MessageTag::server_settings_tab, std::uint8_t{6}});
  screen.send({MessageTag::server_settings_tab, std::uint8_t{2}});
  screen.send({MessageTag::server_settings_tab, std::uint8_t{3}});
  // Remembered before the toggle, since the test needs the setting to change and not to have a
  // particular value.
  const bool shown = screen.state().prefs.show_members;
  screen.send({MessageTag::toggle_members, {}});
  EXPECT_NE(screen.state().prefs.show_members, shown);
  screen.send({MessageTag::server_settings_tab, std::uint8_t{0}});
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().server_settings);
  EXPECT_TRUE(screen_below_answers(screen));
}

// Checks when opening the settings may leave the screen beneath alone: the server must already be
// shown, no menu may be open over it, and for a member who manages art the art must be loaded.
// Each row breaks one of these conditions or meets them.
TEST(ServerSettingsView, OpeningTheShownServersSettingsAndEscapingThemKeepTheScreenBeneath) {
  const Id club = id(40), studio = id(41);
  // Takes the server by value, while the rows below use this function by reference. Both stay
  // valid because the table does not outlive the test's scope.
  const auto may_manage_art = [studio](ChatState& s) { s.server_permissions[studio] = records::role_permission::manage_art; };
  struct Case {
    const char* what;
    std::function<void(ChatState&)> given;
    Id server;
    bool kept;
  };
  const std::vector<Case> cases{
      {"the owner, the server shown", {}, club, true},
      {"the owner, from the server's menu", [club](ChatState& s) { s.server_menu = club; }, club, false},
      {"the owner, from home", [](ChatState& s) { s.home_selected = true; }, club, false},
      {"a member who manages art, another server", may_manage_art, studio, false},
      {"a member who manages art, the own art unknown",
       [&](ChatState& s) {
         may_manage_art(s);
         s.selected_server = studio;
       },
       studio, false},
      {"a member who manages art, the own art loaded",
       [&](ChatState& s) {
         may_manage_art(s);
         s.selected_server = studio;
         s.own_art_loaded = true;
       },
       studio, true},
  };
  for (const Case& c : cases) {
    ChatState s = sample().state;
    // The first row needs no setup and holds an empty function; calling that would throw.
    if (c.given) c.given(s);
    // Taken after the setup, so that what the row prepares is not counted as a change made by
    // opening the page.
    const std::uint64_t before = s.screen_revision;
    chat_update(s, {MessageTag::select_guild, c.server});
    ASSERT_TRUE(s.server_settings) << c.what;
    EXPECT_EQ(s.screen_revision == before, c.kept) << c.what;
    // Escape closes the page alone: the screen beneath stays as it was,
    // unless the opening changed it.
    const std::uint64_t opened = s.screen_revision;
    // The first Escape closes the page and leaves the revision as the opening left it. The second
    // finds no page to close and is an ordinary update, which raises it. The pair shows that the
    // exception belongs to closing the page and not to the key.
    chat_update(s, {MessageTag::escape, {}});
    EXPECT_FALSE(s.server_settings) << c.what;
    EXPECT_EQ(s.screen_revision, opened) << c.what;
    chat_update(s, {MessageTag::escape, {}});
    EXPECT_GT(s.screen_revision, opened) << c.what << ": an escape with no page open";
  }

  // The kept screen under the page and after it is the one built afresh:
  // the harness's memo check fails on a kept screen gone stale.
  Sample sm = sample();
  sm.state.layer_animations.motion_allowed = false;
  Screen screen(sm.state);
  screen.send({MessageTag::server_menu, BoolId{true, club}});
  // Opening the settings also closes the menu they were opened from, which changes the screen
  // beneath; the Screen would report it if the part showing the menu were kept.
  screen.send({MessageTag::select_guild, club});
  ASSERT_TRUE(screen.state().server_settings);
  EXPECT_FALSE(screen.state().server_menu);
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().server_settings);
  screen.send({MessageTag::select_guild, club});
  ASSERT_TRUE(screen.state().server_settings);
  screen.send({MessageTag::toggle_members, {}});
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().server_settings);
  EXPECT_TRUE(screen.h.find_id("server-rail"));
}

// Closed and opened again with nothing changed, the page is the one it
// built: none of its parts is built or laid out again; another section
// builds its titles, its body, the dock and the panel's list that light it,
// the server's header, counters and search kept. What changed while it was
// closed shows once it opens again, and what was typed and not saved is
// gone, the keys going to the search again.
TEST(ServerSettingsView, OpenedAgainOrAtAnotherSectionItBuildsOnlyWhatChanged) {
  const Id club = id(40);
  // Opens the page as the program does: the message first, then the focus request the update
  // answers with, carried out by hand, then a frame so that the focus is drawn. Without the second
  // step the search would not have the keys.
  const auto open = [&](Screen& screen) {
    screen.send({MessageTag::select_guild, club});
    for (const ChatAction& a : screen.actions())
      if (asks_for(a, ActionTag::focus_server_settings_search)) screen.h.operate(*tk::operation::focus("server-settings-search"));
    screen.h.frame();
  };
  // The same steps run twice. With the check off the work done is counted; with it on the counts
  // are not compared, and the run serves to find kept parts that no longer match the state.
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Sample sm = sample();
    sm.state.layer_animations.motion_allowed = false;
    Screen screen(sm.state);
    screen.h.check_memoised(checked);
    open(screen);
    screen.key(tk::Key::named(tk::Named::Escape));
    ASSERT_FALSE(screen.state().server_settings);
    // The first opening and closing built the parts, so the counters are zeroed here and measure
    // the second opening alone.
    tk::lazy_work() = {};
    open(screen);
    ASSERT_TRUE(screen.h.find_id("server-settings"));
    if (!checked) {
      // At least five parts must have been compared, otherwise the zeros below would also hold for
      // a page that was not drawn at all.
      EXPECT_GE(tk::lazy_work().diffed, 5u) << "the page's parts handed over, each kept";
      EXPECT_EQ(tk::lazy_work().built, 0u) << "opened again";
      EXPECT_EQ(tk::lazy_work().laid_out, 0u) << "opened again";
    }
    tk::lazy_work() = {};
    screen.send({MessageTag::server_settings_tab, std::uint8_t{5}});
    // Section 5 was not the one shown, so the parts that mark or show the section are built again,
    // and nothing else.
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 4u) << "the titles, the body, the dock and the panel's list";
    EXPECT_TRUE(screen.h.find_text(server_settings_section_title(5)));

    // A name typed and not saved, the page closed from the invitations.
    screen.send({MessageTag::server_settings_tab, std::uint8_t{0}});
    // Back in the overview, a character is typed but not saved. The page is then left from another
    // section, so the edit is pending while its field is out of sight.
    ASSERT_TRUE(screen.h.click_id("server-settings-name"));
    screen.h.type_text("!");
    EXPECT_EQ(screen.state().server_settings->edited_name, "Clube do Livro!");
    screen.send({MessageTag::server_settings_tab, std::uint8_t{5}});
    screen.key(tk::Key::named(tk::Named::Escape));
    ASSERT_FALSE(screen.state().server_settings);
    // The language changed while the page was closed.
    screen.send({MessageTag::language, std::uint8_t{1}});
    // The language changed while no page was there to rebuild. Opening has to notice that the kept
    // parts were made in another language.
    open(screen);
    // Translated after the change, so this is the title in the new language.
    const std::string title = i18n::tr("Configurações do servidor");
    // If both languages had the same title, finding it would not tell whether the page was
    // rebuilt.
    EXPECT_NE(title, "Configurações do servidor");
    EXPECT_TRUE(screen.h.find_text(title)) << "the language chosen while closed";
    EXPECT_FALSE(screen.h.find_text("Configurações do servidor"));
    // Brings Portuguese back with the page open, which checks the change in that state too and
    // leaves the language as the next round and later tests expect it.
    screen.send({MessageTag::language, std::uint8_t{0}});
    EXPECT_TRUE(screen.h.find_text("Configurações do servidor")) << "back in Portuguese";
    EXPECT_EQ(screen.h.focused(), std::optional<std::string>("server-settings-search"));
    EXPECT_FALSE(screen.h.find_text("Clube do Livro!")) << "the name typed and not saved";
    EXPECT_FALSE(screen.h.find_text(tr("Você tem alterações não salvas."))) << "no unsaved bar";
    screen.h.type_text("con");
    EXPECT_EQ(screen.state().server_settings->search, "con");
    // The page was opened afresh, so the edited name starts from the stored one and the "!" typed
    // before closing is not carried over. The letters typed now went to the search.
    EXPECT_EQ(screen.state().server_settings->edited_name, "Clube do Livro");
    EXPECT_TRUE(screen.h.memo_differences().empty());
    screen.key(tk::Key::named(tk::Named::Escape));
    EXPECT_TRUE(screen_below_answers(screen));
  }
}

// While the page fades out once closed, it shows what it showed: the
// overview keeps its topic field rather than closing up without it.
TEST(ServerSettingsView, FadingOutThePageKeepsWhatItShowed) {
  Screen screen(sample().state);
  screen.send({MessageTag::select_guild, id(40)});
  // Lets the opening animation run out, so that the fade measured later is the closing one alone.
  screen.h.advance(std::chrono::milliseconds(600));
  // The label is filled with the channel's name after translation, giving "Tópico do #avisos".
  const std::string topic = i18n::fill_placeholders(tr("Tópico do #{canal}"), {{"canal", "avisos"}});
  ASSERT_TRUE(screen.h.find_text(topic));
  screen.key(tk::Key::named(tk::Named::Escape));
  ASSERT_FALSE(screen.state().server_settings);
  // A short way into the fade the settings are already gone from the state, yet the page is still
  // drawn. What it shows therefore has to come from what it kept, not from the state.
  screen.h.advance(std::chrono::milliseconds(30));
  ASSERT_TRUE(screen.h.find_id("server-settings")) << "still fading out";
  EXPECT_TRUE(screen.h.find_text(topic));
  EXPECT_TRUE(screen.h.find_id("server-settings-topic"));
  // Long enough for the fade to end; the page is removed and the screen beneath can be found
  // again.
  screen.h.advance(std::chrono::milliseconds(600));
  EXPECT_FALSE(screen.h.find_id("server-settings"));
  EXPECT_TRUE(screen_below_answers(screen));
}

// Goes through the unsaved bar: it comes up with the first change, "Desfazer" puts the stored name
// back and removes it, saving refuses a name too short, and a valid name is sent as one action.
// The owner is also shown every section by its title.
TEST(ServerSettingsView, TheOwnerRenamesTheServerThroughTheUnsavedBar) {
  Screen screen(sample().state);
  screen.send({MessageTag::server_menu, BoolId{true, id(40)}});
  ASSERT_TRUE(screen.h.click_text("Configurações do servidor"));
  ASSERT_TRUE(screen.state().server_settings);
  ASSERT_TRUE(screen.h.find_id("server-settings"));
  for (const char* section : {"Visão geral", "Banner", "Canais", "Cargos", "Membros", "Convites", "Emojis",
                              "Transferir propriedade", "Excluir servidor"})
    EXPECT_TRUE(screen.h.find_text(section)) << section;
  EXPECT_FALSE(screen.h.find_id("unsaved-bar"));
  ASSERT_TRUE(screen.h.click_id("server-settings-name"));
  screen.h.type_text("s");
  ASSERT_TRUE(screen.h.find_id("unsaved-bar"));
  // Undoing restores the stored name, and with nothing left to save the bar goes away too.
  ASSERT_TRUE(screen.h.click_text("Desfazer"));
  EXPECT_EQ(screen.state().server_settings->edited_name, "Clube do Livro");
  EXPECT_FALSE(screen.h.find_id("unsaved-bar"));

  // Too short a name is refused in place and kept as typed.
  screen.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::name, " C "}});
  screen.actions();
  // " C " trims to one character, under the minimum of 2. The press finds the button but sends
  // nothing, and the field keeps its spaces as typed.
  ASSERT_TRUE(screen.h.click_text("Salvar alterações"));
  EXPECT_TRUE(screen.actions().empty());
  EXPECT_TRUE(screen.h.find_text("O nome do servidor precisa ter de 2 a 100 caracteres."));
  EXPECT_EQ(screen.state().server_settings->edited_name, " C ");

  screen.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::name, "Clube da Leitura"}});
  // The message about the length disappears with the next edit, not with the next attempt to save.
  EXPECT_FALSE(screen.h.find_text("O nome do servidor precisa ter de 2 a 100 caracteres."));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Salvar alterações"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].tag, ActionTag::save_server_overview);
  EXPECT_EQ(actions[0].as<ServerOverview>().name, "Clube da Leitura");

  ASSERT_TRUE(screen.h.click_text("Cargos"));
  EXPECT_EQ(screen.state().server_settings->section, 3);
  EXPECT_TRUE(screen.h.find_text("Quem está sem cargo não tem nenhuma permissão."));
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(screen.state().server_settings);
  EXPECT_TRUE(screen_below_answers(screen));
}

// Opened from the server menu, the page takes what is typed next in its
// search, Tab steps through its fields in reading order and never reaches the
// composer beneath, and after Escape the composer has the keys again.
TEST(ServerSettingsView, TypingRightAfterOpeningLandsInTheSearchAndTabStepsThroughTheFields) {
  // The result must be the same whether or not the composer had the keys before, as it is the
  // field that could wrongly keep them.
  for (bool composer_first : {false, true}) {
    SCOPED_TRACE(composer_first ? "composer focused before" : "nothing focused before");
    Screen screen(sample().state);
    if (composer_first) ASSERT_TRUE(screen.h.click_id("composer-input"));
    screen.send({MessageTag::server_menu, BoolId{true, id(40)}});
    ASSERT_TRUE(screen.h.click_text("Configurações do servidor"));
    // The update's focus change, as the window carries it out.
    const std::vector<ChatAction> opened = screen.actions();
    // Focus is moved just if the update asked for it. If it did not, the check of the focused
    // field that follows fails, instead of the test hiding it.
    if (std::ranges::any_of(opened, [](const ChatAction& a) { return asks_for(a, ActionTag::focus_server_settings_search); }))
      screen.h.operate(*tk::operation::focus("server-settings-search"));
    screen.h.frame();
    EXPECT_EQ(screen.h.focused(), std::optional<std::string>("server-settings-search"));
    screen.h.type_text("car");
    EXPECT_EQ(screen.state().server_settings->search, "car");
    // Clears the search, so that the overview's own fields are there for the Tab steps.
    screen.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::search_typed, ""}});

    // The overview's name and topic follow the search, then it comes round.
    const std::vector<std::string> order{"server-settings-name", "server-settings-topic", "server-settings-search"};
    // Three steps from the search pass through the two fields of the overview and come back to the
    // search. The composer is not in the round, though it is still part of the screen beneath.
    for (const std::string& expected : order) {
      screen.key(tk::Key::named(tk::Named::Tab));
      EXPECT_EQ(screen.h.focused(), std::optional<std::string>(expected));
    }
    // One more step reaches the name again. The text typed there must change the name and leave
    // the message draft empty.
    screen.key(tk::Key::named(tk::Named::Tab));
    screen.h.type_text("!");
    EXPECT_EQ(screen.state().server_settings->edited_name, "Clube do Livro!");
    EXPECT_EQ(screen.state().draft, "");
    tk::Modifiers shift;
    shift.shift = true;
    // With Shift the same key goes back, from the name to the search.
    screen.key(tk::Key::named(tk::Named::Tab), shift);
    EXPECT_EQ(screen.h.focused(), std::optional<std::string>("server-settings-search"));

    screen.key(tk::Key::named(tk::Named::Escape));
    EXPECT_FALSE(screen.state().server_settings);
    EXPECT_TRUE(screen_below_answers(screen));
  }
}

// Managing emoji opens the page for a member who owns nothing there, but just with the section
// that permission is for. The sections found for the owner in another test must be missing here.
TEST(ServerSettingsView, AMemberWhoManagesEmojiSeesOnlyThatSection) {
  Sample sm = sample();
  sm.state.server_permissions[id(41)] = records::role_permission::manage_art;
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::select_guild, id(41)});
  ASSERT_TRUE(screen.state().server_settings);
  EXPECT_TRUE(screen.h.find_text("Emojis"));
  for (const char* hidden : {"Visão geral", "Membros", "Excluir servidor"}) EXPECT_FALSE(screen.h.find_text(hidden)) << hidden;
}

// The name being typed stays in sight when the unsaved bar comes up under
// it, in the smallest window with the largest text too: the pane's header
// gives way before the field does.
TEST(ServerSettingsView, TheNameBeingTypedStaysAboveTheUnsavedBar) {
  // Two text sizes in two windows. The tight combination is the larger text in 800 × 480, where
  // the header, the field and the bar do not all fit.
  for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
    for (const tk::Size window : {tk::Size{1280, 800}, tk::Size{800, 480}}) {
      Sample sm = sample();
      sm.state.prefs.text_scale = text_scale;
      Screen screen(std::move(sm.state), window);
      screen.send({MessageTag::select_guild, id(40)});
      screen.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::name, "Clube do Livro!"}});
      const std::string where = std::to_string(static_cast<int>(window.width)) + " at " + std::to_string(text_scale) + " %";
      const auto bar = screen.h.find_id("unsaved-bar");
      const auto field = screen.h.find_id("server-settings-name");
      ASSERT_TRUE(bar && field) << where;
      // The two checks hold the field from both ends: not pushed up past 58 px, and its lower edge
      // not under the bar.
      EXPECT_GE(field->y, 58) << where;
      EXPECT_LE(field->bottom(), bar->y) << where;
      // In the small window the header may give way to the field, so it is required just in the
      // large one.
      if (window.width == 1280) EXPECT_TRUE(screen.h.find_text("Configurações do servidor")) << "room for the header " << where;
    }
  }
}

// Takes a role from the list into the editor, changes its name, colour and one permission, saves,
// and then plays the stored answer. The bar has to depend on the difference from the stored role,
// because it goes away when that one catches up.
TEST(ServerSettingsView, ARoleEditRoundTripsThroughTheRolesEditor) {
  Sample sm = sample();
  records::Role readers;
  readers.id = id(90);
  readers.name = "Leitores";
  readers.permissions = records::role_permission::moderate_messages;
  sm.state.server_roles[id(40)] = {readers};
  // One member holds the role, which is where the 1 in "Leitores · 1" and in the heading of its
  // members comes from.
  sm.state.server_members[id(40)][0].roles = {readers};
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.h.click_text("Cargos"));
  EXPECT_TRUE(screen.h.find_text("O que cada permissão faz"));
  EXPECT_TRUE(screen.h.find_text("Moderar mensagens")) << "the role's summary";
  ASSERT_TRUE(screen.h.click_text("Leitores · 1"));
  ASSERT_TRUE(screen.h.find_text("Membros com este cargo · 1"));
  EXPECT_FALSE(screen.h.find_id("unsaved-bar"));

  ASSERT_TRUE(screen.h.click_id("role-name-input"));
  screen.h.type_text("!");
  ServerSettingsEdit colour;
  colour.kind = ServerSettingsEdit::Kind::role_color;
  colour.text = "#44c795";
  screen.send({MessageTag::server_settings_edit, colour});
  ServerSettingsEdit bit;
  bit.kind = ServerSettingsEdit::Kind::role_permission;
  // The value is the single permission to change. The one the role already had must stay, as the
  // check of both together shows.
  bit.value = records::role_permission::manage_channels;
  screen.send({MessageTag::server_settings_edit, bit});
  ASSERT_TRUE(screen.h.find_id("unsaved-bar"));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Salvar alterações"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // Refers to the role inside the open settings rather than a copy. It stays valid while the page
  // keeps that role selected, and it is used below as the answer of the service.
  const Role& sent = screen.state().server_settings->edited_role.value();
  // "Leitores" has 8 letters and the "!" typed makes 9, wherever the caret was when it was typed.
  EXPECT_EQ(sent.name.size(), 9u) << "the typed character reached the name";
  EXPECT_EQ(sent.color, "#44c795");
  EXPECT_EQ(sent.permissions, records::role_permission::moderate_messages | records::role_permission::manage_channels);

  // The service's answer stores the role: the bar goes and the list shows it.
  screen.state().server_roles[id(40)] = {sent};
  redraw(screen);
  // The edited role now equals the stored one, so there is nothing left to save.
  EXPECT_FALSE(screen.h.find_id("unsaved-bar"));
  EXPECT_TRUE(screen.h.find_text("Gerenciar canais · Moderar mensagens"));

  ASSERT_TRUE(screen.h.click_text("Excluir"));
  // The press just notes which role is to be deleted; the deletion itself waits for another step.
  EXPECT_EQ(screen.state().server_settings->pending_role_delete, id(90)) << "deletion waits for its confirmation";
}

// Beside the role list while there is room, under it in the smallest
// window: either way the explanation and the editor keep their words whole.
TEST(ServerSettingsView, TheRoleDetailGoesUnderTheListInTheSmallestWindow) {
  struct Case {
    tk::Size window;
    bool beside;
  };
  for (const Case c : {Case{{1280, 800}, true}, Case{{800, 480}, false}}) {
    Sample sm = sample();
    records::Role readers;
    readers.id = id(90);
    readers.name = "Leitores";
    sm.state.server_roles[id(40)] = {readers};
    Screen screen(std::move(sm.state), c.window);
    screen.send({MessageTag::select_guild, id(40)});
    screen.send({MessageTag::server_settings_tab, std::uint8_t{3}});
    const auto title = screen.h.find_text("Cargos e permissões");
    ASSERT_TRUE(title);
    // Two texts to find: the first is in the explanation shown while no role is chosen, the second
    // in the editor that takes its place once the role is selected. The selection is made in the
    // second round alone.
    for (const char* detail : {"Gerenciar canais", "Expulsar membros"}) {
      if (std::string_view(detail) == "Expulsar membros") {
        ServerSettingsEdit pick;
        pick.kind = ServerSettingsEdit::Kind::select_role;
        pick.id = id(90);
        screen.send({MessageTag::server_settings_edit, pick});
      }
      // What lies under the list is brought into view first.
      screen.h.scroll({title->x + 20, title->y + 120}, {tk::ScrollDelta::Unit::Lines, 0, -4});
      // The wheel turn takes effect with the next frame, which has to be drawn before the texts
      // are read.
      screen.h.frame();
      const auto runs = testing::drawn_text_runs(screen.h, true);
      const auto shown = std::ranges::find(runs, std::string(detail), &tk::testing::DrawnText::text);
      ASSERT_NE(shown, runs.end()) << detail << " at " << c.window.width;
      // Compares the place with the expectation in one go: more than 300 px to the right of the
      // title means beside the list, less means under it.
      EXPECT_EQ(shown->box.x > title->x + 300, c.beside) << detail << " at " << c.window.width;
      // A line of 14 px text at 1.3 is 18.2 px high. The box divided by that and rounded gives 1
      // for one line and 2 for two, so words forced to wrap are noticed.
      EXPECT_EQ(std::lround(shown->box.height / (14 * 1.3f)), 1) << detail << " at " << c.window.width << ": one line";
    }
  }
}

// In the smallest window the role filter beside the 300 px search box goes
// under it whole rather than being cut at the pane's edge.
TEST(ServerSettingsView, TheMembersRoleFilterStaysWholeInTheSmallestWindow) {
  for (const tk::Size window : {tk::Size{1280, 800}, tk::Size{800, 480}}) {
    Screen screen(sample().state, window);
    screen.send({MessageTag::select_guild, id(40)});
    screen.send({MessageTag::server_settings_tab, std::uint8_t{4}});
    const auto runs = testing::drawn_text_runs(screen.h, true);
    const auto filter = std::ranges::find(runs, std::string("Todos os cargos"), &tk::testing::DrawnText::text);
    // The description under the title shows that the members section is really the one open.
    const auto pane = screen.h.find_text("Clique em … para cargos e expulsar.");
    ASSERT_NE(filter, runs.end()) << window.width;
    ASSERT_TRUE(pane);
    EXPECT_FALSE(filter->cut) << window.width;
    // Besides not being cut, the label must have its natural width: a squeezed one could pass the
    // first check and still be too narrow.
    EXPECT_GE(filter->box.width, 90) << window.width << ": the whole label";
  }
}

// The pages whose lists scroll by themselves, in the smallest window with
// the largest text: what stands above the list keeps its words whole inside
// the pane and the list keeps a row's room (the page scrolls to it); the
// tables' headings stay on one line. A larger window keeps the list filling
// the pane.
TEST(ServerSettingsView, TheListPagesKeepTheirFieldsAndARowInTheSmallestWindow) {
  struct Case {
    std::uint8_t section;
    const char* list;  // the id of its scrolling list; none for the invitations' table
  };
  for (settings::Language language : {settings::Language::pt_br, settings::Language::ru, settings::Language::de,
                                      settings::Language::fr}) {
    i18n::set_current_language(language);
    // The pairs join a section number with the id of its list: 4 for the members, 5 for the
    // invitations, 7 for the transfer.
    for (const Case c : {Case{4, "server-members"}, Case{5, nullptr}, Case{7, "transfer-candidates"}}) {
      for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
        SCOPED_TRACE(::testing::Message() << "section " << int(c.section) << " in " << int(language) << " at " << text_scale);
        ChatState state = sample().state;
        state.prefs.text_scale = text_scale;
        Screen screen(std::move(state), {800, 480});
        screen.send({MessageTag::select_guild, id(40)});
        screen.send({MessageTag::server_settings_tab, c.section});
        // The invitations have to be there for the table to show its headings and a row, so one is
        // put into the open page by hand and drawn.
        if (c.section == 5) {
          records::GuildInvite invite;
          invite.code = "ABCD2345";
          invite.creator = user(2, "Ana Souza");
          invite.uses = 3;
          invite.max_uses = 10;
          screen.state().server_settings->server_invites = std::vector<records::GuildInvite>{invite};
          redraw(screen);
        }
        const auto title = screen.h.find_text(server_settings_section_title(c.section));
        const auto dock = screen.h.find_id("settings-dock");
        ASSERT_TRUE(title && dock);
        // Looks at what is drawn and leaves out the texts of the left panel, by their position
        // beside the title, and those inside the dock. What remains must be whole and must end
        // above the dock, with one pixel of play.
        for (const auto& t : testing::drawn_text_runs(screen.h, true)) {
          // The pane's texts: those of the left panel and the dock stay out.
          if (t.box.y < title->y || t.box.x < title->x - 30 || dock->contains(t.box.center())) continue;
          EXPECT_FALSE(t.cut) << '"' << t.text << "\" is cut";
          EXPECT_LE(t.box.y + t.box.height, dock->y + 1) << '"' << t.text << "\" runs over the dock";
        }
        const auto broken = views::testing::word_broken_in(screen.h);
        EXPECT_FALSE(broken) << broken.value_or("");
        // The invitations' table has no list of its own to measure, so its checks end here.
        if (!c.list) continue;
        // Brought into view by the wheel where the page scrolls.
        screen.h.scroll({title->x + 40, title->y + 120}, {tk::ScrollDelta::Unit::Lines, 0, -6});
        // Draws the result of the wheel turn, so that the list's rectangle below is the one after
        // scrolling.
        screen.h.frame();
        const auto list = screen.h.find_id(c.list);
        ASSERT_TRUE(list);
        // 40 px is the room asked for one row, so the list does not shrink away under the fields
        // above it.
        EXPECT_GE(list->height, 40.f);
      }
    }
  }
  // From here on the language is Portuguese again; the larger window is checked once, outside the
  // loops.
  i18n::set_current_language(settings::Language::pt_br);
  Screen large(sample().state, {1280, 800});
  large.send({MessageTag::select_guild, id(40)});
  large.send({MessageTag::server_settings_tab, std::uint8_t{4}});
  const auto list = large.h.find_id("server-members");
  ASSERT_TRUE(list);
  // In the larger window the same list must take up the height of the pane, not the minimum that
  // the small window leaves it.
  EXPECT_GT(list->height, 300.f) << "the list fills the pane";
}

// Loads 5004 members and checks that rows out of view are not built, that the owner comes first
// whatever the order and the date of joining, and that the search goes through members whose rows
// were not built.
TEST(ServerSettingsView, TheMembersListBuildsOnlyTheRowsInViewAndSearches) {
  Sample sm = sample();
  std::vector<Member>& members = sm.state.server_members[id(40)];
  for (int i = 0; i < 5000; ++i) {
    Member m;
    m.user = user(100, "Pessoa " + std::to_string(i));
    // user() gives the same id 100 to all of them, so the number is written into two bytes to tell
    // them apart. 4999 is 0x1387: 0x87 goes into byte 8 and 0x13 into byte 9. One byte alone would
    // repeat after 256.
    m.user.id.bytes[8] = static_cast<std::uint8_t>(i);
    m.user.id.bytes[9] = static_cast<std::uint8_t>(i >> 8);
    m.user.username = "pessoa" + std::to_string(i);
    members.push_back(std::move(m));
  }
  Member owner;
  owner.user = sm.state.own_user;
  owner.is_owner = true;
  owner.joined_at = json::Time{2'000'000'000, 0};
  members.push_back(owner);  // listed last and joined last, shown first
  sm.state.prefs.show_members = false;  // the members panel beside the conversation lists them too
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.h.click_text("Membros"));
  ASSERT_TRUE(screen.h.find_id("server-members"));
  const auto first = screen.h.find_text("Lia Martins"), next = screen.h.find_text("Ana Souza");
  ASSERT_TRUE(first && next);
  EXPECT_LT(first->y, next->y) << "the owner first";
  EXPECT_TRUE(screen.h.find_text("Pessoa 0"));
  EXPECT_FALSE(screen.h.find_text("Pessoa 4999")) << "far rows are not built";
  const tk::Rect list = *screen.h.find_id("server-members");
  // Scrolls far enough for the first rows to leave the part that is built. The redraw after it
  // builds the rows that came into view.
  screen.h.scroll(list.center(), {tk::ScrollDelta::Unit::Pixels, 0, -20'000});
  redraw(screen);
  EXPECT_FALSE(screen.h.find_text("Pessoa 0")) << "the list scrolls";

  ServerSettingsEdit search;
  search.kind = ServerSettingsEdit::Kind::member_search;
  // Spaces around the text and capitals must not matter: it has to find "Pessoa 4999", a row that
  // was not built before.
  search.text = "  PESSOA 4999 ";
  screen.send({MessageTag::server_settings_edit, search});
  EXPECT_TRUE(screen.h.find_text("Pessoa 4999"));
  EXPECT_FALSE(screen.h.find_text("Ana Souza"));
  search.text = "ninguém";
  screen.send({MessageTag::server_settings_edit, search});
  EXPECT_TRUE(screen.h.find_text("Membro")) << "the table keeps its header";
  EXPECT_FALSE(screen.h.find_text("Pessoa 4999"));
  // The sample's 3 members, the 5000 added and the owner make 5004. The total stays the same while
  // the search matches nobody.
  EXPECT_TRUE(screen.h.find_text("5004 membros")) << "every loaded member counts";
}

// A wheel turn over the members table moves its pixels across the table's
// whole breadth: what is drawn again is the strip it uncovers and the rows by
// the card's bottom corners, not columns beside the move down its length.
TEST(ServerSettingsView, AWheelTurnOverTheMembersTableMovesItsWholeBreadth) {
  // A hundred members are enough for the list to scroll in a window 1080 high, and their numbers
  // fit in one byte of the id.
  Sample sm = sample();
  std::vector<Member>& members = sm.state.server_members[id(40)];
  for (int i = 0; i < 100; ++i) {
    Member m;
    m.user = user(100, "Pessoa " + std::to_string(i));
    m.user.id.bytes[8] = static_cast<std::uint8_t>(i);
    m.user.username = "pessoa" + std::to_string(i);
    members.push_back(std::move(m));
  }
  Screen screen(std::move(sm.state), {1920, 1080});
  screen.send({MessageTag::select_guild, id(40)});
  screen.send({MessageTag::server_settings_tab, std::uint8_t{4}});
  const std::optional<tk::Rect> list = screen.h.find_id("server-members");
  ASSERT_TRUE(list);
  // Down first and then back up, because at the top there would be nothing to scroll up to.
  for (const float dy : {-240.f, 240.f}) {
    SCOPED_TRACE(dy);
    screen.h.scroll(list->center(), {tk::ScrollDelta::Unit::Pixels, 0, dy});
    screen.h.frame();
    const tk::Damage& d = screen.h.damage(screen.h.main());
    // One move means the pixels on screen are shifted as a single block. Its area must reach both
    // sides of the list, within one pixel.
    ASSERT_EQ(d.moves.size(), 1u);
    const tk::Rect& moved = d.moves[0].area;
    EXPECT_LE(moved.x, list->x + 1);
    EXPECT_GE(moved.right(), list->right() - 1);
    // An area drawn again must be lower than the moved one. A rectangle as high as the move would
    // be a column down the side of the table, drawn again on each turn of the wheel.
    for (const tk::Rect& r : d.rects) EXPECT_LT(r.height, moved.height) << "a column beside the move";
  }
}

// Opens the section while it loads, delivers two invitations, checks their columns, then revokes
// one and starts another. The two differ in their limits: one has a number of uses and an expiry,
// the other has neither.
TEST(ServerSettingsView, InvitationsListWhoMadeThemAndRevokeOne) {
  Screen screen(sample().state);
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.h.click_text("Convites"));
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  // The time is read from the clock the view uses, so the remaining time shown does not depend on
  // when the test runs.
  const json::Time now = screen.state().utc_now();
  records::GuildInvite limited, open;
  limited.code = "ABCD2345";
  limited.creator = user(2, "Ana Souza");
  limited.uses = 3;
  limited.max_uses = 10;
  // 90 minutes ahead is shown as "em 1 h": whole hours are counted and the rest is dropped.
  limited.expires_at = json::Time{now.seconds + 90 * 60, 0};
  // This one has no limit of uses and no expiry, so its row shows "nunca" where the other has a
  // time.
  open.code = "WXYZ6789";
  open.creator = user(3, "Bruno Lima");
  open.uses = 3;
  TransferMessage loaded;
  loaded.kind = TransferMessage::Kind::invites;
  loaded.invites = {limited, open};
  screen.send({MessageTag::server_transfer, loaded});
  for (const char* text : {"ABCD2345", "Ana", "3 / 10", "em 1 h", "WXYZ6789", "Bruno", "nunca"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  screen.actions();
  ASSERT_TRUE(screen.h.click_id("revoke-WXYZ6789"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The code is what names the invitation, so the item's id stays empty and the code goes into the
  // text field.
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::revoke_invite, ServerItem{id(40), {}, "WXYZ6789"}}));
  ASSERT_TRUE(screen.h.click_text("Criar convite"));
  EXPECT_TRUE(screen.state().invite_dialog) << "a new invitation opens the invite dialog";
}

// Builds the messages that need a kind and a text. Those that carry invitations or a failure are
// put together in the tests themselves.
ChatMessage transfer_message(TransferMessage::Kind kind, std::string text = {}) {
  TransferMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return {MessageTag::server_transfer, std::move(m)};
}

// Goes through the conditions for a transfer one by one: a member chosen, a password typed, a
// single request, and a refusal that empties the password again. Until both are there the press
// leads to nothing.
TEST(ServerSettingsView, OwnershipGoesOnlyToAChosenMemberWithThePassword) {
  Sample sm = sample();
  sm.state.prefs.show_members = false;  // the members panel beside the conversation lists them too
  Screen screen(std::move(sm.state));
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.h.click_text("Transferir propriedade"));
  EXPECT_TRUE(screen.h.find_text("Ana Souza"));
  ASSERT_TRUE(screen.h.click_text("Escolha quem vai receber"));
  // "bru" in small letters leaves Bruno Lima and takes Ana Souza out, so the single row pressed
  // next is his.
  screen.send(transfer_message(TransferMessage::Kind::search, "bru"));
  EXPECT_FALSE(screen.h.find_text("Ana Souza"));
  ASSERT_TRUE(screen.h.click_id("transfer-member"));
  ASSERT_TRUE(screen.h.click_text("Transferir para Bruno Lima"));
  screen.actions();
  // The label already names the new owner, so the press reaches the button; what is missing is the
  // password, and no transfer may be under way.
  EXPECT_FALSE(screen.state().server_settings->transfer_in_flight) << "no password yet";
  ASSERT_TRUE(screen.h.click_id("transfer-password"));
  screen.h.type_text("segredo-forte");
  screen.h.frame();
  ASSERT_TRUE(screen.h.input_method(screen.h.main()));
  // The flag that tells the input method the field is secret. It is read after a frame, once the
  // field has the focus.
  EXPECT_TRUE(screen.h.input_method(screen.h.main())->secure) << "the password is typed masked";
  ASSERT_TRUE(screen.h.click_text("Transferir para Bruno Lima"));
  // A second press straight after the first. The transfer is already under way, so just one
  // request may be queued.
  ASSERT_TRUE(screen.h.click_text("Transferir para Bruno Lima"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u) << "the second press meets a disabled button";
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::transfer_server, ServerTransfer{id(40), id(3), "segredo-forte"}}));

  // The service refuses: the error shows and the password is typed again.
  TransferMessage refused;
  refused.kind = TransferMessage::Kind::result;
  refused.failed = true;
  refused.text = "Senha incorreta.";
  screen.send({MessageTag::server_transfer, std::move(refused)});
  EXPECT_TRUE(screen.h.find_text("Senha incorreta."));
  // A refused password is not kept in the state, so it has to be typed again for the next attempt.
  EXPECT_EQ(screen.state().server_settings->transfer_password, "");
}

// Types three versions of the name and presses the delete button after each. It counts what would
// be lost first, and just the version that matches may send the request and close the page.
TEST(ServerSettingsView, DeletionArmsOnlyOnceTheNameIsTyped) {
  Screen screen(sample().state);
  screen.send({MessageTag::select_guild, id(40)});
  ASSERT_TRUE(screen.h.click_text("Excluir servidor"));
  EXPECT_TRUE(screen.h.find_text("Os 3 membros são removidos."));
  EXPECT_TRUE(screen.h.find_text("Os 5 canais e todas as mensagens são apagados."));
  struct Case {
    const char* typed;
    bool armed;
  };
  // The first lacks its last letter and the second has two spaces inside, so both are refused. The
  // third differs just in capitals and outer spaces and is accepted, so inner spacing counts while
  // case and the ends do not.
  for (const Case& c : std::vector<Case>{{"Clube do Livr", false}, {"clube  do livro", false}, {"  CLUBE DO LIVRO ", true}}) {
    screen.send({MessageTag::delete_server_name, std::string(c.typed)});
    screen.actions();
    // The button's label is the section's title too: press the one lowest on the screen.
    const tk::Rect title = *screen.h.find_text("Para confirmar, digite Clube do Livro");
    // The button is reached from the line above the field, 200 px to the right and 100 px down. A
    // change in the space between them moves it away from this point.
    screen.h.click({title.x + 200, title.y + 100});
    const auto actions = screen.actions();
    EXPECT_EQ(!actions.empty(), c.armed) << c.typed;
    if (c.armed) {
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(actions[0], (ChatAction{ActionTag::delete_server, id(40)}));
      EXPECT_FALSE(screen.state().server_settings);
    }
  }
}

// An inbox entry of the kind, added `age` ago.
ActivityEntry entry(const UserProfile& who, ActivityKindTag tag, std::chrono::seconds age, std::string first = {}) {
  // The meaning of first depends on the kind: the channel for a mention, the name of the emoji for
  // a reaction; a call leaves it empty. The time is counted back from a steady clock, so an entry
  // has an age and not a date.
  ActivityEntry e;
  e.user = who;
  e.kind.tag = tag;
  e.kind.first = std::move(first);
  e.kind.conversation = id(10);
  e.kind.message = 1;
  e.at = std::chrono::steady_clock::now() - age;
  return e;
}

// Wraps the message in the shared box the tag carries. The filter stays 0 for messages that do not
// set one.
ChatMessage inbox_message(InboxMessage::Kind kind, std::uint8_t filter = 0) {
  auto m = std::make_shared<InboxMessage>();
  m->kind = kind;
  m->filter = filter;
  return {MessageTag::inbox, InboxBox(std::move(m))};
}

// Ana asks to be a friend; Bruno mentioned the user a moment ago, Carla
// reacted three days ago, Davi's call was missed two days ago.
Sample with_inbox() {
  Sample sm = sample();
  sm.state.relationships = {{user(2, "Ana Souza"), records::RelationshipKind::incoming}};
  using namespace std::chrono_literals;
  // The ages decide the groups. 49 h is more than the two days back to the start of yesterday, so
  // on ordinary days the call falls under "ANTES" at whatever hour the test runs.
  sm.state.activity_entries = {entry(user(3, "Bruno Lima"), ActivityKindTag::notification, 30s, "#leituras"),
                               entry(user(5, "Davi Rocha"), ActivityKindTag::call, 49h),
                               entry(user(4, "Carla Dias"), ActivityKindTag::reaction, 72h, "heart")};
  // Carla's reaction is read already, so it is listed but not counted as new.
  sm.state.activity_entries[2].read = true;
  return sm;
}

// Opens the panel and checks three things on the same entries: the count of new ones, the groups
// by day with requests on top, and what each tab leaves. A heading must go away when its group has
// no entry left in the tab.
TEST(InboxView, OpensFromTheBellGroupsByDayAndFilters) {
  Screen screen(with_inbox().state);
  screen.send(inbox_message(InboxMessage::Kind::toggle));
  ASSERT_TRUE(screen.h.find_id("inbox"));
  // One request and the unread entries of Bruno and Davi make 3; the reaction was marked read.
  EXPECT_TRUE(screen.h.find_text("3 novas")) << "the request and the two unread entries";
  EXPECT_TRUE(screen.h.find_text("Ana Souza quer ser seu amigo"));
  EXPECT_TRUE(screen.h.find_text("Bruno Lima mencionou você em #leituras"));
  EXPECT_TRUE(screen.h.find_text("Carla Dias reagiu com \u2764\ufe0f à sua mensagem"));
  const auto today = screen.h.find_text("HOJE"), earlier = screen.h.find_text("ANTES");
  ASSERT_TRUE(today && earlier);
  // Position stands for order here: the smaller y is the higher one, so today's group comes before
  // the earlier one.
  EXPECT_LT(today->y, earlier->y);
  EXPECT_LT(screen.h.find_text("Ana Souza quer ser seu amigo")->y, screen.h.find_text("Bruno Lima mencionou você em #leituras")->y)
      << "requests come first";
  EXPECT_LT(earlier->y, screen.h.find_text("Davi Rocha ligou e você não atendeu")->y);

  struct Case {
    const char* tab;
    std::vector<std::string> shown, hidden;
  };
  for (const Case& c : std::vector<Case>{
           {"Menções", {"Bruno Lima mencionou você em #leituras"}, {"Ana Souza quer ser seu amigo", "Davi Rocha ligou e você não atendeu", "ANTES"}},
           {"Chamadas", {"Davi Rocha ligou e você não atendeu", "ANTES"}, {"Bruno Lima mencionou você em #leituras", "HOJE"}},
           {"Pedidos", {"Ana Souza quer ser seu amigo", "HOJE"}, {"Bruno Lima mencionou você em #leituras"}}}) {
    ASSERT_TRUE(screen.h.click_text(c.tab)) << c.tab;
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.h.find_text(text)) << c.tab << ": " << text;
    for (const std::string& text : c.hidden) EXPECT_FALSE(screen.h.find_text(text)) << c.tab << ": " << text;
  }
  ASSERT_TRUE(screen.h.click_text("Todas"));
  ASSERT_TRUE(screen.h.click_text("Marcar como lidas"));
  // Marking as read clears the two entries, so 3 becomes 1. A friend request is not something that
  // reading settles.
  EXPECT_TRUE(screen.h.find_text("1 nova")) << "the request waits for an answer";

  screen.h.click({640, 700});  // beside the panel
  EXPECT_FALSE(screen.state().inbox_open);
  EXPECT_TRUE(screen.h.click_text("leituras")) << "the screen answers again";
}

// Held outside the test because the state's clock is a plain function pointer, which cannot carry
// a value of its own. It has to be set before the Screen is built.
json::Time inbox_now;
json::Time inbox_clock() { return inbox_now; }

// On the days the clocks change, "today" starts at the local midnight that
// really passed, not at the hour the clock's face shows: at 10:00 after the
// spring change only nine hours have passed since midnight, after the autumn
// one eleven.
TEST(InboxView, TodayStartsAtTheMidnightThatPassedOnTheDaysTheClocksChange) {
  // The rule moves the clocks on the second Sunday of March and the first Sunday of November,
  // which in 2026 are 8 March and 1 November, the two dates used below.
  const views::testing::LocalZone zone("EST5EDT,M3.2.0,M11.1.0");
  using namespace std::chrono_literals;
  // Each date has an age ten minutes to either side of midnight. On 8 March 14:00 UTC is 10:00
  // local; 8 h 50 min before is 05:10 UTC, 00:10 local and so today, while 9 h 10 min before is
  // 04:50 UTC, 23:50 the day before. On 5 May, without a change, the border is at ten hours.
  const struct {
    const char* now;  // 10:00 local
    std::chrono::seconds age;
    const char* group;
  } cases[] = {
      {"2026-03-08T14:00:00Z", 8h + 50min, "HOJE"},  {"2026-03-08T14:00:00Z", 9h + 10min, "ONTEM"},
      {"2026-11-01T15:00:00Z", 10h + 50min, "HOJE"}, {"2026-11-01T15:00:00Z", 11h + 10min, "ONTEM"},
      {"2026-05-05T14:00:00Z", 9h + 50min, "HOJE"},  {"2026-05-05T14:00:00Z", 10h + 10min, "ONTEM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.now << " less " << c.age.count() << " s");
    Sample sm = sample();
    inbox_now = *json::Time::parse(c.now);
    sm.state.utc_now = &inbox_clock;
    sm.state.activity_entries = {entry(user(3, "Bruno Lima"), ActivityKindTag::notification, c.age, "#leituras")};
    sm.state.inbox_open = true;
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(screen.h.find_text(c.group));
    // The other heading must be missing too, so the entry is in one group and not in both.
    EXPECT_FALSE(screen.h.find_text(std::string(c.group) == "HOJE" ? "ONTEM" : "HOJE"));
  }
}

// The filter tabs keep their names on one line and their counts whole, in
// every language, with the largest text too, in the smallest window.
TEST(InboxView, TheFilterTabsKeepTheirNamesAndCountsWholeInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale);
      Sample sm = with_inbox();
      sm.state.inbox_open = true;
      sm.state.prefs.text_scale = text_scale;
      Screen screen(std::move(sm.state), {800, 480});
      const auto panel = screen.h.find_id("inbox");
      ASSERT_TRUE(panel);
      EXPECT_TRUE(tk::Rect(0, 0, 800, 480).contains(*panel)) << "inside the window";
      // The name of the first tab gives the height of the row; the names and counts beside it are
      // found by comparing with it.
      const auto tray_top = screen.h.find_text(i18n::tr("Todas"));
      ASSERT_TRUE(tray_top);
      // The names and counts along the tray, left to right: each clear of
      // the next (a squeezed tab lets its count run into its neighbour's name).
      std::vector<views::testing::DrawnText> row;
      // Keeps what lies in the panel and within 4 px of that tab's middle. Centres are compared,
      // since a count and a name may differ in height.
      for (const auto& run : views::testing::drawn_text_runs(screen.h))
        if (panel->contains(run.box.center()) && std::abs(run.box.center().y - tray_top->center().y) <= 4) row.push_back(run);
      std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.box.x < b.box.x; });
      // Four tabs with a name and a count make 8 texts. Fewer would mean one was not drawn or fell
      // out of line, and the checks below would miss it.
      EXPECT_EQ(row.size(), 8u) << "four names, each with its count";
      for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_FALSE(row[i].cut) << row[i].text;
        // A gap of at least 3 px between neighbours from left to right. The last text has no
        // neighbour, hence the limit on the index.
        if (i + 1 < row.size()) EXPECT_GE(row[i + 1].box.x - row[i].box.right(), 3.0f) << row[i].text << " and " << row[i + 1].text;
      }
      for (const tk::draw::Command& c : screen.h.display_list(screen.h.main()).commands()) {
        const auto* t = std::get_if<tk::draw::Text>(&c);
        // The number of lines is known to the drawn paragraph, so the commands are read once more.
        // A name on two lines could still be whole and so pass the check above.
        if (t && panel->contains(t->at) && std::abs(t->at.y - tray_top->y) < 4) EXPECT_EQ(t->paragraph.line_count(), 1u) << t->paragraph.shaped()->text();
      }
      if (language == static_cast<std::uint8_t>(settings::Language::ja) && text_scale == 130)
        views::testing::save_png(screen.h, "inbox_ja_130_800");
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Bruno's mention is the one entry the block removes. The count goes from 3 to 2, and the tab for
// mentions, which held nothing else, shows its empty text.
TEST(InboxView, ABlockedPersonsEntriesAreNeitherListedNorCounted) {
  Sample sm = with_inbox();
  sm.state.blocked_users = {user(3, "Bruno Lima")};
  sm.state.inbox_open = true;
  Screen screen(std::move(sm.state));
  EXPECT_FALSE(screen.h.find_text("Bruno Lima mencionou você em #leituras"));
  EXPECT_TRUE(screen.h.find_text("2 novas")) << "the request and Davi's call";
  ASSERT_TRUE(screen.h.click_text("Menções"));
  EXPECT_TRUE(screen.h.find_text("Tudo em dia"));
}

// Two kinds of empty: an inbox with nothing in it, and a tab with nothing in it while a request
// waits under another. The second must still show the request in the count at the top.
TEST(InboxView, AnEmptyInboxSaysSoAndAMentionsFilterCanBeEmptyWithNewsElsewhere) {
  Sample sm = sample();
  sm.state.inbox_open = true;
  Screen empty(sm.state);
  EXPECT_TRUE(empty.h.find_text("Tudo em dia"));
  EXPECT_TRUE(empty.h.find_text("Marcar como lidas"));

  Sample requests = sample();
  requests.state.relationships = {{user(2, "Ana Souza"), records::RelationshipKind::incoming}};
  requests.state.inbox_open = true;
  // The filter is set before the panel is drawn, so it opens on the mentions tab, where a friend
  // request does not belong.
  requests.state.inbox_filter = 2;
  Screen filtered(std::move(requests.state));
  EXPECT_TRUE(filtered.h.find_text("Tudo em dia"));
  EXPECT_TRUE(filtered.h.find_text("1 nova"));
}

// The server settings dock shares the settings screen's 76 px tiles: in every
// language its labels stay inside them, plain or chosen, and a word breaks
// only where the language's label allows it (a space or a soft hyphen).
// Each page's description under its title reads in the language shown.
TEST(ServerSettingsView, EachPageDescribesItselfInTheLanguageShown) {
  // The Portuguese texts serve twice: as the key for the translation and as the text that must not
  // appear in another language.
  const std::pair<std::uint8_t, const char*> pages[] = {
      {0, "Nome, ícone e o básico do servidor."},
      {1, "A imagem no alto do servidor, vista por quem abre o perfil dele."},
      {2, "Canais e categorias. Arraste na lista do servidor para reordenar."},
      {3, "Quem está sem cargo não tem nenhuma permissão."},
      {4, "Clique em … para cargos e expulsar."},
      {5, "Revogar um convite não tira quem já entrou."},
      {6, "Imagens do servidor para usar nas mensagens."},
  };
  // Starts at 1 because 0 is Portuguese, where the text and its translation are the same and the
  // first check would fail.
  for (std::uint8_t language = 1; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const auto& [section, portuguese] : pages) {
      Screen screen(sample().state);
      screen.send({MessageTag::select_guild, id(40)});
      screen.send({MessageTag::server_settings_tab, section});
      EXPECT_FALSE(screen.h.find_text(portuguese)) << portuguese << " in " << int(language);
      EXPECT_TRUE(screen.h.find_text(i18n::tr(portuguese))) << portuguese << " in " << int(language);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Measures the labels drawn in the dock against the tile's width and the lines their own text
// allows. Two sections are opened in turn, so the labels are also seen plain as well as chosen.
TEST(ServerSettingsDock, LabelsFitWithoutBreakingAWordInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    // Japanese is left out because its text wraps without spaces, so the count of permitted breaks
    // below says nothing about its lines.
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint8_t open : {std::uint8_t{5}, std::uint8_t{6}}) {
      // The tiles grow with the largest text size, its labels keeping their lines.
      for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
        ChatState state = sample().state;
        state.prefs.text_scale = text_scale;
        const float scale = text_scale / 100.f;
        Screen screen(std::move(state));
        screen.send({MessageTag::select_guild, id(40)});
        screen.send({MessageTag::server_settings_tab, open});
        const auto dock = screen.h.find_id("settings-dock");
        ASSERT_TRUE(dock);
        const auto runs = testing::drawn_text_runs(screen.h, true);
        // The expected labels come from the function that gives the dock its items, so they follow
        // the language and the section open. The first argument lists the sections shown to the
        // owner in the dock.
        for (const NavItem& item : server_settings_nav_items({0, 1, 2, 3, 4, 5, 6}, open)) {
          const auto run = std::ranges::find_if(
              runs, [&](const tk::testing::DrawnText& t) { return t.text == item.label && dock->contains(t.box.center()); });
          ASSERT_NE(run, runs.end()) << item.label;
          // A label may break at a space or at a soft hyphen, U+00AD, and so may take one line
          // more than it has of these. A label with one space may take two lines; a single word
          // with neither must stay on one.
          long breaks = static_cast<long>(std::ranges::count(item.label, ' '));
          for (std::size_t at = item.label.find("\u00ad"); at != std::string::npos; at = item.label.find("\u00ad", at + 1))
            ++breaks;
          // The tile is 76 px wide at 100 % and 98.8 px at 130 %, and the label must be narrower
          // than that.
          EXPECT_LT(run->box.width, 76 * scale) << item.label << " at " << text_scale;
          // One line is 10.5 × 1.3 = 13.65 px high at 100 %. A box of 27.3 px rounds to 2 lines,
          // which needs one permitted break. The text size is scaled along, so the count is the
          // same at 130 %.
          EXPECT_LE(std::lround(run->box.height / (10.5f * scale * 1.3f)), breaks + 1)
              << item.label << (item.selected ? " chosen" : "") << " at " << text_scale;
        }
        if (text_scale != 100) continue;
        if (language == static_cast<std::uint8_t>(settings::Language::ru) && open == 5)
          EXPECT_TRUE(views::testing::save_png(screen.h, "server_settings_invites_ru"));
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// A role with a name of the longest length, an emoji in it, held by the second member.
void give_long_role(Screen& s) {
  // The name comes to 100 bytes: 30 for the opening words, where the accented letter takes 2 and
  // the emoji 4, then 66 letters and 4 for the end. The run of letters has no place to break, and
  // the last word shows whether the end was cut.
  records::Role role;
  role.id = id(90);
  role.name = "Guardiões 📚 da biblioteca " + std::string(66, 'l') + " fim";
  role.color = "#5b8def";
  role.hoist = true;
  role.permissions = records::role_permission::moderate_messages | records::role_permission::manage_art;
  s.state().server_roles[id(40)] = {role};
  // Index 1 requires the sample to list at least two members for server 40. The role is given both
  // to the server and to the member, as the member keeps roles of its own.
  s.state().server_members[id(40)][1].roles = {role};
  redraw(s);  // the state was changed by hand
  s.send({MessageTag::select_guild, id(40)});
}

// For people to look at: each server view over the screen in both palettes.
TEST(ServerPictures, EachViewInBothPalettes) {
  // A picture is the name of its file, without the palette, and the steps that bring a fresh
  // Screen to the view. The steps run once for each palette, so they must not rely on what an
  // earlier run left.
  struct Picture {
    const char* name;
    std::function<void(Screen&)> open;
  };
  const std::vector<Picture> pictures = {
      {"server_menu", [](Screen& s) { s.send({MessageTag::server_menu, BoolId{true, id(40)}}); }},
      {"server_menu_elsewhere", [](Screen& s) { s.send({MessageTag::server_menu, BoolId{true, id(42)}}); }},
      {"invite_dialog",
       [](Screen& s) {
         // Written before the menu is opened, so that the dialog finds both friends when it is
         // built.
         s.state().relationships = {{user(7, "Fabiana Prado"), records::RelationshipKind::friend_},
                                    {user(8, "Gil Ramos"), records::RelationshipKind::friend_}};
         s.send({MessageTag::server_menu, BoolId{true, id(40)}});
         s.h.click_text("Convidar pessoas");
         answer_invite(s, InviteMessage::Kind::code_created, "ABCD2345");
       }},
      {"channel_editor", [](Screen& s) { s.send({MessageTag::new_channel, NewChannel{0, std::nullopt}}); }},
      {"channel_editor_voice", [](Screen& s) { s.send({MessageTag::edit_channel, id(56)}); }},
      {"room_permissions",
       [](Screen& s) {
         s.send({MessageTag::edit_channel, id(56)});
         s.h.click_text("Permissões da sala");
         // Ends the loading by hand with no rules, so the picture shows the editor itself instead
         // of its waiting text.
         s.state().room_permissions_editor->loading = false;
         s.state().room_permissions_editor->loaded = true;
         redraw(s);
       }},
      {"server_profile",
       [](Screen& s) {
         open_server_profile(s, {"Lia do Clube", std::nullopt, std::string("Lendo Saramago")});
       }},
      {"server_profile_refused",
       [](Screen& s) {
         const records::MyServerProfile stored{"Lia do Clube", std::nullopt, std::nullopt};
         open_server_profile(s, stored);
         // A whole refused save in order: the nickname typed, the save sent, the answer with its
         // reason, then the stored profile arriving again. The last step is the one that could
         // wipe the error, so the check comes after it.
         server_profile_says(s, ServerProfileBookMessage::Kind::nickname, "Lia, a do Clube");
         server_profile_says(s, ServerProfileBookMessage::Kind::save);
         server_profile_says(s, ServerProfileBookMessage::Kind::saved, "Esse apelido não é permitido aqui.");
         server_profile_says(s, ServerProfileBookMessage::Kind::own_loaded, {}, stored);  // the reload the failure asked for
         EXPECT_TRUE(s.h.find_text("Esse apelido não é permitido aqui.")) << "the error outlives the reload";
       }},
      {"quick_switcher",
       [](Screen& s) {
         s.send({MessageTag::open_switcher, {}});
         s.send({MessageTag::switcher_query, std::string("a")});
       }},
      {"server_settings_overview",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::name, "Clube da Leitura"}});
       }},
      {"inbox",
       [](Screen& s) {
         // Takes just the relationships and the entries from the inbox sample; the rest of the
         // state stays as this picture set it, the still animations included.
         Sample sm = with_inbox();
         s.state().relationships = sm.state.relationships;
         s.state().activity_entries = sm.state.activity_entries;
         s.send(inbox_message(InboxMessage::Kind::toggle));
       }},
      {"server_settings_roles",
       [](Screen& s) {
         records::Role readers;
         readers.id = id(90);
         readers.name = "Leitores";
         readers.color = "#5b8def";
         readers.permissions = records::role_permission::moderate_messages;
         s.state().server_roles[id(40)] = {readers};
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{3}});
         ServerSettingsEdit pick;
         pick.kind = ServerSettingsEdit::Kind::select_role;
         pick.id = id(90);
         s.send({MessageTag::server_settings_edit, pick});
       }},
      {"server_settings_members",
       [](Screen& s) {
         records::Role readers;
         readers.id = id(90);
         readers.name = "Leitores";
         readers.color = "#5b8def";
         s.state().server_roles[id(40)] = {readers};
         s.state().server_members[id(40)][1].roles = {readers};
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{4}});
       }},
      {"server_settings_banner",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{1}});
       }},
      {"server_settings_banner_loaded",
       [](Screen& s) {
         std::vector<std::uint8_t> pixels(300 * 100 * 4);
         // Paints a gradient from left to right, four bytes to a pixel. x is the column in a row
         // of 300: red goes from 60 at the left to 209 at the right and blue from 200 down to 101,
         // so both stay within a byte.
         for (std::size_t i = 0; i < pixels.size(); i += 4) {
           const std::size_t x = (i / 4) % 300;
           pixels[i] = static_cast<std::uint8_t>(60 + x / 2);
           pixels[i + 1] = 110;
           pixels[i + 2] = static_cast<std::uint8_t>(200 - x / 3);
           pixels[i + 3] = 255;
         }
         s.state().server_banner_images[id(40)] = LoadedIcon{"/b.png", themes::make_image_handle(300, 100, pixels)};
         redraw(s);  // the state was changed by hand
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{1}});
       }},
      {"server_settings_channels",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{2}});
       }},
      {"server_settings_members_menu",
       [](Screen& s) {
         records::Role readers, mods;
         readers.id = id(90);
         readers.name = "Leitores";
         readers.color = "#5b8def";
         mods.id = id(91);
         mods.name = "Moderação";
         s.state().server_roles[id(40)] = {readers, mods};
         auto& members = s.state().server_members[id(40)];
         // Spaces the dates of joining 40 days apart, so that the column shows a different one for
         // each member.
         for (std::size_t i = 0; i < members.size(); ++i)
           members[i].joined_at = json::Time{1'700'000'000 + static_cast<std::int64_t>(i) * 86'400 * 40, 0};
         members[1].roles = {readers, mods};
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{4}});
         ServerSettingsEdit open;
         open.kind = ServerSettingsEdit::Kind::member_menu;
         // The menu belongs to the second member, the one given both roles above, so it opens with
         // roles to show as held.
         open.id = members[1].user.id;
         s.send({MessageTag::server_settings_edit, open});
       }},
      {"server_settings_members_long_names",
       [](Screen& s) {
         give_long_role(s);
         s.send({MessageTag::server_settings_tab, std::uint8_t{4}});
         ServerSettingsEdit open;
         open.kind = ServerSettingsEdit::Kind::member_menu;
         open.id = s.state().server_members[id(40)][1].user.id;
         s.send({MessageTag::server_settings_edit, open});
       }},
      {"server_settings_roles_long_names",
       [](Screen& s) {
         give_long_role(s);
         s.send({MessageTag::server_settings_tab, std::uint8_t{3}});
         ServerSettingsEdit pick;
         pick.kind = ServerSettingsEdit::Kind::select_role;
         pick.id = id(90);
         s.send({MessageTag::server_settings_edit, pick});
       }},
      {"server_settings_emoji",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{6}});
         ArtMessage loaded;
         loaded.kind = ArtMessage::Kind::own_art_loaded;
         records::CustomEmoji cat, book;
         cat.id = id(120);
         cat.guild_id = id(40);
         cat.name = "gato";
         book.id = id(121);
         book.guild_id = id(40);
         book.name = "livro";
         records::Sticker wave;
         wave.id = id(130);
         wave.guild_id = id(40);
         wave.name = "aceno";
         wave.description = "Um aceno de boas-vindas";
         // Emojis go in the first list and stickers in the second, both for server 40, the one
         // whose page is open.
         loaded.art = records::MyArt{{cat, book}, {wave}};
         s.send({MessageTag::art_fetched, loaded});
         ArtMessage picked;
         picked.kind = ArtMessage::Kind::file_picked;
         picked.file = std::vector<std::uint8_t>{1};
         picked.text = "Lua.png";
         picked.width = 128;
         picked.height = 128;
         s.send({MessageTag::art_fetched, picked});
         ArtMessage name;
         name.kind = ArtMessage::Kind::upload_name;
         // The name typed for the upload is one an emoji of the server already has, so the picture
         // shows the form in that situation.
         name.text = "gato";
         s.send({MessageTag::art_fetched, name});
         ArtMessage ask;
         ask.kind = ArtMessage::Kind::ask_delete;
         // Asks to delete "livro", number 121, so the question appears in the list while the
         // upload form is filled in.
         ask.id = id(121);
         s.send({MessageTag::art_fetched, ask});
       }},
      {"server_settings_emoji_edit",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{6}});
         ArtMessage failed;
         failed.kind = ArtMessage::Kind::own_art_loaded;
         failed.failed = true;
         s.send({MessageTag::art_fetched, failed});
         // Comes after the failed load: the list and the error are then written by hand, so the
         // section has a sticker to edit and the error to show. The message that follows draws
         // them.
         s.state().own_art_loaded = true;
         s.state().own_stickers = {};
         records::Sticker wave;
         wave.id = id(130);
         wave.guild_id = id(40);
         wave.name = "aceno";
         s.state().own_stickers.push_back(wave);
         s.state().art_form_error = "O servidor já chegou ao limite de 15.";
         ArtMessage edit;
         edit.kind = ArtMessage::Kind::open_edit;
         // Kind 1 goes with the sticker: number 130 is the one put into the list of stickers
         // above.
         edit.art_kind = 1;
         edit.id = id(130);
         s.send({MessageTag::art_fetched, edit});
       }},
      {"server_settings_search",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_edit, ServerSettingsEdit{ServerSettingsEdit::Kind::search_typed, "convite"}});
       }},
      {"server_settings_invites",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{5}});
         records::GuildInvite invite;
         invite.code = "ABCD2345";
         invite.creator = user(2, "Ana Souza");
         invite.uses = 3;
         invite.max_uses = 10;
         TransferMessage loaded;
         loaded.kind = TransferMessage::Kind::invites;
         loaded.invites = {invite};
         s.send({MessageTag::server_transfer, loaded});
       }},
      {"server_settings_transfer",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{7}});
       }},
      {"server_settings_delete",
       [](Screen& s) {
         s.send({MessageTag::select_guild, id(40)});
         s.send({MessageTag::server_settings_tab, std::uint8_t{8}});
         // The name in small letters counts as a match, so the button is drawn ready to press.
         s.send({MessageTag::delete_server_name, std::string("clube do livro")});
       }},
      {"server_entrance_create", [](Screen& s) { s.send({MessageTag::default_server_name, {}}); }},
      {"server_entrance_join",
       [](Screen& s) {
         s.send({MessageTag::default_server_name, {}});
         s.send({MessageTag::join_choose, std::uint8_t{1}});
         // Typed in small letters, while the preview below is given for the code in capitals, the
         // form the dialog makes of it.
         s.send({MessageTag::join_code, std::string("abcd2345")});
         records::InvitePreview p;
         p.guild_id = id(70);
         p.guild_name = "Roda de Choro";
         p.member_count = 42;
         apply_join_dialog_preview(s.state(), "ABCD2345", p);
         redraw(s);
       }},
      {"invite_accept",
       [](Screen& s) {
         s.send({MessageTag::accept_invite_code, std::string("ABCD2345")});
         records::InvitePreview p;
         p.guild_id = id(70);
         p.guild_name = "Roda de Choro";
         p.member_count = 42;
         apply_accept_invite_preview(s.state(), "ABCD2345", p);
         redraw(s);
       }},
  };
  for (const Picture& p : pictures) {
    // Mode 0 is the dark palette and 1 the light one, as the end of the file's name shows.
    for (std::uint8_t mode : {0, 1}) {
      SCOPED_TRACE(p.name);
      // Set before the Screen is built, because the palette is not part of its state. It lasts
      // until the next call, which is why the test ends by setting 0 again.
      views::testing::set_appearance(mode);
      ChatState state = sample().state;
      state.layer_animations.motion_allowed = false;  // each picture as it stands once open
      Screen screen(std::move(state));
      p.open(screen);
      EXPECT_TRUE(views::testing::save_png(screen.h, std::string(p.name) + (mode ? "_light" : "_dark"))) << p.name;
    }
  }
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
