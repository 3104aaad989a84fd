#pragma once
// Short entrance animations of the chat screen: list rows that slide in (new
// messages, queued outgoing messages) and per-message pops such as a
// reaction just added. The update adds entries and advances them on every
// animation frame; the views read each entry's progress. And the text of the
// update banner that the shell shows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::update {
struct UpdateStatus;
}

namespace tegul::chat {

using Instant = std::chrono::steady_clock::time_point;

// What a list entrance belongs to.
enum class EntranceKind : std::uint8_t { message = 0, pending = 1 };

inline constexpr std::size_t entrance_limit = 12;
inline constexpr std::chrono::milliseconds entrance_item_duration{240};
inline constexpr std::chrono::milliseconds entrance_message_duration{320};
// For entries that name no duration of their own.
inline constexpr std::chrono::milliseconds entrance_default_duration{160};
inline constexpr std::chrono::milliseconds entrance_quick_duration{120};

struct EntranceKey {
  std::uint64_t kind = 0;
  std::uint64_t id = 0;  // the message id, or the outbox entry's local id
  friend bool operator==(const EntranceKey&, const EntranceKey&) = default;
};

struct EntranceItem {
  EntranceKey key;
  std::optional<Instant> last_tick;  // none until the first frame starts the clock
  std::optional<std::chrono::milliseconds> duration;
  float progress = 0.0f;  // 0 to 1
  bool quick = false;
};

struct EntranceMessage {
  std::uint64_t message = 0;
  std::string text;  // for example the reaction's emoji
  std::optional<Instant> last_tick;
  std::optional<std::chrono::milliseconds> duration;
  float progress = 0.0f;
  bool quick = false;
};

// Both lists oldest first, at most 12 entries each. A disabled queue (no
// motion allowed when the chat state was built) stays empty.
struct EntranceQueue {
  bool enabled = false;
  std::vector<EntranceItem> items;
  std::vector<EntranceMessage> messages;
};

// Queues a 240 ms entrance for a list row, replacing an older one of the
// same kind and id; the oldest entry goes when the list is full.
void entrance_add_item(EntranceQueue& queue, EntranceKind kind, std::uint64_t id);
// Queues a 320 ms pop for a message, replacing an older one with the same
// message and text; the oldest entry goes when the list is full.
void entrance_add_message(EntranceQueue& queue, std::uint64_t message, std::string_view text);
// Advances every entry by the time since its previous tick (the first tick
// only starts its clock) and removes the finished ones.
void entrance_tick(EntranceQueue& queue, Instant now);

// The update banner: its text and which kind of banner it is.
struct UpdateBanner {
  std::string text;
  bool old_version = false;   // this version is too old for the service
  bool update_offer = false;  // a newer version can be installed
  friend bool operator==(const UpdateBanner&, const UpdateBanner&) = default;
};

// The banner for the self-update's status: an offer to update to a ready
// version, the installing notice, or the too-old warning; none otherwise.
std::optional<UpdateBanner> update_banner_label(const update::UpdateStatus& status);

}  // namespace tegul::chat
