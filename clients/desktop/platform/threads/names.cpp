#include "threads/names.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <system_error>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::threads {
namespace {

// Fixed-size registry: a slot is claimed by a thread once (compare-and-swap on
// its id) and its name written before the slot is published. Readers look only
// at published slots, so a crash handler can walk it at any moment.
struct Slot {
    std::atomic<long> tid{0};
    std::atomic<bool> published{false};
    char name[max_name_bytes + 1] = {};
};
constexpr std::size_t slot_count = 256;
std::array<Slot, slot_count> registry;

// Initial-exec TLS keeps the read async-signal-safe.
__attribute__((tls_model("initial-exec"))) thread_local char own_name[max_name_bytes + 1];

std::size_t utf8_cut(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) {
        return name.size();
    }
    std::size_t cut = limit;
    // Step back over continuation bytes so the cut falls before a lead byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

long current_tid() { return static_cast<long>(::syscall(SYS_gettid)); }

// Gives the thread's slot back when the thread ends, so short-lived threads do
// not fill the registry.
struct SlotRelease {
    Slot *slot = nullptr;
    ~SlotRelease() {
        if (slot != nullptr) {
            slot->published.store(false, std::memory_order_release);
            slot->tid.store(0, std::memory_order_release);
        }
    }
};
thread_local SlotRelease own_slot;

void record(long tid, std::string_view full) {
    Slot *slot = own_slot.slot;
    for (std::size_t i = 0; slot == nullptr && i < slot_count; ++i) {
        long expected = 0;
        if (registry[i].tid.compare_exchange_strong(expected, tid)) {
            slot = &registry[i];
        }
    }
    if (slot == nullptr) {
        return; // a full registry keeps the thread-local name only
    }
    own_slot.slot = slot;
    slot->published.store(false, std::memory_order_release);
    std::memcpy(slot->name, full.data(), full.size());
    slot->name[full.size()] = '\0';
    slot->published.store(true, std::memory_order_release);
}

} // namespace

std::string system_name(std::string_view name, std::size_t limit) {
    return std::string(name.substr(0, utf8_cut(name, limit)));
}

void name_current(std::string_view name) {
    std::string_view full = name.substr(0, utf8_cut(name, max_name_bytes));
    std::memcpy(own_name, full.data(), full.size());
    own_name[full.size()] = '\0';
    record(current_tid(), full);
    ::pthread_setname_np(::pthread_self(), system_name(full).c_str());
}

const char *current_name() noexcept { return own_name; }

bool name_of(long tid, char *out, std::size_t size) noexcept {
    if (size == 0) {
        return false;
    }
    for (auto &slot : registry) {
        if (slot.tid.load(std::memory_order_acquire) == tid &&
            slot.published.load(std::memory_order_acquire)) {
            std::size_t n = ::strnlen(slot.name, max_name_bytes);
            n = n < size - 1 ? n : size - 1;
            std::memcpy(out, slot.name, n);
            out[n] = '\0';
            return true;
        }
    }
    return false;
}

std::jthread start(std::string name, std::function<void()> body) {
    return std::jthread([name = std::move(name), body = std::move(body)] {
        name_current(name);
        body();
    });
}

void run_beside(std::string name, const std::function<void()> &here, const std::function<void()> &there) {
    std::jthread other;
    try {
        other = start(std::move(name), there);
    } catch (const std::system_error &) {
        there();
    }
    here();
}

} // namespace plat::threads
