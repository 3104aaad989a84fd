/*
 * Drives the chat screen's forward and report dialogs, and the boxes that count their characters,
 * through messages, clicks, keys and typing. A test loads a sample conversation, hands its state
 * to a Screen and then acts on that screen. What comes out is checked in three places: the text
 * drawn, the chat state, and the actions queued for the application. Reading the actions empties
 * the queue, so the tests read it once just before the step they measure. A frame is run after a
 * click before its effects are looked at.
 */
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::loaded_conversation;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId bruno_message = 5020;  // "Vou levar café."
constexpr MessageId bruno_last = 5039;     // "Até sábado! 👋", in view

// Sends the query as a dialog message instead of typing it, so no field needs the focus. The
// forward dialog has to be open already.
void search(Screen& screen, std::string text) {
  ForwardMessage m;
  m.kind = ForwardMessage::Kind::search;
  m.text = std::move(text);
  screen.send(message(MessageTag::forward_dialog, std::move(m)));
}

// Picks the forward requests out of a list of actions, in their order, whether they stand alone or
// inside a batch. Batches are opened one level deep; a batch within a batch would not be searched.
std::vector<ForwardRequest> forwards(const std::vector<ChatAction>& actions) {
  std::vector<ForwardRequest> out;
  for (const ChatAction& a : actions) {
    if (a.tag == ActionTag::forward_message) out.push_back(a.as<ForwardRequest>());
    if (a.tag == ActionTag::batch)
      for (const ChatAction& b : a.as<ActionList>())
        if (b.tag == ActionTag::forward_message) out.push_back(b.as<ForwardRequest>());
  }
  return out;
}

// The conversation the message comes from is never offered; the search
// ignores letter case and blanks around it but not accents.
TEST(ForwardDialog, OffersTheOtherConversationsThatMatch) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  screen.send(message(MessageTag::forward_message, bruno_message));
  ASSERT_TRUE(screen.state().forward_dialog);
  EXPECT_TRUE(screen.h.find_text("Mensagem de Bruno Lima")) << "the author's whole name";
  EXPECT_TRUE(screen.h.find_text("Vou levar café."));
  struct Case {
    const char* query;
    std::vector<std::string> shown;
    bool none;
  };
  // Blanks alone count as no query, so conversations of several kinds are listed. "LEIT" finds
  // "#leituras" once case is ignored, while "sabado" finds nothing because its plain "a" differs
  // from the "á" in "sábado".
  const Case cases[] = {
      {"   ", {"Ana Souza", "Conversa direta", "Trilha de sábado", "Grupo · 4 pessoas"}, false},
      {"LEIT", {"Clube do Livro · #leituras", "Servidor"}, false},
      {"boas", {}, true},  // only the channel the message is in
      {"sábado", {"Trilha de sábado"}, false},
      {"sabado", {}, true},
  };
  // The queries run one after another in the same dialog, so each has to replace the one before
  // it. The inner loop checks that the expected rows are present, not that others are absent.
  for (const Case& c : cases) {
    search(screen, c.query);
    for (const std::string& t : c.shown) EXPECT_TRUE(screen.h.find_text(t)) << c.query << ": " << t;
    EXPECT_EQ(screen.h.find_text("Nenhuma conversa encontrada.").has_value(), c.none) << c.query;
  }
}

// Five conversations at most; a chosen one can be let go; the send hands
// every chosen conversation and the trimmed comment to the application.
TEST(ForwardDialog, ForwardsToUpToFiveConversations) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  screen.send(message(MessageTag::forward_message, bruno_message));
  // Six names against a limit of five. The sixth row is still found and clicked, so the assertion
  // inside the loop holds for it too; the limit shows in the number of targets afterwards.
  for (const char* name : {"Ana Souza", "Bruno Lima", "Carla Dias", "Davi Rocha", "Eduardo Nunes", "Fabiana Prado"}) {
    search(screen, name);
    ASSERT_TRUE(screen.h.click_text(name)) << name;
    screen.h.frame();
  }
  EXPECT_EQ(s.forward_dialog->targets.size(), 5u) << "a sixth is not taken";
  EXPECT_TRUE(screen.h.find_text("Encaminhar para 5"));
  // Clicking a conversation that is already chosen takes it out again, so five targets become four
  // and the button's label follows.
  search(screen, "Ana");
  ASSERT_TRUE(screen.h.click_text("Ana Souza"));
  screen.h.frame();
  EXPECT_EQ(s.forward_dialog->targets.size(), 4u);
  EXPECT_TRUE(screen.h.find_text("Encaminhar para 4"));

  ForwardMessage comment;
  comment.kind = ForwardMessage::Kind::comment;
  comment.text = "  olha isso  ";
  screen.send(message(MessageTag::forward_dialog, comment));
  // Empties the queue, so that the forwards counted below come from the click on the send button.
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Encaminhar para 4"));
  screen.h.frame();
  EXPECT_FALSE(s.forward_dialog);
  // One request is expected for each of the four conversations, all with the same message and
  // comment.
  const auto sent = forwards(screen.actions());
  ASSERT_EQ(sent.size(), 4u);
  for (const ForwardRequest& f : sent) {
    EXPECT_EQ(f.message, bruno_message);
    EXPECT_EQ(f.comment, "olha isso");
  }
}

// A message gone from the loaded ones (deleted meanwhile) cannot be
// forwarded: the send closes the dialog and the notice says so.
TEST(ForwardDialog, SaysSoWhenTheMessageIsGone) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state, {1280, 860});
  ChatState& s = screen.state();
  screen.send(message(MessageTag::forward_message, bruno_message));
  search(screen, "Ana");
  ASSERT_TRUE(screen.h.click_text("Ana Souza"));
  screen.actions();
  // Takes the message out of the state behind the dialog's back. The dialog stays open with its
  // chosen target, and the loss is noticed when the send button is pressed.
  s.messages[*s.open_conversation].erase(bruno_message);
  ASSERT_TRUE(screen.h.click_text("Encaminhar para 1"));
  screen.h.frame();
  EXPECT_FALSE(s.forward_dialog);
  EXPECT_TRUE(forwards(screen.actions()).empty());
  EXPECT_TRUE(screen.h.find_text("Essa mensagem não está mais disponível."));
  screen.h.advance(std::chrono::milliseconds(600));
  EXPECT_TRUE(views::testing::save_png(screen.h, "forward_message_gone"));
}

// A report reached from the message menu quotes the message, takes a
// reason, an account and the block, and sends them once.
TEST(ReportDialog, ReportsAMessageFromItsMenu) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  screen.send(message(MessageTag::toggle_message_menu, bruno_last));
  ASSERT_TRUE(screen.h.click_text("Denunciar"));
  screen.h.frame();
  ASSERT_TRUE(s.report_dialog);
  EXPECT_TRUE(screen.h.find_text("Denunciar Bruno")) << "the first word of the name";
  EXPECT_TRUE(screen.h.find_text("Até sábado! \xF0\x9F\x91\x8B"));
  for (const char* t : {"Spam ou golpe", "Ofensas, perseguição, intimidação", "Outro motivo", "0 / 500",
                        "A pessoa não fica sabendo quem denunciou."})
    EXPECT_TRUE(screen.h.find_text(t)) << t;
  ASSERT_TRUE(screen.h.click_text("Assédio ou ameaça"));
  ASSERT_TRUE(screen.h.click_id("report-details"));
  screen.h.type_text("  insistiu  ");
  ASSERT_TRUE(screen.h.click_text("Bloquear também"));
  screen.h.frame();
  // The counter includes the blanks: 2 + 8 + 2 = 12 for "  insistiu  ". They are trimmed when the
  // report is sent, so the request carries the 8 letters alone.
  EXPECT_TRUE(screen.h.find_text("12 / 500"));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Enviar denúncia"));
  screen.h.frame();
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::send_report);
  const ReportRequest& r = actions[0].as<ReportRequest>();
  // The reason travels as a number; "Assédio ou ameaça" is 1.
  EXPECT_EQ(r.reason, 1);
  EXPECT_EQ(r.details, "insistiu");
  EXPECT_TRUE(r.also_block);
  ASSERT_TRUE(r.message);
  EXPECT_EQ(r.message->message, bruno_last);
  EXPECT_TRUE(screen.h.find_text("Enviando…"));
  // While the report is on its way the button no longer bears this text, so a second click finds
  // nothing to press and no second report is queued.
  EXPECT_FALSE(screen.h.click_text("Enviar denúncia"));
  EXPECT_TRUE(screen.actions().empty());

  // Escape closes the dialog even while it still shows that the report is being sent.
  screen.key(tk::Key::named(tk::Named::Escape));
  EXPECT_FALSE(s.report_dialog);
}

// A box that holds a field and the count of its characters reads as one
// field: a press anywhere in it, below the first line too, puts the typing
// there (the report's details, the feedback's text). Its placeholder shows
// whole inside it at every text size.
TEST(CountedTextBox, APressAnywhereInTheBoxTypesIntoIt) {
  // The id of a field, its counter before and after three letters are typed, and the steps that
  // bring the box on screen.
  struct Case {
    const char* field;
    const char* empty;
    const char* typed;
    std::function<void(Screen&)> open;
  };
  const Case cases[] = {
      {"report-details", "0 / 500", "3 / 500",
       [](Screen& screen) {
         screen.send(message(MessageTag::toggle_message_menu, bruno_last));
         // A failed assertion here leaves the lambda, not the test. The test then stops at its own
         // check that the counter and the field were found.
         ASSERT_TRUE(screen.h.click_text("Denunciar"));
         screen.h.frame();
       }},
      {"feedback-input", "0 / 2000", "3 / 2000",
       [](Screen& screen) {
         FeedbackMessage open;
         open.kind = FeedbackMessage::Kind::open;
         screen.send({MessageTag::feedback, open});
       }},
  };
  // Three text sizes by two boxes give six runs, each with a fresh conversation and screen, so no
  // typed text or focus carries over.
  for (const std::uint16_t text_scale : {std::uint16_t{85}, std::uint16_t{100}, std::uint16_t{130}}) {
    for (const Case& c : cases) {
      Sample sm = loaded_conversation();
      sm.state.prefs.text_scale = text_scale;
      Screen screen(sm.state);
      c.open(screen);
      const auto counter = screen.h.find_text(c.empty);
      const auto field = screen.h.find_id(c.field);
      ASSERT_TRUE(counter && field) << c.field;
      const std::string where = std::string(c.field) + " at " + std::to_string(text_scale);
      int placeholders = 0;
      for (const auto& run : views::testing::drawn_text_runs(screen.h, true)) {
        // Keeps the text whose centre lies in the field. The counter is skipped by its text, as it
        // may lie within the field's rectangle too.
        if (!field->contains(run.box.center()) || run.text == c.empty) continue;
        ++placeholders;
        EXPECT_FALSE(run.cut) << run.text << " in " << where;
        EXPECT_LE(run.box.right(), field->right() + 0.5f) << run.text << " in " << where;
        // The placeholder has to end above the counter's line, or the two would overlap at the
        // larger text sizes.
        EXPECT_LE(run.box.bottom(), counter->y) << run.text << " in " << where;
      }
      // Exactly one run must have been measured; with none, the checks in the loop would have
      // passed without testing anything.
      EXPECT_EQ(placeholders, 1) << where;
      // Two presses away from the first line: one 20 px above the counter near the left edge, one
      // on the counter's own line, 60 px to its left.
      for (const tk::Point at : {tk::Point{field->x + 40, counter->y - 20}, tk::Point{counter->x - 60, counter->center().y}}) {
        screen.h.click(at);
        screen.h.frame();
        EXPECT_EQ(screen.h.focused(), std::optional<std::string>(c.field)) << at.x << "," << at.y << " in " << where;
      }
      // Typed once, after both presses, so the counter reads 3.
      screen.h.type_text("abc");
      screen.h.frame();
      EXPECT_TRUE(screen.h.find_text(c.typed)) << where;
    }
  }
}

// For people to look at: both dialogs in both palettes.
TEST(ForwardReportDialogs, Pictures) {
  // Mode 0 gives the dark palette and 1 the light one, as the picture names show.
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    Sample sm = loaded_conversation();
    Screen screen(sm.state, {1280, 860});
    screen.send(message(MessageTag::forward_message, bruno_message));
    ForwardMessage pick;
    pick.kind = ForwardMessage::Kind::toggle_target;
    pick.target = sm.ana;
    screen.send(message(MessageTag::forward_dialog, pick));
    EXPECT_TRUE(views::testing::save_png(screen.h, mode ? "forward_dialog_light" : "forward_dialog_dark"));
    // The forward dialog is closed first, so that the second picture shows the report dialog by
    // itself.
    ForwardMessage close;
    close.kind = ForwardMessage::Kind::close;
    screen.send(message(MessageTag::forward_dialog, close));
    screen.send(message(MessageTag::toggle_message_menu, bruno_last));
    ASSERT_TRUE(screen.h.click_text("Denunciar"));
    screen.h.frame();
    EXPECT_TRUE(views::testing::save_png(screen.h, mode ? "report_dialog_light" : "report_dialog_dark"));
  }
  // The palette outlives the test, so it is put back to dark for those that follow.
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
