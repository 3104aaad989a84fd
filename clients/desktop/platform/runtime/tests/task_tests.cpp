/*
 * Checks how tasks start, end and are dropped: aborts on the main thread, on a worker, by a
 * stopping worker and before the start; results and exceptions as seen through the join handle;
 * blocking jobs on pool threads; and QCoro tasks and signals awaited inside a Task. CleanUp counts
 * destroyed frames, which shows that an abort reached each coroutine. The main loop is turned with
 * drain and run, while flags shared with worker or pool threads are atomics that the waiting side
 * spins on.
 */
#include <QThread>

#include <thread>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include "runtime/blocking.hpp"
#include "runtime/channel.hpp"
#include "runtime/sync.hpp"
#include "runtime/tests/support.hpp"
#include "runtime/worker.hpp"
#include "threads/names.hpp"

namespace plat::rt {
namespace {

using testing::drain;
using testing::run;

// Notes in `cleaned` when it goes away, however its task ends.
struct CleanUp {
    // Atomic because some tests raise the count on a worker thread and read it on the main one.
    // The counter must outlive the task.
    std::atomic<int> *cleaned;
    ~CleanUp() { ++*cleaned; }
};

Task<int> wait_forever(Receiver<int> &rx, std::atomic<int> &cleaned) {
    CleanUp guard{&cleaned};
    // The abort tests send nothing while this waits, so the task stays suspended here. A closed
    // channel would end it with -1.
    auto item = co_await rx.recv();
    co_return item.value_or(-1);
}

Task<int> nested(Receiver<int> &rx, std::atomic<int> &cleaned) {
    CleanUp guard{&cleaned};
    // The inner Task is a temporary in this frame. Dropping this frame at the co_await drops the
    // inner one first, so one abort adds 2 to `cleaned`.
    co_return co_await wait_forever(rx, cleaned);
}

TEST(Abort, AbortedTaskRunsItsCleanUpAndReportsAborted) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    std::atomic<int> cleaned{0};
    auto handle = spawn(nested(rx, cleaned));
    drain();
    EXPECT_EQ(cleaned, 0);
    handle.abort();
    drain();
    EXPECT_EQ(cleaned, 2) << "both frames were dropped at their waits";
    EXPECT_EQ(run(std::move(handle).join()), tl::unexpected(JoinError::aborted));
    // The dropped receive left nothing behind: the channel still works.
    ASSERT_TRUE(tx.try_send(5));
    EXPECT_EQ(rx.try_recv().value(), 5);
}

TEST(Abort, AbortOnAWorkerDropsTheTaskOnItsOwnThread) {
    testing::app();
    Worker worker("test-worker");
    auto [tx, rx] = channel<int>(1);
    std::atomic<int> cleaned{0};
    // The closure runs on the worker and makes the task there. It holds references, so `rx` and
    // `cleaned` have to stay alive until the join below.
    auto handle = spawn_on(worker.executor(), [&rx = rx, &cleaned] { return nested(rx, cleaned); });
    // A round trip through the worker's queue: the task has started and waits.
    run(call_on(worker.executor(), [] { return 0; }));
    // The duty to abort moves with the guard, so it fires at the end of the inner block and not at
    // the end of the test.
    AbortOnDrop guard(handle.abort_handle());
    { auto moved = std::move(guard); } // leaving the scope aborts
    // Join before reading the count: the frames are dropped on the worker, and until the join
    // reports the end, `cleaned` could still be below 2.
    EXPECT_EQ(run(std::move(handle).join()), tl::unexpected(JoinError::aborted));
    EXPECT_EQ(cleaned, 2);
}

TEST(Abort, StoppingAWorkerDropsItsTasksWithTheirCleanUp) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    std::atomic<int> cleaned{0};
    // Declared outside the block so that the handle outlives the worker and can still be joined.
    std::optional<JoinHandle<int>> handle;
    {
        Worker worker("test-stopping");
        handle.emplace(spawn_on(worker.executor(), [&rx = rx, &cleaned] { return nested(rx, cleaned); }));
        // Makes sure the task has started. Without this round trip the worker might stop before
        // any frame held a CleanUp, and the count would be 0.
        run(call_on(worker.executor(), [] { return 0; }));
    }
    // Read with no drain in between: the worker's destructor must have dropped the tasks before it
    // returned.
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(run(std::move(*handle).join()), tl::unexpected(JoinError::aborted));
}

TEST(Abort, AbortAfterTheEndChangesNothing) {
    testing::app();
    auto handle = spawn([]() -> Task<int> { co_return 4; }());
    drain();
    // The task ended during the first drain; a late abort must not replace its 4.
    handle.abort();
    drain();
    EXPECT_EQ(run(std::move(handle).join()), 4);
}

TEST(Spawn, ExceptionOfATaskIsAFailure) {
    testing::app();
    auto handle = spawn([]() -> Task<int> {
        throw std::runtime_error("broken");
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // call itself, before spawn had a task to watch.
        co_return 1;
    }());
    EXPECT_EQ(run(std::move(handle).join()), tl::unexpected(JoinError::failed));
}

TEST(Spawn, WorkerRunsTheTaskOnItsNamedThreadAndTheResultComesBack) {
    testing::app();
    Worker worker("test-net");
    auto on_worker = []() -> Task<std::string> { co_return threads::current_name(); };
    QThread *main = QThread::currentThread();
    auto checked = [](const Executor &loop, auto make, QThread *main) -> Task<std::string> {
        // spawn_on gets the function, not a finished task, so the coroutine is made and run on the
        // worker; only its result travels back.
        auto name = co_await std::move(spawn_on(loop, make)).value();
        EXPECT_EQ(QThread::currentThread(), main);
        co_return name;
    };
    EXPECT_EQ(run(checked(worker.executor(), on_worker, main)), "test-net");
}

TEST(Spawn, WorkerRunsAQCoroTaskToo) {
    testing::app();
    Worker worker("test-qcoro-body");
    auto body = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(run(std::move(spawn_on(worker.executor(), body)).value()), 7);
}

TEST(Spawn, QCoroCallerGetsTheResultOfRunOn) {
    testing::app();
    Worker worker("test-qcoro");
    auto on_worker = []() -> Task<int> { co_return 42; };
    auto from_qcoro = [](const Executor &loop, auto make) -> QCoro::Task<int> { co_return co_await run_on(loop, make); };
    auto task = from_qcoro(worker.executor(), on_worker);
    // waitFor turns a local event loop until the task ends, so the worker's answer can still be
    // delivered to this thread.
    EXPECT_EQ(QCoro::waitFor(task), 42);
}

TEST(Blocking, JobResultReachesTheUiThread) {
    testing::app();
    QThread *ui = QThread::currentThread();
    auto job = [](QThread *ui) -> Task<bool> {
        // This lambda captures nothing, so it may stand inside the co_await expression.
        auto ran_on = co_await blocking([] {
            EXPECT_STRNE(threads::current_name(), "") << "pool threads are named";
            return QThread::currentThread();
        });
        EXPECT_EQ(QThread::currentThread(), ui) << "resumed on the thread that waited";
        co_return ran_on.has_value() && *ran_on != ui;
    };
    EXPECT_TRUE(run(job(ui)));
}

TEST(Blocking, JobThatThrowsIsAJobFailure) {
    testing::app();
    auto job = []() -> Task<JobResult<int>> {
        // The return type must be spelled out: a body that only throws would deduce void, and the
        // result would not be a JobResult<int>.
        co_return co_await blocking([]() -> int { throw std::runtime_error("bad image"); });
    };
    EXPECT_EQ(run(job()), tl::unexpected(JobError::failed));
}

TEST(Blocking, APoolOfItsOwnNamesItsThreadsAndFailsLikeTheSharedOne) {
    testing::app();
    BlockingPool pool("pool-test", 1);
    auto job = [](BlockingPool &pool) -> Task<std::string> {
        auto name = co_await blocking_on(pool, [] { return std::string(threads::current_name()); });
        auto failed = co_await blocking_on(pool, []() -> int { throw std::runtime_error("bad call"); });
        // Each outcome has its own text, so a failing comparison tells whether the throw went
        // unnoticed or the name was missing.
        co_return failed ? std::string("no failure") : name.value_or("no name");
    };
    EXPECT_EQ(run(job(pool)), "pool-test");
}

TEST(Blocking, DrainingTheSharedPoolWaitsForTheRunningJobsWithinItsBound) {
    testing::app();
    // The job holds its own share of the flags, so they live as long as it does.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto job = [started, held, finished] {
        *started = true;
        while (*held) {
            QThread::yieldCurrentThread();
        }
        ++*finished;
        return 0;
    };
    auto handle = spawn(blocking(job));
    while (!*started) {
        drain();
    }
    EXPECT_FALSE(drain_blocking_pool(std::chrono::milliseconds(20))) << "the job still runs";
    // The second drain_blocking_pool call blocks the main thread, so another thread has to let the
    // job go. It does so after about 50 ms, far inside the 20 second bound.
    std::thread release([held] {
        QThread::msleep(50);
        *held = false;
    });
    EXPECT_TRUE(drain_blocking_pool(std::chrono::seconds(20)));
    EXPECT_EQ(*finished, 1) << "the job ended before the drain returned";
    release.join();
    drain();
}

// Shared by the test and its pool jobs. Once `go` is set it stays set, so later jobs run straight
// through; `finished` counts over all of them.
struct JobFlags {
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
};

// Takes a permit of the gate, then runs a job that waits for `go`.
Task<JobResult<int>> gated_job(Semaphore &gate, std::shared_ptr<JobFlags> flags) {
    // The permit belongs to this frame and not to the job, so dropping the task frees it while the
    // job is still running.
    auto permit = co_await gate.acquire();
    auto job = [flags] {
        while (!flags->go) {
            QThread::yieldCurrentThread();
        }
        return ++flags->finished;
    };
    co_return co_await blocking(std::move(job));
}

TEST(Blocking, DroppedWaiterReleasesItsPermitWhileTheJobRunsOn) {
    testing::app();
    Semaphore gate(1);
    auto flags = std::make_shared<JobFlags>(); // shared: the dropped task's job outlives it
    auto handle = spawn(gated_job(gate, flags));
    drain();
    EXPECT_EQ(gate.available(), 0u);
    handle.abort();
    drain();
    EXPECT_EQ(gate.available(), 1u) << "the permit went with the dropped task";
    EXPECT_EQ(flags->finished, 0);
    flags->go = true;
    // The job still ends; a new gated job gets the permit and its value.
    EXPECT_TRUE(run(gated_job(gate, flags)).has_value());
    // One count is from the dropped task's job, the other from the new one. Waiting for both keeps
    // the first job from running on past the test.
    while (flags->finished < 2) {
        QThread::yieldCurrentThread();
    }
}

TEST(Abort, QCoroTaskAwaitedByAnAbortedTaskRunsOnSafely) {
    testing::app();
    std::atomic<int> cleaned{0};
    auto [tx, rx] = oneshot<int>();
    // A QCoro task starts when it is called, so this one runs up to its wait on the oneshot before
    // `body` is even spawned.
    auto inner = [](OneshotReceiver<int> r) -> QCoro::Task<int> { co_return (co_await r).value_or(0); };
    auto body = [](QCoro::Task<int> q, std::atomic<int> &cleaned) -> Task<int> {
        CleanUp guard{&cleaned};
        co_return co_await q;
    };
    auto handle = spawn(body(inner(std::move(rx)), cleaned));
    drain();
    handle.abort();
    drain();
    // Only the frame of `body` holds a CleanUp; the inner QCoro task is still waiting at this
    // point.
    EXPECT_EQ(cleaned, 1);
    tx.send(1); // the QCoro task ends now, with nobody left to tell
    drain();
    EXPECT_EQ(run(std::move(handle).join()), tl::unexpected(JoinError::aborted));
}

Task<QString> name_change(QObject &object, std::atomic<int> &cleaned) {
    CleanUp guard{&cleaned};
    // The signal has a private tag argument after the name, so the awaited result is a pair of
    // values and the tag is left unused.
    auto [name, signal_tag] = co_await qCoro(&object, &QObject::objectNameChanged);
    co_return name;
}

TEST(Abort, ForeignAwaitableIsBridgedSoAnAbortLeavesNothingDangling) {
    testing::app();
    QObject object;
    std::atomic<int> cleaned{0};
    auto waiting = spawn(name_change(object, cleaned));
    drain();
    object.setObjectName("primeiro");
    EXPECT_EQ(run(std::move(waiting).value()), "primeiro");

    auto dropped = spawn(name_change(object, cleaned));
    drain();
    dropped.abort();
    drain();
    // One count from the task that ended with "primeiro", one from the aborted task.
    EXPECT_EQ(cleaned, 2);
    object.setObjectName("segundo"); // resumes only the bridge, not the dropped frame
    drain();
}

TEST(Abort, TaskNotYetStartedOnAWorkerNeverRuns) {
    testing::app();
    std::atomic<bool> busy{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ran{false};
    // Declared after the flags, so it is destroyed before them: its closures refer to all three.
    Worker worker("test-late");
    auto idle = []() -> Task<void> { co_return; };
    // Holds the worker's loop inside a start, so the next start waits behind it.
    auto blocker = spawn_on(worker.executor(), [&] {
        busy = true;
        while (!release) {
            QThread::yieldCurrentThread();
        }
        return idle();
    });
    // The abort below proves something only if the worker is already stuck in the first closure;
    // otherwise the second could start at once.
    while (!busy) {
        QThread::yieldCurrentThread();
    }
    auto handle = spawn_on(worker.executor(), [&] {
        ran = true;
        return idle();
    });
    // Must come before `release` is set, while the second start is still queued behind the
    // blocker.
    handle.abort();
    release = true;
    run(std::move(blocker).value());
    EXPECT_EQ(run(std::move(handle).join()), tl::unexpected(JoinError::aborted));
    // Not even the closure that makes the task was called, so nothing it would have touched was
    // used.
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace plat::rt
