#include "screens/chat/message_tree.hpp"

namespace tegul::chat {
namespace {

// Past this many touched messages a fresh count is cheaper than looking at each.
constexpr std::size_t touched_limit = 256;

}  // namespace

void MessageTree::touch(MessageId id) {
  if (all_touched_) return;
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
  touch(id);
  return &it->second;
}

void MessageTree::clear() {
  map_.clear();
  pinned_.clear();
  touched_.clear();
  all_touched_ = false;
}

const std::set<MessageId>& MessageTree::pinned() const {
  if (all_touched_) {
    pinned_.clear();
    for (const auto& [id, m] : map_)
      if (m.pinned) pinned_.insert(pinned_.end(), id);
    all_touched_ = false;
    touched_.clear();
    return pinned_;
  }
  for (const MessageId id : touched_) {
    auto it = map_.find(id);
    if (it != map_.end() && it->second.pinned) pinned_.insert(id);
    else pinned_.erase(id);
  }
  touched_.clear();
  return pinned_;
}

}  // namespace tegul::chat
