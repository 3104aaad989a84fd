/*
 * Runs toolkit tasks without the toolkit and gives the task tests their fixture and JSON records.
 * A recursive walk over the task's tree starts the running parts, pumps the event loop until they
 * end, and returns the values in order; delays are noted instead of waited for. run_one builds on
 * run_all, which builds on that walk, while start_task leaves a single running task to the caller.
 * The fixture joins a fake service, a recording store and a client, and its table runner expects
 * sign_in to have been called with the default access token.
 */
#include "support.hpp"

#include "json/uuid.hpp"

namespace tegul::tasks::testing {
namespace {

// Receives what a running task delivers. It reports itself as open at all times, so a task is
// never told that its listener has gone.
class Collector final : public tk::Emitter {
 public:
  void deliver(std::any value) override { values.push_back(std::move(value)); }
  void finish() override { finished = true; }
  bool is_closed() const override { return false; }
  std::vector<std::any> values;
  bool finished = false;
};

// Walks the tree depth first and returns the values it yields. The one delays list is handed down
// through every level, so it ends up in the order in which the delays were met.
std::vector<std::any> run_node(const tk::detail::TaskPtr& node, std::vector<std::chrono::nanoseconds>& delays) {
  using K = tk::detail::TaskNode::Kind;
  std::vector<std::any> out;
  switch (node->kind) {
    case K::None:
      break;
    case K::Ready:
      out.push_back(node->value);
      break;
    case K::Start: {
      auto collector = std::make_shared<Collector>();
      node->start(collector);
      // Starting may return before the work is done. Sockets and timers make progress while the
      // event loop is pumped, and the values are taken over once finish has been called.
      tegul::testing::pump_until([&] { return collector->finished; }, "the task to end");
      out = std::move(collector->values);
      break;
    }
    case K::Effect:
      // The delay is recorded and answered at once with a default Instant, so the steps after it
      // run without waiting. Tests can check the duration in the delays list.
      if (const auto* delay = std::get_if<tk::DelayCommand>(&node->action)) {
        delays.push_back(delay->duration);
        out.push_back(std::any(tk::Instant{}));
      } else {
        ADD_FAILURE() << "a task asked the runtime for something other than a delay";
      }
      break;
    // Both kinds run their parts one after another, in order. Parts of a batch therefore do not
    // overlap here, and a test that needs overlap has to start tasks separately.
    case K::Batch:
    case K::Chain:
      for (const auto& part : node->parts) {
        for (auto& v : run_node(part, delays)) out.push_back(std::move(v));
      }
      break;
    case K::Map:
      for (auto& v : run_node(node->parts.at(0), delays)) {
        std::any mapped = node->map(std::move(v));
        // A map function that returns an empty any drops the value, so a Map can give fewer values
        // than it received.
        if (mapped.has_value()) out.push_back(std::move(mapped));
      }
      break;
    case K::Then:
      // Each value makes a new task, which runs to its end before the next value is taken. If two
      // values lead to tasks giving a, b and c, the result is a, b, c.
      for (auto& v : run_node(node->parts.at(0), delays)) {
        for (auto& w : run_node(node->then(std::move(v)), delays)) out.push_back(std::move(w));
      }
      break;
    // Runs the inner task as if it were plain; nothing here aborts it.
    case K::Abortable:
      out = run_node(node->parts.at(0), delays);
      break;
  }
  return out;
}

}  // namespace

// Defined here so that the header need not know the collector. Copies of a Started share one
// state, and the running task holds the same collector.
struct Started::State {
  std::shared_ptr<Collector> collector = std::make_shared<Collector>();
};

bool Started::finished() const { return state->collector->finished; }

// May be called before the task has ended and then gives the messages so far. Values are copied
// out, so repeated calls agree; a value of another type makes any_cast throw.
std::vector<AppMessage> Started::messages() const {
  std::vector<AppMessage> out;
  for (const auto& v : state->collector->values) out.push_back(std::any_cast<AppMessage>(v));
  return out;
}

// Accepts a bare Start node; one wrapped in a Map or Then is refused, as the wrapping would need
// the walk above.
Started start_task(const AppTask& task) {
  plat::rt::testing::app();
  Started started{std::make_shared<Started::State>()};
  if (task.node()->kind != tk::detail::TaskNode::Kind::Start) {
    ADD_FAILURE() << "only a running task can be started and left";
    // Marked as ended so that a test pumping until finished() does not wait for a task that was
    // never started.
    started.state->collector->finished = true;
    return started;
  }
  task.node()->start(started.state->collector);
  return started;
}

Ran run_all(const AppTask& task) {
  plat::rt::testing::app();
  Ran ran;
  for (auto& v : run_node(task.node(), ran.delays)) ran.messages.push_back(std::any_cast<AppMessage>(std::move(v)));
  return ran;
}

AppMessage run_one(const AppTask& task) {
  Ran ran = run_all(task);
  if (ran.messages.size() != 1) {
    ADD_FAILURE() << "the task delivered " << ran.messages.size() << " messages";
    return app::plain(AppMessageKind::idle_check);
  }
  return std::move(ran.messages.front());
}

// The arguments go into the JSON unescaped, here and in the builders below, so a quote or
// backslash in them would break the record.
std::string auth_body(std::string access, std::string refresh) {
  return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
         R"(","expires_in":900,"user":{"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana","display_name":"Ana","avatar_url":null,"status":"online"}})";
}

std::string user_json(std::string_view id) {
  return R"({"id":")" + std::string(id) + R"(","username":"ana","display_name":"Ana","avatar_url":null,"status":"online"})";
}

std::string channel_json(std::string_view id, std::string_view name) {
  return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
         R"(","channel_type":0,"position":0,"created_at":"2024-05-01T12:00:00Z"})";
}

// The message id is written as a JSON number, while the other ids in these records are quoted
// strings.
std::string message_json(std::uint64_t id, std::string_view channel, std::string_view content) {
  return R"({"id":)" + std::to_string(id) + R"(,"channel_id":")" + std::string(channel) + R"(","author":)" +
         user_json() + R"(,"content":")" + std::string(content) +
         R"(","message_type":0,"attachments":[],"created_at":"2024-05-01T12:00:00Z"})";
}

// The owner id equals the default id of user_json, so the usual test user owns this guild.
std::string guild_json(std::string_view id, std::string_view name) {
  return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
         R"(","owner_id":"0a1b2c3d-0000-4000-8000-000000000001","icon_url":null,"member_count":3,"created_at":"2024-05-01T12:00:00Z"})";
}

std::string role_json(std::string_view id, std::string_view name) {
  return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) + R"(","position":1,"hoist":true})";
}

std::string member_json(std::string_view title) {
  return R"({"user":)" + user_json() + R"(,"joined_at":"2024-05-01T12:00:00Z","is_owner":false,"title":")" +
         std::string(title) + R"(","roles":[]})";
}

std::string self_json(std::string_view bio) {
  return R"({"user":)" + user_json() + R"(,"bio":")" + std::string(bio) +
         R"(","friends_only_dms":false,"needs_username":false,"read_receipts":true})";
}

std::string relationship_json(std::string_view kind) {
  return R"({"user":)" + user_json() + R"(,"kind":")" + std::string(kind) + R"("})";
}

std::string attachment_json(std::string_view id) {
  return R"({"id":")" + std::string(id) + R"(","filename":"f","content_type":"image/png","size_bytes":3,"url":"/api/x"})";
}

// The text must be a well-formed UUID, because the parse result is dereferenced without a check.
json::Uuid uuid(std::string_view text) { return *json::Uuid::parse(text); }

TaskTest::TaskTest() {
  // The service is a member and already built here, so its address can be given to the client,
  // which shares the store with the fixture.
  store = std::make_shared<RecordingStore>();
  client = net::api_client_new(service.base_url(), store);
}

void TaskTest::expect_requests(const std::vector<RequestCase>& cases) {
  for (const RequestCase& c : cases) {
    const std::size_t before = service.requests().size();
    // Answers are registered by path alone: "/api/x?limit=5" is queued as "/api/x". Without a
    // question mark, find gives npos and the whole target is used. The query is compared below.
    service.queue(c.method, c.target.substr(0, c.target.find('?')), FakeResponse::json(200, c.answer));
    const AppMessage got = run_one(c.task());
    EXPECT_EQ(got.kind, c.kind) << c.method << " " << c.target;
    // A wrong count leaves this function, so the remaining cases are skipped and back() below is
    // not reached with no request. The calling test itself goes on.
    ASSERT_EQ(service.requests().size(), before + 1) << c.method << " " << c.target;
    const FakeRequest& sent = service.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, c.target);
    EXPECT_EQ(sent.body, c.body) << c.method << " " << c.target;
    EXPECT_EQ(sent.header("Authorization"), "Bearer A");
    // Messages that carry a Done must also carry success; for other payloads the kind is the check
    // made here.
    if (const Done* done = got.boxed_as<Done>()) {
      EXPECT_TRUE(done->has_value()) << c.method << " " << c.target << ": " << done->error().debug();
    }
  }
}

void TaskTest::sign_in(std::string access, std::string refresh, bool persist) {
  // The choice is set before the tokens, so that they are handled by it from the start. The
  // store's calls are then cleared, and tests see just what happens after signing in.
  net::api_set_persist(client, persist);
  plat::rt::testing::run(net::api_tokens_set(client, net::TokenPair{access, refresh}));
  store->calls.clear();
}

}  // namespace tegul::tasks::testing
