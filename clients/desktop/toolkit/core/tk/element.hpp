#pragma once
// Elements: typed handles on widgets. A view returns an Element<Message>;
// map turns it into an element of another message type. An element may
// carry a key: among the children of one widget, keyed elements keep their
// state when others are inserted or removed around them.

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tk/element_key.hpp"
#include "tk/widget.hpp"

namespace tk {

class ElementBase {
 public:
  ElementBase() = default;
  explicit ElementBase(std::shared_ptr<const Widget> w) : widget_(std::move(w)) {}
  const Widget& widget() const { return *widget_; }
  const std::shared_ptr<const Widget>& shared() const { return widget_; }
  explicit operator bool() const { return widget_ != nullptr; }

  const std::optional<ElementKey>& key() const { return key_; }
  void set_key(std::optional<ElementKey> k) { key_ = k; }

 private:
  std::shared_ptr<const Widget> widget_;
  std::optional<ElementKey> key_;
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
  explicit Element(std::shared_ptr<const Widget> w) : ElementBase(std::move(w)) {}
  explicit Element(ElementBase b) : ElementBase(std::move(b)) {}

  template <class F, class Out = std::invoke_result_t<F, Message>>
  Element<Out> map(F f) const {
    Element<Out> out(detail::map_element(*this, [f = std::move(f)](std::any&& m) -> std::any {
      return std::any(f(std::any_cast<Message>(std::move(m))));
    }));
    out.set_key(key());
    return out;
  }
  // The same element with a key among its siblings.
  Element keyed(ElementKey k) const {
    Element e = *this;
    e.set_key(k);
    return e;
  }
};

// Lays a child out within the limits; its size lands in its tree, at the
// parent's top-left until the parent moves it.
inline Size layout_child(const ElementBase& child, Tree& tree, const Limits& limits, const LayoutContext& ctx) {
  Size s = child.widget().layout(tree, limits, ctx);
  tree.touch();
  tree.move_to({0, 0});
  tree.set_size(s);
  return s;
}

}  // namespace tk
