#pragma once
// The JSON writer: compact text, or the pretty layout of local files (two
// spaces per level, each member on its own line, ": " after keys, empty
// arrays and objects as [] and {}). Strings escape only the double quote, the
// backslash and the control bytes; non-ASCII text and "/" go out unchanged.
// Numbers are written in the shortest form that reads back the same.

#include <cstdint>
#include <string>
#include <string_view>

namespace tegul::json {

class Value;

class Writer {
 public:
  explicit Writer(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

  void null();
  void boolean(bool b);
  void u64(std::uint64_t n);
  void i64(std::int64_t n);
  void f64(double d);  // non-finite numbers are written as null
  void string(std::string_view s);
  void value(const Value& v);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

 private:
  void before_value();
  void newline_indent();

  std::string& out_;
  bool pretty_;
  int depth_ = 0;
  bool first_ = true;     // no member or element written yet at this level
  bool after_key_ = false;
};

// Appends the JSON string form of s (quotes included) to out.
void append_escaped(std::string& out, std::string_view s);

}  // namespace tegul::json
