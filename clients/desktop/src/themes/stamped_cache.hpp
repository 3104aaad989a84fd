#pragma once
// A map of pictures shared between threads whose entries carry the stamp of
// their last use; trimming removes the least recently used entries that are
// not on screen until an estimate of the memory falls within a budget.

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace tegul::themes {

template <class Key, class Value>
class StampedCache {
 public:
  std::optional<Value> get(const Key& key) const {
    std::shared_lock hold(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.first;
  }

  bool contains(const Key& key) const {
    std::shared_lock hold(lock_);
    return entries_.contains(key);
  }

  // Replaces any entry of the key; the entry counts as used at the latest refresh.
  void put(const Key& key, Value value) {
    std::unique_lock hold(lock_);
    entries_.insert_or_assign(key, std::pair{std::move(value), clock_});
  }

  void evict(const Key& key) {
    std::unique_lock hold(lock_);
    entries_.erase(key);
  }

  // Advances the use clock and stamps the visible entries with it; then, while
  // entries × entry_bytes is above the budget, removes the others oldest first
  // (equal stamps in key order). Returns how many were removed and how many remain.
  std::pair<std::size_t, std::size_t> touch_and_trim(const std::set<Key>& visible, std::uint64_t entry_bytes,
                                                     std::uint64_t budget) {
    std::unique_lock hold(lock_);
    ++clock_;
    std::vector<std::pair<std::uint64_t, Key>> others;
    for (auto& [key, entry] : entries_) {
      if (visible.contains(key)) entry.second = clock_;
      else others.emplace_back(entry.second, key);
    }
    std::size_t removed = 0;
    if (entries_.size() * entry_bytes > budget) {
      std::sort(others.begin(), others.end());
      for (const auto& other : others) {
        if (entries_.size() * entry_bytes <= budget) break;
        entries_.erase(other.second);
        ++removed;
      }
    }
    return {removed, entries_.size()};
  }

  void clear() {
    std::unique_lock hold(lock_);
    entries_.clear();
    clock_ = 0;
  }

  std::size_t size() const {
    std::shared_lock hold(lock_);
    return entries_.size();
  }

 private:
  mutable std::shared_mutex lock_;
  std::map<Key, std::pair<Value, std::uint64_t>> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace tegul::themes
