// The dialogs that hold a small form (feedback, mute, the group's details,
// who has seen a message, the GIF and the files about to be sent) and the
// cards that float above the screen without blocking it: each opened by the
// message the screen sends, read from the state, confirmed and closed as
// the program drives them.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "screens/chat/feed/receipts.hpp"
#include "fixture.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "settings/display.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

// A point in the window's corner, outside the dialogs' cards: a click here is a click on the
// backdrop.
constexpr tk::Point beside{6, 6};
const tk::Key escape = tk::Key::named(tk::Named::Escape);

// The server rail stands for the whole chat screen. Under a modal dialog it cannot be found by its
// id, while under a floating card it still can, so this one lookup tells the two kinds apart.
bool screen_below_answers(Screen& screen) { return screen.h.find_id("server-rail").has_value(); }

// What value means depends on the kind: for with_details, 0 switches the computer's line off.
ChatMessage feedback(FeedbackMessage::Kind kind, std::string text = {}, std::uint8_t value = 0) {
  FeedbackMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.value = value;
  return {MessageTag::feedback, m};
}

// One form is followed from empty to sending to failed. The answer of the server is played by a
// message, since the actions are only collected here and nobody carries them out.
TEST(FeedbackDialog, SendsTheKindTheTrimmedTextAndTheComputerLineOnlyWhenAllowed) {
  Screen screen(sample().state);
  screen.send(feedback(FeedbackMessage::Kind::open));
  ASSERT_TRUE(screen.h.find_text("Enviar feedback"));
  EXPECT_FALSE(screen_below_answers(screen));
  EXPECT_TRUE(screen.h.find_text("0 / 2000"));
  ASSERT_TRUE(screen.h.click_text("Enviar"));
  EXPECT_TRUE(screen.actions().empty()) << "nothing to send yet";

  // Two blanks, ten letters and two blanks make 14 characters, though 24 bytes in UTF-8. The
  // counter includes the blanks; the request further down holds only the ten letters.
  screen.send(feedback(FeedbackMessage::Kind::text, "  éééééééééé  "));
  EXPECT_TRUE(screen.h.find_text("14 / 2000")) << "characters, not bytes";
  ASSERT_TRUE(screen.h.click_text("Problema"));
  // With the details off, the request carries no computer line at all, hence the nullopt below,
  // and not an empty string.
  screen.send(feedback(FeedbackMessage::Kind::with_details, {}, 0));
  ASSERT_TRUE(screen.h.click_text("Enviar"));
  auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The number of this form goes out with the request, and the failure played below brings it
  // back, which ties the answer to the form that asked.
  const std::uint64_t form = screen.state().feedback_dialog->form;
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::send_feedback, FeedbackRequest{1, "éééééééééé", std::nullopt, form}}));
  EXPECT_TRUE(screen.h.find_text("Enviando…"));
  // It is the same button under another label. Pressing it while the request runs must not send a
  // second one.
  ASSERT_TRUE(screen.h.click_text("Enviando…"));
  EXPECT_TRUE(screen.actions().empty()) << "one request at a time";

  FeedbackMessage failed;
  failed.kind = FeedbackMessage::Kind::failed;
  failed.text = "Sem conexão com o servidor.";
  // A failure for this form ends the sending state and leaves the dialog open with the error
  // shown.
  failed.form = form;
  screen.send({MessageTag::feedback, failed});
  EXPECT_TRUE(screen.h.find_text("Sem conexão com o servidor."));
  EXPECT_TRUE(screen.h.find_text("Enviar")) << "ready to try again";
  screen.h.click(beside);
  screen.h.frame();
  EXPECT_FALSE(screen.h.find_text("Enviar feedback"));
  EXPECT_TRUE(screen_below_answers(screen));
}

// The first part tries three ways out, each on a screen of its own made from the same state; the
// second confirms the choice and follows it into the state.
TEST(MuteDialog, ChangesNothingUntilSilenciarAndThenMutesForTheChosenTime) {
  Sample sm = sample();
  const Id group = sm.group;
  // Lambdas have a type each, so they are wrapped in std::function to stand in one list.
  for (auto close : {std::function<void(Screen&)>([](Screen& s) { s.h.click_text("Cancelar"); }),
                     std::function<void(Screen&)>([](Screen& s) { s.h.click(beside); }),
                     std::function<void(Screen&)>([](Screen& s) { s.key(escape); })}) {
    Screen screen(sm.state);
    screen.send({MessageTag::set_conversation_mute, group});
    ASSERT_TRUE(screen.h.find_text("Você não recebe avisos de Trilha de sábado. Menções a você continuam chegando."));
    // A choice is made before leaving, to show that it lives in the dialog alone and reaches the
    // mutes only through the confirming button.
    ASSERT_TRUE(screen.h.click_text("Por 1 semana"));
    close(screen);
    screen.h.frame();
    EXPECT_FALSE(screen.state().mute_dialog);
    EXPECT_FALSE(screen.state().muted_chats.contains(group));
    EXPECT_TRUE(screen.actions().empty());
  }

  Screen screen(sm.state);
  screen.send({MessageTag::set_conversation_mute, group});
  EXPECT_EQ(screen.state().mute_dialog->duration, MuteDuration::eight_hours) << "opens on eight hours";
  ASSERT_TRUE(screen.h.click_text("Por 1 semana"));
  ASSERT_TRUE(screen.h.click_text("Também esconder o número de não lidas"));
  ASSERT_TRUE(screen.h.click_text("Silenciar"));
  // The mute is in the state right after the click, without waiting for an answer to the request.
  EXPECT_TRUE(screen.state().muted_chats.contains(group));
  EXPECT_TRUE(screen.state().hide_unread_ids.contains(group));
  ASSERT_TRUE(screen.state().mutes.at(group));
  // One week is 604800 seconds, counted from the sample's own clock, so the result does not depend
  // on the day the test runs.
  EXPECT_EQ(screen.state().mutes.at(group)->seconds - sm.now.seconds, 7 * 24 * 3600);
  EXPECT_EQ(screen.actions().size(), 1u) << "the request and the saved settings";
  EXPECT_FALSE(screen.h.find_text("Silenciar notificações"));
}

// The "Trilha de sábado" group open, owned by `owner` (none: nobody).
Sample group_open(std::optional<Id> owner) {
  Sample sm = sample();
  // The home side is selected and no server is, so the conversation opened next is what the screen
  // shows.
  sm.state.home_selected = true;
  sm.state.selected_server.reset();
  sm.state.open_conversation = sm.group;
  for (Channel& c : sm.state.conversations)
    if (c.id == sm.group) {
      c.owner_id = owner;
      // The small first letter is deliberate: by plain byte order "alfa" would come after
      // "Fabiana", so only an order that ignores case puts it first. It is also added last, which
      // receipts_of relies on when it takes the last person out again.
      c.recipients.push_back(user(8, "alfa Lopes"));
    }
  sm.state.prefs.show_members = false;  // the group's member panel names the same people and actions
  return sm;
}

ChatMessage group_menu(GroupMenuMessage::Kind kind) {
  GroupMenuMessage m;
  m.kind = kind;
  return {MessageTag::group_header_menu, m};
}

TEST(GroupInfoDialog, OrdersThePeopleAndLetsOnlyTheOwnerRename) {
  struct Case {
    const char* name;
    std::optional<Id> owner;
    bool can_rename;
    std::vector<std::string> order;
  };
  // The user comes first, then the owner if that is somebody else, then the others by name without
  // regard to case. With Eduardo as the owner he moves ahead of "alfa Lopes" and Davi; with no
  // owner the order is the same as when the user owns the group.
  const std::vector<Case> cases = {
      {"the user owns it", id(1), true,
       {"Lia Martins (você)", "alfa Lopes", "Davi Rocha", "Eduardo Nunes", "Fabiana Prado"}},
      {"Eduardo owns it", id(6), false,
       {"Lia Martins (você)", "Eduardo Nunes", "alfa Lopes", "Davi Rocha", "Fabiana Prado"}},
      {"nobody owns it", std::nullopt, false,
       {"Lia Martins (você)", "alfa Lopes", "Davi Rocha", "Eduardo Nunes", "Fabiana Prado"}},
  };
  for (const Case& c : cases) {
    Screen screen(group_open(c.owner).state);
    screen.send(group_menu(GroupMenuMessage::Kind::start_rename));
    ASSERT_TRUE(screen.h.find_text("Informações do grupo")) << c.name;
    // The four recipients and the user, who is not among the recipients but is counted.
    EXPECT_TRUE(screen.h.find_text("Participantes · 5 de 20")) << c.name;
    EXPECT_FALSE(screen_below_answers(screen)) << c.name;
    // Two to a row, in reading order.
    std::vector<tk::Rect> cells;
    // The places are gathered in the expected order, so the check below compares each person only
    // with the one before.
    for (const std::string& name : c.order) {
      auto at = screen.h.find_text(name);
      ASSERT_TRUE(at) << c.name << ": " << name;
      cells.push_back(*at);
    }
    // An odd index has to stand in the same row as its neighbour and to its right, an even one in
    // a lower row. Five people make the rows 0 and 1, 2 and 3, and 4 alone.
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (i % 2) EXPECT_TRUE(cells[i].y == cells[i - 1].y && cells[i].x > cells[i - 1].x) << c.name << ": " << c.order[i];
      else EXPECT_GT(cells[i].y, cells[i - 1].y) << c.name << ": " << c.order[i];
    }
    // The owner's mark appears only if there is an owner, while the name field and the save button
    // depend on the user being that owner.
    EXPECT_EQ(screen.h.find_text("Dono do grupo").has_value(), c.owner.has_value()) << c.name;
    EXPECT_EQ(screen.h.find_id("group-name-input").has_value(), c.can_rename) << c.name;
    EXPECT_EQ(screen.h.find_text("Salvar").has_value(), c.can_rename) << c.name;
    EXPECT_TRUE(screen.h.find_text("Sair do grupo")) << c.name;
  }

  Screen screen(group_open(id(1)).state);
  screen.send(group_menu(GroupMenuMessage::Kind::start_rename));
  // Trimmed, this is the name the group already has. Saving then closes the dialog and asks
  // nothing of the server.
  screen.send({MessageTag::group_rename_input, std::string("  Trilha de sábado ")});
  ASSERT_TRUE(screen.h.click_text("Salvar"));
  EXPECT_TRUE(screen.actions().empty()) << "only blanks changed";
  EXPECT_FALSE(screen.h.find_text("Informações do grupo"));

  // The dialog is opened anew, because saving closed it even though nothing had changed.
  screen.send(group_menu(GroupMenuMessage::Kind::start_rename));
  screen.send({MessageTag::group_rename_input, std::string("Trilha de domingo")});
  ASSERT_TRUE(screen.h.click_text("Salvar"));
  EXPECT_EQ(screen.actions().size(), 1u) << "the rename";

  screen.send(group_menu(GroupMenuMessage::Kind::start_rename));
  ASSERT_TRUE(screen.h.click_text("Sair do grupo"));
  // The button does not leave the group at once; it leads to a question that has to be confirmed.
  EXPECT_TRUE(screen.state().leave_group_confirm);
}

// The user's message 900 in the open "Trilha de sábado" group, with Davi,
// Eduardo and Fabiana in it.
Sample receipts_of(std::string content = "Levo o café") {
  Sample sm = group_open(std::nullopt);
  // Takes out "alfa Lopes", whom group_open added last, so that three people besides the user can
  // have seen the message.
  for (Channel& c : sm.state.conversations)
    if (c.id == sm.group) c.recipients.pop_back();
  Message m = chat::testing::message(sm.group, 900, sm.state.own_user, std::move(content));
  // The messages are kept by conversation and then by number, and 900 is the number the tests open
  // the dialog for.
  sm.state.messages[sm.group].emplace(900, std::move(m));
  return sm;
}

// Each case changes the state before the screen is built, then opens the dialog for message 900
// and checks both the texts that must be there and those that must not. The second list matters as
// much: a person whose state is not known yet must not be counted as hiding it.
TEST(ReadReceiptsDialog, SortsTheMembersAndNeverCallsUnknownHidden) {
  const Id davi = id(5), edu = id(6), fabi = id(7);
  struct Case {
    const char* name;
    std::function<void(ChatState&)> change;
    std::vector<std::string> shown, absent;
  };
  // A receipt names the last message a person has read, so one number speaks for the earlier
  // messages too.
  auto read = [](ChatState& s, const Id& who, std::uint64_t last) {
    store_read_receipt(s, records::ReadReceipt{s.open_conversation.value(), who, last});
  };
  // The false in the update means that the person no longer shows read receipts.
  auto hide = [](ChatState& s, const Id& who) { apply_read_receipts_update(s, records::ReadReceiptsUpdate{who, false}); };
  // Before the receipts are loaded the dialog says only that it is loading. An empty list that has
  // been loaded is something else: then the three members are known not to have seen the message.
  const std::vector<Case> cases = {
      {"nothing loaded yet", [](ChatState&) {},
       {"Carregando…"},
       {"Ninguém por aqui.", "Uma pessoa esconde a confirmação de leitura, então não dá para saber se viu."}},
      {"loaded, nobody has read", [](ChatState& s) { apply_read_receipts(s, {}); },
       {"Ainda não viram · 3"},
       {"Carregando…", "Uma pessoa esconde a confirmação de leitura, então não dá para saber se viu."}},
      {"read up to it, before it, hidden",
       [&](ChatState& s) {
         // Even an empty list marks the receipts as loaded. Without this call the dialog would
         // stay at "Carregando…".
         apply_read_receipts(s, {});
         // Davi's 900 reaches the message and Eduardo's 899 stops one short of it, so they land on
         // different sides.
         read(s, davi, 900);
         read(s, edu, 899);
         // The user's own receipt is stored as well, to show that it neither adds to the count nor
         // puts the user's name in the list.
         read(s, s.own_user.id, 900);
         hide(s, fabi);
       },
       {"Viram · 1", "Davi Rocha", "Ainda não viram · 1", "Eduardo Nunes",
        "Uma pessoa esconde a confirmação de leitura, então não dá para saber se viu."},
       {"Fabiana Prado", "Lia Martins", "Ninguém por aqui."}},
      {"all hide them",
       [&](ChatState& s) {
         apply_read_receipts(s, {});
         // With the three of them hidden both lists are empty, yet the text for an empty list must
         // not appear, as it would claim something that is not known.
         for (const Id& who : {davi, edu, fabi}) hide(s, who);
       },
       {"3 pessoas escondem a confirmação de leitura, então não dá para saber se viram."},
       {"Ninguém por aqui.", "Carregando…"}},
      {"hidden, then shown again and read",
       [&](ChatState& s) {
         apply_read_receipts(s, {});
         hide(s, davi);
         // Showing receipts again takes Davi out of the hidden ones. His 901 lies past message 900
         // and so counts as having seen it: one has, two have not.
         apply_read_receipts_update(s, records::ReadReceiptsUpdate{davi, true});
         read(s, davi, 901);
       },
       {"Viram · 1", "Ainda não viram · 2"},
       {"Uma pessoa esconde a confirmação de leitura, então não dá para saber se viu."}},
  };
  for (const Case& c : cases) {
    Sample sm = receipts_of();
    c.change(sm.state);
    Screen screen(std::move(sm.state));
    screen.send({MessageTag::open_seen_by, MessageId{900}});
    ASSERT_TRUE(screen.h.find_text("Visto por")) << c.name;
    EXPECT_TRUE(screen.h.find_text("Levo o café")) << c.name;
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.h.find_text(text)) << c.name << ": " << text;
    // A text left over from another state fails here, even when the right texts are shown beside
    // it.
    for (const std::string& text : c.absent) EXPECT_FALSE(screen.h.find_text(text)) << c.name << ": " << text;
  }

  // The content begins with a line break, so there is no text before the file's name and the
  // dialog describes the message as one with a file.
  Screen screen(receipts_of("\nfoto.png").state);
  screen.send({MessageTag::open_seen_by, MessageId{900}});
  EXPECT_TRUE(screen.h.find_text("Mensagem com arquivo"));
  ASSERT_TRUE(screen.h.click_text("Fechar"));
  EXPECT_FALSE(screen.state().seen_by_message);
  EXPECT_TRUE(screen_below_answers(screen));
}

ChatMessage gif(GifMessage::Kind kind) {
  auto m = std::make_shared<GifMessage>();
  m->kind = kind;
  return {MessageTag::gif_picker, GifBox(std::move(m))};
}

TEST(GifSendConfirmation, SendsToTheOpenConversationAndGoesBackWithoutSending) {
  // Builds the picker with a GIF already selected, which is what brings up the question. The
  // sample has a conversation open, so only the case without one has to change that.
  auto chosen = [](bool conversation_open) {
    Sample sm = sample();
    if (!conversation_open) sm.state.open_conversation.reset();
    sm.state.picker_open = true;
    sm.state.picker_tab = picker_tab_gifs;
    GifResult g;
    g.id = "gato-dancando";
    g.gif_url = "https://media.example.com/gato.gif";
    sm.state.gifs.selected = g;
    return sm;
  };
  {
    Screen screen(chosen(false).state);
    ASSERT_TRUE(screen.h.find_text("Enviar este GIF?"));
    EXPECT_TRUE(screen.h.find_text("Powered By GIPHY"));
    const auto back = screen.h.find_text("Voltar");
    ASSERT_TRUE(back);
    // The point lies 40 px past the end of the "Voltar" label, on the button next to it.
    screen.h.click({back->right() + 40, back->center().y});
    screen.h.frame();
    // The selection staying in place is the proof: a send would have cleared it and closed the
    // question.
    EXPECT_TRUE(screen.state().gifs.selected) << "no conversation to send to";
    ASSERT_TRUE(screen.h.click_text("Voltar"));
    EXPECT_FALSE(screen.state().gifs.selected);
    EXPECT_TRUE(screen.state().picker_open) << "back to the picker";
  }
  // The heading reads "Enviar" too: the button is the one beside "Voltar".
  Screen screen(chosen(true).state);
  const auto back = screen.h.find_text("Voltar");
  ASSERT_TRUE(back);
  screen.h.click({back->right() + 40, back->center().y});
  screen.h.frame();
  EXPECT_FALSE(screen.h.find_text("Enviar este GIF?"));
  // The GIF goes out as an ordinary message waiting in the outbox, with its address as the text.
  ASSERT_EQ(screen.state().outbox.entries.size(), 1u);
  EXPECT_EQ(screen.state().outbox.entries[0].content, "https://media.example.com/gato.gif");
}

std::vector<StagedFile> staged(std::size_t n) {
  std::vector<StagedFile> out;
  for (std::size_t i = 0; i < n; ++i) {
    StagedFile f;
    // The fourth file gets a name too long for its tile and the second is a video, so one list
    // covers the cut name and both kinds. With fewer than four files the long name is simply not
    // there.
    f.name = i == 3 ? "férias-na-praia-2025.png" : "foto" + std::to_string(i) + ".png";
    // Each file has 300 KB, so four make 1,228,800 bytes, which is shown as 1.2 MB.
    f.bytes = std::make_shared<std::vector<std::uint8_t>>(300 * 1024);
    f.kind = i == 1 ? media::MediaKind::video : media::MediaKind::image;
    out.push_back(std::move(f));
  }
  return out;
}

// The title depends on the number of files and on where they go, which the table covers; the rest
// of the test looks at the tiles and at the buttons during an upload.
TEST(FileSendConfirmation, NamesTheRecipientCountsTheFilesAndWaitsForTheUpload) {
  struct Case {
    const char* name;
    std::size_t files;
    std::function<void(ChatState&)> open;
    std::string title;
  };
  // The first case leaves the sample's channel open. Conversation 99 is not in the list, so there
  // is no name to show and the title speaks of the conversation in general, instead of showing an
  // empty name.
  const std::vector<Case> cases = {
      {"a server channel", 4, [](ChatState&) {}, "Enviar 4 arquivos para #boas-vindas"},
      {"a direct conversation", 1, [](ChatState& s) { s.open_conversation = id(10); }, "Enviar um arquivo para Ana Souza"},
      {"a conversation no longer listed", 2, [](ChatState& s) { s.open_conversation = id(99); }, "Enviar 2 arquivos para a conversa"},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    c.open(sm.state);
    sm.state.staged_files = staged(c.files);
    sm.state.attachments_shown = true;
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(screen.h.find_text(c.title)) << c.name;
    EXPECT_FALSE(screen_below_answers(screen)) << c.name;
  }

  Sample sm = sample();
  sm.state.staged_files = staged(4);
  sm.state.attachments_shown = true;
  Screen screen(std::move(sm.state));
  // Either decimal sign is accepted; what matters here is the sum.
  EXPECT_TRUE(screen.h.find_text("1,2 MB no total") || screen.h.find_text("1.2 MB no total"));
  EXPECT_TRUE(screen.h.find_text("férias-na-praia…")) << "15 characters and the ellipsis";
  const auto first = screen.h.find_text("foto0.png"), fourth = screen.h.find_text("férias-na-praia…");
  ASSERT_TRUE(first && fourth);
  EXPECT_EQ(first->x, fourth->x) << "three to a row, the fourth below the first";
  EXPECT_GT(fourth->y, first->y);

  // The upload is switched on in the state directly, and the message after it has the screen built
  // again with the changed button.
  screen.state().uploading = true;
  screen.send({MessageTag::idle_12, {}});
  // Both labels can be found and clicked, but neither may act: the files are still needed by the
  // running upload.
  ASSERT_TRUE(screen.h.click_text("Enviando…"));
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_TRUE(screen.actions().empty());
  EXPECT_EQ(screen.state().staged_files.size(), 4u) << "nothing is dropped while the upload runs";

  screen.state().uploading = false;
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  // Once no upload runs, the same button drops the files, and with them the dialog goes away.
  EXPECT_TRUE(screen.state().staged_files.empty());
  EXPECT_FALSE(screen.h.find_text("Enviar 4 arquivos para #boas-vindas"));
}

TEST(LightModeCard, OffersTheLightModeAboveTheScreenWithoutBlockingIt) {
  // Each answer gets a screen of its own, since either one takes the card away.
  for (auto [button, relaunch] : {std::pair{"Usar o modo leve", true}, std::pair{"Manter o bonito", false}}) {
    Sample sm = sample();
    sm.state.slow_hint_visible = true;
    // A dialog is open along with the card. Escape has to close the dialog and leave the card,
    // which is looked for right afterwards.
    sm.state.feedback_dialog = FeedbackDialog{};
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(screen.h.find_text("Enviar feedback")) << "a modal dialog above the card";
    screen.key(escape);
    const auto card = screen.h.find_text("O Tegul parece pesado neste computador");
    ASSERT_TRUE(card);
    // The body is longer than a line, so the card takes its whole 380 px:
    // the title spans it, less the 18 px paddings, 24 px from the right edge.
    EXPECT_EQ(card->width, 380 - 2 * 18.f) << "the card stands narrower than its texts ask";
    // The title's right end lies at 1238: 1280 less the 24 px to the edge and the 18 px padding.
    EXPECT_EQ(card->x + card->width, 1280 - 24 - 18.f);
    EXPECT_TRUE(screen_below_answers(screen)) << "the card blocks nothing";
    ASSERT_TRUE(screen.h.click_text(button));
    EXPECT_FALSE(screen.state().slow_hint_visible);
    EXPECT_TRUE(screen.state().prefs.slow_hint_shown) << "never offered again";
    const auto actions = screen.actions();
    ASSERT_EQ(actions.size(), 1u);
    // Both answers send one action, because the flag has to be saved in either case; only
    // accepting the light mode uses the one that saves the graphics too.
    EXPECT_EQ(actions[0].tag == ActionTag::save_settings_and_graphics, relaunch) << button;
  }
}

// A call that is already known, in the given conversation, with one participant for each state.
// The people are numbered from 20 up, apart from the caller, who is user 2.
records::CallSession session(const Id& conversation, std::vector<std::string> states) {
  records::CallSession call;
  call.id = id(90);
  call.channel_id = conversation;
  call.state = "ringing";
  std::uint8_t n = 20;
  for (std::string& st : states) call.participants.push_back({user(n++, "Pessoa"), std::move(st)});
  return call;
}

// The table checks the texts for each kind of call; the part after it checks the place of the
// banner and what its buttons send.
TEST(IncomingCallBanner, TellsWhoCallsAndAnswersWithOrWithoutTheCamera) {
  const UserProfile ana = user(2, "Ana Souza");
  struct Case {
    const char* name;
    Id conversation;
    bool video, handled;
    std::vector<std::string> call_states;
    std::vector<std::string> texts;
  };
  // Only those who accepted are counted: of "accepted", "invited", "accepted" the banner reports
  // two. A conversation that is not listed has no name, so the banner falls back to the caller
  // alone, and a call handled elsewhere changes the texts and the buttons.
  const std::vector<Case> cases = {
      {"Ana alone, with video", id(10), true, false, {}, {"CHAMADA COM VÍDEO", "Ana Souza está ligando", "Recusar", "Atender"}},
      {"the group, with video", id(15), true, false, {"accepted", "invited", "accepted"},
       {"CHAMADA DE GRUPO", "Trilha de sábado", "Ana Souza está ligando · 2 na chamada"}},
      {"a conversation no longer listed", id(99), false, false, {"invited"}, {"CHAMADA", "Ana Souza está ligando"}},
      {"already joined elsewhere", id(10), false, true, {}, {"Chamada em andamento", "Dispensar", "Entrar"}},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    sm.state.ringing_call = RingingCall{records::CallInvite{c.conversation, ana, c.video}, {}, c.handled};
    // The session is stored under its own id, and its channel_id is the conversation of the
    // invitation. Cases without states leave it out, so the banner has to do with the invitation
    // alone.
    if (!c.call_states.empty()) sm.state.calls[id(90)] = session(c.conversation, c.call_states);
    Screen screen(std::move(sm.state));
    for (const std::string& text : c.texts) EXPECT_TRUE(screen.h.find_text(text)) << c.name << ": " << text;
    EXPECT_TRUE(screen_below_answers(screen)) << c.name;
  }

  // Code 0 takes the call, with or without the camera, and names its conversation; code 10 refuses
  // it and names none.
  auto command = [](std::uint8_t code, std::optional<Id> channel, bool camera) {
    return ChatAction{ActionTag::call_command, CallCommand{code, channel, camera}};
  };
  Sample sm = sample();
  sm.state.ringing_call = RingingCall{records::CallInvite{id(10), ana, false}, {}, false};
  Screen screen(std::move(sm.state));
  const auto banner = screen.h.find_id("incoming-call");
  ASSERT_TRUE(banner);
  // The banner ends 16 px from the right edge, at 1264, so with its 340 px it begins at 924.
  EXPECT_EQ(banner->x + banner->width, 1280 - 16);
  EXPECT_EQ(banner->width, 340);
  // Answering only sends the command and leaves the banner up, which is why the other two buttons
  // can be pressed after it.
  ASSERT_TRUE(screen.h.click_text("Atender"));
  // The camera button is hit by its place: 32 px inside the banner's right end, at x = 1232, in
  // the row of the "Atender" label.
  screen.h.click({banner->x + banner->width - 14 - 18, screen.h.find_text("Atender")->y + 6});
  screen.h.frame();
  ASSERT_TRUE(screen.h.click_text("Recusar"));
  // The list is read once at the end, so it checks the order of the three commands as well as what
  // they hold.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{command(0, id(10), false), command(0, id(10), true),
                                                       command(10, std::nullopt, false)}));
}

// The banner's buttons keep their labels on one line inside the card, before
// and after the call was taken elsewhere, in every language, in the
// smallest window and with the largest text.
TEST(IncomingCallBanner, TheButtonLabelsStayOnOneLineInEveryLanguage) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    // Set for the whole program, so the labels looked for below and the ones on the screen are in
    // the same language.
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      for (const bool handled : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale << (handled ? " handled" : ""));
        Sample sm = sample();
        sm.state.prefs.text_scale = text_scale;
        sm.state.ringing_call = RingingCall{records::CallInvite{id(10), user(2, "Ana Souza"), false}, {}, handled};
        Screen screen(std::move(sm.state), {800, 480});
        const auto banner = screen.h.find_id("incoming-call");
        ASSERT_TRUE(banner);
        const auto runs = views::testing::drawn_text_runs(screen.h);
        // The expected labels come from the translations and not from fixed words. The joining
        // label carries a context, as the same Portuguese word can need another translation
        // elsewhere.
        for (const std::string& text : {handled ? i18n::tr("Dispensar") : i18n::tr("Recusar"),
                                        handled ? i18n::tr_with_context("chamada|Entrar") : i18n::tr("Atender")}) {
          // The same word may also stand somewhere else on the screen, so only a run whose middle
          // lies in the banner counts.
          const auto run = std::ranges::find_if(runs, [&](const auto& r) { return r.text == text && banner->contains(r.box.center()); });
          ASSERT_NE(run, runs.end()) << text;
          // A line is taken as 13.5 × 1.3 = 17.55 px high, and the limit is one and a half lines:
          // 26.3 px at 100 and 34.2 px at 130. Two lines would need 35.1 and 45.6 px, so a wrapped
          // label fails at both sizes.
          EXPECT_LT(run->box.height, 1.5f * 13.5f * 1.3f * text_scale / 100.f) << text << ": one line";
          // A label can stay on one line by being cut short, which the height alone would not
          // show.
          EXPECT_FALSE(run->cut) << text;
          EXPECT_TRUE(banner->contains(run->box)) << text;
        }
        if (language == static_cast<std::uint8_t>(settings::Language::ru) && text_scale == 130 && handled)
          views::testing::save_png(screen.h, "card_incoming_call_800_130_ru");
      }
    }
  }
  // Puts back the language that the other tests read their texts in.
  i18n::set_current_language(settings::Language::pt_br);
}

// Either button takes the card away, which is checked in the state and on the screen. Only the
// greeting is followed further, to the conversation it opens.
TEST(FriendAcceptedNotice, SaysHiToTheFriendShownAndClosesWithEveryButton) {
  for (const char* button : {"Dizer oi", "Ver perfil"}) {
    Sample sm = sample();
    sm.state.new_friend_card = user(5, "Davi Rocha");
    Screen screen(std::move(sm.state));
    EXPECT_TRUE(screen.h.find_text("Agora vocês são amigos"));
    EXPECT_TRUE(screen.h.find_text("Davi Rocha aceitou seu pedido"));
    EXPECT_TRUE(screen_below_answers(screen));
    ASSERT_TRUE(screen.h.click_text(button));
    EXPECT_FALSE(screen.state().new_friend_card) << button;
    EXPECT_FALSE(screen.h.find_text("Agora vocês são amigos")) << button;
    if (std::string(button) == "Dizer oi") {
      const auto actions = screen.actions();
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(actions[0].tag, ActionTag::open_direct);
      // The action names the friend on the card, user 5, and not a conversation, which may not
      // exist yet.
      EXPECT_EQ(std::get<Id>(actions[0].payload), id(5));
    }
  }
}


ChatMessage username(UsernameFormMessage::Kind kind, std::string text = {}) {
  UsernameFormMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return {MessageTag::username_form, m};
}

// An account from before usernames, named with braces.
Sample without_username() {
  Sample sm = sample();
  // The name is put into a translated sentence that has a place of its own for it. Braces in the
  // name must come out as they are and not be read as another such place.
  sm.state.own_user.display_name = "{Lia} Martins";
  sm.state.own_profile = records::SelfProfile{};
  sm.state.own_profile->user = sm.state.own_user;
  // This flag in the loaded profile is what calls for the form; the state further down shows that
  // clearing it brings the chat screen back.
  sm.state.own_profile->needs_username = true;
  sm.state.username_form = UsernameForm{};
  return sm;
}

// The form replaces the chat screen instead of lying over it. The test goes through its stages in
// order: no profile yet, an empty field, a name being checked, a free name, saving, saved.
TEST(UsernameMigration, TakesTheWholeWindowUntilTheNameIsSaved) {
  {
    Sample sm = without_username();
    // Without a profile it is not known whether a username is needed, so the chat screen has to
    // appear as usual.
    sm.state.own_profile.reset();
    Screen screen(std::move(sm.state));
    EXPECT_FALSE(screen.h.find_text("Escolha o seu nome de usuário")) << "the profile is not loaded yet";
    EXPECT_TRUE(screen_below_answers(screen));
  }
  Screen screen(without_username().state);
  ASSERT_TRUE(screen.h.find_text("Escolha o seu nome de usuário"));
  EXPECT_FALSE(screen.h.find_id("server-rail")) << "nothing of the chat screen is built";
  EXPECT_TRUE(screen.h.find_text(
      "O Tegul não usa mais o #0000. Agora cada pessoa tem um nome de usuário só dela, e é por ele que os amigos te "
      "adicionam. O nome que aparece nas conversas continua {Lia} Martins."));
  EXPECT_TRUE(screen.h.find_text("nome.de.usuario")) << "the empty field's placeholder";

  screen.send(username(UsernameFormMessage::Kind::input, "@Lia.Martins"));
  // The field drops the leading @ and turns capitals into small letters, so "@Lia.Martins" becomes
  // "lia.martins".
  EXPECT_EQ(screen.state().username_form->field.value, "lia.martins");
  EXPECT_TRUE(screen.h.find_text("Conferindo…"));
  // The name is still being checked, so confirming must not submit it; the line about the check
  // stays as the only answer.
  ASSERT_TRUE(screen.h.click_text("Confirmar"));
  EXPECT_TRUE(screen.h.find_text("Conferindo…")) << "not free yet: the check's line is the error";
  EXPECT_FALSE(screen.state().username_submitting);

  // The result of the check is written straight into the state, in place of the server's answer.
  screen.state().username_form->field.status = UsernameStatus::Free;
  ASSERT_TRUE(screen.h.click_text("Confirmar"));
  EXPECT_TRUE(screen.state().username_submitting);
  EXPECT_TRUE(screen.h.find_text("Salvando…"));
  ASSERT_TRUE(screen.h.click_text("Salvando…"));
  // Enter is a second way to submit and has to be held back as well while the first request runs.
  screen.key(tk::Key::named(tk::Named::Enter));
  std::size_t changes = 0;
  // The list covers the whole test up to here and may hold other requests, so only the ones that
  // change the name are counted: the confirming click makes one, and the later click and Enter
  // must add none.
  for (const ChatAction& a : screen.actions()) changes += a.tag == ActionTag::change_username;
  EXPECT_EQ(changes, 1u) << "one request while saving";

  UsernameFormMessage saved;
  saved.kind = UsernameFormMessage::Kind::changed;
  saved.profile = *screen.state().own_profile;
  // The answer brings the profile along. Here it is a copy of the present one that differs only in
  // no longer needing a username.
  saved.profile->needs_username = false;
  screen.send({MessageTag::username_form, saved});
  EXPECT_FALSE(screen.h.find_text("Escolha o seu nome de usuário"));
  EXPECT_TRUE(screen_below_answers(screen));
}

ChatMessage theme_store(ThemeStoreMessage::Kind kind, Id theme = {}) {
  auto m = std::make_shared<ThemeStoreMessage>();
  m->kind = kind;
  m->theme_id = theme;
  return {MessageTag::theme_gallery, ThemeStoreBox(std::move(m))};
}

// The store with two themes, the first one previewed in the state given.
Sample previewing(PreviewContent::Kind kind, bool official = false) {
  // Entardecer is the previewed theme and Amanhecer is there as the other one, for a download that
  // does not concern the preview.
  Sample sm = sample();
  records::StoreTheme dusk, dawn;
  dusk.id = id(70);
  dusk.name = "Entardecer";
  dusk.author_name = "Rafa Costa";
  dusk.official = official;
  // Different digests keep the two packages apart; the preview below is tied to the first by both
  // its digest and its id.
  dusk.package_sha256 = std::string(64, 'a');
  dawn.id = id(71);
  dawn.name = "Amanhecer";
  dawn.package_sha256 = std::string(64, 'b');
  sm.state.theme_store.themes = {dusk, dawn};
  LivePreview preview;
  preview.package_sha256 = dusk.package_sha256;
  preview.theme_id = dusk.id;
  preview.content.kind = kind;
  // The error text belongs to the failed state only, which shows it on the screen.
  if (kind == PreviewContent::Kind::failed) preview.content.error = "Não deu para baixar o tema.";
  sm.state.theme_store.live_preview = preview;
  return sm;
}

// Each block starts from a fresh state, because using a theme closes the preview and trying again
// changes what it shows.
TEST(ThemePreview, ShowsEachStateOfThePreviewAndTheUseButton) {
  {
    Screen screen(previewing(PreviewContent::Kind::loading).state);
    ASSERT_TRUE(screen.h.find_text("Entardecer"));
    EXPECT_TRUE(screen.h.find_text("Feito por Rafa Costa"));
    EXPECT_TRUE(screen.h.find_text("Preparando a prévia…"));
    EXPECT_FALSE(screen_below_answers(screen));
    ASSERT_TRUE(screen.h.click_text("Usar tema")) << "usable while the preview is prepared";
    // The state holds the id of the theme being downloaded, so the button has started the download
    // without waiting for the preview.
    EXPECT_EQ(screen.state().theme_store.download, id(70));
    EXPECT_FALSE(screen.h.find_text("Entardecer")) << "using it closes the preview";
  }
  {
    Screen screen(previewing(PreviewContent::Kind::failed, true).state);
    // An official theme names the team in place of its author, although the author's name is still
    // set.
    EXPECT_TRUE(screen.h.find_text("Equipe Tegul"));
    EXPECT_FALSE(screen.h.find_text("Feito por Rafa Costa"));
    ASSERT_TRUE(screen.h.find_text("Não deu para baixar o tema."));
    ASSERT_TRUE(screen.h.click_text("Tentar de novo"));
    // Trying again puts the preview back into its loading state at once and sends a single
    // request.
    EXPECT_EQ(screen.state().theme_store.live_preview->content.kind, PreviewContent::Kind::loading);
    EXPECT_EQ(screen.actions().size(), 1u) << "the same theme asked for again";
  }
  // This theme downloading, or another one: nothing to press.
  for (auto [downloading, shown] : {std::pair{id(70), "Baixando…"}, std::pair{id(71), "Usar tema"}}) {
    Sample sm = previewing(PreviewContent::Kind::loading);
    sm.state.theme_store.download = downloading;
    Screen screen(std::move(sm.state));
    // The label is found and clicked in both cases, but a download is already running, so the id
    // in the state must stay the same and the preview must stay open.
    ASSERT_TRUE(screen.h.click_text(shown));
    EXPECT_EQ(screen.state().theme_store.download, downloading) << shown;
    EXPECT_TRUE(screen.h.find_text("Entardecer")) << shown << ": nothing pressed";
  }
  // An animated background: its chip beside the name, and its note before the one on high contrast.
  for (bool animated : {false, true}) {
    Sample sm = previewing(PreviewContent::Kind::loading);
    // The first theme in the list is the one being previewed.
    sm.state.theme_store.themes.front().background_animated = animated;
    // High contrast brings up the second note, which gives the first one something to be compared
    // with.
    sm.state.prefs.high_contrast = true;
    Screen screen(std::move(sm.state));
    const auto chip = screen.h.find_text("Fundo animado");
    const auto note = screen.h.find_text("O fundo deste tema é animado. Aqui aparece um quadro parado e reduzido.");
    const auto contrast = screen.h.find_text("Com o Alto contraste ligado, temas não são aplicados ao seu Tegul.");
    ASSERT_TRUE(contrast);
    EXPECT_EQ(chip.has_value(), animated);
    ASSERT_EQ(note.has_value(), animated);
    // The checks below read the chip and the note, which are there only for an animated
    // background.
    if (!animated) continue;
    const auto name = screen.h.find_text("Entardecer");
    ASSERT_TRUE(name);
    EXPECT_GT(chip->x, name->right()) << "beside the name";
    // The chip and the name may differ in height, so their middles are compared, with less than 4
    // px allowed.
    EXPECT_LT(std::abs(chip->center().y - name->center().y), 4.0f);
    EXPECT_LT(note->y, contrast->y) << "the animated background's note comes first";
  }
  {
    Sample sm = previewing(PreviewContent::Kind::loading);
    // The preview still points to the first theme, which is now missing from the list. Nothing may
    // be drawn then, and the screen below has to answer.
    sm.state.theme_store.themes.erase(sm.state.theme_store.themes.begin());
    Screen screen(std::move(sm.state));
    EXPECT_FALSE(screen.h.find_text("Preparando a prévia…")) << "a theme gone from the store draws nothing";
    EXPECT_TRUE(screen_below_answers(screen));
  }
}

// The display settings belong to the whole program, while the demonstration is drawn in the look
// of the previewed theme. The values are read before the screen is built and compared once it has
// been drawn, so a preview that left its own look behind would fail.
TEST(ThemePreview, DrawsTheDemonstrationChatAndLeavesTheProgramsAppearanceAsItWas) {
  settings::DisplaySettings& d = settings::display_settings();
  const auto appearance = d.appearance.load(), glass = d.glass_pct.load();
  const auto theme = d.applied_theme.load();
  const bool background = d.background_shown.load();
  Sample sm = previewing(PreviewContent::Kind::ready);
  // The preview takes the opposite of the present mode, light if the program is dark and dark if
  // it is light. With the same mode a leaked setting could go unnoticed.
  sm.state.theme_store.live_preview->light = !(appearance & settings::appearance_light);
  Screen screen(std::move(sm.state));
  EXPECT_TRUE(screen.h.find_text("Simulação de aparência"));
  EXPECT_EQ(d.appearance.load(), appearance);
  EXPECT_EQ(d.applied_theme.load(), theme);
  EXPECT_EQ(d.glass_pct.load(), glass);
  EXPECT_EQ(d.background_shown.load(), background);

  ASSERT_TRUE(screen.h.click_text("Servidor"));
  // The scene and the light mode are kept in the preview itself, so they go away with it when it
  // is closed below.
  EXPECT_EQ(screen.state().theme_store.live_preview->scene, 1);
  ASSERT_TRUE(screen.h.click_text("Claro"));
  EXPECT_TRUE(screen.state().theme_store.live_preview->light);
  ASSERT_TRUE(screen.h.click_text("Fechar"));
  EXPECT_FALSE(screen.state().theme_store.live_preview);
}

}  // namespace
}  // namespace tegul::chat::views
