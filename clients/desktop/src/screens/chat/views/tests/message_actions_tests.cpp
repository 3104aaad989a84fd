#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "net/records/guild.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "tk/widget/lazy.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::add_conversation;
using views::testing::harness;
using views::testing::published;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId first_id = 5000;
constexpr MessageId bruno_message = first_id + 20;  // "Vou levar café."
constexpr MessageId own_message = first_id + 22;    // "Perfeito. Quem puder, ..."

// The sample's conversation cut down to a few of today's messages.
Sample short_conversation() {
  Sample sm = sample();
  add_conversation(sm);
  MessageTree& tree = sm.state.messages[*sm.state.open_conversation];
  erase_if(tree, [](const auto& entry) { return entry.first < first_id + 18 || entry.first > first_id + 23; });
  sm.state.unread_divider.reset();
  return sm;
}

// The same messages moved into the direct conversation with Ana.
void move_to_direct_conversation(Sample& sm) {
  ChatState& s = sm.state;
  MessageTree tree = std::move(s.messages[*s.open_conversation]);
  tree.edit_all([&](Message& m) { m.channel_id = sm.ana; });
  s.messages.erase(*s.open_conversation);
  s.messages[sm.ana] = std::move(tree);
  s.open_conversation = sm.ana;
  s.selected_server.reset();
  s.home_selected = true;
}

const Message& message_of(Sample& sm, MessageId id) { return sm.state.messages[*sm.state.open_conversation].at(id); }

tk::testing::Harness pane(Sample& sm, tk::Size size = {1000, 800}) {
  return harness([&sm, size] { return conversation_view(sm.state, size.width, true); }, size);
}

// Under the pointer a row shows its bar: two quick reactions, the picker,
// reply, edit on the user's own messages, and the menu; each sends its message.
TEST(HoverBar, OffersTheActionsOfTheHoveredMessage) {
  struct Case {
    MessageId message;
    bool own;
  };
  for (const Case c : {Case{bruno_message, false}, Case{own_message, true}}) {
    Sample sm = short_conversation();
    EXPECT_FALSE(pane(sm).find_id("hover-bar"));
    sm.state.hovered_message = c.message;
    auto h = pane(sm);
    const auto bar = h.find_id("hover-bar"), text = h.find_text(message_of(sm, c.message).content);
    ASSERT_TRUE(bar && text) << c.message;
    EXPECT_LT(std::abs(bar->y - (text->y - 20)), 24) << "the bar sits at the top of its row";
    EXPECT_EQ(h.find_id("hover-edit").has_value(), c.own);
    published(h);
    struct Press {
      const char* id;
      MessageTag tag;
    };
    const Press presses[] = {{"hover-fire", MessageTag::react},  {"hover-like", MessageTag::react},
                             {"hover-pick", MessageTag::picker}, {"hover-reply", MessageTag::reply_to},
                             {"hover-more", MessageTag::toggle_message_menu}};
    for (const Press& p : presses) {
      ASSERT_TRUE(h.click_id(p.id)) << p.id;
      const auto out = published(h);
      ASSERT_FALSE(out.empty()) << p.id;
      EXPECT_EQ(out.back().tag, p.tag) << p.id;
    }
  }
}

// The bar of a one-line row is taller than the row; under the last row of
// the feed it is lifted to end where the feed ends, drawn whole.
TEST(HoverBar, IsDrawnWholeOverALowLastRow) {
  Sample sm = sample();
  add_conversation(sm);
  const MessageId last = first_id + 24;  // "Não sei se quero falar disso ...", under Ana's name above
  erase_if(sm.state.messages[*sm.state.open_conversation],
           [&](const auto& entry) { return entry.first < first_id + 18 || entry.first > last; });
  sm.state.unread_divider.reset();
  sm.state.hovered_message = last;
  auto h = pane(sm);
  const auto bar = h.find_id("hover-bar"), text = h.find_text(message_of(sm, last).content);
  ASSERT_TRUE(bar && text);
  ASSERT_GT(bar->bottom(), text->bottom() + 8) << "a bar lower than its row";
  // Down the gap between the first two buttons the bar shows its fill
  // between its top and bottom edges.
  const float x = bar->x + 4 + 30 + 1;
  const tk::Color fill = h.pixel(h.main(), {x, bar->y + 6});
  int filled = 0;
  for (float y = bar->y - bar->height; y < bar->bottom() + 10; ++y) filled += h.pixel(h.main(), {x, y}) == fill;
  EXPECT_EQ(filled, int(bar->height) - 2);
}

TEST(HoverBar, QuickReactionsAreFireThenLike) {
  Sample sm = short_conversation();
  sm.state.hovered_message = bruno_message;
  auto h = pane(sm);
  published(h);
  for (const char* key : {"fire", "like"}) {
    ASSERT_TRUE(h.click_id(std::string("hover-") + key));
    auto out = published(h);
    std::erase_if(out, [](const ChatMessage& m) { return m.tag != MessageTag::react; });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].arg<MessageText>().message, bruno_message);
    EXPECT_EQ(out[0].arg<MessageText>().text, key);
  }
}

// The message being edited shows no bar, and so no menu, even when the
// menu state names it.
TEST(HoverBar, IsAbsentOnTheMessageBeingEdited) {
  Sample sm = short_conversation();
  ChatState& s = sm.state;
  s.hovered_message = own_message;
  s.message_menu = own_message;
  s.editing = EditingMessage{};
  s.editing->message = own_message;
  auto h = pane(sm);
  EXPECT_FALSE(h.find_id("hover-bar"));
  EXPECT_FALSE(h.find_id("message-menu"));
}

TEST(MessageMenu, EasesItsOpeningAndClosing) {
  Sample sm = short_conversation();
  struct Case {
    float p;
    bool closing;
    float shown;
  };
  for (const Case c : {Case{0, false, 0}, Case{0.5f, false, 0.875f}, Case{1, false, 1}, Case{0.5f, true, 0.75f},
                       Case{1, true, 0}}) {
    sm.state.layer_animations.standalone.progress = c.p;
    sm.state.layer_animations.standalone.closing = c.closing;
    EXPECT_FLOAT_EQ(message_menu_model(sm.state, message_of(sm, own_message)).progress, c.shown) << c.p << c.closing;
  }
}

// Which entries the menu offers depends on whose message it is, where it
// was written and what the user may do there.
TEST(MessageMenu, OffersWhatTheUserMayDoWithTheMessage) {
  struct Case {
    const char* what;
    MessageId message;
    std::function<void(Sample&)> setup;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  const auto not_owner = [](Sample& sm) {
    for (Guild& g : sm.state.servers) g.owner_id = Id{};
    sm.state.server_permissions.clear();
  };
  const Case cases[] = {
      {"own, in an owned server", own_message, [](Sample&) {},
       {"Responder", "Editar", "Encaminhar", "Copiar texto", "Fixar", "Apagar", "Del", "Ctrl C"},
       {"Ver quem viu", "Denunciar"}},
      {"another's, in an owned server", bruno_message, [](Sample&) {},
       {"Responder", "Fixar", "Apagar", "Denunciar"}, {"Editar"}},
      {"another's, no moderation", bruno_message, not_owner, {"Responder", "Encaminhar", "Denunciar"},
       {"Fixar", "Apagar", "Editar"}},
      {"another's, moderating", bruno_message,
       [&](Sample& sm) {
         not_owner(sm);
         sm.state.server_permissions[sm.club] = records::role_permission::moderate_messages;
       },
       {"Fixar", "Apagar"}, {}},
      {"another's, direct", bruno_message, move_to_direct_conversation, {"Fixar", "Denunciar"},
       {"Editar", "Ver quem viu", "Apagar"}},
      {"own, direct", own_message, move_to_direct_conversation, {"Ver quem viu", "Fixar", "Apagar"}, {"Denunciar"}},
      {"own, direct, receipts off", own_message,
       [](Sample& sm) {
         move_to_direct_conversation(sm);
         sm.state.own_profile.emplace();
         sm.state.own_profile->read_receipts = false;
       },
       {"Apagar"}, {"Ver quem viu"}},
      {"pinned", bruno_message,
       [](Sample& sm) { sm.state.messages[*sm.state.open_conversation].at(bruno_message).pinned = true; },
       {"Desafixar"}, {"Fixar"}},
      {"plug-ins", bruno_message,
       [](Sample& sm) {
         InstalledPlugin on{.id = "tradutor", .name = "Tradutor", .enabled = true, .message_actions = {{"en", "Traduzir"}, {"es", "Resumir"}}};
         InstalledPlugin off{.id = "eco", .name = "Eco", .message_actions = {{"eco", "Repetir"}}};
         sm.state.installed_plugins = {on, off};
       },
       {"Traduzir", "Resumir"}, {"Repetir"}},
  };
  for (const Case& c : cases) {
    Sample sm = short_conversation();
    c.setup(sm);
    sm.state.message_menu = c.message;
    sm.state.hovered_message = c.message;
    auto h = pane(sm);
    ASSERT_TRUE(h.find_id("message-menu")) << c.what;
    for (const std::string& t : c.shown) EXPECT_TRUE(h.find_text(t)) << c.what << ": " << t;
    for (const std::string& t : c.absent) EXPECT_FALSE(h.find_text(t)) << c.what << ": " << t;
  }
}

// A right click on a message's text, its menu standing open at once.
void right_click_on(Screen& screen, const tk::Rect& text) {
  screen.h.move_to(text.center());
  screen.h.press(tk::MouseButton::Right);
  screen.h.release(tk::MouseButton::Right);
  screen.h.advance(std::chrono::milliseconds(400));
}

// Through the chat update: a right click opens the menu, an entry does its
// work and closes it, a click outside closes it.
TEST(MessageMenu, OpensOnARightClickAndActs) {
  Sample sm = short_conversation();
  sm.state.layer_animations.motion_allowed = false;  // the menu stands open at once
  Screen screen(sm.state);
  ChatState& s = screen.state();
  const auto text = screen.h.find_text(message_of(sm, bruno_message).content);
  ASSERT_TRUE(text);
  right_click_on(screen, *text);
  ASSERT_EQ(s.message_menu, bruno_message);
  ASSERT_TRUE(screen.h.find_id("message-menu"));
  ASSERT_TRUE(screen.h.click_text("Responder"));
  screen.h.frame();
  ASSERT_TRUE(s.reply_to);
  EXPECT_EQ(s.reply_to->message, bruno_message);
  EXPECT_FALSE(s.message_menu);

  screen.send(message(MessageTag::toggle_message_menu, bruno_message));
  screen.h.advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(screen.h.find_id("message-menu"));
  screen.h.click({5, 5});
  screen.h.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(s.message_menu);
  EXPECT_FALSE(screen.h.find_id("message-menu"));
}

// Opening a message's menu and closing it build the row it lights alone:
// the screen around the feed is kept, the feed's other rows keep their
// elements and the row's body is the one it had. A fresh build of the
// screen draws what the kept one does, open and closed.
TEST(MessageMenu, OpeningAndClosingBuildTheRowAlone) {
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "memo check" : "counting");
    Sample sm = short_conversation();
    sm.state.layer_animations.motion_allowed = false;  // the menu stands open at once
    Screen screen(sm.state);
    screen.h.check_memoised(checked);
    ChatState& s = screen.state();
    screen.send(message(MessageTag::idle_12));  // the clock shown as it is
    for (const bool open : {true, false}) {
      tk::lazy_work() = {};
      screen.send(message(open ? MessageTag::toggle_message_menu : MessageTag::close_message_menu, bruno_message));
      EXPECT_EQ(s.message_menu.has_value(), open);
      EXPECT_EQ(screen.h.find_id("message-menu").has_value(), open);
      if (!checked) EXPECT_EQ(tk::lazy_work().built, 1u) << (open ? "opened: " : "closed: ") << "the lit row alone";
      EXPECT_TRUE(screen.h.memo_differences().empty());
    }
  }
}

// The menu closes by Escape under a pointer that stayed over it: the row
// the pointer now lies over is lit, as if the pointer had moved there, and
// the row the menu was opened from is not.
TEST(MessageMenu, ClosingUnderAStillPointerLightsTheRowBeneathIt) {
  Sample sm = short_conversation();
  sm.state.layer_animations.motion_allowed = false;  // the menu stands open at once
  Screen screen(sm.state);
  ChatState& s = screen.state();
  const auto text = screen.h.find_text(message_of(sm, bruno_message).content);
  ASSERT_TRUE(text);
  right_click_on(screen, *text);
  ASSERT_EQ(s.message_menu, bruno_message);
  const auto entry = screen.h.find_text("Encaminhar");
  ASSERT_TRUE(entry);
  const tk::Point still{entry->x + 4, entry->y + entry->height / 2};
  // Where the pointer would light a row with the menu gone.
  screen.h.move_to({5, 5});
  screen.send(message(MessageTag::close_message_menu));
  screen.h.frame();
  screen.h.move_to(still);
  const std::optional<MessageId> beneath = s.hovered_message;
  ASSERT_TRUE(beneath && *beneath != bruno_message) << "the entry lies over another message";

  screen.h.move_to(text->center());
  screen.send(message(MessageTag::toggle_message_menu, bruno_message));
  screen.h.advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(screen.h.find_id("message-menu"));
  screen.h.move_to(still);
  screen.key(tk::Key::named(tk::Named::Escape));
  screen.h.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(s.message_menu);
  EXPECT_EQ(s.hovered_message, beneath);
}

// A message taller than the feed whose top, with its hover bar, is scrolled
// away: a right click on the part in view opens its menu beside that part,
// from the top of the feed, inside the window, and the menu answers.
TEST(MessageMenu, OpensBesideALongMessageWhoseTopIsScrolledAway) {
  Sample sm = short_conversation();
  sm.state.layer_animations.motion_allowed = false;
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Perfeito, quem puder traga o livro. ";
  const MessageId last = first_id + 23;
  sm.state.messages[*sm.state.open_conversation].at(last).content = text;
  Screen screen(sm.state, {800, 480});
  ChatState& s = screen.state();
  const auto feed = screen.h.find_id("feed");
  ASSERT_TRUE(feed);
  screen.h.move_to({feed->x + feed->width / 2, feed->y + feed->height / 2});
  screen.h.press(tk::MouseButton::Right);
  screen.h.release(tk::MouseButton::Right);
  screen.h.advance(std::chrono::milliseconds(400));
  ASSERT_EQ(s.message_menu, last);
  const auto menu = screen.h.find_id("message-menu");
  ASSERT_TRUE(menu) << "the menu shows";
  EXPECT_GE(menu->y, feed->y) << "below the top of the feed";
  EXPECT_LE(menu->bottom(), 480);
  ASSERT_TRUE(screen.h.click_text("Responder"));
  screen.h.frame();
  ASSERT_TRUE(s.reply_to);
  EXPECT_EQ(s.reply_to->message, last);
}

// In a low window the plug-ins' entries make the menu taller than the
// window: it stays inside it and its entries scroll, down to the last one.
TEST(MessageMenu, ManyPluginEntriesScrollWithinTheWindow) {
  Sample sm = short_conversation();
  sm.state.layer_animations.motion_allowed = false;
  for (int p = 0; p < 4; ++p) {
    InstalledPlugin plugin{.id = "p" + std::to_string(p), .name = "Plugin", .enabled = true};
    for (int a = 0; a < 4; ++a) plugin.message_actions.push_back({"a" + std::to_string(a), "Ação " + std::to_string(p * 4 + a)});
    sm.state.installed_plugins.push_back(plugin);
  }
  Screen screen(sm.state, {800, 480});
  screen.send(message(MessageTag::toggle_message_menu, own_message));
  const auto menu = screen.h.find_id("message-menu");
  ASSERT_TRUE(menu);
  EXPECT_GE(menu->y, 0);
  EXPECT_LE(menu->bottom(), 480);
  for (int i = 0; i < 30; ++i) screen.h.scroll(menu->center(), tk::ScrollDelta{tk::ScrollDelta::Unit::Lines, 0, -3});
  screen.h.frame();
  const auto last = screen.h.find_text("Ação 15");
  ASSERT_TRUE(last);
  EXPECT_LE(last->bottom(), menu->bottom()) << "scrolled into the menu";
  EXPECT_TRUE(screen.h.find_text("Apagar"));
  ASSERT_TRUE(screen.h.click_text("Ação 15"));
  screen.h.frame();
  EXPECT_TRUE(screen.state().plugin_busy) << "the entry runs its plug-in";
}

// Opens the menu of a message and clicks one of its entries; the actions
// the chat update returned.
std::vector<ChatAction> choose(Screen& screen, MessageId id, const std::string& entry) {
  screen.actions();
  screen.send(message(MessageTag::toggle_message_menu, id));
  EXPECT_TRUE(screen.h.find_id("message-menu")) << entry;
  EXPECT_TRUE(screen.h.click_text(entry)) << entry;
  screen.h.frame();
  EXPECT_FALSE(screen.state().message_menu) << entry << " closes the menu";
  return screen.actions();
}

// Edit, copy and pin from the message menu reach what they ask for: the
// edit bar whose Enter saves the new text, the text on the clipboard, and
// the pin and unpin of the message.
TEST(MessageMenu, EditCopyAndPinReachTheirActions) {
  Sample sm = short_conversation();
  sm.state.layer_animations.motion_allowed = false;
  Screen screen(sm.state);
  ChatState& s = screen.state();
  const Id conversation = *s.open_conversation;

  choose(screen, own_message, "Editar");
  ASSERT_TRUE(s.editing);
  EXPECT_EQ(s.editing->message, own_message);
  ASSERT_TRUE(screen.h.find_id("edit-input"));
  EXPECT_TRUE(screen.h.find_text("Editando"));
  ASSERT_TRUE(screen.h.click_id("edit-input"));
  screen.h.press_key(tk::Key::named(tk::Named::End));
  screen.h.type_text("!");
  screen.h.press_key(tk::Key::named(tk::Named::Enter));
  screen.h.frame();
  std::vector<ChatAction> actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::edit_message);
  const std::string before = s.messages[conversation].at(own_message).content;
  EXPECT_EQ(actions[0].as<EditPayload>(), (EditPayload{conversation, own_message, before + "!"}));
  EXPECT_FALSE(s.editing);

  actions = choose(screen, bruno_message, "Copiar texto");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::copy_text);
  EXPECT_EQ(actions[0].as<std::string>(), "Vou levar café.");

  actions = choose(screen, bruno_message, "Fixar");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::pin);
  EXPECT_EQ(actions[0].as<PinPayload>(), (PinPayload{conversation, bruno_message, true}));
  // As the service's event tells: the store raises the message's revision,
  // and the event builds the screen again.
  Message& pinned = *s.messages[conversation].edit(bruno_message);
  pinned.pinned = true;
  ++pinned.revision;
  screen.send(message(MessageTag::idle_12));
  actions = choose(screen, bruno_message, "Desafixar");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::pin);
  EXPECT_EQ(actions[0].as<PinPayload>(), (PinPayload{conversation, bruno_message, false}));
}

}  // namespace
}  // namespace tegul::chat::views

namespace tegul::chat::views {
namespace {

// For people to look at: the bar on a hovered row, and the menu of another
// row, in both palettes.
TEST(MessageMenu, Pictures) {
  views::testing::RichGraphics rich(true);
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    Sample sm = short_conversation();
    sm.state.hovered_message = first_id + 19;
    auto bar = pane(sm, {900, 500});
    EXPECT_TRUE(views::testing::save_png(bar, mode ? "hover_bar_light" : "hover_bar_dark"));
    sm.state.message_menu = bruno_message;
    sm.state.hovered_message = bruno_message;
    auto menu = pane(sm, {900, 640});
    EXPECT_TRUE(views::testing::save_png(menu, mode ? "message_menu_light" : "message_menu_dark"));
  }
  views::testing::set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
