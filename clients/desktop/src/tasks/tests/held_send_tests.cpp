// A message the service holds without a word: the client gives its send up
// once the idle limit passes with nothing moving, the outbox waits its turn
// and sends it again under the same idempotency key, and the answer to that
// one takes it out of the outbox.

#include "fake_service.hpp"
#include "net/api/http.hpp"
#include "runtime/clock.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/state.hpp"
#include "support.hpp"
#include "tasks/conversation.hpp"

namespace tegul::tasks::testing {
namespace {

// Follows one chat message from the outbox through a lost send to a stored one. The client is
// rebuilt on a virtual clock, so the idle limit passes by advancing that clock and not by real
// waiting. The outbox hands out an entry, outbox_send_task sends it, and apply_send_finished
// brings the result back into the chat state, which either asks for a retry or removes the entry.
// The steps depend on their order, since a lost entry is not handed out again until
// outbox_retry_due has been called for it.
TEST_F(TaskTest, ASendHeldPastTheIdleLimitIsGivenUpAndSentAgainUnderTheSameKey) {
  plat::rt::VirtualClock clock;
  client = net::api_client_new(service.base_url(), store, net::http_client_build(&clock));
  sign_in();
  records::UserProfile own;
  own.id = uuid("0a1b2c3d-0000-4000-8000-000000000001");
  chat::ChatState chat = chat::chat_new(own, settings::Settings{});
  const json::Uuid channel = uuid(channel_id);
  ASSERT_TRUE(chat::send_queue_push(chat.outbox, channel, "oi", std::nullopt));
  const std::optional<chat::OutboxSend> first = chat::outbox_next_to_send(chat.outbox);
  ASSERT_TRUE(first);

  const std::string path = "/api/channels/" + channel_id + "/messages";
  service.on("POST", path, FakeResponse::held());
  Started held = start_task(outbox_send_task(client, *first, tk::Instant{}));
  // The clock must not move before the service has the request, or the time would pass before
  // there was a send to give up.
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the held send");
  clock.advance(net::main_idle_limit - std::chrono::seconds(1));
  tegul::testing::pump();
  EXPECT_FALSE(held.finished()) << "held, but not yet for a whole limit with nothing moving";
  // Together with the step above this makes two limits less one second, so a whole limit has
  // passed with nothing moving.
  clock.advance(net::main_idle_limit);
  tegul::testing::pump_until([&] { return held.finished(); }, "the send given up");
  ASSERT_EQ(held.messages().size(), 1u);
  SendFinished lost = payload<SendFinished>(held.messages().front());
  ASSERT_FALSE(lost.result);
  EXPECT_EQ(lost.result.error().kind, Kind::Network);

  const std::optional<chat::RetryDelay> wait = chat::apply_send_finished(chat, lost.sequence, std::move(lost.result));
  ASSERT_TRUE(wait) << "a lost send is tried again";
  EXPECT_FALSE(chat::outbox_next_to_send(chat.outbox)) << "not before its wait";
  // Takes the place of the retry timer: the delay in wait is not sat out, the outbox is simply
  // told that it has passed for this entry.
  chat::outbox_retry_due(chat.outbox, first->local_id);
  const std::optional<chat::OutboxSend> again = chat::outbox_next_to_send(chat.outbox);
  ASSERT_TRUE(again);

  service.on("POST", path, FakeResponse::json(201, message_json(90, channel_id, "oi")));
  SendFinished stored = payload<SendFinished>(run_one(outbox_send_task(client, *again, tk::Instant{})));
  ASSERT_TRUE(stored.result) << stored.result.error().debug();
  // No delay comes back this time, which means there is nothing left to retry.
  EXPECT_FALSE(chat::apply_send_finished(chat, stored.sequence, std::move(stored.result)));
  EXPECT_TRUE(chat.outbox.entries.empty());

  const auto sends = service.requests_to("POST", path);
  ASSERT_EQ(sends.size(), 2u);
  // Checked first because two missing headers would also compare equal.
  ASSERT_TRUE(sends[0].header("Idempotency-Key"));
  EXPECT_EQ(sends[0].header("Idempotency-Key"), sends[1].header("Idempotency-Key"));
  EXPECT_EQ(sends[0].body, sends[1].body);
}

}  // namespace
}  // namespace tegul::tasks::testing
