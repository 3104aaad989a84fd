/*
 * Keeps, by channel and then user, the last message read, together with the set of users who hide
 * their receipts; storing a receipt from a user takes them out of that set.
 */
#include "screens/chat/feed/receipts.hpp"

namespace tegul::chat {

void apply_read_receipts(ChatState& state, const std::vector<records::ReadReceipt>& receipts) {
  state.read_receipts.clear();
  for (const records::ReadReceipt& r : receipts) store_read_receipt(state, r);
  state.read_receipts_loaded = true;
}

void store_read_receipt(ChatState& state, const records::ReadReceipt& receipt) {
  state.read_receipts[receipt.channel_id][receipt.user_id] = receipt.last_read_id;
  state.receipts_hidden.erase(receipt.user_id);
}

ChatAction apply_read_receipts_update(ChatState& state, const records::ReadReceiptsUpdate& update) {
  if (update.user_id == state.own_user.id) {
    if (state.own_profile) state.own_profile->read_receipts = update.visible;
    if (!update.visible) {
      state.read_receipts.clear();
      state.read_receipts_loaded = false;
    }
  } else if (!update.visible) {
    for (auto& [channel, readers] : state.read_receipts) readers.erase(update.user_id);
    state.receipts_hidden.insert(update.user_id);
  } else {
    state.receipts_hidden.erase(update.user_id);
  }
  // Read after the branches above, so the own user turning receipts on already counts as allowing
  // them. Without a profile, they count as allowed.
  const bool own_allows = !state.own_profile || state.own_profile->read_receipts;
  if (update.visible && own_allows) return {ActionTag::load_read_receipts, {}};
  return {};
}

}  // namespace tegul::chat
