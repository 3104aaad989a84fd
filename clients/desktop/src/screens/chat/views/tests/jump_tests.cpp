// Going to a message from a notification: the conversation opens, its page
// comes in, and the message is highlighted in the feed, or the user is told
// that it is gone.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/feed/history.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "tk/operation.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace testing;
using i18n::tr;
using chat::testing::id;
using chat::testing::user;

constexpr MessageId asked = 900;

// A page of Ana's direct conversation: the messages from `first` to `last`.
std::vector<Message> page(MessageId first, MessageId last) {
  std::vector<Message> out;
  for (MessageId m = first; m <= last; ++m) {
    Message message = chat::testing::message(id(10), m, user(2, "Ana Souza"), "mensagem " + std::to_string(m));
    message.created_at = json::Time{sample_now().seconds - std::int64_t(1000 - m) * 60, 0};
    out.push_back(std::move(message));
  }
  return out;
}

// The screen on the club's channel, with a notification of message 900 of
// the conversation with Ana, whose messages are not loaded; its entry is
// pressed.
struct Jump {
  Screen screen;
  std::vector<ChatAction> opened;
  Jump() : screen(notified()) {
    auto press = std::make_shared<InboxMessage>();
    press->kind = InboxMessage::Kind::open_entry;
    press->position = 0;
    screen.send(message(MessageTag::inbox, InboxBox(std::move(press))));
    opened = screen.actions();
  }
  static ChatState notified() {
    Sample sm = sample();
    add_conversation(sm);
    ActivityEntry entry;
    entry.user = user(2, "Ana Souza");
    entry.kind.tag = ActivityKindTag::notification;
    entry.kind.conversation = id(10);
    entry.kind.message = asked;
    sm.state.activity_entries = {entry};
    sm.state.inbox_open = true;
    return sm.state;
  }
  ChatState& state() { return screen.state(); }
  // A page arrives as the application hands it over, and a frame is drawn.
  ChatAction newest(std::vector<Message> messages) {
    ChatAction a = apply_history_loaded(state(), id(10), std::move(messages), newest_page_size);
    screen.send(message(MessageTag::idle_12, {}));
    return a;
  }
  ChatAction older(MessageId before, std::vector<Message> messages) {
    ChatAction a = apply_older_loaded(state(), id(10), before, std::move(messages));
    screen.send(message(MessageTag::idle_12, {}));
    return a;
  }
  // What the application does with a reveal: the feed scrolls to the row.
  void reveal(const ChatAction& a) {
    ASSERT_EQ(a.tag, ActionTag::reveal_message);
    auto scroll = tk::operation::scroll_to_row("feed", feed_message_key(a.as<MessageRef>().message), tk::Alignment::Center);
    screen.h.operate(*scroll);
    screen.h.frame();
  }
};

TEST(Jump, TheNewestPageHoldingTheMessageHighlightsIt) {
  Jump j;
  ASSERT_EQ(j.opened.size(), 1u);
  EXPECT_EQ(j.opened[0].tag, ActionTag::fetch_newest) << "the conversation loads";
  EXPECT_EQ(j.state().open_conversation, id(10));
  EXPECT_FALSE(j.screen.h.find_id("jump-target")) << "nothing to show yet";

  const ChatAction a = j.newest(page(880, 929));
  EXPECT_FALSE(asks_for(a, ActionTag::fetch_around)) << "it came with the page";
  EXPECT_TRUE(asks_for(a, ActionTag::reveal_message));
  EXPECT_FALSE(j.state().pending_jump);
  EXPECT_EQ(j.state().highlighted_message, asked);
  EXPECT_TRUE(j.screen.h.find_id("jump-target"));
}

TEST(Jump, AnOlderMessageIsFetchedWithItsPageAndHighlighted) {
  Jump j;
  const ChatAction a = j.newest(page(950, 999));
  ASSERT_TRUE(asks_for(a, ActionTag::fetch_around));
  EXPECT_EQ(j.state().scroll_target, asked);
  EXPECT_FALSE(j.state().highlighted_message);
  EXPECT_FALSE(j.screen.h.find_id("jump-target"));

  // The page that ends with it: the feed goes to the message, far above the newest.
  const ChatAction arrived = j.older(asked + 1, page(801, asked));
  EXPECT_EQ(j.state().highlighted_message, asked);
  j.reveal(arrived);
  const auto mark = j.screen.h.find_id("jump-target");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(j.screen.h.find_text("mensagem 900"));
  // Later pages do not pull the feed back to it.
  EXPECT_TRUE(j.older(801, page(701, 800)).is_nothing());
  EXPECT_FALSE(j.screen.h.find_text(tr("Essa mensagem não está mais disponível.")));
}

TEST(Jump, AMessageThatIsGoneSaysSo) {
  Jump j;
  j.newest(page(950, 999));
  // The page that should end with it comes without it: it was deleted.
  j.older(asked + 1, page(801, asked - 1));
  EXPECT_FALSE(j.state().scroll_target);
  EXPECT_FALSE(j.state().highlighted_message);
  EXPECT_FALSE(j.screen.h.find_id("jump-target"));
  EXPECT_TRUE(j.screen.h.find_text(tr("Essa mensagem não está mais disponível.")));
}

TEST(Jump, OpeningAnotherConversationDropsTheJump) {
  Jump j;
  j.screen.send(message(MessageTag::open_dm, id(11)));
  EXPECT_FALSE(j.state().pending_jump);
  const ChatAction a = j.newest(page(880, 929));
  EXPECT_FALSE(asks_for(a, ActionTag::fetch_around));
  EXPECT_FALSE(j.state().highlighted_message) << "the page of a conversation no longer open";
}

// The floating day names the day at the top of the feed: after the find bar
// jumps from today's messages to yesterday's first one, the divider "ONTEM"
// stands at the top and no label covers it with the day left behind.
TEST(Jump, TheFloatingDayFollowsTheFeedToAFoundMessage) {
  Screen screen(loaded_conversation().state, {1000, 700});
  auto to_row = [&](MessageId m, tk::Alignment where) {
    auto scroll = tk::operation::scroll_to_row("feed", feed_message_key(m), where);
    screen.h.operate(*scroll);
    screen.h.frame();
  };
  // Today's messages, a few above the newest.
  to_row(5029, tk::Alignment::Start);
  EXPECT_TRUE(screen.h.find_text("HOJE"));
  EXPECT_FALSE(screen.h.find_text("ONTEM"));

  screen.send(message(MessageTag::find_bar, FindBarMessage{FindBarMessage::Kind::open}));
  screen.send(message(MessageTag::find_bar, FindBarMessage{FindBarMessage::Kind::query, "Bom dia, gente"}));
  bool revealed = false;
  for (const ChatAction& a : screen.actions()) {
    if (a.tag != ActionTag::reveal_message) continue;
    to_row(a.as<MessageRef>().message, tk::Alignment::Center);
    revealed = true;
  }
  ASSERT_TRUE(revealed);
  EXPECT_TRUE(screen.h.find_text("Bom dia, gente! Alguém já terminou o capítulo 12?"));
  EXPECT_TRUE(screen.h.find_text("ONTEM"));
  EXPECT_FALSE(screen.h.find_text("HOJE")) << "today's label over yesterday's messages";
  save_png(screen.h, "feed_found_yesterday");

  // Further into yesterday the label names it.
  to_row(5003, tk::Alignment::Start);
  EXPECT_TRUE(screen.h.find_text("ONTEM"));
  EXPECT_FALSE(screen.h.find_text("HOJE"));
}

// A jump that takes the feed to its oldest end: the divider "ONTEM" stands
// at the top, so no floating label repeats it, whichever row stood at the
// top before.
TEST(Jump, AJumpToTheOldestEndShowsTheDividerAlone) {
  Screen screen(loaded_conversation().state, {1000, 700});
  auto to_row = [&](MessageId m, tk::Alignment where) {
    auto scroll = tk::operation::scroll_to_row("feed", feed_message_key(m), where);
    screen.h.operate(*scroll);
    screen.h.frame();
  };
  auto labels = [&](const std::string& text) {
    std::size_t n = 0;
    for (const auto& command : screen.h.display_list(screen.h.main()).commands()) {
      const auto* drawn = std::get_if<tk::draw::Text>(&command);
      n += drawn && drawn->paragraph && drawn->paragraph.shaped()->text() == text;
    }
    return n;
  };
  to_row(5000, tk::Alignment::Start);  // the oldest end once
  to_row(5030, tk::Alignment::Start);  // today's messages
  ASSERT_EQ(labels("ONTEM"), 0u);
  ASSERT_EQ(labels("HOJE"), 1u) << "the floating label of the row at the top";
  to_row(5002, tk::Alignment::Center);  // as a reply's quote asks
  screen.h.frame();
  EXPECT_EQ(labels("ONTEM"), 1u) << "the divider, and no label over it";
  EXPECT_EQ(labels("HOJE"), 0u);
}

}  // namespace
}  // namespace tegul::chat::views
