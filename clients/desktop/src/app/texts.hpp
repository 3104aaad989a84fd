#pragma once
// Small texts and helpers that several screens share: the
// update check's status line, accent names and the queue of avatars
// to fetch.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/uuid.hpp"
#include "net/records/user.hpp"
#include "settings/values.hpp"

namespace tegul::app {

// The update check as the settings screen shows it.
struct UpdateCheckStatus {
  enum class Kind : std::uint8_t { up_to_date, checking, ready, outdated, failed };
  Kind kind = Kind::up_to_date;  // up_to_date also before the first check of this run
  std::string version;           // of the update that is ready
  std::optional<std::chrono::steady_clock::time_point> last_checked;  // this run's last result
};
std::string update_status_text(const UpdateCheckStatus& status, std::chrono::steady_clock::time_point now);

std::string accent_display_name(settings::Accent accent);

// An avatar to fetch: a server member's avatar by its own key, else the user's.
struct AvatarFetch {
  json::Uuid key;
  std::optional<std::string> url;
  friend bool operator==(const AvatarFetch&, const AvatarFetch&) = default;
};
// Adds the profile's avatar unless one with the same key is queued.
void avatar_fetch_queue_push(std::vector<AvatarFetch>& queue, const records::UserProfile& profile);

}  // namespace tegul::app
