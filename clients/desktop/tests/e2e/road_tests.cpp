// The road of one chat message through the whole program in process: signing
// in by typing on the login screen, READY filling the chat screen, a channel's
// history in pages, and signing out.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/results.hpp"
#include "road.hpp"
#include "screens/chat/message.hpp"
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
