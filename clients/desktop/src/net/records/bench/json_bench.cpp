// Reading speed of the JSON layer on a 5 MB page of message records and a
// 1 MB READY payload, beside simdjson's DOM parse of the same bytes. The
// documents are written from the program's own records, and read back into
// them. Figures are bytes per second of input.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "net/records/gateway.hpp"
#include "net/records/message.hpp"

namespace bench {

using tegul::json::Time;
using tegul::json::Uuid;
using tegul::records::Attachment;
using tegul::records::Channel;
using tegul::records::ChannelType;
using tegul::records::Guild;
using tegul::records::LastMessage;
using tegul::records::Message;
using tegul::records::Reaction;
using tegul::records::UserProfile;
using tegul::records::UserStatus;
using Ready = tegul::records::ReadyPayload;

// ---- generated documents ----

std::mt19937_64 rng(42);

// Each byte takes a whole draw and keeps its low 8 bits. No version or variant bits are set, so
// these ids are just random bytes.
Uuid random_uuid() {
  Uuid u;
  for (auto& b : u.bytes) b = static_cast<std::uint8_t>(rng());
  return u;
}

// Seconds run from 1700000000 to 1749999999. The fraction is a multiple of 1000, at most
// 999999000, which fits 32 bits: a draw of 123456 gives 123456000. Braces evaluate from left to
// right, so the two draws keep their order and the seed gives the same times again.
Time random_time() { return Time{1'700'000'000 + static_cast<std::int64_t>(rng() % 50'000'000), static_cast<std::uint32_t>(rng() % 1'000'000) * 1000}; }

// The mix is deliberate input for the string reader: multi-byte UTF-8, plain ASCII, and real
// quotes, newlines, tabs and backslashes, which must be escaped in JSON and unescaped on reading.
const char* const words[] = {"olá", "mensagem", "tudo", "bem", "\"citação\"", "café", "amanhã", "😀", "linha\nnova",
                             "tab\there", "path\\to", "https://exemplo.com.br/a/b", "ação", "日本語", "ok", "sim"};

// Spaces go between words only, and a count of 0 gives an empty string.
std::string random_text(std::size_t words_count) {
  std::string s;
  for (std::size_t i = 0; i < words_count; ++i) {
    if (i) s += ' ';
    s += words[rng() % std::size(words)];
  }
  return s;
}

UserProfile random_user() {
  UserProfile u;
  u.id = random_uuid();
  u.username = "user" + std::to_string(rng() % 100000);
  // About half the users show their user name again, the others two random words.
  u.display_name = rng() % 2 ? random_text(2) : u.username;
  if (rng() % 3) u.avatar_url = "https://cdn.tegul.example/avatars/" + u.id.to_string() + ".png";
  u.status = static_cast<UserStatus>(rng() % 5);
  return u;
}

// Grows the page by 200 messages at a time and writes the whole page again to learn its size, so
// the text ends at or a little past `target`, never short of it. The repeated writing is slow but
// happens once, before any timing. A target of 0 returns empty text, not an empty array.
std::string message_page(std::size_t target) {
  std::vector<Message> page;
  std::string text;
  Uuid channel = random_uuid();
  std::uint64_t id = 1'000'000'000'000ull;
  while (text.size() < target) {
    for (int k = 0; k < 200; ++k) {
      Message m;
      m.id = id++;
      m.channel_id = channel;
      m.author = random_user();
      m.content = random_text(5 + rng() % 30);
      m.created_at = random_time();
      if (rng() % 4 == 0) m.edited_at = random_time();
      // The draw is 0, 1 or 2 and only 2 passes `a > 1`, so about a third of the messages get one
      // attachment and none gets two.
      for (int a = static_cast<int>(rng() % 3); a > 1; --a) {
        m.attachments.push_back({random_uuid(), "foto " + random_text(1) + ".jpg", "image/jpeg", rng() % 10'000'000,
                                 "https://cdn.tegul.example/attachments/x.jpg"});
      }
      // Gives up to three reactions. Odd rounds are "like" and even ones a "c:" name with a random
      // id, so a draw of 3 makes like, c:, like.
      for (int r = static_cast<int>(rng() % 4); r > 0; --r) {
        m.reactions.push_back({r % 2 ? "like" : "c:" + random_uuid().to_string(), static_cast<std::uint32_t>(rng() % 40), rng() % 2 == 0});
      }
      // `id` has already moved on, so `id - 2` is the message just before this one: with m.id at
      // 1000000000005, `id` is 1000000000006 and the reply points to 1000000000004. The first
      // message can only point to an id that is not in the page.
      if (rng() % 3 == 0) m.reply_to = tegul::records::ReplyPreview{id - 2, random_uuid(), "Ana", random_text(4)};
      m.pinned = rng() % 20 == 0;
      page.push_back(std::move(m));
    }
    text = tegul::json::write(page);
  }
  return text;
}

// The servers of the user and the direct conversations with their
// recipients and last message, as READY brings them.
std::string ready_document(std::size_t target) {
  Ready ready;
  ready.session_id = "sessao-" + random_uuid().to_string();
  ready.user = random_user();
  std::string text;
  // Adds 10 servers and 40 conversations a round and writes everything again, as message_page
  // does, so the proportions stay the same at any size.
  while (text.size() < target) {
    for (int i = 0; i < 10; ++i) {
      Guild g;
      g.id = random_uuid();
      g.name = random_text(2);
      g.owner_id = random_uuid();
      g.icon_url = "https://cdn.tegul.example/icons/" + g.id.to_string() + ".webp";
      g.member_count = static_cast<std::uint32_t>(rng() % 5000);
      g.created_at = random_time();
      // True for i = 0, 4 and 8, so three servers in ten have a banner.
      if (i % 4 == 0) g.banner_url = "https://cdn.tegul.example/banners/" + g.id.to_string() + ".webp";
      ready.guilds.push_back(std::move(g));
    }
    for (int i = 0; i < 40; ++i) {
      Channel c;
      c.id = random_uuid();
      // Every fifth conversation is a group, 8 in each batch of 40.
      c.channel_type = i % 5 ? ChannelType::direct : ChannelType::group;
      c.created_at = random_time();
      // Set before the lines below, which take the group's owner from recipient 0 and the last
      // message's author from recipient 1.
      c.recipients = {random_user(), random_user()};
      if (c.channel_type == ChannelType::group) {
        c.name = random_text(2);
        c.owner_id = c.recipients[0].id;
      }
      c.last_message = LastMessage{rng(), c.recipients[1].id, random_text(6), random_time(), rng() % 5 == 0, false};
      ready.private_channels.push_back(std::move(c));
    }
    text = tegul::json::write(ready);
  }
  return text;
}

// Built on the first call and kept for the run, so the benchmarks of this document read identical
// bytes. The target is 5242880 bytes. Both documents draw from the one generator, so the content
// of each depends on whether the other was built first, which a benchmark filter can change.
const std::string& messages() {
  static const std::string doc = message_page(5 << 20);
  return doc;
}

const std::string& ready() {
  static const std::string doc = ready_document(1 << 20);
  return doc;
}

// Reading only: the record of one round is destroyed outside the timing,
// as a caller keeps what it read.
template <class T>
void typed(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto r = tegul::json::read_document<T>(doc);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    // Overwriting with an empty record releases the strings and vectors of this round while the
    // clock is stopped.
    r = T{};
    state.ResumeTiming();
  }
  // The rate counts input bytes: 10 rounds over a text of 5242880 bytes make 52428800.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// The same with the destruction of each round's record counted.
template <class T>
void typed_and_freed(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto r = tegul::json::read_document<T>(doc);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// The generic tree is built and also destroyed within the timed body, as `v` ends with each round.
void value_parse(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto v = tegul::json::parse_value(doc);
    if (!v) state.SkipWithError(v.error().text().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Goes from text to tree and from tree to records. Both are destroyed inside the timing, so
// typed_and_freed is the fair comparison, not typed.
template <class T>
void value_typed(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto v = tegul::json::parse_value(doc);
    auto r = tegul::json::from_value<T>(std::move(*v));
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void simdjson_dom(benchmark::State& state, const std::string& doc) {
  // The parser lives outside the loop, so its buffers are reused from round to round. Its result
  // refers to memory that the parser owns, so no tree is freed per round.
  simdjson::dom::parser parser;
  // simdjson reads past the end of its input and needs padding there; this copy is made once and
  // not timed.
  simdjson::padded_string padded(doc);
  for (auto _ : state) {
    auto r = parser.parse(padded);
    if (r.error()) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Checking the text without keeping anything, for comparison.
void checked(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    tegul::json::Reader r(doc);
    // finish() runs only after skip_value() has succeeded, and checks what follows the value.
    bool ok = r.skip_value() && r.finish();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// BENCHMARK registers functions that take only the state, so each wrapper fixes one record type
// and one document. The document is fetched before the timed loop starts, which keeps its
// generation out of the figures.
void BM_messages_typed(benchmark::State& s) { typed<std::vector<Message>>(s, messages()); }
void BM_messages_typed_freed(benchmark::State& s) { typed_and_freed<std::vector<Message>>(s, messages()); }
void BM_messages_value(benchmark::State& s) { value_parse(s, messages()); }
void BM_messages_value_typed(benchmark::State& s) { value_typed<std::vector<Message>>(s, messages()); }
void BM_messages_simdjson_dom(benchmark::State& s) { simdjson_dom(s, messages()); }
void BM_messages_checked(benchmark::State& s) { checked(s, messages()); }
void BM_ready_typed(benchmark::State& s) { typed<Ready>(s, ready()); }
void BM_ready_typed_freed(benchmark::State& s) { typed_and_freed<Ready>(s, ready()); }
void BM_ready_value(benchmark::State& s) { value_parse(s, ready()); }
void BM_ready_value_typed(benchmark::State& s) { value_typed<Ready>(s, ready()); }
void BM_ready_simdjson_dom(benchmark::State& s) { simdjson_dom(s, ready()); }
void BM_ready_checked(benchmark::State& s) { checked(s, ready()); }

// Benchmarks run in the order of registration, so a full run builds the message page before the
// READY document.
BENCHMARK(BM_messages_typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_messages_typed_freed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_messages_value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_messages_value_typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_messages_simdjson_dom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_messages_checked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_typed_freed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_value_typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_simdjson_dom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ready_checked)->Unit(benchmark::kMillisecond);

}  // namespace bench

// Defines main, so it has to stand outside the namespace.
BENCHMARK_MAIN();
