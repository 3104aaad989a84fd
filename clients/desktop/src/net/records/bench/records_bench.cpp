// Reads a page of 100 messages and a large READY payload, once straight
// from the answer's text and once through a parsed value (as gateway frames
// are read), and reports records per second and bytes per second.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "json/json.hpp"
#include "net/records/gateway.hpp"
#include "net/records/lists.hpp"

namespace {

using namespace tegul::records;

// The quotes are part of the result, so templates insert it without quotes of their own. `n` fills
// the last 12 hex digits: 255 ends in 0000000000ff.
std::string uuid(unsigned n) { return fmt::format("\"6f1c0b52-8d0e-4c39-9a57-{:012x}\"", n); }

// Doubled braces are literal braces to fmt. The avatar argument brings its own quotes because it
// may also be a bare null, as it is when n is a multiple of 3.
std::string user(unsigned n) {
  return fmt::format(R"({{"id":{},"username":"pessoa{}","display_name":"Pessoa número {}","avatar_url":{},"status":"{}"}})",
                     uuid(n), n, n, n % 3 ? fmt::format("\"https://tegul.example/avatars/{}.webp\"", n) : "null",
                     n % 2 ? "online" : "idle");
}

// Everything follows from `n`, so the page has the same bytes in each run. The seconds spill into
// minutes, so n = 99 is stamped 12:01:39; from n = 3600 on the minute would pass 59. Every fourth
// message has an attachment, and the authors repeat after seven.
std::string message(unsigned n) {
  // The template leaves the object open so that the optional reply can be appended; the last line
  // of the function closes it.
  std::string out = fmt::format(
      R"({{"id":{},"channel_id":{},"author":{},"content":"Mensagem {} com um pouco de texto, um link https://tegul.example/x e um emoji :gato:","message_type":0,"attachments":[{}],"created_at":"2024-05-01T12:{:02}:{:02}.123456Z","edited_at":null,"pinned":{},"reactions":[{{"emoji":"like","count":{},"me":true}},{{"emoji":"c:6f1c0b52-8d0e-4c39-9a57-{:012x}","count":1,"me":false}}])",
      1000000 + n, uuid(1), user(n % 7), n,
      n % 4 ? "" : fmt::format(R"({{"id":{},"filename":"foto{}.png","content_type":"image/png","size_bytes":{},"url":"/api/attachments/{}"}})",
                               uuid(500 + n), n, 12345 + n, n),
      n / 60, n % 60, n % 10 == 0 ? "true" : "false", n % 5 + 1, 900u);
  // Replies point to the message before: n = 3 has id 1000003 and answers 1000002.
  if (n % 3 == 0) out += fmt::format(R"(,"reply_to":{{"message_id":{},"author_id":{},"author_name":"Ana","content":"antes"}})", 999999 + n, uuid(2));
  return out + "}";
}

// The two message benchmarks check for exactly 100 records and report that number, so change all
// of them together.
std::string message_page() {
  std::string out = "[";
  for (unsigned i = 0; i < 100; ++i) {
    if (i) out += ',';
    out += message(i);
  }
  return out + "]";
}

// These counts drive both the generator and the record total that is reported, which keeps the
// rate true when they change.
constexpr unsigned ready_guilds = 60;
constexpr unsigned ready_channels = 240;

std::string ready_payload() {
  std::string out = R"({"session_id":"a1b2c3","user":)" + user(1) + R"(,"guilds":[)";
  for (unsigned i = 0; i < ready_guilds; ++i) {
    // The template holds the leading 0 of the month, so `i % 9 + 1` has to stay one digit: i = 8
    // gives 09 and i = 9 gives 01 again.
    out += fmt::format(R"({}{{"id":{},"name":"Servidor {}","owner_id":{},"icon_url":"/icons/{}.png","member_count":{},"created_at":"2023-0{}-01T10:00:00Z","banner_url":null}})",
                       i ? "," : "", uuid(10000 + i), i, uuid(i % 9), i, 10 + i * 7, i % 9 + 1);
  }
  out += R"(],"private_channels":[)";
  for (unsigned i = 0; i < ready_channels; ++i) {
    // Conversation i has users i and i + 1, so neighbouring conversations share one. Every fifth
    // has channel type 4, the rest 3.
    out += fmt::format(
        R"({}{{"id":{},"guild_id":null,"name":"","channel_type":{},"position":0,"parent_id":null,"topic":null,"created_at":"2024-02-02T08:00:00Z","recipients":[{},{}],"owner_id":null,"last_message":{{"id":{},"author_id":{},"content":"até amanhã!","created_at":"2024-05-01T12:00:00Z","has_attachment":false}},"voice_permissions":31}})",
        i ? "," : "", uuid(20000 + i), i % 5 ? 3 : 4, user(i), user(i + 1), 2000000 + i, uuid(i));
  }
  out += R"(],"mutes":[)";
  // The targets are the ids of the first 20 conversations above, so each mute refers to a channel
  // in the same payload.
  for (unsigned i = 0; i < 20; ++i) out += fmt::format(R"({}{{"target_id":{},"target_type":"channel"}})", i ? "," : "", uuid(20000 + i));
  return out + "]}";
}

void report(benchmark::State& state, std::size_t bytes, std::size_t records) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  // kIsRate divides the total by the elapsed time, so the total over all rounds is passed: 10
  // rounds of 100 messages give 1000.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * records), benchmark::Counter::kIsRate);
}

void MessagePageFromText(benchmark::State& state) {
  const std::string page = message_page();
  for (auto _ : state) {
    auto r = tegul::json::read_document<std::vector<Message>>(page);
    // The size check catches a read that succeeds with too few records. The error text is touched
    // only when there is an error.
    if (!r || r->size() != 100) state.SkipWithError(r ? "short page" : r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  report(state, page.size(), 100);
}

// Times the parse and the conversion together, so the difference from MessagePageFromText is the
// price of the detour through a value.
void MessagePageFromValue(benchmark::State& state) {
  const std::string page = message_page();
  for (auto _ : state) {
    auto v = tegul::json::parse_value(page);
    auto r = tegul::json::from_value<std::vector<Message>>(std::move(*v));
    if (!r || r->size() != 100) state.SkipWithError(r ? "short page" : r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  report(state, page.size(), 100);
}

// Records in READY: the payload, the user, the servers and the conversations
// with their two recipients and last message.
constexpr std::size_t ready_records = 2 + ready_guilds + ready_channels * 4;

void ReadyFromText(benchmark::State& state) {
  const std::string ready = ready_payload();
  for (auto _ : state) {
    auto r = tegul::json::read_document<ReadyPayload>(ready);
    if (!r) state.SkipWithError("READY did not read");
    benchmark::DoNotOptimize(r);
  }
  // Counts 1022 records a round: 2 + 60 + 240 * 4. The 20 mutes are in the bytes but not in this
  // number.
  report(state, ready.size(), ready_records);
}

// As the gateway reads it: the frame's payload parsed once, then the
// dispatch reads its copy as the READY event and once more for the mutes.
void ReadyFromValue(benchmark::State& state) {
  const std::string ready = ready_payload();
  const std::optional<std::string> name = "READY";
  for (auto _ : state) {
    // Parsed anew in each round, so the parse is part of the time.
    std::optional<tegul::json::Value> d = *tegul::json::parse_value(ready);
    // `d` is passed without a move because the mutes are read from the same value afterwards.
    auto e = gateway_payload_parse(0, name, d);
    auto mutes = ready_mutes_parse(name, d);
    if (!e || !mutes) state.SkipWithError("READY did not read");
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(mutes);
  }
  report(state, ready.size(), ready_records);
}

BENCHMARK(MessagePageFromText);
BENCHMARK(MessagePageFromValue);
BENCHMARK(ReadyFromText);
BENCHMARK(ReadyFromValue);

}  // namespace

// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
