#pragma once
// Who has read how far in each conversation: the list loaded after sign-in,
// the receipts the gateway reports one by one, and users turning their
// receipts on or off.

#include <vector>

#include "net/records/gateway.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Empties the receipts and refills them from a loaded list; from then on a
// member without an entry has read nothing there.
void apply_read_receipts(ChatState& state, const std::vector<records::ReadReceipt>& receipts);
// Stores one receipt under its channel and user.
void store_read_receipt(ChatState& state, const records::ReadReceipt& receipt);
// A user turned receipts on or off. Turning them off forgets what is known
// (all of it when it is the own user) and remembers that the other user
// hides them; turning them on, while the own setting allows receipts, loads
// them again.
ChatAction apply_read_receipts_update(ChatState& state, const records::ReadReceiptsUpdate& update);

}  // namespace tegul::chat
