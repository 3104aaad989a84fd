// The client-side cost of one REST request (encode, send, decode) against the
// fake service on loopback, its parts on their own, and the gateway's
// dispatch rate in events per second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "fake_service.hpp"
#include "net/api/bodies.hpp"
#include "net/api/request.hpp"
#include "net/gateway/events.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::net {
namespace {

using tegul::testing::FakeResponse;

// Holds no session: load() finds nothing and saves are dropped, so a run neither depends on nor
// leaves stored tokens.
class NullStore final : public SessionStore {
 public:
  std::optional<std::string> load() override { return std::nullopt; }
  void save(std::string_view) override {}
  void remove() override {}
};

// Gives one message as JSON text in which only the id varies; the round trip, the decoding and the
// gateway benchmarks all use it, so changing its size or fields shifts all their figures.
std::string message_json(int i) {
  return R"({"id":)" + std::to_string(i) +
         R"(,"channel_id":"11111111-2222-4333-8444-555555555555","author":{"id":"0a1b2c3d-0000-4000-8000-000000000001",)"
         R"("username":"ana","display_name":"Ana","avatar_url":null,"status":"online"},"content":"uma mensagem de teste com )"
         R"(algum texto","message_type":0,"attachments":[],"created_at":"2026-12-17T10:00:00Z","edited_at":null,)"
         R"("reactions":[{"emoji":"👍","count":3,"me":true}]})";
}

// Sets a fixed token pair directly, so the client can send authorised requests without a login
// exchange first.
ApiClient signed_in(const std::string& base) {
  ApiClient client = api_client_new(base, std::make_shared<NullStore>());
  plat::rt::testing::run(api_tokens_set(client, TokenPair{"A", "R"}));
  return client;
}

// The fake service, the client and the parsed channel id are made before the loop, so their cost
// stays out of the measured time.
void BM_RestRequestRoundTrip(benchmark::State& state) {
  plat::rt::testing::app();
  tegul::testing::FakeService service;
  service.on("POST", "/api/channels/11111111-2222-4333-8444-555555555555/messages",
             FakeResponse::json(200, message_json(1)));
  ApiClient client = signed_in(service.base_url());
  Uuid channel = *Uuid::parse("11111111-2222-4333-8444-555555555555");
  for (auto _ : state) {
    // Built anew in each iteration because the request takes the body by move; building it is
    // therefore part of the measured cost.
    json::Value body = write_message_send_body({"olá, mundo", 42, {}});
    auto got = plat::rt::testing::run(api_request_keyed<records::Message>(
        client, "POST", "/api/channels/" + channel.to_string() + "/messages", std::move(body), "k"));
    if (!got) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestRequestRoundTrip)->Unit(benchmark::kMicrosecond);

// Times both building the JSON value and writing it as text, with no request sent.
void BM_EncodeMessageBody(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = json::to_text(write_message_send_body({"olá, mundo", 42, {}}));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_EncodeMessageBody);

// The answer is filled once by hand and decoded again in each iteration, so no network or event
// loop time is counted.
void BM_DecodeMessageAnswer(benchmark::State& state) {
  HttpAnswer answer;
  answer.status = 200;
  answer.body = message_json(1);
  for (auto _ : state) {
    auto got = api_decode<records::Message>(answer);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_DecodeMessageAnswer);

// Events from the gateway's socket to the application's channel.
void BM_GatewayDispatch(benchmark::State& state) {
  plat::rt::testing::app();
  const int batch = static_cast<int>(state.range(0));
  tegul::testing::FakeService service;
  tegul::testing::FakeGateway gateway;
  ApiClient client = signed_in(service.base_url());
  auto [tx, rx] = plat::rt::channel<records::GatewayEvent>(64);
  auto supervisor = plat::rt::spawn(gateway_supervisor(gateway.url(), client, std::move(tx)));
  // Timing must not start until the client has connected and sent its first frame; otherwise the
  // connection's setup would count as dispatch time.
  tegul::testing::pump_until([&] { return gateway.connections() == 1 && !gateway.connection(0).received().empty(); },
                             "identify");
  std::vector<std::string> frames;
  for (int i = 0; i < batch; ++i) {
    // Sequence numbers start at 1, and each iteration sends the same frames again, so the
    // measurement relies on repeated numbers still being delivered.
    frames.push_back(R"({"op":0,"s":)" + std::to_string(i + 1) + R"(,"t":"MESSAGE_CREATE","d":)" + message_json(i) + "}");
  }
  for (auto _ : state) {
    for (const auto& f : frames) gateway.connection(0).send_text(f);
    int received = 0;
    // The channel holds 64 events and a batch is 256, so it has to be drained while the event loop
    // is pumped, not after. The wait ends only on the exact count.
    tegul::testing::pump_until([&, &rx = rx] {
      while (rx.try_recv()) ++received;
      return received == batch;
    }, "the batch of events");
  }
  state.SetItemsProcessed(state.iterations() * batch);
  // The supervisor is stopped and the event loop pumped once more while the gateway, service and
  // client it works with still exist.
  supervisor.abort();
  tegul::testing::pump();
}
BENCHMARK(BM_GatewayDispatch)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tegul::net

BENCHMARK_MAIN();
