#pragma once
// Maps of text to X as JSON objects, kept apart from codec.hpp so that only
// the records holding maps pay for the map headers.

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/codec.hpp"

namespace tegul::json {

// A JSON object of text keys; a repeated key keeps its last value.
template <class M>
struct MapCodec {
  using X = typename M::mapped_type;
  static bool read(Reader& r, M& out) {
    out.clear();
    if (!r.begin_object("a map")) return false;
    for (;;) {
      std::string_view k;
      bool more = false;
      if (!r.next_key(k, more)) return false;
      if (!more) break;
      std::string key(k);
      if (!r.colon()) return false;
      X x{};
      if (!Codec<X>::read(r, x)) return false;
      out.insert_or_assign(std::move(key), std::move(x));
    }
    r.close_object();
    return true;
  }
  static bool read(Value&& v, M& out, Error& err) {
    Object* o = v.as_object();
    if (!o) return detail::fail_invalid_type(err, v, "a map");
    out.clear();
    for (auto& [k, e] : *o) {
      X x{};
      if (!Codec<X>::read(std::move(e), x, err)) return false;
      out.insert_or_assign(k, std::move(x));
    }
    return true;
  }
  // Keys go out in ascending byte order whatever the map's own order.
  static void write(Writer& w, const M& m) {
    std::vector<const typename M::value_type*> items;
    items.reserve(m.size());
    for (const auto& kv : m) items.push_back(&kv);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->first < b->first; });
    w.begin_object();
    for (auto* kv : items) {
      w.key(kv->first);
      Codec<X>::write(w, kv->second);
    }
    w.end_object();
  }
};
template <class X, class C, class A>
struct Codec<std::map<std::string, X, C, A>> : MapCodec<std::map<std::string, X, C, A>> {};
template <class X, class H, class E, class A>
struct Codec<std::unordered_map<std::string, X, H, E, A>> : MapCodec<std::unordered_map<std::string, X, H, E, A>> {};

}  // namespace tegul::json
