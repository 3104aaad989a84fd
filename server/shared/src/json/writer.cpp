/*
 * Builds JSON text by appending to a string the caller owns, which must outlive the writer. Each
 * value first passes through before_value, which settles commas and line breaks from depth_,
 * first_ and after_key_. Object members need key and then one value, and each begin call needs its
 * matching end, since nothing here checks the order of calls.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>

#include "json/value.hpp"

namespace tegul::json {

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Plain bytes are copied in runs: for a"b the quote at index 1 flushes a, run becomes 2, and b
    // goes out after the loop.
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void Writer::newline_indent() {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

// Separators before a value: none after a key, a comma between elements,
// and in the pretty layout a line break and the indent.
void Writer::before_value() {
  // key has already written the comma and indent, so its value must add neither.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no siblings and takes no separator.
  if (depth_ == 0) return;
  if (!first_) out_.push_back(',');
  first_ = false;
  if (pretty_) newline_indent();
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::u64(std::uint64_t n) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
}

void Writer::i64(std::int64_t n) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
}

void Writer::f64(double d) {
  // JSON has no infinity or NaN. This test comes before before_value because null calls it itself,
  // and a second call would write another comma.
  if (!std::isfinite(d)) {
    null();
    return;
  }
  before_value();
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  out_ += text;
  // A whole number keeps a decimal point, so that it reads back as a double.
  if (text.find_first_of(".en") == std::string_view::npos) out_ += ".0";
}

void Writer::string(std::string_view s) {
  before_value();
  append_escaped(out_, s);
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  ++depth_;
  first_ = true;
}

void Writer::key(std::string_view k) {
  if (!first_) out_.push_back(',');
  first_ = false;
  if (pretty_) newline_indent();
  append_escaped(out_, k);
  out_ += pretty_ ? ": " : ":";
  // Tells the next before_value to stay on this line.
  after_key_ = true;
}

void Writer::end_object() {
  --depth_;
  // Depth is lowered first so the bracket lines up with the parent's level. If first_ is still set
  // the container is empty and closes on the same line.
  if (pretty_ && !first_) newline_indent();
  out_.push_back('}');
  // The closed container counts as an element of its parent, so the next sibling gets a comma.
  first_ = false;
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  ++depth_;
  first_ = true;
}

void Writer::end_array() {
  --depth_;
  if (pretty_ && !first_) newline_indent();
  out_.push_back(']');
  first_ = false;
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: null(); return;
    case Value::Kind::boolean: boolean(*v.as_bool()); return;
    case Value::Kind::u64: u64(*v.as_u64()); return;
    case Value::Kind::i64: i64(*v.as_i64()); return;
    case Value::Kind::f64: f64(*v.as_f64()); return;
    case Value::Kind::string: string(*v.as_string()); return;
    case Value::Kind::array:
      begin_array();
      // Recurses once for each level of nesting, so stack use grows with the depth of the value.
      for (const Value& e : *v.as_array()) value(e);
      end_array();
      return;
    case Value::Kind::object:
      begin_object();
      for (const auto& [k, e] : *v.as_object()) {
        key(k);
        value(e);
      }
      end_object();
      return;
  }
}

}  // namespace tegul::json
