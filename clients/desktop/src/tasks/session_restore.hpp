#pragma once
// The session restore at start and from the offline screen: the refresh
// token kept in the vault becomes a live session without asking anything.

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// `booted`: the refresh answer, or the error itself (no stored token is
// SessionExpired, and nothing is sent).
using Booted = ApiResult<records::AuthResponse>;

// Loads the stored refresh token (keep signed in on) and exchanges it with
// POST "/api/auth/refresh". A refused token is deleted from the vault; a
// network failure keeps it for the next try.
AppTask session_restore_task(net::ApiClient client);

}  // namespace tegul::tasks
