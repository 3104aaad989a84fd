#pragma once
// Builders: what views write (tk::column({...}).spacing(4)). Every widget
// class tk::widget::X has a builder tk::X (and a function tk::x making one);
// a builder converts to an element when it is used as one.
//
// Setters that several widgets share come from the mixins below, each
// written once: a builder lists the mixins its widget supports, and the
// widget has the members they set (width_, height_, padding_, ...).
// Setting a property on a builder whose widget is already part of an
// element copies the widget first: elements never change after they are made.

#include <memory>
#include <string>
#include <utility>

#include "tk/element.hpp"
#include "tk/text.hpp"

namespace tk {

template <class W, class Self>
class BuilderBase {
 public:
  // The widget being built, for the setters; copied first when an element shares it.
  W& widget() {
    if (w_.use_count() > 1) w_ = std::make_shared<W>(*w_);
    return *w_;
  }
  const W& widget() const { return *w_; }

 protected:
  explicit BuilderBase(std::shared_ptr<W> w) : w_(std::move(w)) {}
  Self& self() { return static_cast<Self&>(*this); }
  std::shared_ptr<W> w_;
};

// The builder of a widget that publishes messages of type M.
template <class W, class M, class Self>
class Builder : public BuilderBase<W, Self> {
 public:
  using message_type = M;
  operator Element<M>() const { return Element<M>(std::static_pointer_cast<const Widget>(this->w_)); }
  Element<M> into() const { return *this; }
  Element<M> keyed(ElementKey k) const { return into().keyed(k); }

 protected:
  using BuilderBase<W, Self>::BuilderBase;
};

// The builder of a widget that publishes nothing: it converts to an element
// of any message type.
template <class W, class Self>
class PlainBuilder : public BuilderBase<W, Self> {
 public:
  template <class M>
  operator Element<M>() const {
    return Element<M>(std::static_pointer_cast<const Widget>(this->w_));
  }
  template <class M>
  Element<M> into() const {
    return *this;
  }

 protected:
  using BuilderBase<W, Self>::BuilderBase;
};

namespace with {

template <class Self>
class Size {
 public:
  Self& width(Length l) { return set([&](auto& w) { w.width_ = l; }); }
  Self& height(Length l) { return set([&](auto& w) { w.height_ = l; }); }

 private:
  template <class F>
  Self& set(F f) {
    auto& self = static_cast<Self&>(*this);
    f(self.widget());
    return self;
  }
};

// For widgets that take only a width (their height follows their text).
template <class Self>
class Width {
 public:
  Self& width(Length l) {
    auto& self = static_cast<Self&>(*this);
    self.widget().width_ = l;
    return self;
  }
};

// The font and relative line height of a widget's text.
template <class Self>
class TextFont {
 public:
  Self& font(tk::Font f) {
    auto& self = static_cast<Self&>(*this);
    self.widget().font_ = std::move(f);
    return self;
  }
  Self& line_height(float relative) {
    auto& self = static_cast<Self&>(*this);
    self.widget().line_height_ = relative;
    return self;
  }
};

template <class Self>
class MaxSize {
 public:
  Self& max_width(float v) {
    auto& self = static_cast<Self&>(*this);
    self.widget().max_width_ = v;
    return self;
  }
  Self& max_height(float v) {
    auto& self = static_cast<Self&>(*this);
    self.widget().max_height_ = v;
    return self;
  }
};

template <class Self>
class Padding {
 public:
  Self& padding(tk::Padding p) {
    auto& self = static_cast<Self&>(*this);
    self.widget().padding_ = p;
    return self;
  }
};

template <class Self>
class Id {
 public:
  Self& id(std::string id) {
    auto& self = static_cast<Self&>(*this);
    self.widget().id_ = std::move(id);
    return self;
  }
};

template <class Self>
class Clip {
 public:
  Self& clip(bool c) {
    auto& self = static_cast<Self&>(*this);
    self.widget().clip_ = c;
    return self;
  }
};

// style(fn): fn is called with the theme and the widget's status while drawing.
template <class Self, class StyleFn>
class Style {
 public:
  Self& style(StyleFn f) {
    auto& self = static_cast<Self&>(*this);
    self.widget().style_ = std::move(f);
    return self;
  }
};

}  // namespace with

}  // namespace tk
