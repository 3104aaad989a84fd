#include "json/value.hpp"

#include <algorithm>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace tegul::json {

namespace {
struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const { return m.first < k; }
};
}  // namespace

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

Value* Object::find(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

Value& Object::insert(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  return members_.insert(it, Member(std::move(key), std::move(value)))->second;
}

Object Object::from_unsorted(std::vector<Member> members) {
  // Stable, so that among equal keys the last one given stays last.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.first < b.first; });
  Object o;
  o.members_.reserve(members.size());
  for (Member& m : members) {
    if (!o.members_.empty() && o.members_.back().first == m.first) {
      o.members_.back().second = std::move(m.second);
    } else {
      o.members_.push_back(std::move(m));
    }
  }
  return o;
}

tl::expected<Value, Error> parse_value(std::string_view text) {
  Reader r(text);
  Value v;
  if (!r.read_value(v) || !r.finish()) return tl::unexpected(r.take_error());
  return v;
}

std::string to_text(const Value& value) {
  std::string out;
  Writer w(out);
  w.value(value);
  return out;
}

}  // namespace tegul::json
