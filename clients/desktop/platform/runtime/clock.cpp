/*
 * Implements a real clock, a manually advanced one, and the one-shot and repeating waits built on
 * them. A wait first compares the clock with its target instant and registers an alarm only if
 * that is still ahead. The alarm merely wakes the waiter, which polls again and reads the clock
 * afresh, so an early wake-up does no harm. Interval ticks reuse this wait and move the interval's
 * next due instant forward when one is taken.
 */
#include "runtime/clock.hpp"

#include <limits>

#include <QTimer>

namespace plat::rt {

Instant saturating_add(Instant at, Duration d) {
    constexpr auto max = std::numeric_limits<Duration::rep>::max();
    // Testing for a positive d first keeps max - d.count() itself from overflowing.
    if (d.count() > 0 && at.since_start.count() > max - d.count()) {
        return Instant{Duration(max)};
    }
    return Instant{at.since_start + d};
}

namespace {

class SystemClock final : public Clock {
public:
    Instant now() const override {
        return Instant{std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_)};
    }
    WallTime wall_now() const override { return std::chrono::system_clock::now(); }

    // A single-shot Qt timer on the waiting thread; destroying it cancels it.
    class TimerAlarm final : public Alarm {
    public:
        // A wait of 1.2 ms becomes 2 ms, one of exactly 1 ms stays 1 ms, and a negative one
        // becomes 0, which fires on the next turn of the event loop.
        TimerAlarm(Duration wait, WakerPtr waker) {
            using namespace std::chrono;
            // Round up so the timer never fires before the instant.
            auto ms = duration_cast<milliseconds>(wait + milliseconds(1) - nanoseconds(1)).count();
            constexpr auto longest = std::numeric_limits<int>::max();
            timer_.setSingleShot(true);
            timer_.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer_, &QTimer::timeout, [waker = std::move(waker)] { waker->wake(); });
            // Longer waits wake early; the sleeper checks the time and waits again.
            timer_.start(static_cast<int>(ms > longest ? longest : (ms < 0 ? 0 : ms)));
        }

    private:
        QTimer timer_;
    };

    std::unique_ptr<Alarm> alarm(Instant at, WakerPtr waker) override {
        return std::make_unique<TimerAlarm>(at.since_start - now().since_start, std::move(waker));
    }

private:
    // Set when system_clock() is first called, so instants count from that moment.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

Clock &system_clock() {
    static SystemClock clock;
    return clock;
}

// --- VirtualClock

class VirtualClock::VirtualAlarm final : public Alarm {
public:
    VirtualAlarm(VirtualClock &owner, std::multimap<Instant, WakerPtr>::iterator place)
        : owner_(owner), place_(place) {}
    ~VirtualAlarm() override {
        std::lock_guard guard(owner_.lock_);
        // Multimap iterators survive other insertions and erasures, so place_ stays valid until
        // this erase, the only one made on the map.
        owner_.alarms_.erase(place_);
    }

private:
    VirtualClock &owner_;
    std::multimap<Instant, WakerPtr>::iterator place_;
};

VirtualClock::VirtualClock(WallTime wall_start) : wall_start_(wall_start) {}

Instant VirtualClock::now() const {
    std::lock_guard guard(lock_);
    return now_;
}

WallTime VirtualClock::wall_now() const {
    std::lock_guard guard(lock_);
    // Derived from now_, so wall time moves in step with advance().
    return wall_start_ + std::chrono::duration_cast<WallTime::duration>(now_.since_start);
}

std::unique_ptr<Clock::Alarm> VirtualClock::alarm(Instant at, WakerPtr waker) {
    std::lock_guard guard(lock_);
    if (at <= now_) {
        waker->wake();
    }
    auto place = alarms_.emplace(at, std::move(waker));
    return std::make_unique<VirtualAlarm>(*this, place);
}

void VirtualClock::advance(Duration by) {
    std::lock_guard guard(lock_);
    now_ = saturating_add(now_, by);
    for (auto it = alarms_.begin(); it != alarms_.end() && it->first <= now_; ++it) {
        // A fired alarm stays in the map, emptied, until its owner drops it.
        if (auto waker = std::move(it->second)) {
            waker->wake();
        }
    }
}

std::size_t VirtualClock::pending_alarms() const {
    std::lock_guard guard(lock_);
    std::size_t n = 0;
    for (const auto &[at, waker] : alarms_) {
        n += waker ? 1 : 0;
    }
    return n;
}

// --- Sleep

std::optional<Instant> Sleep::poll() {
    Instant now = clock_->now();
    // The clock decides, not the alarm: a wake-up before at_ gives nullopt, and poll_or_arm() then
    // sets a fresh alarm.
    if (now >= at_) {
        alarm_.reset();
        return now;
    }
    return std::nullopt;
}

std::optional<Instant> Sleep::poll_or_arm(const WakerPtr &waker) {
    if (auto woke = poll()) {
        return woke;
    }
    alarm_ = clock_->alarm(at_, waker);
    return std::nullopt;
}

// --- Interval

Interval::Interval(Clock &clock, Duration period, Instant first, MissedTicks missed)
    : clock_(&clock), period_(period.count() > 0 ? period : Duration(1)), next_(first), missed_(missed) {}

Interval Interval::after_period(Clock &clock, Duration period, MissedTicks missed) {
    return Interval(clock, period, saturating_add(clock.now(), period), missed);
}

Interval Interval::immediate(Clock &clock, Duration period, MissedTicks missed) {
    return Interval(clock, period, clock.now(), missed);
}

void Interval::advance_after(Instant now) {
    // With period 10, next_ at 10 and now at 35, catch_up moves to 20, which is already due. For
    // skip, behind is 25 / 10 = 2, so next becomes 10 + 10 * 3 = 40. The + 1 keeps the result past
    // now even when now lies exactly on the grid.
    Instant next = saturating_add(next_, period_);
    if (missed_ == MissedTicks::skip && next <= now) {
        // The next tick still ahead of now, on the original grid.
        auto behind = (now.since_start - next_.since_start) / period_;
        next = saturating_add(next_, period_ * (behind + 1));
    }
    next_ = next;
}

std::optional<Instant> Interval::Tick::taken(std::optional<Instant> woke) {
    if (!woke) {
        return std::nullopt;
    }
    // Read before advance_after() overwrites next_; the caller gets the scheduled instant, not the
    // later one at which it woke.
    Instant due = owner_->next_;
    owner_->advance_after(*woke);
    return due;
}

} // namespace plat::rt
