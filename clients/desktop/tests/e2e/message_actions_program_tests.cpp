// What a user does with a message in the real program's window, against the
// standalone fake service: a right click opens the message's menu, its "+"
// opens the picker for a reaction whose emoji reaches the service and comes
// back on the message, and "Responder" starts a reply whose request names
// the message it answers. Each step clicks where the twin draws what is to
// be clicked, once the window shows it as the twin does, and leaves a
// screenshot in the build folder.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "display.hpp"
#include "json/value.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

class MessageActions : public Program {
 protected:
  // A click at a point of both, once the window shows there what the twin shows.
  void click_both(tk::Point at) {
    ASSERT_TRUE(shows_as_twin(at));
    ASSERT_TRUE(screen::click(window, at));
    twin->harness->click(at);
    twin->harness->frame();
  }
};

// The id of a message of the fake's first channel, by its text.
std::uint64_t message_id(const FakeTegul& fake, const std::string& text) {
  for (const records::Message& m : fake.messages_in(fake.text_channel().id))
    if (m.content == text) return m.id;
  return 0;
}

TEST_F(MessageActions, ReactsWithThePickerAndRepliesFromTheMenu) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("GET", channel).size() == 1; }));
  const std::string text = "Mensagem 127";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(text);
  }));
  const std::uint64_t id = message_id(twin->fake, text);
  ASSERT_NE(id, 0u);

  // The menu's "+" opens the picker for this message; its first emoji reacts.
  ASSERT_NO_FATAL_FAILURE(open_message_menu(text));
  const auto pick = twin->harness->find_id("menu-pick");
  ASSERT_TRUE(pick);
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_actions_menu.png")));
  ASSERT_NO_FATAL_FAILURE(click_both(pick->center()));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("palette-grid"); }));
  ASSERT_TRUE(twin->chat()->picker_open);
  EXPECT_EQ(twin->chat()->picker_target, 1);
  EXPECT_EQ(twin->chat()->picker_message, id);
  const auto grid = twin->harness->find_id("palette-grid");
  ASSERT_TRUE(grid);
  const tk::Point first_emoji{grid->x + 20, grid->y + 19};
  ASSERT_TRUE(shows_as_twin(first_emoji));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_actions_picker.png")));
  ASSERT_NO_FATAL_FAILURE(click_both(first_emoji));
  const std::string reaction = channel + "/" + std::to_string(id) + "/reactions/%F0%9F%98%80";  // 😀
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("PUT", reaction).empty(); }))
      << "no reaction with the picker's first emoji";
  // The service's word comes back on the message, in the twin as in the window.
  ASSERT_TRUE(twin->wait_for([&] {
    const chat::ChatState* s = twin->chat();
    const auto conversation = s->messages.find(twin->fake.text_channel().id);
    if (s->picker_open || conversation == s->messages.end() || !conversation->second.contains(id)) return false;
    const auto& reactions = conversation->second.at(id).reactions;
    return reactions.size() == 1 && reactions[0].me && reactions[0].emoji == "\xF0\x9F\x98\x80";
  }));
  twin->harness->frame();
  ASSERT_TRUE(shows_as_twin(first_emoji)) << "the window closed its picker too";

  // "Responder" from the menu, then the answer typed and sent.
  ASSERT_NO_FATAL_FAILURE(open_message_menu(text));
  const auto reply = twin->harness->find_text("Responder");
  ASSERT_TRUE(reply);
  ASSERT_NO_FATAL_FAILURE(click_both({reply->x - 20, reply->center().y}));
  ASSERT_TRUE(twin->chat()->reply_to);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Respondendo a"); }));
  const std::string answer = "Boa ideia!";
  ASSERT_NO_FATAL_FAILURE(type_into_composer(answer));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_actions_reply.png")));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", channel).size() == 1; }));
  twin->press_enter();

  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("PUT", reaction).size(), 1u) << "one request for the reaction";
  const auto sent = record->to("POST", channel);
  ASSERT_EQ(sent.size(), 1u) << "one request for the reply";
  auto body = json::parse_value(sent[0].body);
  ASSERT_TRUE(body && body->as_object()) << sent[0].body;
  const json::Value* content = body->as_object()->find("content");
  const json::Value* replied = body->as_object()->find("reply_to_id");
  ASSERT_TRUE(content && content->as_string());
  EXPECT_EQ(*content->as_string(), answer);
  ASSERT_TRUE(replied && replied->as_u64()) << sent[0].body;
  EXPECT_EQ(*replied->as_u64(), id) << "the reply names the message it answers";
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text(answer); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y})) << "the window still answers";
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_actions_sent.png")));
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
