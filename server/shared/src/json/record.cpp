/*
 * Reads and writes records and enumerations from tables of field and name entries, so the per-type
 * templates supply only a table and an untyped object pointer. A record comes either straight from
 * the text through a Reader or out of a parsed Value tree. Both ways take an object or an array;
 * for an object they mark found fields in a 64-bit mask, then fill in or refuse the absent ones.
 * The text path reads common field types in place by offset, the value path and the writer go
 * through the function pointers in FieldOps. A failed read may leave the object partly filled.
 */
#include "json/record.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "json/describe.hpp"

namespace tegul::json::detail {

namespace {

inline bool same_key(std::string_view k, std::string_view key) {
  const std::size_t n = key.size();
  if (k.size() != n) return false;
  for (std::size_t j = 0; j < n; ++j) {
    if (k[j] != key[j]) return false;
  }
  return true;
}

// Keys are compared by length first, then by their bytes. Writers usually
// give the keys in declaration order, so the field after the last one found
// is tried first.
inline int match_key(const RecordOps& ops, std::string_view key, std::size_t hint) {
  // A hint equal to ops.count means there is no field to try first, and the bound check keeps it
  // from indexing past the table.
  if (hint < ops.count && same_key(ops.fields[hint].key, key)) return static_cast<int>(hint);
  const std::size_t n = key.size();
  // The empty key is settled here because the loop below looks at key[0] and k[0], which need at
  // least one byte.
  if (n == 0) {
    for (std::size_t i = 0; i < ops.count; ++i) {
      if (ops.fields[i].key.empty()) return static_cast<int>(i);
    }
    return -1;
  }
  for (std::size_t i = 0; i < ops.count; ++i) {
    const std::string_view k = ops.fields[i].key;
    if (k.size() != n || k[0] != key[0]) continue;
    std::size_t j = 1;
    while (j < n && k[j] == key[j]) ++j;
    if (j == n) return static_cast<int>(i);
  }
  return -1;
}

// Applies to the array form only: a plain optional field may miss its key in an object, but its
// element must be present in an array.
inline bool may_be_left_off(Presence p) { return p == Presence::optional_default_none || p == Presence::defaulted; }

inline void set_absent(const RecordOps& ops, std::size_t i, void* obj) {
  ops.fields[i].set_absent(ops.fields[i].desc, obj);
}

// The limits of N go to the reader as the accepted range, so the cast back to N cannot lose bits.
// N must be the exact member type at p, which field_kind ensures by matching types exactly.
template <class N>
inline bool read_narrow(Reader& r, char* p, std::string_view name) {
  if constexpr (std::is_unsigned_v<N>) {
    std::uint64_t v = 0;
    if (!r.read_unsigned(v, std::numeric_limits<N>::max(), name)) return false;
    *reinterpret_cast<N*>(p) = static_cast<N>(v);
  } else {
    std::int64_t v = 0;
    if (!r.read_signed(v, std::numeric_limits<N>::min(), std::numeric_limits<N>::max(), name)) return false;
    *reinterpret_cast<N*>(p) = static_cast<N>(v);
  }
  return true;
}

// null gives none; anything else is read as X.
template <class X, class F>
inline bool read_optional(Reader& r, char* p, F read) {
  auto& o = *reinterpret_cast<std::optional<X>*>(p);
  bool was_null = false;
  if (!r.read_null(was_null)) return false;
  if (was_null) {
    o.reset();
    return true;
  }
  // The optional is engaged before its content is read, so a failed read leaves it holding a value
  // rather than none.
  return read(o.emplace());
}

// The common field types are read here directly; the others through their codec.
inline bool read_field(Reader& r, const FieldOps& f, void* obj) {
  char* p = static_cast<char*>(obj) + f.offset;
  switch (f.kind) {
    case FieldKind::text: return r.read_string(*reinterpret_cast<std::string*>(p));
    case FieldKind::u64: return read_narrow<std::uint64_t>(r, p, "u64");
    case FieldKind::u32: return read_narrow<std::uint32_t>(r, p, "u32");
    case FieldKind::u16: return read_narrow<std::uint16_t>(r, p, "u16");
    case FieldKind::u8: return read_narrow<std::uint8_t>(r, p, "u8");
    case FieldKind::i64: return read_narrow<std::int64_t>(r, p, "i64");
    case FieldKind::i32: return read_narrow<std::int32_t>(r, p, "i32");
    case FieldKind::boolean: return r.read_bool(*reinterpret_cast<bool*>(p));
    case FieldKind::uuid: return text_uuid(r, *reinterpret_cast<Uuid*>(p));
    case FieldKind::time: return text_time(r, *reinterpret_cast<Time*>(p));
    case FieldKind::optional_text:
      return read_optional<std::string>(r, p, [&](std::string& s) { return r.read_string(s); });
    case FieldKind::optional_uuid: return read_optional<Uuid>(r, p, [&](Uuid& u) { return text_uuid(r, u); });
    case FieldKind::optional_time: return read_optional<Time>(r, p, [&](Time& t) { return text_time(r, t); });
    case FieldKind::custom: break;
  }
  // A custom field gets the whole record, not p: its function finds the member through the member
  // pointer held in desc.
  return f.read_text(f.desc, r, obj);
}

}  // namespace

// Only the pointer to the field array is kept, so the array must outlive ops. A count of 1 gives
// "struct Author with 1 element", any other count the plural.
void init_record_ops(RecordOps& ops, std::string_view name, const FieldOps* fields, std::size_t count) {
  ops.expected = fmt::format("struct {}", name);
  ops.expected_length = fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s");
  ops.fields = fields;
  ops.count = count;
}

int find_field(const RecordOps& ops, std::string_view key) { return match_key(ops, key, ops.count); }

bool read_record(Reader& r, const RecordOps& ops, void* obj) {
  Reader::Shape shape;
  if (!r.begin_record(ops.expected, shape)) return false;
  if (shape == Reader::Shape::object) {
    // Bit i stands for field i, which is why record() allows at most 64 fields.
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    for (;;) {
      std::string_view key;
      bool more = false;
      static const ExpectedKey none;
      const ExpectedKey& expected = hint < ops.count ? ops.fields[hint].expected : none;
      if (!r.next_key(key, more, expected)) return false;
      if (!more) break;
      // next_key points the view at expected.key when the quick comparison succeeds, so equal
      // pointers prove the match and the search is skipped. The null test keeps an empty view from
      // matching the key of none, whose data is null as well.
      int i = key.data() == expected.key.data() && key.data() ? static_cast<int>(hint) : match_key(ops, key, hint);
      // After field 1 the hint is 2; after the last field it equals ops.count and nothing is
      // expected. An unknown key gives -1, so the hint goes back to 0.
      hint = static_cast<std::size_t>(i + 1);
      // A repeated field fails before its value is looked at.
      if (i >= 0 && (seen >> i & 1)) return r.fail_duplicate_field(ops.fields[i].key);
      if (!r.colon()) return false;
      if (i < 0) {
        // The value of an unknown key must still be consumed, or the next next_key would start in
        // front of it.
        if (!r.skip_value()) return false;
        continue;
      }
      seen |= std::uint64_t{1} << i;
      if (!read_field(r, ops.fields[i], obj)) return false;
    }
    // Missing fields are looked at in declaration order, after every member.
    for (std::size_t i = 0; i < ops.count; ++i) {
      if (seen >> i & 1) continue;
      if (ops.fields[i].presence == Presence::required) return r.fail_missing_field(ops.fields[i].key);
      set_absent(ops, i, obj);
    }
    r.close_object();
    return true;
  }
  for (std::size_t i = 0; i < ops.count; ++i) {
    bool more = false;
    if (!r.next_element(more)) return false;
    if (!more) {
      // The array ended early: only fields that may be left off take their
      // default; the first other one names its own index.
      for (std::size_t j = i; j < ops.count; ++j) {
        // For the Note record of the header, an array of two elements stops at i = 2: pinned is
        // defaulted and takes its default, then author is required, so the error names length 3,
        // not 2.
        if (!may_be_left_off(ops.fields[j].presence)) return r.fail_invalid_length(j, ops.expected_length);
        set_absent(ops, j, obj);
      }
      r.close_array();
      return true;
    }
    if (!read_field(r, ops.fields[i], obj)) return false;
  }
  // All fields have their element by now, so a further one is an error here.
  return r.end_fixed_array();
}

bool read_record(Value&& v, const RecordOps& ops, void* obj, Error& err) {
  if (Object* o = v.as_object()) {
    std::uint64_t seen = 0;
    // Members come in ascending key order, so the first failing key in that
    // order is the one reported.
    for (auto& [key, value] : *o) {
      // No hint is passed, since ascending key order says nothing about declaration order.
      int i = match_key(ops, key, ops.count);
      // An unknown member needs no skipping here, as its value is already parsed.
      if (i < 0) continue;
      if (seen >> i & 1) return fail(err, fmt::format("duplicate field `{}`", key));
      seen |= std::uint64_t{1} << i;
      const FieldOps& f = ops.fields[i];
      if (!f.read_value(f.desc, std::move(value), obj, err)) return false;
    }
    for (std::size_t i = 0; i < ops.count; ++i) {
      if (seen >> i & 1) continue;
      if (ops.fields[i].presence == Presence::required)
        return fail(err, fmt::format("missing field `{}`", ops.fields[i].key));
      set_absent(ops, i, obj);
    }
    return true;
  }
  if (Array* a = v.as_array()) {
    const std::size_t length = a->size();
    for (std::size_t i = 0; i < ops.count; ++i) {
      // Unlike the text form, a short array reports its real length: two elements for Note give 2
      // here.
      if (i >= length) {
        // A parsed array names its own length in the error.
        if (!may_be_left_off(ops.fields[i].presence)) return fail_invalid_length(err, length, ops.expected_length);
        set_absent(ops, i, obj);
        continue;
      }
      const FieldOps& f = ops.fields[i];
      if (!f.read_value(f.desc, std::move((*a)[i]), obj, err)) return false;
    }
    // Checked after the fields, so a bad element is reported ahead of surplus ones.
    if (length > ops.count) return fail_invalid_length(err, length, "fewer elements in array");
    return true;
  }
  return fail_invalid_type(err, v, ops.expected);
}

void write_record(Writer& w, const RecordOps& ops, const void* obj) {
  w.begin_object();
  for (std::size_t i = 0; i < ops.count; ++i) {
    const FieldOps& f = ops.fields[i];
    // Only fields marked omit_none are asked whether they are empty; other empty optionals are
    // still written with their key.
    if (f.omit_none && f.is_none(f.desc, obj)) continue;
    w.key(f.key);
    f.write(f.desc, w, obj);
  }
  w.end_object();
}

// Canonical and old names are searched alike, and the first match wins. On failure out stays
// untouched and only message is set.
bool enum_from_name(std::string_view name, const EnumOps& ops, std::int64_t& out, std::string& message) {
  for (std::size_t i = 0; i < ops.count; ++i) {
    if (ops.names[i] == name) {
      out = ops.values[i];
      return true;
    }
  }
  // Old names are offered too, beside the value they read as.
  message = unknown_variant(name, ops.listed, ops.count);
  return false;
}

// Builds one group per canonical name and sorts each group by bytes. For Mood, names calm, busy,
// quiet with values 0, 1, 0 and canonical = 2 give the group calm, quiet and then busy.
void list_enum_names(const std::string_view* names, const std::int64_t* values, std::size_t canonical,
                     std::size_t count, std::string_view* listed) {
  std::size_t k = 0;
  for (std::size_t c = 0; c < canonical; ++c) {
    const std::size_t first = k;
    for (std::size_t i = 0; i < count; ++i) {
      if (values[i] == values[c] && (i == c || i >= canonical)) listed[k++] = names[i];
    }
    std::sort(listed + first, listed + k);
  }
}

// Only the canonical part of the table is searched, so an old name is never returned. A value
// without a name gives an empty view.
std::string_view enum_name(const EnumOps& ops, std::int64_t value) {
  for (std::size_t i = 0; i < ops.canonical; ++i) {
    if (ops.values[i] == value) return ops.names[i];
  }
  return {};
}

bool read_enum(Reader& r, const EnumOps& ops, std::int64_t& out) {
  std::string_view name;
  bool object_form = false;
  if (!r.begin_variant(name, object_form)) return false;
  std::string message;
  // The name must be looked up before colon() runs, because the view from begin_variant lasts only
  // until the next reader operation.
  if (!enum_from_name(name, ops, out, message)) return r.fail(std::move(message));
  if (!object_form) return true;
  return r.colon() && r.end_variant();
}

bool read_enum(Value&& v, const EnumOps& ops, std::int64_t& out, Error& err) {
  std::string message;
  if (const std::string* s = v.as_string()) {
    return enum_from_name(*s, ops, out, message) || fail(err, std::move(message));
  }
  if (const Object* o = v.as_object()) {
    // The size check also guards the begin() below, which an empty object could not satisfy.
    if (o->size() != 1) return fail(err, invalid_value("map", "map with a single key"));
    const auto& [key, value] = *o->begin();
    if (!enum_from_name(key, ops, out, message)) return fail(err, std::move(message));
    // The name is checked before its value, so an unknown name with a non-null value is reported
    // as an unknown variant.
    if (!value.is_null()) return fail_invalid_type(err, value, "unit");
    return true;
  }
  return fail_invalid_type(err, v, "string or map");
}

}  // namespace tegul::json::detail
