// The dialog kit: the backdrop and what reaches it, the card's footer, the
// buttons without a message, the jump target of the feed, and the texts and
// settings rows laid out on their own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/root/root.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;
using views::testing::harness;
using views::testing::published;

// The two messages have different tags, so a test can tell from the tag alone whether a press
// closed the dialog or confirmed it. The title row, the cancel button and the backdrop all share
// this one.
ChatMessage closer() { return message(MessageTag::close_notice); }
ChatMessage confirmer() { return message(MessageTag::sign_out); }

// A 440 px confirmation with a hint and two buttons.
Element sample_dialog(std::optional<ChatMessage> confirm = confirmer()) {
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row("Título", closer()));
  body.push(dialog_paragraph("Uma explicação."));
  // An empty confirm is handed on as it is and leaves the red button without a message, which one
  // test below relies on.
  return confirm_dialog({"Cuidado", assets::icon_trash, true}, std::move(body), "Uma dica.",
                        {cancel_button(closer()), action_button(assets::icon_trash, "Apagar", std::move(confirm), true)},
                        440);
}

// The order matters: published takes what was sent since its last call, so each press must be
// followed by a reading before the next one for the counts of one and zero to hold.
TEST(DialogBackdrop, APressBesideTheCardClosesOnceAndNoPressOnTheCardGetsThrough) {
  auto h = harness([] { return dialog_backdrop(sample_dialog(), closer()); }, {1000, 700});
  const tk::Rect title = *h.find_text("Título");
  const tk::Rect hint = *h.find_text("Uma dica.");
  // The card starts at (1000 - 440) / 2 = 280, and 22 px of padding put the title at 302.
  EXPECT_NEAR(title.x, (1000 - 440) / 2 + 22, 1) << "the card is centred, its body padded";
  views::testing::save_png(h, "kit_dialog");

  // Two opposite corners, and a point straight above the card: x 500 lies within its width, so
  // only the height puts it outside.
  for (tk::Point beside : {tk::Point{5, 5}, tk::Point{995, 695}, tk::Point{500, 5}}) {
    h.click(beside);
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << "one message per press";
    EXPECT_EQ(sent[0].tag, MessageTag::close_notice);
  }
  // The card's padding, the gap between title and text, and the footer's
  // padding are all the card's.
  for (tk::Point on_card : {tk::Point{title.x - 10, title.y}, tk::Point{title.x, title.y + title.height + 6},
                            tk::Point{hint.x + 4, hint.y + hint.height + 18}}) {
    // Nothing may arrive here, not even the closing message: the card has to keep presses on its
    // empty parts from reaching the backdrop behind it.
    h.click(on_card);
    EXPECT_TRUE(published(h).empty()) << on_card.x << "," << on_card.y;
  }
  ASSERT_TRUE(h.click_text("Apagar"));
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::sign_out);
  ASSERT_TRUE(h.click_text("Cancelar"));
  sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::close_notice);
  EXPECT_LT(hint.x, h.find_text("Cancelar")->x) << "the hint at the left, the buttons at the right";
}

TEST(DialogBackdrop, TheLightPalettesDimLess) {
  auto dimmed = [](std::uint8_t mode) {
    // The palette is set before the harness is built, since the dialog takes its colours from it.
    views::testing::set_appearance(mode);
    auto h = harness([] { return dialog_backdrop(sample_dialog(), closer()); }, {1000, 700});
    // The corner lies well outside the centred card, so the pixel shows the window dimmed by the
    // backdrop alone.
    const tk::Color c = h.pixel(h.main(), {5, 5});
    return c.r + c.g + c.b;
  };
  const float dark = dimmed(0), light = dimmed(1);
  // Put back before the check, as the appearance is shared with the tests that run after this one.
  views::testing::set_appearance(0);
  EXPECT_GT(light, dark) << "38 % over the light palettes, 72 % over the dark ones";
}

TEST(DialogKit, AnActionWithoutAMessageIsDrawnButSendsNothing) {
  auto h = harness([] { return dialog_backdrop(sample_dialog(std::nullopt), closer()); }, {1000, 700});
  // The click does find the button's text, so the silence below means that the button swallowed
  // the press: it neither confirms nor falls through to the backdrop and closes the dialog.
  ASSERT_TRUE(h.click_text("Apagar"));
  EXPECT_TRUE(published(h).empty());
}

TEST(JumpTarget, OnlyTheRowAJumpIsGoingToCarriesTheMarkAndOnlyTheReachedOneIsTinted) {
  struct Case {
    const char* name;
    // These go into scroll_target and highlighted_message; the row under test is always message 7.
    // Either one equal to 7 brings the mark, but only the second brings the tint.
    std::optional<MessageId> target, reached;
    bool marked, tinted;
  };
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, false, false},
      {"another message", 8, 9, false, false},
      {"being jumped to", 7, std::nullopt, true, false},
      {"reached", std::nullopt, 7, true, true},
      {"both at once", 7, 7, true, true},
  };
  for (const Case& c : cases) {
    ChatState s = chat::testing::signed_in(0);
    s.scroll_target = c.target;
    s.highlighted_message = c.reached;
    auto h = harness([&] {
      Element row = tk::container(Element(tk::space(Length::fill(), Length::fixed(40)))).width(Length::fill()).id("row");
      // The padding of 20 px puts the 40 px row between y 20 and 60 and leaves it 800 - 2 * 20 =
      // 760 px of width.
      return Element(tk::column<ChatMessage>({jump_target_wrap(s, 7, row)}).padding(20).width(Length::fill()));
    });
    const auto mark = h.find_id("jump-target");
    EXPECT_EQ(mark.has_value(), c.marked) << c.name;
    if (mark) EXPECT_EQ(mark->width, 760.0f) << c.name << ": the full row width";
    // The first point is the middle of the row, the second lies in the padding above it. Comparing
    // the two finds the tint without naming its colour, which may change with the palette.
    const tk::Color inside = h.pixel(h.main(), {400, 40});
    const tk::Color outside = h.pixel(h.main(), {400, 5});
    EXPECT_EQ(inside != outside, c.tinted) << c.name;
  }
}

TEST(JumpTarget, TheFeedMarksTheRowAJumpIsGoingTo) {
  auto sm = views::testing::sample();
  views::testing::add_conversation(sm);
  sm.state.messages[*sm.state.open_conversation].at(5038).pinned = false;  // its text only in its row
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(h.find_id("jump-target")) << "no jump, no mark";
  sm.state.scroll_target = 5038;
  // The view reads sm by reference, but the changed target shows only once it is built again; this
  // message brings that about.
  h.deliver(ChatMessage{MessageTag::idle_12, {}});
  const auto mark = h.find_id("jump-target");
  ASSERT_TRUE(mark);
  const auto text = h.find_text("Levo também as cópias do conto.");
  ASSERT_TRUE(text);
  // The mark has the same id whatever row it wraps, so finding it is not enough: the message's own
  // text has to lie inside it.
  EXPECT_TRUE(mark->contains(text->center())) << "the row of that message";
}

TEST(KitTexts, SettingsRowsPickerMessagesAndTheEmptyList) {
  // A row without lines is the title beside its control.
  auto row = harness([] {
    return Element(tk::column<ChatMessage>({settings_row_with_lines("Animações", {}, Element(tk::space(Length::fixed(40), Length::fixed(22)))),
                                            settings_row_with_lines("Fundo", {"Linha um", "Linha dois"},
                                                                    kit_switch(true, message(MessageTag::idle_12)))})
                       .width(Length::fixed(400)));
  });
  // The title is centred on the 22 px control: a title 16 px high would stand at 12 + 3 = 15.
  const auto title = row.find_text("Animações");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->y, 12 + (22 - title->height) / 2, 0.5f) << "12 px above, beside the 22 px control";
  EXPECT_LT(row.find_text("Linha um")->y, row.find_text("Linha dois")->y);
  // Empties what was sent so far, so that the count below covers the click alone.
  published(row);
  // The column is 400 px wide, so x 380 falls on the switch at the right end of the second row.
  row.click({380, row.find_text("Linha um")->y + 8});
  const auto toggled = published(row);
  ASSERT_EQ(toggled.size(), 1u) << "the switch at the row's end";
  EXPECT_EQ(toggled[0].tag, MessageTag::idle_12);

  // The picker's message stays centred at any height and wraps inside its padding.
  const std::string long_text(300, 'a');
  for (float height : {80.0f, 300.0f}) {
    auto h = harness([&] {
      return Element(tk::column<ChatMessage>({picker_message("Nada encontrado", height), picker_message(long_text + " b", 200)})
                         .width(Length::fixed(320)));
    }, {320, 600});
    const auto text = h.find_text("Nada encontrado");
    ASSERT_TRUE(text);
    // The message is the first in the column, so its middle is half its own height: 40 for 80 px
    // and 150 for 300 px.
    EXPECT_NEAR(text->center().y, height / 2, 1);
    EXPECT_NEAR(text->center().x, 160, 1);
    const auto wrapped = h.find_text(long_text + " b");
    ASSERT_TRUE(wrapped);
    // The 300 letters have no space to break at, so they must be split within the word to stay
    // between 16 and 320 - 16 = 304.
    EXPECT_GE(wrapped->x, 16.0f);
    EXPECT_LE(wrapped->x + wrapped->width, 304.0f);
  }

  // The empty list speaks the interface's language.
  i18n::set_current_language(settings::Language::en);
  // Taken while English is set, since tr answers in the language current at the call.
  const std::string english_text = tr("Suas conversas aparecem aqui.");
  auto english = harness([] { return empty_conversations_hint(); });
  i18n::set_current_language(settings::Language::pt_br);
  // Without a translation tr's answer would equal the Portuguese text, and the search below would
  // prove nothing. The language is already restored by now, so stopping here does not leave
  // English to later tests.
  ASSERT_NE(english_text, "Suas conversas aparecem aqui.");
  EXPECT_TRUE(english.find_text(english_text));
}

}  // namespace
}  // namespace tegul::chat::views
