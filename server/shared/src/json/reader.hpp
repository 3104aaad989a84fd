#pragma once
// The pull reader over one JSON document: a cursor that typed readers move
// through the text. It keeps the nesting budget (128) and a scratch buffer for
// strings with escapes, and places every error at a line and column.
//
// Every operation returns false on failure and leaves the error in the
// reader; the first error ends the read. Operations skip leading blanks
// (space, tab, line feed, carriage return).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/error.hpp"

namespace tegul::json {

class Value;

// A key a record reader expects next, prepared for a quick comparison: its
// first 16 bytes as two words with masks.
struct ExpectedKey {
  std::string_view key;
  std::uint64_t words[2] = {0, 0};
  std::uint64_t masks[2] = {0, 0};

  ExpectedKey() = default;
  explicit ExpectedKey(std::string_view k);
};

struct ReadOptions {
  // How a JSON null is named in "invalid type" errors. Whole-document entries
  // say "unit value"; the record text readers and the value path say "null".
  bool null_as_unit_value = false;
  // Whether arrays and objects skipped under unknown keys draw from the
  // nesting budget (whole-document entries) or are only checked for
  // well-formedness (record text readers).
  bool skipped_values_count_depth = false;
  // The document is raw bytes: every string must be valid UTF-8.
  bool check_utf8 = false;
};

class Reader {
 public:
  explicit Reader(std::string_view document, ReadOptions options = {});

  bool failed() const { return failed_; }
  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }
  const ReadOptions& options() const { return options_; }
  std::size_t position() const { return static_cast<std::size_t>(cur_ - begin_); }

  // --- whole document ---
  // After the value: only blanks may follow, else "trailing characters".
  bool finish();

  // --- scalars ---
  bool read_bool(bool& out);
  // An integer within [0, max]; "expected" names the type in errors ("u8").
  bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected);
  bool read_signed(std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected);
  bool read_double(double& out, std::string_view expected = "f64");
  bool read_string(std::string& out, std::string_view expected = "a string");
  // The view stays valid until the next operation.
  bool read_string_view(std::string_view& out, std::string_view expected = "a string");
  // When the next value is a string whose closing quote stands n bytes after
  // its opening one, the n bytes between them (escapes not undone); else an
  // empty view. Nothing is consumed: take_string_of(n) does that once the
  // caller has checked that the bytes hold no quote, backslash or control byte.
  std::string_view peek_string_of(std::size_t n);
  void take_string_of(std::size_t n) { cur_ += n + 2; }
  // Looks at the next value: the literal null is read and gives true;
  // anything else is left in place and gives false.
  bool read_null(bool& was_null);
  // Any JSON value, parsed into a value tree (draws from the nesting budget).
  bool read_value(Value& out);
  // Checks one value of any kind and drops it.
  bool skip_value();

  // --- arrays: begin_array, then next_element until it says no more ---
  bool begin_array(std::string_view expected);
  bool next_element(bool& has_element);
  // Closes an array whose elements were all taken (next_element said none).
  void close_array();
  // Closes a fixed-length array (a record's array form, a pair) after its
  // last expected element: "trailing comma", "trailing characters" for a
  // further element.
  bool end_fixed_array();

  // --- objects: begin_object, then next_key until it says no more ---
  bool begin_object(std::string_view expected);
  // Reads the key; the caller then reads the colon with colon(). The key
  // view stays valid until the next operation.
  bool next_key(std::string_view& key, bool& has_key);
  // A plain key equal to the expected one is taken without scanning for
  // escapes; the key view then points at expected.key.
  bool next_key(std::string_view& key, bool& has_key, const ExpectedKey& expected);
  bool colon() {
    if (colon_taken_) {
      colon_taken_ = false;
      return true;
    }
    return read_colon();
  }
  // Closes an object whose members were all taken (next_key said none).
  void close_object();

  // --- records: an object or an array, anything else an invalid type ---
  enum class Shape : std::uint8_t { object, array };
  bool begin_record(std::string_view expected, Shape& shape);

  // --- enumerations: a string, or a one-key object {"name": null} ---
  // Reads the name (the view stays valid until the next operation); for the
  // object form the caller then reads colon() and end_variant(), which wants
  // null and the closing brace.
  bool begin_variant(std::string_view& name, bool& object_form);
  bool end_variant();

  // --- errors, placed where reading stands ---
  bool fail(std::string message);
  bool fail_unknown_variant(std::string_view name, const std::string_view* accepted, std::size_t count);
  // Record errors, placed as the record reader places them: a missing field
  // after the closing brace, a short array after the closing bracket, a
  // duplicate right after the key.
  bool fail_missing_field(std::string_view key);
  bool fail_duplicate_field(std::string_view key);
  bool fail_invalid_length(std::size_t length, std::string_view expected);

 private:
  bool fail_at(std::size_t index, std::string message);
  bool fail_here(std::string message);   // at the last byte read
  bool fail_peek(std::string message);   // at the next byte
  bool fail_invalid_type(std::string_view expected);  // describes the value ahead
  bool enter();                                        // draw from the budget
  void leave() { ++depth_; }
  bool skip_blanks_peek(char& c);
  bool read_colon();
  bool scan_string(std::string_view& out, std::string* dest = nullptr);
  bool skip_string();
  bool parse_escape(std::string& buf);
  struct Number {
    enum Kind : std::uint8_t { unsigned_integer, negative_integer, floating } kind = unsigned_integer;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
  };
  bool scan_number(bool& negative, std::uint64_t& sig, bool& is_float);
  bool parse_number(Number& n);
  static std::string found_number(const Number& n);
  bool fail_number(const Number& n, std::string_view expected);
  bool parse_ident(const char* rest);

  const char* begin_;
  const char* cur_;
  const char* end_;
  int depth_ = 128;
  bool first_ = true;  // no element or member taken yet in the open array or object
  bool colon_taken_ = false;  // next_key already read the colon after the key
  bool failed_ = false;
  ReadOptions options_;
  std::string scratch_;
  std::string skip_stack_;
  Error error_;
};

}  // namespace tegul::json
