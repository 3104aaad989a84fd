/*
 * Keeps the two indexes behind pinned and with_attachments up to date lazily. Changes record an id
 * through touch, and reading an index runs refresh, which settles the recorded ids or, once
 * all_touched_ is set, counts the whole map again.
 */
#include "screens/chat/message_tree.hpp"

namespace tegul::chat {
namespace {

// Past this many touched messages a fresh count is cheaper than looking at each.
constexpr std::size_t touched_limit = 256;

}  // namespace

void MessageTree::touch(MessageId id) {
  if (all_touched_) return;
  // Repeated ids count too. With 1000 messages, 256 held marks are enough to switch, as 256 * 4
  // reaches 1000; with 4000 messages, 1000 must be held first.
  if (touched_.size() >= touched_limit && touched_.size() * 4 >= map_.size()) {
    all_touched_ = true;
    touched_.clear();
    return;
  }
  touched_.push_back(id);
}

records::Message* MessageTree::edit(MessageId id) {
  auto it = map_.find(id);
  if (it == map_.end()) return nullptr;
  // The next index read uses up this mark, so a change made after it needs a new call to edit.
  touch(id);
  return &it->second;
}

void MessageTree::clear() {
  map_.clear();
  pinned_.clear();
  with_attachments_.clear();
  touched_.clear();
  all_touched_ = false;
}

void MessageTree::refresh() const {
  const auto file = [&](MessageId id, const records::Message* m) {
    if (m && m->pinned) pinned_.insert(id);
    else pinned_.erase(id);
    if (m && !m->attachments.empty()) with_attachments_.insert(id);
    else with_attachments_.erase(id);
  };
  if (all_touched_) {
    pinned_.clear();
    with_attachments_.clear();
    for (const auto& [id, m] : map_) {
      if (m.pinned) pinned_.insert(pinned_.end(), id);
      if (!m.attachments.empty()) with_attachments_.insert(with_attachments_.end(), id);
    }
    all_touched_ = false;
  } else {
    for (const MessageId id : touched_) {
      auto it = map_.find(id);
      file(id, it != map_.end() ? &it->second : nullptr);
    }
  }
  touched_.clear();
}

const std::set<MessageId>& MessageTree::pinned() const {
  refresh();
  return pinned_;
}

const std::set<MessageId>& MessageTree::with_attachments() const {
  refresh();
  return with_attachments_;
}

}  // namespace tegul::chat
