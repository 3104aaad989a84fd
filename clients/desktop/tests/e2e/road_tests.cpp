// The road of one chat message through the whole program in process: signing
// in by typing on the login screen, READY filling the chat screen, a channel's
// history in pages, and signing out.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_message/results.hpp"
#include "road.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

std::string messages_path(const json::Uuid& channel) { return "/api/channels/" + channel.to_string() + "/messages"; }

class RoadTest : public ::testing::Test {
 protected:
  std::shared_ptr<plat::vault::MemoryVault> vault = std::make_shared<plat::vault::MemoryVault>();
  Road road{vault};
  FakeTegul& fake = road.fake;

  const chat::ChatState& chat() { return *road.chat(); }
  std::size_t held_in(const json::Uuid& channel) {
    auto found = chat().messages.find(channel);
    return found == chat().messages.end() ? 0 : found->second.size();
  }
  // The copies of a text in the open channel: on the service, and in the
  // program's conversation.
  std::size_t stored_on_service(const std::string& text) {
    std::size_t n = 0;
    for (const auto& m : fake.messages_in(fake.text_channel().id)) n += m.content == text ? 1 : 0;
    return n;
  }
  std::size_t shown_in_chat(const std::string& text) {
    std::size_t n = 0;
    if (auto found = chat().messages.find(fake.text_channel().id); found != chat().messages.end())
      for (const auto& [id, m] : found->second) n += m.content == text ? 1 : 0;
    return n;
  }
  std::vector<tegul::testing::FakeRequest> sends() {
    return fake.service().requests_to("POST", messages_path(fake.text_channel().id));
  }

  // Signed in with the first server's channel open on its newest page.
  void in_the_channel() {
    road.start();
    road.sign_in_by_typing();
    ASSERT_TRUE(road.ready());
    ASSERT_TRUE(road.wait_for([&] { return held_in(fake.text_channel().id) == 50; }));
    measures().clear();
  }
  // Types in the open conversation's composer and presses Enter.
  void write(const std::string& text) {
    ASSERT_TRUE(road.harness->click_id("composer-input"));
    road.harness->type_text(text);
    road.press_enter();
  }
  // The message shows as one row, delivered: nothing about it is still sending.
  bool shown_once_delivered(const std::string& text) {
    road.harness->frame();
    return road.count_text(text) == 1 && !road.shows_text("enviando…");
  }
  bool waiting_to_retry() {
    return chat().outbox.entries.size() == 1 && chat().outbox.entries.front().state == chat::OutboxState::WaitingRetry;
  }
  // Every attempt of one message carries its one idempotency key and the session's token.
  void expect_one_key(const std::vector<tegul::testing::FakeRequest>& attempts) {
    ASSERT_FALSE(attempts.empty());
    const auto key = attempts.front().header("Idempotency-Key");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 36u) << "a hyphenated UUID";
    for (const auto& a : attempts) {
      EXPECT_EQ(a.header("Idempotency-Key"), key);
      EXPECT_TRUE(a.header("Authorization").value_or("").starts_with("Bearer acesso-"));
    }
  }
};

TEST_F(RoadTest, SigningInByTypingReachesTheChatAndAChannelOpensOnItsNewestPage) {
  road.start();
  road.sign_in_by_typing();
  ASSERT_TRUE(road.ready());
  EXPECT_TRUE(road.shows_id("chat-view"));
  EXPECT_EQ(fake.service().requests_to("POST", "/api/auth/login").size(), 1u);
  EXPECT_EQ(vault->size(), 1u) << "kept signed in: the refresh token is stored";

  ASSERT_EQ(chat().servers.size(), 2u);
  EXPECT_EQ(chat().servers[0].id, fake.server().id);
  EXPECT_EQ(chat().servers[1].id, fake.second_server().id);
  ASSERT_EQ(chat().conversations.size(), 1u);
  EXPECT_EQ(chat().conversations.front().id, fake.direct().id);

  // READY opened the first server, whose channel opens on its newest page;
  // opening it again from the sidebar asks for that page again.
  ASSERT_TRUE(road.wait_for([&] { return held_in(fake.text_channel().id) == 50; }));
  EXPECT_EQ(chat().open_conversation, fake.text_channel().id);
  ASSERT_TRUE(road.harness->click_text("geral"));
  ASSERT_TRUE(road.wait_for(
      [&] { return fake.service().requests_to("GET", messages_path(fake.text_channel().id)).size() == 2; }));
  for (const auto& page : fake.service().requests_to("GET", messages_path(fake.text_channel().id)))
    EXPECT_EQ(page.target, messages_path(fake.text_channel().id) + "?limit=50");
  road.harness->settle(50ms);
  EXPECT_EQ(held_in(fake.text_channel().id), 50u) << "the same page, merged once";
  road.harness->frame();
  EXPECT_TRUE(road.shows_text("Mensagem 130")) << "the newest message shows";

  // Scrolling up to the top of the feed asks for the next page, older than
  // the oldest message held; it is the last one.
  const auto feed = road.harness->find_id("feed");
  ASSERT_TRUE(feed);
  ASSERT_TRUE(road.wait_for([&] {
    road.harness->scroll(feed->center(), {tk::ScrollDelta::Unit::Lines, 0, 40});
    return held_in(fake.text_channel().id) == FakeTegul::channel_history;
  }));
  const auto pages = fake.service().requests_to("GET", messages_path(fake.text_channel().id));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].target, messages_path(fake.text_channel().id) + "?limit=100&before=181");
  EXPECT_TRUE(chat().history_complete.contains(fake.text_channel().id)) << "a short page is the start";
}

TEST_F(RoadTest, ASentMessageIsAnsweredEchoedAndShownOnce) {
  in_the_channel();
  write("Olá, pessoal!");
  ASSERT_TRUE(road.wait_for([&] { return chat().outbox.entries.empty() && shown_in_chat("Olá, pessoal!") == 1; }));
  EXPECT_TRUE(road.wait_for([&] { return shown_once_delivered("Olá, pessoal!"); }));
  // The echo follows the answer; both measures are taken when it arrives.
  ASSERT_TRUE(road.wait_for([&] { return measured("send_to_echo").size() == 1; }));
  EXPECT_FALSE(measured("dispatch_latency").empty());
  road.harness->settle(50ms);
  EXPECT_EQ(shown_in_chat("Olá, pessoal!"), 1u) << "the answer and the echo are one message";
  EXPECT_EQ(stored_on_service("Olá, pessoal!"), 1u);
  ASSERT_EQ(sends().size(), 1u);
  expect_one_key(sends());
  EXPECT_EQ(chat().draft, "") << "the composer is emptied";
  EXPECT_TRUE(shown_once_delivered("Olá, pessoal!"));
  road.save_png("e2e_road_sent.png");
}

TEST_F(RoadTest, AConnectionDroppedDuringTheSendLeavesTheMessageWaitingAndTheRetryKeepsItsKey) {
  in_the_channel();
  // Every attempt is cut until the message waits (the HTTP layer may resend
  // once by itself when a kept connection closes).
  fake.cut_sends(true);
  write("Alguém aí?");
  ASSERT_TRUE(road.wait_for([&] { return waiting_to_retry(); }));
  EXPECT_EQ(chat().outbox.entries.front().content, "Alguém aí?") << "kept with its text, unsent";
  EXPECT_EQ(stored_on_service("Alguém aí?"), 0u);
  EXPECT_EQ(shown_in_chat("Alguém aí?"), 0u);
  road.harness->frame();
  EXPECT_EQ(road.count_text("Alguém aí?"), 1u) << "its row waits in the conversation";
  EXPECT_TRUE(road.shows_text("enviando…"));

  fake.cut_sends(false);
  road.harness->advance(1s);  // the first retry is due after a second
  ASSERT_TRUE(road.wait_for([&] { return chat().outbox.entries.empty() && shown_in_chat("Alguém aí?") == 1; }));
  ASSERT_TRUE(road.wait_for([&] { return measured("send_to_echo").size() == 1; }));
  EXPECT_TRUE(road.wait_for([&] { return shown_once_delivered("Alguém aí?"); }));
  EXPECT_EQ(stored_on_service("Alguém aí?"), 1u);
  ASSERT_GE(sends().size(), 2u);
  expect_one_key(sends());
}

TEST_F(RoadTest, AnAnswerLostAfterTheServiceStoredTheMessageStillGivesOneMessage) {
  in_the_channel();
  fake.cut_sends(true, true);
  write("Chegou?");
  // The service stored it and echoed it; the program never read the answer.
  ASSERT_TRUE(road.wait_for([&] { return waiting_to_retry() && shown_in_chat("Chegou?") == 1; }));
  EXPECT_EQ(stored_on_service("Chegou?"), 1u);

  fake.cut_sends(false);
  road.harness->advance(1s);
  ASSERT_TRUE(road.wait_for([&] { return chat().outbox.entries.empty(); }));
  road.harness->settle(50ms);
  EXPECT_EQ(stored_on_service("Chegou?"), 1u) << "the same key stores nothing twice";
  EXPECT_EQ(shown_in_chat("Chegou?"), 1u);
  EXPECT_TRUE(road.wait_for([&] { return shown_once_delivered("Chegou?"); }));
  ASSERT_GE(sends().size(), 2u);
  expect_one_key(sends());
}

// A session that expires while a message waits to be sent keeps it: the
// login screen shows, and the same user's next sign-in sends it, once, with
// the key it had.
TEST_F(RoadTest, AnExpiredSessionKeepsItsUnsentMessageForTheNextSignIn) {
  in_the_channel();
  fake.cut_sends(true);
  write("Ainda vai?");
  ASSERT_TRUE(road.wait_for([&] { return waiting_to_retry(); }));
  fake.cut_sends(false);
  fake.expire_sessions();
  ASSERT_TRUE(road.wait_for([&] { return road.shows_id("login-view"); }));
  EXPECT_EQ(stored_on_service("Ainda vai?"), 0u);

  road.sign_in_by_typing();
  ASSERT_TRUE(road.ready());
  ASSERT_TRUE(road.wait_for([&] { return stored_on_service("Ainda vai?") == 1 && chat().outbox.entries.empty(); }));
  road.harness->settle(50ms);
  EXPECT_EQ(stored_on_service("Ainda vai?"), 1u);
  ASSERT_GE(sends().size(), 2u);
  expect_one_key(sends());
}

// Signing out leaves nothing to restore, whether or not the session was kept;
// the service is told with the session's own token. (The Secret Service
// itself is the real program's, in the program tests.)
class SignOut : public RoadTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool stored() { return vault->read("tegul", "refresh_token").has_value(); }
};

TEST_P(SignOut, LeavesNothingInTheVault) {
  const bool keep = GetParam();
  road.start();
  road.sign_in_by_typing(keep);
  ASSERT_TRUE(road.ready());
  EXPECT_EQ(stored(), keep);

  road.harness->deliver(app::chat_message(chat::ChatMessage{chat::MessageTag::sign_out, {}}));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_id("login-view"); }));
  ASSERT_TRUE(
      road.wait_for([&] { return !fake.service().requests_to("POST", "/api/users/@me/logout").empty(); }));
  const auto logout = fake.service().requests_to("POST", "/api/users/@me/logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_TRUE(logout[0].header("Authorization").value_or("").starts_with("Bearer acesso-"));
  EXPECT_TRUE(road.wait_for([&] { return !stored(); }));
  EXPECT_EQ(vault->size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(KeptOrNot, SignOut, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Kept" : "NotKept"); });

}  // namespace
}  // namespace tegul::e2e
