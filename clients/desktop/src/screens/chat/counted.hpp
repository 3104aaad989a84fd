#pragma once
// A field of the chat state that knows when it may have changed: any access
// that could change it (anything but reading through a const state) takes a
// new revision, drawn from one counter for the whole program, so two values
// share a revision only when one is a copy of the other. What the views
// derive from a large field (sorted sections, indexes, counts) is kept
// under the revisions it was derived from and made again only when one of
// them moves: it cannot be kept past a change, whichever code made it.
//
// The wrapper forwards the container operations the state's code uses, so
// that reading and changing a field read as they would on the container.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace tegul::chat {

// The next revision of any counted field.
std::uint64_t next_field_revision();

template <class T>
class Counted {
 public:
  Counted() = default;
  Counted(T value) : value_(std::move(value)) {}
  Counted(std::initializer_list<typename T::value_type> values) : value_(values) {}
  Counted(const Counted&) = default;
  Counted(Counted&& o) : value_(std::move(o.value_)), revision_(o.revision_) { o.revision_ = next_field_revision(); }
  Counted& operator=(const Counted&) = default;  // the copy's revision: the same content
  Counted& operator=(Counted&& o) {
    value_ = std::move(o.value_);
    revision_ = o.revision_;
    o.revision_ = next_field_revision();
    return *this;
  }
  Counted& operator=(T value) {
    value_ = std::move(value);
    revision_ = next_field_revision();
    return *this;
  }
  Counted& operator=(std::initializer_list<typename T::value_type> values) { return *this = T(values); }

  std::uint64_t revision() const { return revision_; }
  const T& get() const { return value_; }
  // The value, to change it.
  T& edit() {
    revision_ = next_field_revision();
    return value_;
  }
  operator const T&() const { return value_; }
  operator T&() { return edit(); }
  const T* operator->() const { return &value_; }
  T* operator->() { return &edit(); }

  // ---- reading ----
  auto begin() const { return value_.begin(); }
  auto end() const { return value_.end(); }
  auto cbegin() const { return value_.cbegin(); }
  auto cend() const { return value_.cend(); }
  auto size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  decltype(auto) front() const { return value_.front(); }
  decltype(auto) back() const { return value_.back(); }
  template <class K>
  decltype(auto) operator[](const K& k) const {
    return value_[k];
  }
  template <class K>
  auto find(const K& k) const {
    return value_.find(k);
  }
  template <class K>
  bool contains(const K& k) const {
    return value_.contains(k);
  }
  template <class K>
  auto count(const K& k) const {
    return value_.count(k);
  }
  template <class K>
  decltype(auto) at(const K& k) const {
    return value_.at(k);
  }

  // ---- changing ----
  auto begin() { return edit().begin(); }
  auto end() { return edit().end(); }
  template <class K>
  auto find(const K& k) {
    return edit().find(k);
  }
  template <class K>
  decltype(auto) at(const K& k) {
    return edit().at(k);
  }
  template <class K>
  decltype(auto) operator[](K&& k) {
    return edit()[std::forward<K>(k)];
  }
  template <class... A>
  decltype(auto) emplace(A&&... a) {
    return edit().emplace(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) try_emplace(A&&... a) {
    return edit().try_emplace(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) insert(A&&... a) {
    return edit().insert(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) insert_or_assign(A&&... a) {
    return edit().insert_or_assign(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) erase(A&&... a) {
    return edit().erase(std::forward<A>(a)...);
  }
  void clear() { edit().clear(); }
  decltype(auto) front() { return edit().front(); }
  decltype(auto) back() { return edit().back(); }
  template <class... A>
  decltype(auto) push_back(A&&... a) {
    return edit().push_back(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) emplace_back(A&&... a) {
    return edit().emplace_back(std::forward<A>(a)...);
  }
  void pop_back() { edit().pop_back(); }
  template <class... A>
  void resize(A&&... a) {
    edit().resize(std::forward<A>(a)...);
  }
  void reserve(std::size_t n) { value_.reserve(n); }

  friend bool operator==(const Counted& a, const Counted& b) { return a.value_ == b.value_; }
  friend bool operator==(const Counted& a, const T& b) { return a.value_ == b; }

 private:
  T value_;
  std::uint64_t revision_ = next_field_revision();
};

}  // namespace tegul::chat
