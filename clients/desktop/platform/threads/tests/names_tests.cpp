/*
 * Checks the thread naming helpers on real threads, comparing the name the system reports with the
 * full one kept beside it. The bodies write what they observe into locals captured by reference.
 * The assertions read those locals only after the thread is joined, so plain variables need no
 * lock.
 */
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "threads/names.hpp"

namespace plat::threads {
namespace {

TEST(ThreadNames, SystemNameKeepsFifteenBytesWithoutSplittingACharacter) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"tegul-tray", "tegul-tray"},
        {"tegul-screen-audio", "tegul-screen-au"},
        {"tegul-fundo", "tegul-fundo"},
        // "ç" would take bytes 15 and 16: it goes whole, not half.
        {"tegul-conexãoç", "tegul-conexão"},
        {"tegul-conexõesç", "tegul-conexões"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(system_name(c.name), c.expected) << c.name;
        EXPECT_LE(system_name(c.name).size(), 15u);
    }
}

TEST(ThreadNames, StartedThreadKeepsItsFullNameAndTheSystemItsShortName) {
    std::string full, system, by_id;
    start("tegul-screen-audio", [&] {
        full = current_name();
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        system = buf;
        char found[64] = {};
        // Looked up from inside the thread, because its registry slot is given back when it ends.
        if (name_of(static_cast<long>(::syscall(SYS_gettid)), found, sizeof found)) {
            by_id = found;
        }
    }).join();
    EXPECT_EQ(full, "tegul-screen-audio");
    EXPECT_EQ(system, "tegul-screen-au");
    EXPECT_EQ(by_id, "tegul-screen-audio");
}

TEST(ThreadNames, RunBesideRunsOneBodyHereAndTheOtherOnANamedThreadAndWaitsForBoth) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id here_on, there_on;
    std::string there_name;
    bool there_done = false;
    run_beside(
        "tegul-beside", [&] { here_on = std::this_thread::get_id(); },
        [&] {
            there_on = std::this_thread::get_id();
            there_name = current_name();
            // Makes this body outlast the other, so the flag below is set only if the call really
            // waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            there_done = true;
        });
    EXPECT_EQ(here_on, caller);
    EXPECT_NE(there_on, caller);
    EXPECT_EQ(there_name, "tegul-beside");
    EXPECT_TRUE(there_done) << "run_beside returns only once both bodies are done";
}

TEST(ThreadNames, EndedThreadLeavesTheRegistry) {
    long tid = 0;
    // The join returns after the thread's thread-local destructors, which release the slot.
    start("tegul-short", [&] { tid = static_cast<long>(::syscall(SYS_gettid)); }).join();
    char found[64] = {};
    EXPECT_FALSE(name_of(tid, found, sizeof found));
}

TEST(ThreadNames, UnnamedThreadHasAnEmptyName) {
    // Starts non-empty so the check proves the thread assigned it.
    std::string name = "x";
    std::thread([&] { name = current_name(); }).join();
    EXPECT_EQ(name, "");
}

} // namespace
} // namespace plat::threads
