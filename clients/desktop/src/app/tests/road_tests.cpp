// The road of one chat message through the core: the gateway's events on the
// chat screen, the send answer with its retries, and the two measures of
// delivery.
#include <gtest/gtest.h>

#include "app/send.hpp"
#include "app_fixture.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/update.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using net::ServiceError;
namespace ev = records::event;

json::Time utc_now() { return json::Time{1'000, 500'000'000}; }

// `nanos` is the part below a second: 1'000 and 250'000'000 make 1000.25 s.
records::Message at(records::Message m, std::int64_t seconds, std::uint32_t nanos) {
  m.created_at = json::Time{seconds, nanos};
  return m;
}

ev::MessageCreate create(records::Message m) { return {std::make_unique<records::Message>(std::move(m))}; }

// Walks a send through the outbox by hand: queue() makes the entry and takes it, answer() hands in
// whatever result the test wants, and entry() shows what became of it.
class Road : public AppTest {
 protected:
  chat::ChatState& chat_of_one() {
    chat::ChatState& c = sign_in(1);
    c.utc_now = &utc_now;
    return c;
  }
  // Queues a typed message and takes it as the send pump does.
  chat::OutboxSend queue(std::string text) {
    chat().draft = std::move(text);
    chat::chat_update(chat(), {chat::MessageTag::send, {}});
    // This takes the entry as well as reading it, which is why the retry tests call it again after
    // each wait, before handing in the next answer.
    auto next = chat::outbox_next_to_send(chat().outbox);
    EXPECT_TRUE(next);
    return *next;
  }
  // The local id ties the result to its outbox entry, and `started` is the instant the echo is
  // measured from. The task is returned so that delay_of can look for a retry in it.
  tk::Task<AppMessage> answer(const chat::OutboxSend& sent, ServiceResult<records::Message> result, tk::Instant started) {
    return deliver(with_payload(AppMessageKind::send_finished, tasks::SendFinished{std::move(result), started, sent.local_id}));
  }
  // Needs an entry in the queue: front() of an empty one is undefined.
  const chat::OutboxEntry& entry() { return chat().outbox.entries.front(); }
};

// Reads the wait out of the task without running it, so nothing sleeps. No delay in the task means
// that no retry is planned.
std::optional<std::chrono::nanoseconds> delay_of(const tk::Task<AppMessage>& task) {
  for (const tk::Action* a : task.actions())
    if (const auto* d = std::get_if<tk::DelayCommand>(a)) return d->duration;
  return std::nullopt;
}

TEST_F(Road, ANewMessageMeasuresItsDispatchLatency) {
  chat_of_one();
  // 1000.5 s now: 250 ms and 1.25 s ago, and a clock running behind the service.
  gateway(create(at(message(id(10), 1, user(2)), 1'000, 250'000'000)));
  gateway(create(at(message(id(10), 2, user(2)), 999, 250'400'000)));
  gateway(create(at(message(id(10), 3, user(2)), 1'002, 0)));
  // The second is 1000.5 − 999.2504 = 1.2496 s, cut to 1,249 whole milliseconds. The third would
  // be −1,500 ms and counts as 0.
  EXPECT_EQ(measured("dispatch_latency"), (std::vector<double>{250, 1'249, 0}));
  EXPECT_EQ(chat().messages[id(10)].size(), 3u);
  EXPECT_TRUE(measured("send_to_echo").empty()) << "nobody else's message is an echo";
}

// The answer and the echo carry the same message id, 500 and then 501, and that pairs them.
// Whichever comes first has its instant kept until the other arrives.
TEST_F(Road, TheEchoIsMeasuredFromTheSendWhicheverArrivesFirst) {
  chat_of_one();
  const tk::Instant started = clock.at;
  const records::Message own = at(message(id(10), 500, chat().own_user, "oi"), 1'000, 0);

  // The echo first: measured when the answer arrives.
  const chat::OutboxSend first = queue("oi");
  clock.at += 120ms;
  gateway(create(own));
  EXPECT_TRUE(measured("send_to_echo").empty());
  clock.at += 30ms;
  answer(first, own, started);
  // 120 and not 150: the measure ends when the echo arrived, so the 30 ms until the answer are
  // left out.
  EXPECT_EQ(measured("send_to_echo"), std::vector<double>{120});
  EXPECT_TRUE(chat().outbox.entries.empty());
  EXPECT_EQ(chat().messages[id(10)].size(), 1u) << "one copy, whichever came second";

  // The answer first: measured when the echo arrives.
  const tk::Instant second_started = clock.at;
  const chat::OutboxSend second = queue("de novo");
  records::Message again = at(message(id(10), 501, chat().own_user, "de novo"), 1'000, 0);
  clock.at += 40ms;
  answer(second, again, second_started);
  EXPECT_EQ(measured("send_to_echo").size(), 1u);
  clock.at += 45ms;
  gateway(create(again));
  // 40 ms until the answer and 45 more until the echo make 85.
  EXPECT_EQ(measured("send_to_echo"), (std::vector<double>{120, 85}));
  EXPECT_EQ(chat().messages[id(10)].size(), 2u);
}

TEST_F(Road, UnmatchedSendsAreForgottenWhenTheirMapFills) {
  // None of these finds an echo waiting, so each one stores its instant and returns nothing.
  for (std::uint64_t i = 1; i <= 64; ++i) EXPECT_FALSE(echo_match_send(app, i, clock.at));
  EXPECT_EQ(app.echo_sent_at.size(), 64u);
  EXPECT_FALSE(echo_match_send(app, 65, clock.at));
  EXPECT_EQ(app.echo_sent_at.size(), 1u) << "the 65th empties the map first";
  EXPECT_FALSE(echo_match_gateway(app, 1, clock.at + 1s)) << "the older sends are never measured";
  EXPECT_EQ(echo_match_gateway(app, 65, clock.at + 2s), std::chrono::nanoseconds(2s));
  // An echo stamped before its send counts as no time at all.
  EXPECT_FALSE(echo_match_gateway(app, 66, clock.at));
  // The echo came at clock.at and the send is stamped a second later, so the difference of −1 s is
  // raised to 0.
  EXPECT_EQ(echo_match_send(app, 66, clock.at + 1s), std::chrono::nanoseconds(0));
}

// "Tentar agora" on the reconnect banner connects the gateway again; the
// answers and waits of the sends already under way still count.
TEST_F(Road, TryingTheConnectionAgainKeepsTheSendsUnderWay) {
  chat_of_one();
  const chat::OutboxSend sent = queue("oi");
  // Taken before the reconnect, since that is the generation the answers already on their way
  // would carry.
  const std::uint64_t generation = app.chat_generation;
  chat().connection_state = 2;
  chat().reconnect = chat::Reconnect{1, 4};
  settle(app, app_update(app, chat_message({chat::MessageTag::reconnect_now, {}})));

  deliver(boxed(with_payload(AppMessageKind::send_finished,
                             tasks::SendFinished{tl::unexpected(ServiceError::network("caiu")), clock.at, sent.local_id}),
                generation));
  EXPECT_EQ(entry().state, chat::OutboxState::WaitingRetry) << "the answer of the send made before is heard";
  deliver(boxed(AppMessage{AppMessageKind::retry_due, sent.local_id}, generation));
  EXPECT_EQ(entry().state, chat::OutboxState::Queued) << "and its wait ends, so the queue moves on";
  EXPECT_TRUE(chat::outbox_next_to_send(chat().outbox));
}

TEST_F(Road, AFailedSendWaitsOnItsScheduleThenFails) {
  chat_of_one();
  const chat::OutboxSend sent = queue("oi");
  const tk::Instant started = clock.at;
  // Three network failures are retried, after 1, 2 and 4 s. The fourth, after the loop, gets no
  // delay and the entry fails.
  for (auto wait : {1s, 2s, 4s}) {
    const auto retry = answer(sent, tl::unexpected(ServiceError::network("caiu")), started);
    EXPECT_EQ(delay_of(retry), std::chrono::nanoseconds(wait));
    EXPECT_EQ(entry().state, chat::OutboxState::WaitingRetry);
    EXPECT_FALSE(chat::outbox_next_to_send(chat().outbox)) << "nothing else is sent while it waits";
    deliver(AppMessage{AppMessageKind::retry_due, sent.local_id});
    EXPECT_EQ(entry().state, chat::OutboxState::Queued);
    // Not only a check: it takes the entry again, so that the next round's answer belongs to a
    // send under way.
    ASSERT_TRUE(chat::outbox_next_to_send(chat().outbox));
  }
  EXPECT_FALSE(delay_of(answer(sent, tl::unexpected(ServiceError::network("caiu")), started)));
  EXPECT_EQ(entry().state, chat::OutboxState::Failed);
  EXPECT_EQ(entry().error_text, "Sem conexão com o servidor. Confira sua internet e tente de novo.");
  // A wait that ends late must not bring a failed entry back into the queue.
  deliver(AppMessage{AppMessageKind::retry_due, sent.local_id});
  EXPECT_EQ(entry().state, chat::OutboxState::Failed) << "only a waiting entry goes back";
}

TEST_F(Road, RetriesWhileReconnectingAndRateLimitsFollowTheirOwnRules) {
  chat_of_one();
  const chat::OutboxSend sent = queue("oi");
  chat().connection_state = 2;
  // Five rounds are more than the three retries an ordinary network failure gets, so the entry
  // would have failed by now if they were counted. The wait also stays at 4 s instead of growing.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(delay_of(answer(sent, tl::unexpected(ServiceError::network("caiu")), clock.at)),
              std::chrono::nanoseconds(4s));
    EXPECT_EQ(entry().network_retries, 0u) << "reconnecting spends no retry";
    deliver(AppMessage{AppMessageKind::retry_due, sent.local_id});
    chat::outbox_next_to_send(chat().outbox);
  }
  // The service names the wait itself: 7 s and 500,000,000 ns make 7.5 s. It is counted apart from
  // the network retries.
  EXPECT_EQ(delay_of(answer(sent, tl::unexpected(ServiceError::rate_limited(7, 500'000'000)), clock.at)),
            std::chrono::nanoseconds(7'500ms));
  EXPECT_EQ(entry().rate_limit_retries, 1u);
  deliver(AppMessage{AppMessageKind::retry_due, sent.local_id});
  chat::outbox_next_to_send(chat().outbox);
  // A refusal from the service is final at once, and its own text is shown.
  EXPECT_FALSE(delay_of(answer(sent, tl::unexpected(ServiceError::server("Texto longo demais.")), clock.at)));
  EXPECT_EQ(entry().state, chat::OutboxState::Failed);
  EXPECT_EQ(entry().error_text, "Texto longo demais.");
}

TEST_F(Road, AnAnswerAfterTheChatScreenIsGoneChangesNothingButAnExpiredSession) {
  chat_of_one();
  const chat::OutboxSend sent = queue("oi");
  // The entry was removed meanwhile: the service's message still lands.
  chat().outbox.entries.clear();
  answer(sent, at(message(id(10), 9, chat().own_user, "oi"), 1'000, 0), clock.at);
  EXPECT_EQ(chat().messages[id(10)].size(), 1u);

  // The chat state goes with its screen, so chat() is of no use from here on. `sent` is a copy and
  // still gives the local id.
  app.screen = screen::Login{login::login_state_fresh()};
  answer(sent, tl::unexpected(ServiceError::network("caiu")), clock.at);
  EXPECT_FALSE(login_screen(app)->error);
  // An expired session concerns the account and not the message, so the login screen has to tell
  // it.
  answer(sent, tl::unexpected(ServiceError::session_expired()), clock.at);
  EXPECT_EQ(login_screen(app)->error, "Sessão expirada. Entre novamente.");
}

}  // namespace
}  // namespace tegul::app
