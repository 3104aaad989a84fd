#pragma once
// Helpers for driving tasks from a test on the main thread's event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/spawn.hpp"

namespace plat::rt::testing {

// The application object the tests run under (a QApplication where the GUI
// services need one), made on first use. There is one per process: a program
// whose tests need the GUI kind makes it before its first test
// (ApplicationFirst), whatever order the tests run in. It is never destroyed:
// at exit Qt's own static objects may already be gone.
template <typename App = QCoreApplication>
App &app() {
    if (auto *existing = QCoreApplication::instance()) {
        if (auto *wanted = qobject_cast<App *>(existing)) {
            return *wanted;
        }
        ADD_FAILURE() << "a plainer application object was made first; make the program's own before its tests";
        std::abort();
    }
    static int argc = 1;
    static char name[] = "platform_tests";
    static char *argv[] = {name, nullptr};
    return *new App(argc, argv);
}

// Makes the application object of the given kind before the first test.
template <typename App>
struct ApplicationFirst final : ::testing::Environment {
    void SetUp() override { app<App>(); }
};

// Runs the main loop until nothing is left to do right now.
inline void drain() {
    app();
    for (int i = 0; i < 64; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs `task` on the main thread until it ends; fails the test if it has not
// ended within a generous bound (a hung task, never a timing assertion).
template <typename T>
T run(Task<T> task) {
    app();
    std::optional<tl::expected<T, JoinError>> result;
    auto runner = [](Task<T> t, std::optional<tl::expected<T, JoinError>> &out) -> Task<void> {
        out.emplace(co_await std::move(spawn(std::move(t))).join());
    };
    auto handle = spawn(runner(std::move(task), result));
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(20000);
    while (!result && guard.isActive()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!result) {
        ADD_FAILURE() << "task did not finish";
        std::abort();
    }
    if (!result->has_value()) {
        ADD_FAILURE() << "task ended without a value";
        std::abort();
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(**result);
    }
}

} // namespace plat::rt::testing
