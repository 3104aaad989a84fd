// What the task frame adds to a request: the outbox's send made directly, as
// a toolkit task run where it was started, and as a toolkit task on the task
// thread (two thread hops), all against the fake service on loopback. The
// differences are the frame's own cost.

#include <benchmark/benchmark.h>

#include <any>

#include "fake_service.hpp"
#include "net/api/endpoints.hpp"
#include "runtime/tests/support.hpp"
#include "tasks/conversation.hpp"

namespace tegul::tasks {
namespace {

using tegul::testing::FakeResponse;

const char* channel_text = "11111111-2222-4333-8444-555555555555";

class NullStore final : public net::SessionStore {
 public:
  std::optional<std::string> load() override { return std::nullopt; }
  void save(std::string_view) override {}
  void remove() override {}
};

class Collector final : public tk::Emitter {
 public:
  void deliver(std::any value) override { delivered = value.has_value(); }
  void finish() override { finished = true; }
  bool is_closed() const override { return false; }
  bool delivered = false;
  bool finished = false;
};

// Starts the toolkit task as the toolkit would and waits for its message.
bool run_task(const AppTask& task) {
  auto collector = std::make_shared<Collector>();
  task.node()->start(collector);
  tegul::testing::pump_until([&] { return collector->finished; }, "the task to end");
  return collector->delivered;
}

// Made before the fake service: its sockets need the application object.
struct WithApp {
  WithApp() { plat::rt::testing::app(); }
};

struct Setup : private WithApp {
  Setup() {
    service.on("POST", std::string("/api/channels/") + channel_text + "/messages",
               FakeResponse::json(201, R"({"id":9,"channel_id":")" + std::string(channel_text) +
                                           R"(","author":{"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana",)"
                                           R"("display_name":"Ana","avatar_url":null,"status":"online"},"content":"olá",)"
                                           R"("message_type":0,"attachments":[],"created_at":"2026-12-17T10:00:00Z"})"));
    client = net::api_client_new(service.base_url(), std::make_shared<NullStore>());
    plat::rt::testing::run(net::api_tokens_set(client, net::TokenPair{"A", "R"}));
  }
  chat::OutboxSend entry() const {
    const json::Uuid channel = *json::Uuid::parse(channel_text);
    return {std::nullopt, "olá", 1, channel, json::Uuid::random_v4()};
  }
  tegul::testing::FakeService service;
  net::ApiClient client;
};

void BM_SendDirect(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    chat::OutboxSend e = setup.entry();
    auto sent = plat::rt::testing::run(net::send_message(setup.client, e.channel_id, e.content, e.reply_to, e.nonce));
    if (!sent) state.SkipWithError("send failed");
  }
}
BENCHMARK(BM_SendDirect)->Unit(benchmark::kMicrosecond);

void BM_SendTaskWhereStarted(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    if (!run_task(outbox_send_task(setup.client, setup.entry(), tk::Instant{}))) state.SkipWithError("no message");
  }
}
BENCHMARK(BM_SendTaskWhereStarted)->Unit(benchmark::kMicrosecond);

void BM_SendTaskOnTaskThread(benchmark::State& state) {
  Setup setup;
  TaskThread thread;
  for (auto _ : state) {
    if (!run_task(outbox_send_task(setup.client, setup.entry(), tk::Instant{}))) state.SkipWithError("no message");
  }
}
BENCHMARK(BM_SendTaskOnTaskThread)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tegul::tasks

BENCHMARK_MAIN();
