#pragma once
// Time for tasks: an injectable clock (monotonic and wall), sleeping until an
// instant, and interval timers. SystemClock is the real one; VirtualClock
// moves only when a test advances it, and its timers fire then, so heartbeat
// and back-off tests never sleep.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/source.hpp"

namespace plat::rt {

// A monotonic instant: nanoseconds since the clock's own start.
using Duration = std::chrono::nanoseconds;
struct Instant {
    Duration since_start{0};
    friend auto operator<=>(const Instant &, const Instant &) = default;
};
using WallTime = std::chrono::system_clock::time_point;

// `at + d`, held at the largest instant instead of overflowing.
Instant saturating_add(Instant at, Duration d);

class Clock {
public:
    // A registered wake-up; destroying it cancels the wake-up.
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };

    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual WallTime wall_now() const = 0;
    // Wakes `waker` once `now() >= at`. Called on the waiting thread; the
    // alarm is destroyed on that thread too.
    virtual std::unique_ptr<Alarm> alarm(Instant at, WakerPtr waker) = 0;
};

// The process's real clock.
Clock &system_clock();

// A clock that stands still until advanced.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(WallTime wall_start = WallTime{std::chrono::seconds(1'700'000'000)});
    Instant now() const override;
    WallTime wall_now() const override;
    std::unique_ptr<Alarm> alarm(Instant at, WakerPtr waker) override;

    // Moves time forward and wakes every alarm that falls due, in due order.
    // The woken tasks run when their threads' loops next turn.
    void advance(Duration by);
    std::size_t pending_alarms() const;

private:
    class VirtualAlarm;
    mutable std::mutex lock_;
    Instant now_{};
    WallTime wall_start_;
    std::multimap<Instant, WakerPtr> alarms_;
};

// The source of sleeping until an instant; gives the instant it woke at.
class Sleep {
public:
    using value_type = Instant;
    Sleep(Clock &clock, Instant at) : clock_(&clock), at_(at) {}
    Sleep(Sleep &&) noexcept = default;
    Sleep &operator=(Sleep &&) = delete;
    std::optional<Instant> poll();
    std::optional<Instant> poll_or_arm(const WakerPtr &waker);
    void disarm() { alarm_.reset(); }

private:
    Clock *clock_;
    Instant at_;
    std::unique_ptr<Clock::Alarm> alarm_;
};

inline SourceAwaiter<Sleep> sleep_until(Clock &clock, Instant at) {
    return SourceAwaiter<Sleep>(Sleep(clock, at));
}
inline SourceAwaiter<Sleep> sleep_for(Clock &clock, Duration d) {
    return sleep_until(clock, saturating_add(clock.now(), d));
}

// What an interval does with ticks that fell due while nobody waited.
enum class MissedTicks {
    catch_up, // deliver each of them, one after another, until caught up
    skip,     // deliver one, then wait for the next tick still ahead
};

// A periodic timer. Its first tick falls at `first` (now for a timer that
// fires at once, now + period for one that waits a full period first).
class Interval {
public:
    Interval(Clock &clock, Duration period, Instant first, MissedTicks missed);
    // First tick one full period from now.
    static Interval after_period(Clock &clock, Duration period, MissedTicks missed);
    // First tick at once.
    static Interval immediate(Clock &clock, Duration period, MissedTicks missed);

    Duration period() const { return period_; }
    Instant next_due() const { return next_; }

    // The source of the next tick; gives the instant the tick was due.
    class Tick {
    public:
        using value_type = Instant;
        explicit Tick(Interval &owner) : owner_(&owner), sleep_(*owner.clock_, owner.next_) {}
        Tick(Tick &&) noexcept = default;
        Tick &operator=(Tick &&) = delete;
        std::optional<Instant> poll() { return taken(sleep_.poll()); }
        std::optional<Instant> poll_or_arm(const WakerPtr &waker) { return taken(sleep_.poll_or_arm(waker)); }
        void disarm() { sleep_.disarm(); }

    private:
        std::optional<Instant> taken(std::optional<Instant> woke);
        Interval *owner_;
        Sleep sleep_;
    };

    Tick tick_source() { return Tick(*this); }
    SourceAwaiter<Tick> tick() { return SourceAwaiter<Tick>(Tick(*this)); }
    // A tick that is due now, without waiting.
    std::optional<Instant> try_tick() { return tick_source().poll(); }

private:
    void advance_after(Instant now);
    Clock *clock_;
    Duration period_;
    Instant next_;
    MissedTicks missed_;
};

} // namespace plat::rt
