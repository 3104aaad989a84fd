#pragma once
// What the call stage shows: the streams of a call in snapshot order, the
// user's own arrangement of the stage (at most four streams, one of them
// perhaps shown alone), the screen shares offered for watching, and the
// streams the client wants to receive. Pure functions of the snapshot; the
// interface thread calls them while building views and updating state.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calls/records.hpp"

namespace tegul::calls {

inline constexpr std::uint8_t camera_stream = 0;
inline constexpr std::uint8_t screen_stream = 1;
inline constexpr std::size_t stage_focus_max = 4;

struct StageState {
  std::vector<StreamKey> focus;    // the user's choice, in stage order
  std::vector<StreamKey> notices;  // screen shares offered for watching
  std::optional<StreamKey> maximised;
  std::set<StreamKey> seen;  // every stream of the previous snapshot
  friend bool operator==(const StageState&, const StageState&) = default;
};

// What the user asks of the stage.
struct StageCommand {
  enum class Kind : std::uint8_t {
    focus_only = 0,
    add = 1,
    remove = 2,
    swap = 3,
    toggle_maximise = 4,
    keep_one = 5,
    dismiss_notice = 6,
  };
  Kind kind = Kind::focus_only;
  StreamKey key;                  // every kind but swap and keep_one
  std::uint64_t first = 0, second = 0;  // swap: two positions in the focus
  friend bool operator==(const StageCommand&, const StageCommand&) = default;
};

// Every published video track of every participant, in snapshot order.
std::vector<StreamKey> call_streams(const CallSnapshot& snapshot);
// The first participant's identity; empty when there is none.
std::string own_identity(const CallSnapshot& snapshot);

// The focus when the user chose one, else the single default pick: another
// person's screen, else the own screen, else another person's camera.
std::vector<StreamKey> stage_focus_default(const StageState& stage, const std::vector<StreamKey>& streams,
                                           const std::string& own);
// The maximised stream alone, else the default pick.
std::vector<StreamKey> stage_keys_from_state(const StageState& stage, const std::vector<StreamKey>& streams,
                                             const std::string& own);
std::vector<StreamKey> stage_stream_keys(const CallSnapshot& snapshot, const StageState& stage);
// What the client wants to receive: the focus or the default pick.
std::vector<StreamKey> watched_stream_keys(const CallSnapshot& snapshot, const StageState& stage);

// The tile of that stream, if the snapshot has one.
const VideoFrameEntry* find_call_tile(const CallSnapshot& snapshot, const StreamKey& key);

void stage_focus_toggle(StageState& stage, StageCommand command, const std::vector<StreamKey>& streams,
                        const std::string& own);

// After each snapshot: drops what vanished, offers a screen share that
// starts while others were already shown, and keeps the default pick out of
// the offers.
void reconcile_stage(StageState& stage, const std::vector<StreamKey>& streams, const std::string& own);

}  // namespace tegul::calls
