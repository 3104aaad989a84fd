#pragma once
// select: waits for the first of several sources (channel receivers, timer
// ticks, sleeps, semaphores, ...) and gives its result together with its
// position. Only the chosen source is taken from; the others are left as they
// were. When several are ready at once the one taken is chosen at random on
// each call, so no source starves the others.
#include <array>
#include <cstddef>
#include <numeric>
#include <random>
#include <tuple>
#include <utility>
#include <variant>

#include "runtime/source.hpp"

namespace plat::rt {

namespace detail {
std::minstd_rand &select_random();
}

template <Source... S>
class Select final : public Completable {
public:
    using value_type = std::variant<typename S::value_type...>;
    static constexpr std::size_t count = sizeof...(S);

    explicit Select(S... sources) : sources_(std::move(sources)...) {}
    Select(Select &&) = default;
    ~Select() {
        if (waker_) {
            waker_->disarm();
            disarm_all();
        }
    }

    bool await_ready() {
        shuffle();
        for (std::size_t i : order_) {
            if (try_one(i, nullptr)) {
                return true;
            }
        }
        return false;
    }
    bool await_suspend(std::coroutine_handle<> handle) {
        waker_ = Waker::make(handle, *this);
        return !complete();
    }
    value_type await_resume() { return std::move(*result_); }

    bool complete() override {
        shuffle();
        for (std::size_t i : order_) {
            if (try_one(i, &waker_)) {
                disarm_all();
                return true;
            }
        }
        return false;
    }

private:
    void shuffle() {
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::shuffle(order_.begin(), order_.end(), detail::select_random());
    }

    // Polls source i (arming it when `waker` is given); stores a result.
    bool try_one(std::size_t i, const WakerPtr *waker) {
        return try_at(i, waker, std::index_sequence_for<S...>{});
    }
    template <std::size_t... I>
    bool try_at(std::size_t i, const WakerPtr *waker, std::index_sequence<I...>) {
        bool hit = false;
        ((I == i ? (hit = try_index<I>(waker)) : false), ...);
        return hit;
    }
    template <std::size_t I>
    bool try_index(const WakerPtr *waker) {
        auto &source = std::get<I>(sources_);
        auto got = waker ? source.poll_or_arm(*waker) : source.poll();
        if (got) {
            result_.emplace(std::in_place_index<I>, std::move(*got));
            return true;
        }
        return false;
    }
    void disarm_all() {
        std::apply([](auto &...s) { (s.disarm(), ...); }, sources_);
    }

    std::tuple<S...> sources_;
    std::array<std::size_t, count> order_{};
    WakerPtr waker_;
    std::optional<value_type> result_;
};

template <Source... S>
inline constexpr bool drop_safe<Select<S...>> = true;

// co_await select(a, b, ...): a variant whose index tells which source fired.
template <Source... S>
Select<S...> select(S... sources) {
    return Select<S...>(std::move(sources)...);
}

} // namespace plat::rt
