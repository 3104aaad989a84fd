#pragma once
// Elements: typed handles on widgets. A view returns an Element<Message>;
// map turns it into an element of another message type.

#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "tk/widget.hpp"

namespace tk {

class ElementBase {
 public:
  ElementBase() = default;
  explicit ElementBase(std::shared_ptr<Widget> w) : widget_(std::move(w)) {}
  Widget& widget() const { return *widget_; }
  const std::shared_ptr<Widget>& shared() const { return widget_; }
  explicit operator bool() const { return widget_ != nullptr; }

 private:
  std::shared_ptr<Widget> widget_;
};

namespace detail {
// Wraps an element so that every message it publishes goes through fn.
ElementBase map_element(ElementBase inner, std::function<std::any(std::any&&)> fn);
ElementBase empty_element();
}  // namespace detail

template <class Message>
class Element : public ElementBase {
 public:
  using message_type = Message;
  Element() : ElementBase(detail::empty_element()) {}
  explicit Element(std::shared_ptr<Widget> w) : ElementBase(std::move(w)) {}
  explicit Element(ElementBase b) : ElementBase(std::move(b)) {}

  template <class F, class Out = std::invoke_result_t<F, Message>>
  Element<Out> map(F f) const {
    return Element<Out>(detail::map_element(*this, [f = std::move(f)](std::any&& m) -> std::any {
      return std::any(f(std::any_cast<Message>(std::move(m))));
    }));
  }
};

}  // namespace tk
