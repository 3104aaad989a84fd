// Reading speed of the JSON layer on a 5 MB page of message records and a
// 1 MB READY-like document, beside simdjson's DOM parse of the same bytes.
// Figures are bytes per second of input.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace bench {

using tegul::json::Time;
using tegul::json::Uuid;

// random_user casts the numbers 0 to 4 to this type, so the five values must stay consecutive from
// zero. A sixth would never be generated until the modulus there grows with it.
enum class Status : std::uint8_t { online, idle, do_not_disturb, invisible, offline };
// The tag argument is never used as a value. It carries Status in its type, so argument-dependent
// lookup from a template in another namespace can find this overload in bench; the descriptions
// below work the same way.
inline auto json_description(tegul::json::tag<Status>) {
  using S = Status;
  return tegul::json::enumeration<Status>({{"online", S::online},
                                           {"idle", S::idle},
                                           {"do_not_disturb", S::do_not_disturb},
                                           {"invisible", S::invisible},
                                           {"offline", S::offline}});
}

// The two optional texts are absent from part of the generated users, so the reader meets both
// shapes of the record.
struct User {
  Uuid id;
  std::string username;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  Status status = Status::offline;
};
inline auto json_description(tegul::json::tag<User>) {
  using namespace tegul::json;
  return record<User>("UserProfile", required("id", &User::id), required("username", &User::username),
                      optional("display_name", &User::display_name), optional("avatar_url", &User::avatar_url),
                      required("status", &User::status));
}

// message_page fills this by position in a braced list, so the order of the fields matters:
// swapping two of the strings would still compile and put the wrong text under each key.
struct Attachment {
  Uuid id;
  std::string filename;
  std::string content_type;
  std::uint64_t size_bytes = 0;
  std::string url;
};
inline auto json_description(tegul::json::tag<Attachment>) {
  using namespace tegul::json;
  return record<Attachment>("Attachment", required("id", &Attachment::id), required("filename", &Attachment::filename),
                            required("content_type", &Attachment::content_type),
                            required("size_bytes", &Attachment::size_bytes), required("url", &Attachment::url));
}

// Also built by position in message_page: emoji, count, me.
struct Reaction {
  std::string emoji;
  std::uint32_t count = 0;
  bool me = false;
};
inline auto json_description(tegul::json::tag<Reaction>) {
  using namespace tegul::json;
  return record<Reaction>("Reaction", required("emoji", &Reaction::emoji), required("count", &Reaction::count),
                          required("me", &Reaction::me));
}

// The widest record of the page: it nests a user, two lists of records, ids and times, so one
// message passes through most of the field types described here.
struct Message {
  std::uint64_t id = 0;
  Uuid channel_id;
  User author;
  std::string content;
  // message_page leaves this at 0, so every generated message carries the same type.
  std::uint8_t message_type = 0;
  std::vector<Attachment> attachments;
  Time created_at;
  std::optional<Time> edited_at;
  bool pinned = false;
  std::vector<Reaction> reactions;
};
inline auto json_description(tegul::json::tag<Message>) {
  using namespace tegul::json;
  // The keys are tied to members by pointer, so renaming a member leaves the JSON unchanged, while
  // changing a quoted key changes the documents and what is read from them together.
  return record<Message>("Message", required("id", &Message::id), required("channel_id", &Message::channel_id),
                         required("author", &Message::author), required("content", &Message::content),
                         required("message_type", &Message::message_type),
                         required("attachments", &Message::attachments), required("created_at", &Message::created_at),
                         optional("edited_at", &Message::edited_at), defaulted("pinned", &Message::pinned),
                         defaulted("reactions", &Message::reactions));
}

// An aggregate that ready_document initialises by position, with parent_id and topic given as
// nullopt and filled afterwards for some channels. A new field in the middle would shift those
// values.
struct Channel {
  Uuid id;
  std::string name;
  std::uint8_t channel_type = 0;
  std::int32_t position = 0;
  std::optional<Uuid> parent_id;
  std::optional<std::string> topic;
};
inline auto json_description(tegul::json::tag<Channel>) {
  using namespace tegul::json;
  return record<Channel>("Channel", required("id", &Channel::id), required("name", &Channel::name),
                         required("channel_type", &Channel::channel_type), required("position", &Channel::position),
                         optional("parent_id", &Channel::parent_id), optional("topic", &Channel::topic));
}

// Built by position in ready_document; color, permissions and position are neighbouring integers,
// so a wrong order there may go unnoticed.
struct Role {
  Uuid id;
  std::string name;
  std::uint32_t color = 0;
  std::uint32_t permissions = 0;
  std::int32_t position = 0;
  bool hoist = false;
};
inline auto json_description(tegul::json::tag<Role>) {
  using namespace tegul::json;
  return record<Role>("Role", required("id", &Role::id), required("name", &Role::name), required("color", &Role::color),
                      required("permissions", &Role::permissions), required("position", &Role::position),
                      required("hoist", &Role::hoist));
}

// Holds a whole User rather than its id, so member lists make up a large part of the READY-like
// document. The roles are ids taken from the same guild's role list.
struct Member {
  User user;
  std::optional<std::string> nickname;
  Time joined_at;
  std::vector<Uuid> roles;
};
inline auto json_description(tegul::json::tag<Member>) {
  using namespace tegul::json;
  return record<Member>("Member", required("user", &Member::user), optional("nickname", &Member::nickname),
                        required("joined_at", &Member::joined_at), required("roles", &Member::roles));
}

struct Guild {
  Uuid id;
  std::string name;
  Uuid owner_id;
  std::optional<std::string> icon_url;
  std::uint32_t member_count = 0;
  Time created_at;
  std::vector<Channel> channels;
  std::vector<Role> roles;
  std::vector<Member> members;
};
inline auto json_description(tegul::json::tag<Guild>) {
  using namespace tegul::json;
  return record<Guild>("Guild", required("id", &Guild::id), required("name", &Guild::name),
                       required("owner_id", &Guild::owner_id), optional("icon_url", &Guild::icon_url),
                       required("member_count", &Guild::member_count), required("created_at", &Guild::created_at),
                       required("channels", &Guild::channels), required("roles", &Guild::roles),
                       required("members", &Guild::members));
}

// The root of the second document. One session and one user are fixed first, and the size is then
// reached by adding guilds.
struct Ready {
  std::string session_id;
  User user;
  std::vector<Guild> guilds;
};
inline auto json_description(tegul::json::tag<Ready>) {
  using namespace tegul::json;
  return record<Ready>("ReadyPayload", required("session_id", &Ready::session_id), required("user", &Ready::user),
                       required("guilds", &Ready::guilds));
}

// ---- generated documents ----

std::mt19937_64 rng(42);

// One 64-bit draw is spent on each byte and its low 8 bits are kept. No version or variant bits
// are set, so these are arbitrary bytes in UUID form. The generator is shared and has a fixed
// seed, so adding or reordering a draw anywhere changes everything generated after it.
Uuid random_uuid() {
  Uuid u;
  for (auto& b : u.bytes) b = static_cast<std::uint8_t>(rng());
  return u;
}

// The seconds run from 1,700,000,000 to 1,749,999,999. The second number is a multiple of 1000 up
// to 999,999,000, so read as nanoseconds it is a whole count of microseconds. A braced list is
// evaluated left to right, which fixes the order of the two draws.
Time random_time() { return Time{1'700'000'000 + static_cast<std::int64_t>(rng() % 50'000'000), static_cast<std::uint32_t>(rng() % 1'000'000) * 1000}; }

// The mix is deliberate work for a string reader: quotes, a backslash, a newline and a tab have to
// be escaped in JSON, and the rest includes UTF-8 characters of two, three and four bytes beside
// plain ASCII.
const char* const words[] = {"olá", "mensagem", "tudo", "bem", "\"citação\"", "café", "amanhã", "😀", "linha\nnova",
                             "tab\there", "path\\to", "https://exemplo.com.br/a/b", "ação", "日本語", "ok", "sim"};

std::string random_text(std::size_t words_count) {
  std::string s;
  for (std::size_t i = 0; i < words_count; ++i) {
    // The space goes before every word but the first, so there is none at the end, and a count of
    // 0 gives an empty string.
    if (i) s += ' ';
    s += words[rng() % std::size(words)];
  }
  return s;
}

User random_user() {
  User u;
  u.id = random_uuid();
  u.username = "user" + std::to_string(rng() % 100000);
  // Present for about half the users; the avatar on the next line for about two in three, since
  // only a remainder of 0 leaves it out.
  if (rng() % 2) u.display_name = random_text(2);
  if (rng() % 3) u.avatar_url = "https://cdn.tegul.example/avatars/" + u.id.to_string() + ".png";
  u.status = static_cast<Status>(rng() % 5);
  return u;
}

// Messages are added 200 at a time and the whole page is written again after each batch. The
// result is therefore one complete JSON array, at least target bytes long and over it by less than
// one batch. A target of 0 returns an empty string, which is not a JSON document.
std::string message_page(std::size_t target) {
  std::vector<Message> page;
  std::string text;
  // Drawn once, so all messages of the page share one channel id.
  Uuid channel = random_uuid();
  // Ids count up from here, so each has 13 digits and none repeats.
  std::uint64_t id = 1'000'000'000'000ull;
  while (text.size() < target) {
    for (int k = 0; k < 200; ++k) {
      Message m;
      m.id = id++;
      m.channel_id = channel;
      m.author = random_user();
      // Between 5 and 34 words.
      m.content = random_text(5 + rng() % 30);
      m.created_at = random_time();
      if (rng() % 4 == 0) m.edited_at = random_time();
      // The draw is 0, 1 or 2 and only 2 enters the loop, for a single pass. About one message in
      // three has one attachment and the others have an empty list.
      for (int a = static_cast<int>(rng() % 3); a > 1; --a) {
        m.attachments.push_back({random_uuid(), "foto " + random_text(1) + ".jpg", "image/jpeg", rng() % 10'000'000,
                                 "https://cdn.tegul.example/attachments/x.jpg"});
      }
      // Zero to three reactions. An odd r gives "like" and an even one a text with a UUID, so a
      // draw of 3 yields like, c:<uuid>, like: the same emoji may occur twice in one list.
      for (int r = static_cast<int>(rng() % 4); r > 0; --r) {
        m.reactions.push_back({r % 2 ? "like" : "c:" + random_uuid().to_string(), static_cast<std::uint32_t>(rng() % 40), rng() % 2 == 0});
      }
      m.pinned = rng() % 20 == 0;
      page.push_back(std::move(m));
    }
    // Replaces the text instead of appending to it, since the closing bracket has to come after
    // the last message.
    text = tegul::json::write(page);
  }
  return text;
}

// Grows the document by whole guilds of 20 channels, 10 roles and 60 members, writing all of it
// again after each one to measure its size. As in message_page, it ends on the first complete
// document that reaches the target.
std::string ready_document(std::size_t target) {
  Ready ready;
  ready.session_id = "sessao-" + random_uuid().to_string();
  ready.user = random_user();
  std::string text;
  while (text.size() < target) {
    Guild g;
    g.id = random_uuid();
    g.name = random_text(2);
    g.owner_id = random_uuid();
    g.icon_url = "https://cdn.tegul.example/icons/" + g.id.to_string() + ".webp";
    g.created_at = random_time();
    for (int i = 0; i < 20; ++i) {
      Channel c{random_uuid(), random_text(1), static_cast<std::uint8_t>(rng() % 5), i, std::nullopt, std::nullopt};
      // Fifteen of the 20 channels get a parent and seven get a topic (i = 0, 3, 6 up to 18). The
      // parent is a fresh random id, not that of a channel in the list.
      if (i % 4) c.parent_id = random_uuid();
      if (i % 3 == 0) c.topic = random_text(8);
      g.channels.push_back(std::move(c));
    }
    for (int i = 0; i < 10; ++i) {
      g.roles.push_back({random_uuid(), random_text(1), static_cast<std::uint32_t>(rng() % 0xFFFFFF),
                         static_cast<std::uint32_t>(rng()), i, rng() % 2 == 0});
    }
    for (int i = 0; i < 60; ++i) {
      Member m{random_user(), std::nullopt, random_time(), {}};
      if (i % 5 == 0) m.nickname = random_text(1);
      // Needs the roles filled in above, as the remainder is taken by their number. A member gets
      // 0 to 2 of them, and the same one may be picked twice.
      for (int r = static_cast<int>(rng() % 3); r > 0; --r) m.roles.push_back(g.roles[rng() % g.roles.size()].id);
      g.members.push_back(std::move(m));
    }
    // Counted after the loop, so the number agrees with the list; it must also come before g is
    // moved into the guilds.
    g.member_count = static_cast<std::uint32_t>(g.members.size());
    ready.guilds.push_back(std::move(g));
    text = tegul::json::write(ready);
  }
  return text;
}

// Built on the first call and kept, so every benchmark on it reads the same 5,242,880 bytes or
// slightly more. The call is evaluated as an argument, before the timed loop is entered, so
// generation is not measured.
const std::string& messages() {
  static const std::string doc = message_page(5 << 20);
  return doc;
}

// Kept in the same way, from 1,048,576 bytes up. It draws from the same generator as messages(),
// so its content depends on whether that document was built first, for instance when a filter runs
// only the ready benchmarks.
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
    // Makes the result count as used, so the compiler cannot drop the read whose outcome nobody
    // looks at.
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    // Assigning an empty T releases the lists and strings while the clock is stopped. Only the
    // emptied record is left to be destroyed at the end of the round, which is timed.
    r = T{};
    state.ResumeTiming();
  }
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

// Builds the untyped tree only. v lives inside the loop body, so freeing the tree is part of each
// round, as in typed_and_freed.
void value_parse(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    auto v = tegul::json::parse_value(doc);
    if (!v) state.SkipWithError(v.error().text().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Times the two-step route, text to tree and tree to record, to set against typed_and_freed, which
// skips the tree. The conversion consumes the tree, so each round has to parse again; freeing both
// the record and what is left of the tree is counted.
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
  // One parser serves all rounds, so its buffers are reused. The parsed document lives inside it
  // and r only refers to it, so unlike the rounds above there is no tree to free each time.
  simdjson::dom::parser parser;
  // simdjson may read a little past the end of its input, so it needs a copy with padding; the
  // copy is made once, outside the timing.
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
    // A reader moves forward through its text, so each round starts with a new one.
    tegul::json::Reader r(doc);
    bool ok = r.skip_value() && r.finish();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// The wrappers below pair each way of reading with each document. They take only the state, as
// BENCHMARK requires, and give the runs their names.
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

// The unit affects only how times are shown; the throughput comes from the byte counts set above.
// Benchmarks run in the order they are registered, so in a full run the message page is generated
// before the READY-like document.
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

BENCHMARK_MAIN();
