// The program's own time on the road of one message, in process against the
// fake service on loopback: from Enter to the conversation drawn with the
// message as sent, beside the bare loopback round trip of the same request
// (the difference is the program's own time); and from the echo's arrival to
// the conversation drawn again.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app_message/results.hpp"
#include "json/json.hpp"
#include "net/api/endpoints.hpp"
#include "runtime/tests/support.hpp"
#include "net/gateway/frame.hpp"
#include "net/records/gateway.hpp"
#include "road.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tk/widgets.hpp"

namespace tegul::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// One signed-in program for every benchmark, with the first server's channel open.
struct SignedIn {
  SignedIn() {
    road.start();
    road.sign_in_by_typing();
    if (!road.ready() || !road.wait_for([&] { return !shown().empty(); })) std::abort();
  }
  const chat::MessageTree& shown() {
    static const chat::MessageTree none;
    auto found = road.chat()->messages.find(road.fake.text_channel().id);
    return found == road.chat()->messages.end() ? none : found->second;
  }
  // Runs what is ready, without waiting, until `done` holds.
  template <class F>
  void spin(F done) {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      road.harness->settle(std::chrono::milliseconds(0));
      if (Clock::now() > limit) std::abort();
    }
  }
  Road road;
};

SignedIn& signed_in() {
  static SignedIn s;
  return s;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Enter pressed on a typed message, to the conversation drawn with it as sent
// (the answer merged, nothing left waiting).
void BM_EnterToDrawnAsSent(benchmark::State& state) {
  SignedIn& s = signed_in();
  int n = 0;
  for (auto _ : state) {
    const std::string text = "Medida " + std::to_string(++n);
    s.road.harness->click_id("composer-input");
    s.road.harness->type_text(text);
    s.road.harness->frame();
    const auto start = Clock::now();
    s.road.harness->press_key(tk::Key::named(tk::Named::Enter));
    s.spin([&] {
      return s.road.chat()->outbox.entries.empty() && !s.shown().empty() && s.shown().rbegin()->second.content == text;
    });
    s.road.harness->frame();
    state.SetIterationTime(seconds_since(start));
    s.road.harness->release_key(tk::Key::named(tk::Named::Enter));
    s.road.harness->settle(std::chrono::milliseconds(5));  // lets the echo land outside the timing
  }
}
BENCHMARK(BM_EnterToDrawnAsSent)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// The same request's loopback round trip through the program's REST client
// alone (same connection, same thread, same fake service): what is left of
// the road above is the program's own time.
void BM_LoopbackRoundTrip(benchmark::State& state) {
  SignedIn& s = signed_in();
  const json::Uuid channel = s.road.fake.text_channel().id;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto sent = plat::rt::testing::run(
        net::send_message(s.road.app().api, channel, "medida", std::nullopt, json::Uuid::random_v4()));
    state.SetIterationTime(seconds_since(start));
    if (!sent) state.SkipWithError("send failed");
    s.road.harness->settle(std::chrono::milliseconds(5));
  }
}
BENCHMARK(BM_LoopbackRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// Someone else's message arriving on the gateway, read from its frame, to the
// conversation drawn again.
void BM_EchoToRedraw(benchmark::State& state) {
  SignedIn& s = signed_in();
  records::Message m = s.shown().rbegin()->second;
  m.author = s.road.fake.friend_user();
  std::uint64_t id = 1'000'000;
  for (auto _ : state) {
    m.id = ++id;
    m.content = "Eco " + std::to_string(id);
    const std::string frame =
        R"({"op":0,"s":1,"t":"MESSAGE_CREATE","d":)" + json::write(m) + "}";
    const auto start = Clock::now();
    auto payload = net::read_gateway_frame(frame);
    if (!payload) std::abort();
    auto event = records::gateway_payload_parse(payload->op, payload->t, payload->d);
    if (!event) std::abort();
    s.road.harness->deliver(app::gateway_message(std::move(*event)));
    s.road.harness->frame();
    state.SetIterationTime(seconds_since(start));
    s.road.harness->settle(std::chrono::milliseconds(0));
  }
}
BENCHMARK(BM_EchoToRedraw)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace tegul::e2e

BENCHMARK_MAIN();
