/*
 * Keeps the members of a JSON object in one vector sorted by key, so lookups are binary searches
 * and output comes out in key order. Single inserts find their place directly, while bulk loads
 * are sorted once and then stripped of repeats. Parsing and printing whole values are thin wraps
 * around Reader and Writer.
 */
#include "json/value.hpp"

#include <algorithm>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace tegul::json {

namespace {
// Compares a member with a bare key, so a search builds no temporary Member.
struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const { return m.first < k; }
};
}  // namespace

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, KeyLess{});
  // lower_bound gives the first key not below the wanted one, so equality must still be checked.
  // The pointer views the vector and a later insert can invalidate it.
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
  // Inserting at the lower bound keeps the order that find depends on.
  return members_.insert(it, Member(std::move(key), std::move(value)))->second;
}

Object Object::from_unsorted(std::vector<Member> members) {
  Object o;
  o.assign_unsorted(std::move(members));
  return o;
}

void Object::assign_unsorted(std::vector<Member>&& members) {
  members_ = std::move(members);
  auto less = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (std::is_sorted(members_.begin(), members_.end(), less)) {
    // Sorted already; only neighbours can repeat.
  } else if (members_.size() <= 32) {
    // Stable insertion sort: among equal keys the last one given stays last.
    for (std::size_t i = 1; i < members_.size(); ++i) {
      std::size_t j = i;
      if (!less(members_[j], members_[j - 1])) continue;
      Member m = std::move(members_[i]);
      while (j > 0 && less(m, members_[j - 1])) {
        members_[j] = std::move(members_[j - 1]);
        --j;
      }
      members_[j] = std::move(m);
    }
  } else {
    std::stable_sort(members_.begin(), members_.end(), less);
  }
  // Keep the last of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (out > 0 && members_[out - 1].first == members_[i].first) {
      // The later value overwrites the kept one, so a=1, b=2, a=3, sorted to a=1, a=3, b=2, ends
      // as a=3, b=2.
      members_[out - 1].second = std::move(members_[i].second);
    } else {
      if (out != i) members_[out] = std::move(members_[i]);
      ++out;
    }
  }
  members_.resize(out);
}

tl::expected<Value, Error> parse_value(std::string_view text) {
  Reader r(text);
  Value v;
  // finish runs only after a good read, and either failure leaves its error in the reader.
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
