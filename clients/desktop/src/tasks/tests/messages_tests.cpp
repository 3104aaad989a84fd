// Editing, deleting, reactions, pins and seen counts.

#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/messages.hpp"

namespace tegul::tasks::testing {
namespace {

// Checks the tasks that edit, delete, react to and pin messages, and the one that asks how many
// people have seen them. A table covers the requests, with attention to how an emoji becomes part
// of a path, and is followed by the reactions that are refused before anything is sent. The last
// test unpacks the seen counts, which travel inside a chat message instead of a payload of their
// own.
class Messages : public TaskTest {};

TEST_F(Messages, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid channel = uuid(channel_id);
  const std::string base = "/api/channels/" + channel_id;
  // The edited text keeps its outer spaces, unlike the names of roles and groups. An emoji is
  // percent-encoded byte by byte, so the four UTF-8 bytes of the thumb become %F0%9F%91%8D. A
  // slash or question mark is encoded too, or it would split the path or start a query.
  expect_requests({
      {[&] { return edit_message_task(client, channel, 42, " texto "); }, "PATCH", base + "/messages/42",
       R"({"content":" texto "})", message_json(42, channel_id), AppMessageKind::message_edited},
      {[&] { return delete_message_task(client, channel, 42); }, "DELETE", base + "/messages/42", "", "",
       AppMessageKind::action_done},
      {[&] { return set_reaction_task(client, true, channel, 42, "👍"); }, "PUT",
       base + "/messages/42/reactions/%F0%9F%91%8D", "", "", AppMessageKind::action_done},
      {[&] { return set_reaction_task(client, false, channel, 42, "👍"); }, "DELETE",
       base + "/messages/42/reactions/%F0%9F%91%8D", "", "", AppMessageKind::action_done},
      {[&] { return set_reaction_task(client, true, channel, 42, "a/b?c"); }, "PUT",
       base + "/messages/42/reactions/a%2Fb%3Fc", "", "", AppMessageKind::action_done},
      {[&] { return set_pin_task(client, true, channel, 42); }, "PUT", base + "/pins/42", "", "",
       AppMessageKind::action_done},
      {[&] { return set_pin_task(client, false, channel, 42); }, "DELETE", base + "/pins/42", "", "",
       AppMessageKind::action_done},
      {[&] { return load_seen_counts_task(client, channel, {41, 42}); }, "POST", base + "/seen-counts",
       R"({"message_ids":[41,42]})", R"({"available":false,"counts":[]})", AppMessageKind::chat},
  });
  // Taken after the table has run, so the comparison below sees only what the refused reactions
  // might add.
  const std::size_t asked = service.requests().size();
  // Encoding cannot help with these: an empty name leaves no segment, and dots are not escaped but
  // resolved as relative path steps. The task refuses them itself with a fixed text.
  for (const std::string emoji : {"", ".", ".."}) {
    EXPECT_EQ(payload<Done>(run_one(set_reaction_task(client, true, channel, 42, emoji))).error().text,
              "Essa reação não pode ser enviada.");
  }
  EXPECT_EQ(service.requests().size(), asked) << "these would name another path";
}

TEST_F(Messages, SeenCountsNameTheirChannelAndFailAsText) {
  sign_in();
  const std::string path = "/api/channels/" + channel_id + "/seen-counts";
  service.queue("POST", path, FakeResponse::json(200, R"({"available":true,"counts":[{"message_id":7,"count":2}]})"));
  const AppMessage got = run_one(load_seen_counts_task(client, uuid(channel_id), {7}));
  ASSERT_TRUE(got.get<app::ChatBox>());
  const chat::ChatMessage& seen = **got.get<app::ChatBox>();
  EXPECT_EQ(seen.tag, chat::MessageTag::seen_counts);
  const auto& counts = std::get<chat::SeenCountsResult>(seen.payload);
  EXPECT_EQ(counts.channel, uuid(channel_id));
  ASSERT_TRUE(counts.counts);
  EXPECT_EQ(counts.counts->counts.at(0).count, 2u);

  // The body is empty, so the wait of 4 s in the text can only come from the Retry-After header.
  service.queue("POST", path, FakeResponse{429, {{"Retry-After", "4"}}, "", FakeResponse::Mode::answer});
  const AppMessage failed = run_one(load_seen_counts_task(client, uuid(channel_id), {7}));
  const auto& refused = std::get<chat::SeenCountsResult>((*failed.get<app::ChatBox>())->payload);
  // After a failure the counts are absent, not zero, and the channel is still named so that the
  // receiver knows which request failed.
  EXPECT_FALSE(refused.counts);
  EXPECT_EQ(refused.error, "Muitas requisições. Tente de novo em 4 s.");
  EXPECT_EQ(refused.channel, uuid(channel_id));
}

}  // namespace
}  // namespace tegul::tasks::testing
