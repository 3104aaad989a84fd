#pragma once
// A conversation's cached messages, oldest first: a map from id to message
// that keeps, beside the messages, indexes of the pinned ones and of those
// with attachments, so that what the screen shows of them (the pinned bar,
// the media viewer's gallery) costs what is pinned or attached, not what is
// loaded.
//
// The indexes follow the messages by itself: every way of changing the map
// goes through this class, and any access that could change a message (a
// non-const find, emplace or operator[], an erase) marks that message to be
// looked at again before an index is next read. Walks (begin, rbegin,
// lower_bound...) give only const iterators, so that no message changes
// unseen; erasing a range marks them all, and the next read counts again.
// Reading through a const tree marks nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "net/records/message.hpp"
#include "screens/chat/ids.hpp"

namespace tegul::chat {

class MessageTree {
 public:
  using Map = std::map<MessageId, records::Message>;
  using key_type = Map::key_type;
  using mapped_type = Map::mapped_type;
  using value_type = Map::value_type;
  using size_type = Map::size_type;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;
  using reverse_iterator = Map::reverse_iterator;
  using const_reverse_iterator = Map::const_reverse_iterator;
  using node_type = Map::node_type;

  MessageTree() = default;
  MessageTree(std::initializer_list<value_type> values) : map_(values) { all_touched_ = true; }

  // ---- reading ----
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  const_iterator cbegin() const { return map_.cbegin(); }
  const_iterator cend() const { return map_.cend(); }
  const_reverse_iterator rbegin() const { return map_.rbegin(); }
  const_reverse_iterator rend() const { return map_.rend(); }
  const_reverse_iterator crbegin() const { return map_.crbegin(); }
  const_reverse_iterator crend() const { return map_.crend(); }
  const_iterator find(MessageId id) const { return map_.find(id); }
  const_iterator lower_bound(MessageId id) const { return map_.lower_bound(id); }
  const_iterator upper_bound(MessageId id) const { return map_.upper_bound(id); }
  const records::Message& at(MessageId id) const { return map_.at(id); }
  bool contains(MessageId id) const { return map_.contains(id); }
  size_type count(MessageId id) const { return map_.count(id); }
  size_type size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const Map& map() const { return map_; }

  // The ids of the pinned messages, oldest first.
  const std::set<MessageId>& pinned() const;
  // The ids of the messages with attachments, oldest first.
  const std::set<MessageId>& with_attachments() const;

  // ---- changing ----
  // A walk gives only const iterators, even over a tree that may change:
  // a message is changed through its id (edit, find, operator[]...), so
  // that the index knows which one.
  const_iterator begin() { return map_.cbegin(); }
  const_iterator end() { return map_.cend(); }
  const_reverse_iterator rbegin() { return map_.crbegin(); }
  const_reverse_iterator rend() { return map_.crend(); }
  const_iterator lower_bound(MessageId id) { return map_.lower_bound(id); }
  const_iterator upper_bound(MessageId id) { return map_.upper_bound(id); }
  // The message with the id, to change it, or none.
  records::Message* edit(MessageId id);
  // Every message in turn, to change them all.
  template <class F>
  void edit_all(F change) {
    all_touched_ = true;
    for (auto& [id, m] : map_) change(m);
  }
  iterator find(MessageId id) { return touched(id, map_.find(id)); }
  records::Message& at(MessageId id) { return touched(id, map_.at(id)); }
  records::Message& operator[](MessageId id) { return touched(id, map_[id]); }
  template <class... A>
  std::pair<iterator, bool> emplace(MessageId id, A&&... a) {
    return touched(id, map_.emplace(id, std::forward<A>(a)...));
  }
  template <class... A>
  std::pair<iterator, bool> try_emplace(MessageId id, A&&... a) {
    return touched(id, map_.try_emplace(id, std::forward<A>(a)...));
  }
  std::pair<iterator, bool> insert(value_type value) {
    const MessageId id = value.first;
    return touched(id, map_.insert(std::move(value)));
  }
  std::pair<iterator, bool> insert_or_assign(MessageId id, records::Message m) {
    return touched(id, map_.insert_or_assign(id, std::move(m)));
  }
  size_type erase(MessageId id) { return touched(id, map_.erase(id)); }
  iterator erase(const_iterator at) { return touched(at->first, map_.erase(at)); }
  iterator erase(iterator at) { return touched(at->first, map_.erase(at)); }
  iterator erase(const_iterator from, const_iterator to) {
    all_touched_ = true;
    return map_.erase(from, to);
  }
  node_type extract(MessageId id) { return touched(id, map_.extract(id)); }
  void clear();

  friend bool operator==(const MessageTree& a, const MessageTree& b) { return a.map_ == b.map_; }

 private:
  template <class R>
  R touched(MessageId id, R&& result) {
    touch(id);
    return std::forward<R>(result);
  }
  void touch(MessageId id);
  // Brings the indexes up to the messages touched since they were last read.
  void refresh() const;

  Map map_;
  // The indexes, true but for the messages touched since they were last read.
  mutable std::set<MessageId> pinned_, with_attachments_;
  mutable std::vector<MessageId> touched_;
  mutable bool all_touched_ = false;
};

// Erases the messages the predicate holds for, as std::erase_if does a map's.
template <class P>
MessageTree::size_type erase_if(MessageTree& tree, P pred) {
  std::vector<MessageId> gone;
  for (const auto& entry : tree)
    if (pred(entry)) gone.push_back(entry.first);
  for (const MessageId id : gone) tree.erase(id);
  return gone.size();
}

}  // namespace tegul::chat
