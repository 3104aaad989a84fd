#pragma once
// Subscriptions: sources of messages that run while the program asks for
// them. After every update the runtime compares the new subscription with the
// running ones by identity: unchanged ones keep running, new ones start and
// the ones that are gone stop.
//
// Identity: a timer is its period plus its mapping; a listener or a filter is
// its function; a stream is its builder plus the data it was given. Functions
// that make up an identity must be plain functions or lambdas without
// captures, so that equal code means equal identity.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tk/event.hpp"
#include "tk/task.hpp"

namespace tk {

namespace detail {

struct Recipe {
  enum class Kind : std::uint8_t { Timer, Frames, Listener, Stream };
  Kind kind = Kind::Timer;
  std::uint64_t identity = 0;
  std::chrono::nanoseconds period{};
  // Listener: every event with its status and window id; empty any drops it.
  std::function<std::any(const Event&, Status, WindowId)> listen;
  Start start;  // Stream
  std::function<std::any(std::any&&)> map;  // applied to every item; empty any drops it
};
using RecipePtr = std::shared_ptr<const Recipe>;

std::uint64_t mix_identity(std::uint64_t seed, std::uint64_t value);

template <class F>
std::uint64_t function_identity(const F& f) {
  static_assert(std::is_empty_v<F> || std::is_pointer_v<F>,
                "a subscription's identity needs a plain function or a lambda without captures");
  std::uint64_t id = typeid(F).hash_code();
  if constexpr (std::is_pointer_v<F>) id = mix_identity(id, reinterpret_cast<std::uintptr_t>(f));
  return id;
}

RecipePtr with_map(const RecipePtr& r, std::uint64_t map_identity, std::function<std::any(std::any&&)> fn);

}  // namespace detail

template <class M>
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::vector<detail::RecipePtr> r) : recipes_(std::move(r)) {}

  static Subscription none() { return {}; }
  static Subscription batch(std::vector<Subscription> subs) {
    std::vector<detail::RecipePtr> all;
    for (auto& s : subs)
      for (auto& r : s.recipes_) all.push_back(std::move(r));
    return Subscription(std::move(all));
  }

  // A stream identified by data (hashable with std::hash) and its builder.
  // The builder gets the data and a sender and may hand the sender to
  // another thread; the stream falls silent when it closes the sender.
  template <class D, class F>
  static Subscription run_with(D data, F builder) {
    auto r = std::make_shared<detail::Recipe>();
    r->kind = detail::Recipe::Kind::Stream;
    r->identity = detail::mix_identity(detail::function_identity(builder), std::hash<D>{}(data));
    r->identity = detail::mix_identity(r->identity, typeid(D).hash_code());
    r->start = [data = std::move(data), builder](std::shared_ptr<Emitter> e) {
      builder(data, Sender<M>(std::move(e)));
    };
    return Subscription({std::move(r)});
  }

  template <class F, class N = std::invoke_result_t<F, M>>
  Subscription<N> map(F f) const {
    std::vector<detail::RecipePtr> out;
    std::uint64_t id = detail::function_identity(f);
    for (auto& r : recipes_)
      out.push_back(detail::with_map(r, id, [f](std::any&& v) -> std::any {
        return std::any(f(std::any_cast<M>(std::move(v))));
      }));
    return Subscription<N>(std::move(out));
  }

  const std::vector<detail::RecipePtr>& recipes() const { return recipes_; }

 private:
  std::vector<detail::RecipePtr> recipes_;
};

namespace time {
// Ticks with the current instant every period; the first tick comes one full
// period after the start, and ticks that fall due while busy are skipped.
Subscription<Instant> every(std::chrono::nanoseconds period);
}  // namespace time

namespace window {
// The instant of every redraw of any window. While subscribed, windows keep
// redrawing, so animations advance.
Subscription<Instant> frames();
Subscription<WindowId> close_requests();
Subscription<WindowId> close_events();
Subscription<std::pair<WindowId, Size>> resize_events();
Subscription<std::pair<WindowId, WindowEvent>> events();
}  // namespace window

namespace detail {
Subscription<std::pair<WindowId, WindowEvent>> window_events_with(
    std::uint64_t identity, std::function<std::any(const Event&, Status, WindowId)> listen);
Subscription<Event> listener(std::uint64_t identity, std::function<std::any(const Event&, Status, WindowId)> listen);
}  // namespace detail

namespace window {
// Window events through a filter: f(id, event) -> std::optional<R>.
template <class F, class R = typename std::invoke_result_t<F, WindowId, const WindowEvent&>::value_type>
Subscription<R> listen_with(F f) {
  auto sub = tk::detail::window_events_with(
      tk::detail::function_identity(f), [f](const Event& e, Status, WindowId id) -> std::any {
        auto* w = std::get_if<WindowEvent>(&e);
        if (!w) return {};
        auto r = f(id, *w);
        return r ? std::any(std::move(*r)) : std::any();
      });
  return Subscription<R>(sub.recipes());
}
}  // namespace window

namespace event {
// Every keyboard, mouse and window event with its capture status and window
// id: f(event, status, id) -> std::optional<R>.
template <class F, class R = typename std::invoke_result_t<F, const Event&, Status, WindowId>::value_type>
Subscription<R> listen_with(F f) {
  auto sub = tk::detail::listener(tk::detail::function_identity(f),
                                  [f](const Event& e, Status s, WindowId id) -> std::any {
                                    auto r = f(e, s, id);
                                    return r ? std::any(std::move(*r)) : std::any();
                                  });
  return Subscription<R>(sub.recipes());
}
}  // namespace event

}  // namespace tk
