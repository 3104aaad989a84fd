/*
 * Checks what the conversation pane draws around the feed: the find bar, the pinned bar, the
 * notice of a moved channel and the home welcome, along with the pins panel. Tests that only need
 * the layout and the messages a click publishes render the pane alone from a sample; those that
 * follow a click into the state run the whole chat screen. The sample conversation supplies
 * messages with consecutive ids, which the tests pin, rewrite or search before rendering. A
 * rendered pane reads the sample by reference, so a change of state is followed by a new render.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "screens/chat/views/conversation/home.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::add_conversation;
using views::testing::harness;
using views::testing::published;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

// Tests name a message by its offset from this id, so it has to agree with the ids in the sample
// conversation.
constexpr MessageId first_id = 5000;

// Needs an open conversation, since the optional is dereferenced unchecked. It returns a
// reference, so pinning or rewriting a message through it changes the sample itself.
MessageTree& tree_of(Sample& sm) { return sm.state.messages[*sm.state.open_conversation]; }

// The view keeps a reference to the sample, which must outlive the harness; the size is captured
// by value because the parameter is gone once this returns. The same width goes to the view and to
// the window.
tk::testing::Harness pane(Sample& sm, tk::Size size = {1000, 700}) {
  return harness([&sm, size] { return conversation_view(sm.state, size.width, true); }, size);
}

// Typing finds the loaded messages holding the text whatever its case,
// newest first; the steps wrap both ways; nothing matching says so.
TEST(FindBar, StepsThroughTheMatchesAndSaysWhenThereIsNone) {
  Sample sm = sample();
  add_conversation(sm);
  Screen screen(sm.state, {1100, 800});
  ChatState& s = screen.state();
  screen.key(tk::Key::character("f"), {false, true, false, false, false});
  ASSERT_TRUE(s.find_bar);
  ASSERT_TRUE(screen.h.find_id("find-bar"));
  // type_text names no target, so the click has to put the focus in the field first.
  ASSERT_TRUE(screen.h.click_id("find-input"));
  screen.h.type_text("SALA");
  screen.h.frame();
  EXPECT_EQ(s.find_bar->query, "SALA");
  // The position and the total are looked up as separate texts, hence the leading space here.
  EXPECT_TRUE(screen.h.find_text(" de 3"));
  EXPECT_TRUE(screen.h.find_text("1"));
  EXPECT_EQ(s.scroll_target, first_id + 37) << "the newest match first";
  // The matches are messages 37, 36 and 34, so the third step runs past the oldest and wraps to
  // the newest.
  for (MessageId expected : {first_id + 36, first_id + 34, first_id + 37}) {
    ASSERT_TRUE(screen.h.click_id("find-next"));
    screen.h.frame();
    EXPECT_EQ(s.scroll_target, expected);
  }
  ASSERT_TRUE(screen.h.click_id("find-previous"));
  screen.h.frame();
  // match counts from zero: with three matches, stepping back from 0 lands on 2.
  EXPECT_EQ(s.find_bar->match, 2) << "back from the first is the last";

  // Sending the message sets the whole query at once, without first having to clear "SALA" from
  // the field.
  FindBarMessage query;
  query.kind = FindBarMessage::Kind::query;
  // Spaces alone are no search, so neither a count nor "Nada encontrado" may show.
  query.text = "   ";
  screen.send(message(MessageTag::find_bar, query));
  EXPECT_FALSE(screen.h.find_text(" de 3"));
  EXPECT_FALSE(screen.h.find_text("Nada encontrado"));
  query.text = "girafa";
  screen.send(message(MessageTag::find_bar, query));
  EXPECT_TRUE(screen.h.find_text("Nada encontrado"));
  // The button can still be clicked with no matches; wrapping over zero entries has no valid
  // index, so match has to stay at 0.
  ASSERT_TRUE(screen.h.click_id("find-next"));
  screen.h.frame();
  EXPECT_EQ(s.find_bar->match, 0) << "nothing to step through";

  ASSERT_TRUE(screen.h.click_id("find-close"));
  screen.h.frame();
  EXPECT_FALSE(s.find_bar);
  EXPECT_FALSE(screen.h.find_id("find-bar"));
}

// The bar shows the newest loaded pinned message, counts the loaded pins
// and opens the pins panel.
TEST(PinnedBar, ShowsTheNewestLoadedPin) {
  // One character over the limit of 120, the smallest text that gets cut.
  const std::string long_text(121, 'a');
  // setup edits a fresh sample before it is rendered. A title of nullopt means that no bar is
  // expected, and the preview is then not looked at.
  struct Case {
    const char* what;
    std::function<void(Sample&)> setup;
    std::optional<std::string> title;
    std::string preview;
  };
  const Case cases[] = {
      {"nothing pinned", [](Sample&) {}, std::nullopt, ""},
      {"one", [](Sample& sm) { tree_of(sm).at(first_id + 20).pinned = true; }, "Mensagem fixada", "Vou levar café."},
      {"two, the newest shown",
       [](Sample& sm) {
         tree_of(sm).at(first_id + 20).pinned = true;
         tree_of(sm).at(first_id + 21).pinned = true;
       },
       "Mensagem fixada · 2", "Eu levo bolo de fubá"},
      {"lines joined",
       [](Sample& sm) {
         tree_of(sm).at(first_id + 20).pinned = true;
         tree_of(sm).at(first_id + 20).content = "primeira\nsegunda";
       },
       "Mensagem fixada", "primeira segunda"},
      {"cut at 120 characters",
       [&](Sample& sm) {
         tree_of(sm).at(first_id + 20).pinned = true;
         tree_of(sm).at(first_id + 20).content = long_text;
       },
       "Mensagem fixada", std::string(120, 'a')},
      {"a blocked author",
       [](Sample& sm) {
         tree_of(sm).at(first_id + 20).pinned = true;
         // Blocks whoever wrote message 20, so the bar has to replace the text with the notice
         // instead of quoting it.
         sm.state.blocked_users.push_back(tree_of(sm).at(first_id + 20).author);
       },
       "Mensagem fixada", "mensagem de alguém que você bloqueou"},
      {"the user's own, never blocked",
       [](Sample& sm) {
         tree_of(sm).at(first_id + 22).pinned = true;
         // Puts the user on their own blocked list: the text must still show, because message 22
         // is the user's own.
         sm.state.blocked_users.push_back(sm.state.own_user);
       },
       "Mensagem fixada", "Perfeito. Quem puder, traga o livro com as marcações."},
  };
  for (const Case& c : cases) {
    // Each case edits the messages, so none may share its sample with the next.
    Sample sm = sample();
    add_conversation(sm);
    // Message 38 is newer than those the cases pin; left pinned, it would take the bar and raise
    // the count.
    tree_of(sm).at(first_id + 38).pinned = false;
    c.setup(sm);
    auto h = pane(sm);
    EXPECT_EQ(h.find_id("pinned-bar").has_value(), c.title.has_value()) << c.what;
    if (!c.title) continue;
    EXPECT_TRUE(h.find_text(*c.title)) << c.what;
    EXPECT_TRUE(h.find_text(c.preview)) << c.what;
    // Takes out whatever was published before the click, so that the next call returns only what
    // follows.
    published(h);
    ASSERT_TRUE(h.click_id("pinned-bar"));
    const auto out = published(h);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().tag, MessageTag::toggle_pins) << c.what;
  }
}

// A preview wider than the pane ends in an ellipsis inside the bar, on one
// line; one that fits is shown whole.
TEST(PinnedBar, APreviewTooLongForThePaneEndsInAnEllipsis) {
  const std::string long_text = "Perfeito. Quem puder, traga o livro com as marcações e as perguntas para o encontro";
  // The same text is too long for the first width and fits in the second.
  for (float width : {500.f, 1000.f}) {
    Sample sm = sample();
    add_conversation(sm);
    tree_of(sm).at(first_id + 38).pinned = false;
    tree_of(sm).at(first_id + 20).pinned = true;
    tree_of(sm).at(first_id + 20).content = long_text;
    auto h = pane(sm, {width, 700});
    const tk::Rect bar = *h.find_id("pinned-bar");
    // The runs hold the text as drawn, after any shortening, which a search for the full preview
    // would not tell.
    const auto runs = views::testing::drawn_text_runs(h);
    const auto shown = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("Perfeito."); });
    ASSERT_NE(shown, runs.end()) << width;
    // One line is 13 * 1.3 = 16.9 high and two are 33.8; the limit of one and a half lines, 25.35,
    // separates them.
    EXPECT_LT(shown->box.height, 13 * 1.3f * 1.5f) << "one line";
    EXPECT_LE(shown->box.right(), bar.right()) << width;
    if (width < 800) {
      EXPECT_TRUE(shown->text.ends_with("…")) << shown->text;
      // The ellipsis takes three bytes in UTF-8, so its length is measured, not counted as one.
      // What stands before it must be an unchanged beginning of the text.
      EXPECT_TRUE(long_text.starts_with(shown->text.substr(0, shown->text.size() - std::string("…").size())));
    } else {
      EXPECT_EQ(shown->text, long_text);
    }
  }
}

// The notice of a moved channel shows only on its server's pane.
TEST(ChannelMoveNotice, NamesTheMoveOnItsServerOnly) {
  Sample sm = sample();
  add_conversation(sm);
  ChatState& s = sm.state;
  // The channel's name looks like a placeholder of a translated text, so it shows that an inserted
  // name is not filled in a second time. No category name is given yet, which is the case of a
  // channel that left its category.
  s.pending_channel_move = PendingChannelMove{"{canal}", {}, std::nullopt, sm.club};
  auto h = pane(sm);
  EXPECT_TRUE(h.find_text("#{canal} saiu da categoria")) << "braces in a name stay as they are";
  s.pending_channel_move->category_name = "Conversa";
  h = pane(sm);
  EXPECT_TRUE(h.find_text("#{canal} foi para Conversa"));
  ASSERT_TRUE(h.click_text("Desfazer"));
  const auto out = published(h);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().arg<ChannelMenuMessage>().kind, ChannelMenuMessage::Kind::undo_move);

  s.selected_server = sm.group;  // another selection
  EXPECT_FALSE(pane(sm).find_id("move-notice"));
  s.selected_server = sm.club;
  // The server is the right one again, so this time the home view alone has to hide the notice.
  s.home_selected = true;
  EXPECT_FALSE(pane(sm).find_id("move-notice"));
}

TEST(HomeWelcome, GreetsByTheHour) {
  // Each change of greeting is tested on both sides: 4 and 5, 11 and 12, 17 and 18. Hour 0 belongs
  // to the night that begins at 18.
  const std::pair<int, const char*> cases[] = {{4, "Boa noite"},  {5, "Bom dia"},    {11, "Bom dia"}, {12, "Boa tarde"},
                                               {17, "Boa tarde"}, {18, "Boa noite"}, {0, "Boa noite"}};
  for (const auto& [hour, greeting] : cases) EXPECT_EQ(greeting_for_hour(hour), greeting) << hour;
}

// With no conversation open in the home view the pane welcomes the user
// and offers the first steps; a new account is welcomed by name.
TEST(HomeWelcome, OffersTheFirstSteps) {
  Sample sm = sample();
  ChatState& s = sm.state;
  s.home_selected = true;
  s.selected_server.reset();
  s.open_conversation.reset();
  auto h = pane(sm, {1200, 800});
  ASSERT_TRUE(h.find_id("home-welcome"));
  const std::string& name = s.own_user.display_name;
  // The greeting follows the clock at the time the test runs, so each of the three is accepted.
  EXPECT_TRUE(h.find_text("Bom dia, " + name) || h.find_text("Boa tarde, " + name) || h.find_text("Boa noite, " + name));
  for (const char* key : {"Ctrl K", "Ctrl N", "Ctrl ,"}) EXPECT_TRUE(h.find_text(key)) << key;
  const auto welcome = h.find_id("home-welcome");
  published(h);
  ASSERT_TRUE(h.click_text("Adicionar amigo"));
  ASSERT_TRUE(h.click_text("Entrar num servidor"));
  const auto out = published(h);
  // Both clicks were made before reading, so their messages arrive together and in click order.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].tag, MessageTag::add_friend_dialog);
  EXPECT_EQ(out[1].tag, MessageTag::default_server_name);
  EXPECT_TRUE(views::testing::texts_outside(h, *welcome).empty());

  // Having no conversations is what makes the account count as new.
  s.conversations.clear();
  EXPECT_TRUE(pane(sm).find_text("Boas-vindas ao Tegul, " + s.own_user.display_name));
}

// In a pane too short for the whole welcome, as in the smallest window,
// nothing is squeezed: the block keeps its size and scrolls, so the buttons
// stay whole above the shortcut hints and can be reached. In a tall pane it
// stays centred.
TEST(HomeWelcome, ScrollsWholeInAShortPaneAndStaysCentredInATallOne) {
  Sample sm = sample();
  ChatState& s = sm.state;
  s.home_selected = true;
  s.selected_server.reset();
  s.open_conversation.reset();
  // The title of a new account does not depend on the hour, so it can be looked up as one fixed
  // text.
  s.conversations.clear();
  for (const tk::Size size : {tk::Size{540, 400}, tk::Size{1200, 900}}) {
    SCOPED_TRACE(size.height);
    auto h = pane(sm, size);
    const auto pane_box = h.find_id("home-welcome");
    const auto add = h.find_text("Adicionar amigo"), hint = h.find_text("Ctrl K");
    const auto title = h.find_text("Boas-vindas ao Tegul, " + s.own_user.display_name);
    ASSERT_TRUE(pane_box && add && hint && title);
    // One line of the label is 13.5 * 1.3 = 17.55 high; half a pixel is allowed for rounding.
    EXPECT_GE(add->height, 13.5f * 1.3f - 0.5f) << "the button's label is whole";
    EXPECT_LE(add->bottom() + 9, hint->y) << "the button ends above the hints";
    if (size.height > 800) {
      // The block (mascot above the title) sits as far from the top as the
      // hints from the bottom, give or take their key caps' frames.
      const float above = title->y - 230 - 12 - pane_box->y, below = pane_box->bottom() - hint->bottom();
      EXPECT_NEAR(above, below, 10.0f);
      // The tall pane is done here; the steps below are for the short one, where the block
      // overflows.
      continue;
    }
    EXPECT_GT(hint->bottom(), pane_box->bottom()) << "the hints lie below the pane's end";
    h.scroll(pane_box->center(), tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -400});
    h.frame();
    const auto scrolled = h.find_text("Ctrl K");
    ASSERT_TRUE(scrolled);
    EXPECT_LE(scrolled->bottom(), pane_box->bottom()) << "scrolled into sight";
    // Drops what the scrolling may have published, so that exactly one message is left to count
    // after the click.
    published(h);
    ASSERT_TRUE(h.click_text("Adicionar amigo"));
    const auto out = published(h);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].tag, MessageTag::add_friend_dialog);
  }
}

// The panel lists the stored pins; each entry jumps to its message, and
// those who may unpin see "Desafixar".
TEST(PinsPanel, ListsThePinsAndJumpsToThem) {
  Sample sm = sample();
  add_conversation(sm);
  // Without motion the panel stands in its final place from its first frame, where it can be found
  // and clicked.
  sm.state.layer_animations.motion_allowed = false;
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.pins_open = true;
  // The state was changed directly, so a message is sent to make the screen draw it; the same is
  // done after each direct change below.
  screen.send(message(MessageTag::idle_12));
  ASSERT_TRUE(screen.h.find_id("pins-panel"));
  // Before a list is stored for the conversation the panel says it is loading. An empty list, as
  // at the end of the test, says instead that nothing is pinned.
  EXPECT_TRUE(screen.h.find_text("Carregando…"));

  // A copy keeps the id of message 20, which the jump is checked against, while the feed keeps the
  // original text, so the run of x can only come from the panel.
  Message long_one = tree_of(sm).at(first_id + 20);
  long_one.content = std::string(170, 'x');
  s.pins[*s.open_conversation] = {tree_of(sm).at(first_id + 38), long_one};
  screen.send(message(MessageTag::idle_12));
  EXPECT_TRUE(screen.h.find_text(std::string(160, 'x'))) << "cut at 160 characters";
  EXPECT_TRUE(screen.h.find_text("Desafixar")) << "the owner of the server may unpin";
  ASSERT_TRUE(screen.h.click_text(std::string(160, 'x')));
  screen.h.frame();
  EXPECT_EQ(s.scroll_target, first_id + 20);

  // Takes the ownership of every server from the user, and with it the right to unpin.
  for (Guild& g : s.servers) g.owner_id = Id{};
  screen.send(message(MessageTag::idle_12));
  EXPECT_FALSE(screen.h.find_text("Desafixar"));
  s.pins[*s.open_conversation].clear();
  screen.send(message(MessageTag::idle_12));
  EXPECT_TRUE(screen.h.find_text("Nenhuma mensagem fixada ainda."));
}

// For people to look at: the find bar and the pinned bar over a feed, and
// the home welcome, in both palettes.
TEST(PaneBars, Pictures) {
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    Sample sm = sample();
    add_conversation(sm);
    tree_of(sm).at(first_id + 20).pinned = true;
    tree_of(sm).at(first_id + 33).pinned = true;
    sm.state.find_bar = FindBar{"sala", 1};
    auto h = pane(sm, {1000, 600});
    // Saved before the state changes below, because the harness draws from a reference to the same
    // sample.
    EXPECT_TRUE(views::testing::save_png(h, mode ? "find_and_pinned_bars_light" : "find_and_pinned_bars_dark"));
    sm.state.home_selected = true;
    sm.state.open_conversation.reset();
    auto home = pane(sm, {1000, 760});
    EXPECT_TRUE(views::testing::save_png(home, mode ? "home_welcome_light" : "home_welcome_dark"));
  }
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
