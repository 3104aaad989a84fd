#pragma once
// One declarative description per record drives both readers and the writer.
//
// A record type declares, in its own namespace, a function found by
// argument-dependent lookup that returns its description: the record's name
// (errors say "struct {name}") and its fields in declaration order. The order
// is the element order of the array form, the order in which missing fields
// are reported and the order in which the writer writes every key.
//
//   struct Author { std::string name; };
//   enum class Mood : std::uint8_t { calm, busy };
//   struct Note {
//     std::string title;
//     std::optional<std::uint64_t> reply_to;
//     bool pinned = false;
//     Author author;
//     std::vector<std::string> tags;
//     Mood mood = Mood::calm;
//     std::uint32_t schema = 4;
//   };
//
//   inline auto json_description(tegul::json::tag<Author>) {
//     using namespace tegul::json;
//     return record<Author>("Author", required("name", &Author::name));
//   }
//   inline auto json_description(tegul::json::tag<Mood>) {
//     return tegul::json::enumeration<Mood>({{"calm", Mood::calm}, {"busy", Mood::busy}},
//                                           {{"quiet", Mood::calm}});  // old names
//   }
//   inline auto json_description(tegul::json::tag<Note>) {
//     using namespace tegul::json;
//     return record<Note>("Note",
//         required("title", &Note::title),
//         optional("reply_to", &Note::reply_to),
//         defaulted("pinned", &Note::pinned),          // absent: the member's own default
//         required("author", &Note::author),
//         defaulted("tags", &Note::tags),
//         required("mood", &Note::mood),
//         defaulted("schema", &Note::schema, 0u));     // absent: 0, although new records hold 4
//   }
//
//   auto note = tegul::json::read_document<Note>(text);   // json.hpp
//   std::string out = tegul::json::write(*note);
//
// Presence rules:
//   required               absent key: "missing field `{key}`"; array form: the element must be there
//   optional               (std::optional member) absent or null: none; array form: the element must be there
//   optional_default_none  as optional, and the array form may leave the element off its end
//   defaulted              absent: the default; null is refused unless the type takes null;
//                          the array form may leave the element off its end
// The writer writes every key, none as null; optional(...).omit_when_none()
// leaves the key out instead (request bodies that omit absent values).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/codec.hpp"

namespace tegul::json {

enum class Presence : std::uint8_t { required, optional, optional_default_none, defaulted };

struct NoDefault {};

template <class T, class M, class D = NoDefault>
struct FieldDesc {
  using record_type = T;
  using member_type = M;
  std::string_view key;
  M T::*member;
  Presence presence;
  D default_value{};
  bool omit_none = false;

  // Leaves the key out of written text when the value is none.
  FieldDesc omit_when_none() const {
    static_assert(detail::is_optional<M>::value, "only optional values can be left out");
    FieldDesc f = *this;
    f.omit_none = true;
    return f;
  }
};

template <class T, class M>
FieldDesc<T, M> required(std::string_view key, M T::*m) { return {key, m, Presence::required}; }
template <class T, class M>
FieldDesc<T, M> optional(std::string_view key, M T::*m) {
  static_assert(detail::is_optional<M>::value, "optional fields are std::optional members");
  return {key, m, Presence::optional};
}
template <class T, class M>
FieldDesc<T, M> optional_default_none(std::string_view key, M T::*m) {
  static_assert(detail::is_optional<M>::value, "optional fields are std::optional members");
  return {key, m, Presence::optional_default_none};
}
template <class T, class M>
FieldDesc<T, M> defaulted(std::string_view key, M T::*m) { return {key, m, Presence::defaulted}; }
template <class T, class M, class V>
FieldDesc<T, M, M> defaulted(std::string_view key, M T::*m, V value) {
  return {key, m, Presence::defaulted, M(std::move(value))};
}

template <class T, class... F>
struct RecordDesc {
  std::string_view name;
  std::tuple<F...> fields;
};

template <class T, class... F>
RecordDesc<T, F...> record(std::string_view name, F... fields) {
  static_assert(sizeof...(F) <= 64, "a record has at most 64 fields");
  static_assert((std::is_same_v<typename F::record_type, T> && ...), "fields of another record");
  return {name, std::tuple<F...>(std::move(fields)...)};
}

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E, std::size_t N, std::size_t A>
struct EnumDesc {
  std::array<EnumName<E>, N> names;      // canonical names, in their listed order
  std::array<EnumName<E>, A> old_names;  // accepted when read, never written
};

template <class E, std::size_t N>
EnumDesc<E, N, 0> enumeration(const EnumName<E> (&names)[N]) {
  EnumDesc<E, N, 0> d{};
  for (std::size_t i = 0; i < N; ++i) d.names[i] = names[i];
  return d;
}
template <class E, std::size_t N, std::size_t A>
EnumDesc<E, N, A> enumeration(const EnumName<E> (&names)[N], const EnumName<E> (&old_names)[A]) {
  EnumDesc<E, N, A> d{};
  for (std::size_t i = 0; i < N; ++i) d.names[i] = names[i];
  for (std::size_t i = 0; i < A; ++i) d.old_names[i] = old_names[i];
  return d;
}

// ---- the engine behind the descriptions (record.cpp) ----
namespace detail {

// Field types the engine reads itself, without a call through read_text.
enum class FieldKind : std::uint8_t {
  custom, text, u64, u32, u16, u8, i64, i32, boolean, uuid, time, optional_text, optional_uuid, optional_time
};

template <class M>
constexpr FieldKind field_kind() {
  if constexpr (std::is_same_v<M, std::string>) return FieldKind::text;
  else if constexpr (std::is_same_v<M, std::uint64_t>) return FieldKind::u64;
  else if constexpr (std::is_same_v<M, std::uint32_t>) return FieldKind::u32;
  else if constexpr (std::is_same_v<M, std::uint16_t>) return FieldKind::u16;
  else if constexpr (std::is_same_v<M, std::uint8_t>) return FieldKind::u8;
  else if constexpr (std::is_same_v<M, std::int64_t>) return FieldKind::i64;
  else if constexpr (std::is_same_v<M, std::int32_t>) return FieldKind::i32;
  else if constexpr (std::is_same_v<M, bool>) return FieldKind::boolean;
  else if constexpr (std::is_same_v<M, Uuid>) return FieldKind::uuid;
  else if constexpr (std::is_same_v<M, Time>) return FieldKind::time;
  else if constexpr (std::is_same_v<M, std::optional<std::string>>) return FieldKind::optional_text;
  else if constexpr (std::is_same_v<M, std::optional<Uuid>>) return FieldKind::optional_uuid;
  else if constexpr (std::is_same_v<M, std::optional<Time>>) return FieldKind::optional_time;
  else return FieldKind::custom;
}

struct FieldOps {
  std::string_view key;
  ExpectedKey expected;
  FieldKind kind;
  std::size_t offset;  // of the member within the record, for the kinds the engine reads
  Presence presence;
  bool omit_none;
  const void* desc;
  bool (*read_text)(const void* desc, Reader& r, void* obj);
  bool (*read_value)(const void* desc, Value&& v, void* obj, Error& err);
  void (*set_absent)(const void* desc, void* obj);
  bool (*is_none)(const void* desc, const void* obj);
  void (*write)(const void* desc, Writer& w, const void* obj);
};

struct RecordOps {
  std::string expected;         // "struct Name"
  std::string expected_length;  // "struct Name with N elements"
  const FieldOps* fields;
  std::size_t count;
};

void init_record_ops(RecordOps& ops, std::string_view name, const FieldOps* fields, std::size_t count);
int find_field(const RecordOps& ops, std::string_view key);
bool read_record(Reader& r, const RecordOps& ops, void* obj);
bool read_record(Value&& v, const RecordOps& ops, void* obj, Error& err);
void write_record(Writer& w, const RecordOps& ops, const void* obj);

struct EnumOps {
  const std::string_view* names;  // every accepted name, canonical ones first
  const std::int64_t* values;
  std::size_t canonical;
  std::size_t count;
  // Every accepted name as the unknown-variant error lists them: value by
  // value in their order, the names of one value in byte order.
  const std::string_view* listed;
};

// Fills `listed` with the `count` names in the order of EnumOps::listed.
void list_enum_names(const std::string_view* names, const std::int64_t* values, std::size_t canonical,
                     std::size_t count, std::string_view* listed);
bool read_enum(Reader& r, const EnumOps& ops, std::int64_t& out);
bool read_enum(Value&& v, const EnumOps& ops, std::int64_t& out, Error& err);
// Maps a name; an unknown one gives the unknown-variant message.
bool enum_from_name(std::string_view name, const EnumOps& ops, std::int64_t& out, std::string& message);
std::string_view enum_name(const EnumOps& ops, std::int64_t value);

template <class F>
FieldOps field_ops(const F& f, const typename F::record_type& probe) {
  using T = typename F::record_type;
  using M = typename F::member_type;
  FieldOps ops{};
  ops.kind = field_kind<M>();
  ops.offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*f.member)) -
                                        reinterpret_cast<const char*>(&probe));
  ops.key = f.key;
  ops.expected = ExpectedKey(f.key);
  ops.presence = f.presence;
  ops.omit_none = f.omit_none;
  ops.desc = &f;
  ops.read_text = [](const void* d, Reader& r, void* obj) {
    return Codec<M>::read(r, static_cast<T*>(obj)->*(static_cast<const F*>(d)->member));
  };
  ops.read_value = [](const void* d, Value&& v, void* obj, Error& err) {
    return Codec<M>::read(std::move(v), static_cast<T*>(obj)->*(static_cast<const F*>(d)->member), err);
  };
  ops.set_absent = [](const void* d, void* obj) {
    const F& fd = *static_cast<const F*>(d);
    if constexpr (!std::is_same_v<decltype(fd.default_value), NoDefault>) {
      static_cast<T*>(obj)->*fd.member = fd.default_value;
    } else if (fd.presence != Presence::defaulted) {
      static_cast<T*>(obj)->*fd.member = M{};
    }
  };
  ops.is_none = [](const void* d, const void* obj) {
    if constexpr (is_optional<M>::value) {
      return !(static_cast<const T*>(obj)->*(static_cast<const F*>(d)->member)).has_value();
    } else {
      return false;
    }
  };
  ops.write = [](const void* d, Writer& w, const void* obj) {
    Codec<M>::write(w, static_cast<const T*>(obj)->*(static_cast<const F*>(d)->member));
  };
  return ops;
}

template <class T>
using description_t = decltype(json_description(tag<T>{}));

template <class D> struct is_record_desc : std::false_type {};
template <class T, class... F> struct is_record_desc<RecordDesc<T, F...>> : std::true_type {};
template <class D> struct is_enum_desc : std::false_type {};
template <class E, std::size_t N, std::size_t A> struct is_enum_desc<EnumDesc<E, N, A>> : std::true_type {};

template <class T>
concept described_record = requires { json_description(tag<T>{}); } && is_record_desc<description_t<T>>::value;
template <class T>
concept described_enum = requires { json_description(tag<T>{}); } && is_enum_desc<description_t<T>>::value;

template <class T>
const RecordOps& record_ops() {
  struct Table {
    description_t<T> desc = json_description(tag<T>{});
    std::array<FieldOps, std::tuple_size_v<decltype(desc.fields)>> fields{};
    RecordOps ops{};
    Table() {
      const T probe{};
      std::apply([&](const auto&... f) {
        std::size_t i = 0;
        ((fields[i++] = field_ops(f, probe)), ...);
      }, desc.fields);
      init_record_ops(ops, desc.name, fields.data(), fields.size());
    }
  };
  static const Table table;
  return table.ops;
}

template <class E>
const EnumOps& enum_ops() {
  using D = description_t<E>;
  constexpr std::size_t n = std::tuple_size_v<decltype(D::names)>;
  constexpr std::size_t a = std::tuple_size_v<decltype(D::old_names)>;
  struct Table {
    D desc = json_description(tag<E>{});
    std::array<std::string_view, n + a> names{};
    std::array<std::int64_t, n + a> values{};
    std::array<std::string_view, n + a> listed{};
    EnumOps ops{};
    Table() {
      for (std::size_t i = 0; i < n; ++i) {
        names[i] = desc.names[i].name;
        values[i] = static_cast<std::int64_t>(desc.names[i].value);
      }
      for (std::size_t i = 0; i < a; ++i) {
        names[n + i] = desc.old_names[i].name;
        values[n + i] = static_cast<std::int64_t>(desc.old_names[i].value);
      }
      list_enum_names(names.data(), values.data(), n, n + a, listed.data());
      ops = {names.data(), values.data(), n, n + a, listed.data()};
    }
  };
  static const Table table;
  return table.ops;
}

}  // namespace detail

template <detail::described_record T>
struct Codec<T> {
  static bool read(Reader& r, T& out) { return detail::read_record(r, detail::record_ops<T>(), &out); }
  static bool read(Value&& v, T& out, Error& err) {
    return detail::read_record(std::move(v), detail::record_ops<T>(), &out, err);
  }
  static void write(Writer& w, const T& v) { detail::write_record(w, detail::record_ops<T>(), &v); }
};

// Text form: a string, or the one-key object {"name": null} (one nesting
// level). Value form: a string or an object of exactly one entry whose value
// is null. Unknown names fail with "unknown variant `x`, expected ...".
template <detail::described_enum E>
struct Codec<E> {
  static bool read(Reader& r, E& out) {
    std::int64_t n = 0;
    if (!detail::read_enum(r, detail::enum_ops<E>(), n)) return false;
    out = static_cast<E>(n);
    return true;
  }
  static bool read(Value&& v, E& out, Error& err) {
    std::int64_t n = 0;
    if (!detail::read_enum(std::move(v), detail::enum_ops<E>(), n, err)) return false;
    out = static_cast<E>(n);
    return true;
  }
  static void write(Writer& w, E v) { w.string(detail::enum_name(detail::enum_ops<E>(), static_cast<std::int64_t>(v))); }
};

// The index in declaration order of the field a key names (exact bytes), or
// none: the key map of a record.
template <detail::described_record T>
std::optional<std::size_t> field_index(std::string_view key) {
  int i = detail::find_field(detail::record_ops<T>(), key);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// The enumeration of a name, or the unknown-variant message.
template <detail::described_enum E>
tl::expected<E, std::string> enum_from_name(std::string_view name) {
  std::int64_t n = 0;
  std::string message;
  if (!detail::enum_from_name(name, detail::enum_ops<E>(), n, message)) return tl::unexpected(std::move(message));
  return static_cast<E>(n);
}

template <detail::described_enum E>
std::string_view enum_name(E value) {
  return detail::enum_name(detail::enum_ops<E>(), static_cast<std::int64_t>(value));
}

}  // namespace tegul::json
