#pragma once
// The parsed JSON value: null, boolean, number (unsigned 64-bit, signed 64-bit
// for negative integers, or double), string, array, or object. An object keeps
// each key once, in ascending byte order of the keys; parsing text that
// repeats a key keeps the last value.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "json/error.hpp"

namespace tegul::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;

// Members sorted by key (byte order), keys unique. The members are pairs
// holding a Value, which is not complete here: whatever looks inside them is
// defined after Value.
class Object {
 public:
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;

  std::size_t size() const;
  bool empty() const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Inserts or replaces, keeping the key order.
  Value& insert(std::string key, Value value);
  // Takes members in any order; a repeated key keeps its last value.
  static Object from_unsorted(std::vector<Member> members);
  // The same for members already held: sorts them and drops repeats.
  void assign_unsorted(std::vector<Member>&& members);

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
};

class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, u64, i64, f64, string, array, object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(std::uint64_t n) : v_(n) {}
  Value(std::int64_t n) {
    if (n >= 0) v_ = static_cast<std::uint64_t>(n); else v_ = n;
  }
  Value(unsigned n) : Value(static_cast<std::uint64_t>(n)) {}
  Value(int n) : Value(static_cast<std::int64_t>(n)) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_number() const { return kind() == Kind::u64 || kind() == Kind::i64 || kind() == Kind::f64; }

  // Access to the held alternative; nullptr when the kind differs.
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const std::uint64_t* as_u64() const { return std::get_if<std::uint64_t>(&v_); }
  const std::int64_t* as_i64() const { return std::get_if<std::int64_t>(&v_); }
  const double* as_f64() const { return std::get_if<double>(&v_); }
  std::string* as_string() { return std::get_if<std::string>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }

  // Turn the value into an empty string, array or object and give it.
  std::string& make_string() { return v_.emplace<std::string>(); }
  Array& make_array() { return v_.emplace<Array>(); }
  Object& make_object() { return v_.emplace<Object>(); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> v_;
};

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

// Parses one whole JSON document into a value: nesting at most 127 levels,
// only blanks after the value. Errors carry their position.
tl::expected<Value, Error> parse_value(std::string_view text);

// Compact JSON text of a value (object members in key order).
std::string to_text(const Value& value);

}  // namespace tegul::json
