// The task frame: where bodies run, the one message each delivers, blocking
// jobs that end abnormally, and the shapes of results.

#include <stdexcept>
#include <thread>

#include "support.hpp"

namespace tegul::tasks::testing {
namespace {

// Checks how a task body is run and how its outcome becomes a message. One small coroutine notes
// the thread it ran on and another throws, and both go through launch. The remaining tests hand
// jobs and service errors to job_or, with_error_text and action_done and compare the values that
// come out. The executor is shared state that follows the lifetime of a TaskThread, so the scopes
// in the first test are part of what it checks.
plat::rt::Task<AppMessage> note_thread(std::thread::id* ran_on) {
  *ran_on = std::this_thread::get_id();
  co_return result_message(AppMessageKind::guilds_loaded, std::string("feito"));
}

TEST(Launch, TheBodyRunsOnTheTaskThreadAndItsMessageComesBack) {
  plat::rt::testing::app();
  std::thread::id ran_on;
  {
    TaskThread thread;
    const AppMessage got = run_one(launch(note_thread(&ran_on)));
    EXPECT_EQ(got.kind, AppMessageKind::guilds_loaded);
    EXPECT_EQ(payload<std::string>(got), "feito");
    EXPECT_NE(ran_on, std::this_thread::get_id());
  }
  // Leaving the block ended the TaskThread and its executor with it, so the next launch has no
  // other thread to go to.
  EXPECT_FALSE(task_executor().valid());
  run_one(launch(note_thread(&ran_on)));
  EXPECT_EQ(ran_on, std::this_thread::get_id()) << "without the task thread the body runs where it was started";
}

plat::rt::Task<AppMessage> throwing_body() {
  throw std::runtime_error("defeito");
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call itself, before launch had a task to wrap.
  co_return app::plain(AppMessageKind::idle_check);
}

TEST(Launch, ABodyThatThrowsDeliversNothingAndATaskValueRunsOnce) {
  EXPECT_TRUE(run_all(launch(throwing_body())).messages.empty());
  std::thread::id ran_on;
  const AppTask task = launch(note_thread(&ran_on));
  EXPECT_EQ(run_all(task).messages.size(), 1u);
  // The first run uses up the body, so running the same value again yields no message instead of a
  // repeated one.
  EXPECT_TRUE(run_all(task).messages.empty());
}

TEST(JobOr, AJobThatThrowsGivesTheFixedTextAndAValuePassesThrough) {
  plat::rt::testing::app();
  // The return type has to be written out, because a lambda that only throws would otherwise be
  // deduced to return void.
  auto thrower = []() -> TextResult<int> { throw std::runtime_error("x"); };
  EXPECT_EQ(plat::rt::testing::run(job_or(thrower, "foto indisponível")),
            TextResult<int>(tl::unexpected(std::string("foto indisponível"))));
  // An error that the job returns keeps its own words; the fixed text stands in only for an
  // exception.
  auto failing = []() -> TextResult<int> { return tl::unexpected(std::string("do próprio trabalho")); };
  EXPECT_EQ(plat::rt::testing::run(job_or(failing, "foto indisponível")).error(), "do próprio trabalho");
  auto good = []() -> TextResult<int> { return 7; };
  EXPECT_EQ(plat::rt::testing::run(job_or(good, "foto indisponível")), TextResult<int>(7));
}

TEST(ResultShapes, ErrorsBecomeTheirUserTextAndActionDoneKeepsTheError) {
  // The detail "connection refused <- tcp" must not show up in the user's text, while the 7 of the
  // rate limit must, as "7 s".
  const struct {
    net::ServiceError error;
    std::string text;
  } cases[] = {
      {net::ServiceError::server("Nome em uso."), "Nome em uso."},
      {net::ServiceError::session_expired(), "Sessão expirada. Entre novamente."},
      {net::ServiceError::network("connection refused <- tcp"),
       "Sem conexão com o servidor. Confira sua internet e tente de novo."},
      {net::ServiceError::rate_limited(7), "Muitas requisições. Tente de novo em 7 s."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_error_text(ApiResult<int>(tl::unexpected(c.error))).error(), c.text);
    EXPECT_EQ(with_error_text(ApiResult<net::Empty>(tl::unexpected(c.error))).error(), c.text);
    const AppMessage done = action_done(ApiResult<net::Empty>(tl::unexpected(c.error)));
    EXPECT_EQ(done.kind, AppMessageKind::action_done);
    ASSERT_FALSE(payload<Done>(done).has_value());
    // The whole error is kept here and not just its text, so the receiver can still tell an
    // expired session from a lost connection.
    EXPECT_EQ(payload<Done>(done).error(), c.error);
  }
  EXPECT_EQ(with_error_text(ApiResult<int>(3)), TextResult<int>(3));
  EXPECT_TRUE(payload<Done>(action_done(ApiResult<net::Empty>(net::Empty{}))).has_value());
}

}  // namespace
}  // namespace tegul::tasks::testing
