#pragma once
// The program interface. A program supplies boot, update, view, title,
// theme, style and subscription; the toolkit owns the main thread, calls
// update with every pending message, then rebuilds the views of all windows
// once and redraws the windows whose drawing changed. tk::run (tk/run.hpp)
// runs a program on Qt; tk::testing::Harness runs it without a screen.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tk/element.hpp"
#include "tk/subscription.hpp"
#include "tk/task.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"
#include "tk/window.hpp"

namespace tk {

// Why a run ended early.
struct RunError {
  enum class Kind : std::uint8_t { Graphics, Window, EventLoop, NotMainThread };
  Kind kind;
  std::string detail;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};
// The system's monotonic clock.
Clock& system_clock();

namespace detail {

// The program with its message type erased; the runtime works on this.
struct Program {
  std::function<detail::TaskPtr()> boot;
  std::function<detail::TaskPtr(std::any&&)> update;
  std::function<ElementBase(WindowId)> view;
  std::function<std::string(WindowId)> title;
  std::function<Theme(WindowId)> theme;
  std::function<Appearance(const Theme&)> style;
  std::function<std::vector<RecipePtr>()> subscription;
};

}  // namespace detail

template <class State, class Message>
struct Application {
  std::function<std::pair<State, Task<Message>>()> boot;
  std::function<Task<Message>(State&, Message)> update;
  // Views take the state by reference: some views keep bookkeeping in it.
  std::function<Element<Message>(State&, WindowId)> view;
  std::function<std::string(const State&, WindowId)> title;
  std::function<Theme(const State&, WindowId)> theme;
  std::function<Appearance(const State&, const Theme&)> style;
  std::function<Subscription<Message>(const State&)> subscription;

  // The erased form the runtime and the test harness drive.
  detail::Program erase() const {
    auto state = std::make_shared<std::optional<State>>();
    detail::Program p;
    auto self = *this;
    p.boot = [self, state]() {
      auto [s, task] = self.boot();
      state->emplace(std::move(s));
      return task.node();
    };
    p.update = [self, state](std::any&& m) {
      return self.update(**state, std::any_cast<Message>(std::move(m))).node();
    };
    p.view = [self, state](WindowId id) -> ElementBase { return self.view(**state, id); };
    p.title = [self, state](WindowId id) { return self.title ? self.title(**state, id) : std::string(); };
    p.theme = [self, state](WindowId id) { return self.theme ? self.theme(**state, id) : Theme::dark(); };
    p.style = [self, state](const Theme& t) {
      return self.style ? self.style(**state, t) : Appearance::of(t);
    };
    p.subscription = [self, state]() {
      return self.subscription ? self.subscription(**state).recipes() : std::vector<detail::RecipePtr>{};
    };
    return p;
  }
};

}  // namespace tk
