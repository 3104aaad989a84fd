#pragma once
// The self-update's status machine: the version triples it compares, what a
// check can end with, and the pure merge of an event into the status that
// says which task to start next.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tegul::update {

struct VersionTriple {
  std::uint64_t major = 0, minor = 0, patch = 0;
  friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};

// Three dot-separated runs of ASCII digits that fit 64 bits, with white space
// allowed around the whole text only; anything else is none.
std::optional<VersionTriple> split_version_triple(std::string_view text);

// What one update check ended with.
namespace check {
struct UpToDate {
  friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct NotInstalled {
  friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
};
struct Ready {
  bool required = false;
  VersionTriple version;
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct BelowMinimum {
  VersionTriple minimum;
  friend bool operator==(const BelowMinimum&, const BelowMinimum&) = default;
};
struct Failed {
  std::string text;  // already translated
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace check
using UpdateCheckResult =
    std::variant<check::UpToDate, check::NotInstalled, check::Ready, check::BelowMinimum, check::Failed>;

enum class UpdateState : std::uint8_t { idle, checking, ready, installing, outdated, failed };

// `version` is the ready or installing release's, or the minimum when outdated.
struct UpdateStatus {
  UpdateState state = UpdateState::idle;
  VersionTriple version;
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

namespace event {
struct CheckFinished {
  UpdateCheckResult result;
};
struct CheckNow {};
struct ApplyNow {};
// The apply task's outcome: an error text, or none on success.
struct Applied {
  std::optional<std::string> error;
};
}  // namespace event
using UpdateEvent = std::variant<event::CheckFinished, event::CheckNow, event::ApplyNow, event::Applied>;

// The task the application core starts after a merge.
enum class UpdateAction : std::uint8_t { none = 0, check = 1, apply = 2 };

struct UpdateMerge {
  UpdateStatus status;
  UpdateAction action = UpdateAction::none;
};

// The new status and the task to start. An event that does not fit the
// status is dropped: the status stays and nothing starts, so at most one
// check or install runs at a time.
UpdateMerge update_status_merge(const UpdateStatus& current, const UpdateEvent& event);

}  // namespace tegul::update
