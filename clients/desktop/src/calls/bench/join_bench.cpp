// The time from asking to join until the room is joined, against the
// stand-in media server in a network namespace of this program's own (run it
// as root).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "calls/room_library/rooms.hpp"
#include "calls/room_library/tests/standin.hpp"
#include "runtime/spawn.hpp"

namespace tegul::calls {
namespace {

// Both are set up by main before the benchmarks run; an empty problem means the server started.
testing::StandIn standin;
std::string problem;

plat::rt::Task<bool> join_and_leave(std::shared_ptr<MediaRoom> room, std::string url, std::string token) {
  const ConnectOptions options;
  auto joined = co_await room->connect(url, token, options);
  if (joined) co_await room->close();
  co_return joined.has_value();
}

void BM_JoinTheStandInRoom(benchmark::State& state) {
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  // Gives each join an identity of its own: medida1, medida2 and so on.
  int serial = 0;
  for (auto _ : state) {
    std::optional<bool> joined;
    // The lambda captures nothing and takes its strings by value, so they live in the coroutine's
    // frame while it is suspended. The result goes out through the pointer, and joined must
    // outlive the task, which the loop below ensures by waiting for it.
    auto body = [](std::string url, std::string token, std::optional<bool>* out) -> plat::rt::Task<void> {
      *out = co_await join_and_leave(library_rooms()(), url, token);
    };
    auto started = std::chrono::steady_clock::now();
    auto task = plat::rt::spawn(body(standin.url(), standin.token("medida" + std::to_string(++serial), "Medida"), &joined));
    while (!joined) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (!*joined) state.SkipWithError("the join failed");
  }
}
// The times come from SetIterationTime, in seconds, and the count is fixed at five joins.
BENCHMARK(BM_JoinTheStandInRoom)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tegul::calls

int main(int argc, char** argv) {
  // A failed start does not end the program; the benchmark is then skipped with this text.
  tegul::calls::problem = tegul::calls::standin.start(7890);
  // Qt gets arguments of its own, so the benchmark's options stay untouched in argv.
  // QCoreApplication keeps a reference to qt_argc, which must therefore outlive it.
  int qt_argc = 1;
  static char name[] = "join_bench";
  char* qt_argv[] = {name, nullptr};
  QCoreApplication app(qt_argc, qt_argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  tegul::calls::room_library_shut_down();
  tegul::calls::standin.stop();
  return 0;
}
