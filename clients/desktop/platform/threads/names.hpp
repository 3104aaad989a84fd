#pragma once
// Named threads. Every thread the program starts takes a name through these
// helpers, which set the system name (Linux keeps 15 bytes) and record the full
// name where a crash handler can read it without locks or allocation.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace plat::threads {

// Longest full name kept, in bytes; longer names are cut at a UTF-8 boundary.
inline constexpr std::size_t max_name_bytes = 63;

// Names the calling thread: the system name (cut to 15 bytes) and the full
// name in the registry.
void name_current(std::string_view name);

// The full name of the calling thread, or "" when it was never named.
// Async-signal-safe: reads a thread-local buffer, no lock, no allocation.
const char *current_name() noexcept;

// The first `limit` bytes that the system keeps of a name, cut so that no
// UTF-8 sequence is split (the system allows 15 bytes plus the terminator).
std::string system_name(std::string_view name, std::size_t limit = 15);

// The full name recorded for the thread with the given system thread id, copied
// into `out` (at most `size` bytes with the terminator). Async-signal-safe.
// Returns false when no named thread has that id.
bool name_of(long tid, char *out, std::size_t size) noexcept;

// Starts a thread that names itself before running `body`.
std::jthread start(std::string name, std::function<void()> body);

// Runs `here` on the calling thread and `there` on a thread of that name
// beside it, and returns when both are done; one after the other here when no
// thread can be started.
void run_beside(std::string name, const std::function<void()> &here, const std::function<void()> &there);

} // namespace plat::threads
