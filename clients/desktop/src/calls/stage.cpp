/*
 * Turns a call snapshot and the user's StageState into lists of stream keys: what the stage shows
 * and what the client receives. The lists differ while a stream is maximised: the shown one
 * narrows to it, the received one keeps the whole focus. stage_focus_toggle applies one user
 * command and reconcile_stage fits the state to a new stream list, both in place. An empty focus
 * means the automatic choice of default_pick, not an empty stage. Both functions keep the
 * maximised stream inside a focus of at least two.
 */
#include "calls/stage.hpp"

#include <algorithm>
#include <utility>

namespace tegul::calls {

namespace {

bool contains(const std::vector<StreamKey>& keys, const StreamKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void erase_all(std::vector<StreamKey>& keys, const StreamKey& key) { std::erase(keys, key); }

template <class Pred>
std::optional<StreamKey> first_where(const std::vector<StreamKey>& streams, Pred pred) {
  auto found = std::find_if(streams.begin(), streams.end(), pred);
  if (found == streams.end()) return std::nullopt;
  return *found;
}

// Another person's screen, else the own screen, else another person's camera.
std::optional<StreamKey> default_pick(const std::vector<StreamKey>& streams, const std::string& own) {
  if (auto other_screen =
          first_where(streams, [&](const StreamKey& k) { return k.kind == screen_stream && k.identity != own; }))
    return other_screen;
  if (auto screen = first_where(streams, [](const StreamKey& k) { return k.kind == screen_stream; })) return screen;
  // No screen is left in the list here, so this search can find nothing but cameras. A call with
  // just the own camera gives no pick.
  return first_where(streams, [&](const StreamKey& k) { return k.identity != own; });
}

}  // namespace

std::vector<StreamKey> call_streams(const CallSnapshot& snapshot) {
  std::vector<StreamKey> streams;
  for (const CallParticipant& p : snapshot.participants) {
    for (const ParticipantTrack& t : p.tracks) streams.push_back({p.identity, t.is_screen ? screen_stream : camera_stream});
  }
  return streams;
}

std::string own_identity(const CallSnapshot& snapshot) {
  // Relies on the snapshot listing the local user first; default_pick and reconcile_stage tell own
  // streams from others by this value.
  return snapshot.participants.empty() ? std::string() : snapshot.participants.front().identity;
}

std::vector<StreamKey> stage_focus_default(const StageState& stage, const std::vector<StreamKey>& streams,
                                           const std::string& own) {
  // The focus is returned without a check against the streams, so reconcile_stage has to run first
  // to drop keys that vanished.
  if (!stage.focus.empty()) return stage.focus;
  if (auto pick = default_pick(streams, own)) return {std::move(*pick)};
  return {};
}

std::vector<StreamKey> stage_keys_from_state(const StageState& stage, const std::vector<StreamKey>& streams,
                                             const std::string& own) {
  if (stage.maximised) return {*stage.maximised};
  return stage_focus_default(stage, streams, own);
}

std::vector<StreamKey> stage_stream_keys(const CallSnapshot& snapshot, const StageState& stage) {
  return stage_keys_from_state(stage, call_streams(snapshot), own_identity(snapshot));
}

std::vector<StreamKey> watched_stream_keys(const CallSnapshot& snapshot, const StageState& stage) {
  return stage_focus_default(stage, call_streams(snapshot), own_identity(snapshot));
}

// The pointer leads into snapshot.frames and is valid as long as that vector is unchanged.
const VideoFrameEntry* find_call_tile(const CallSnapshot& snapshot, const StreamKey& key) {
  for (const VideoFrameEntry& tile : snapshot.frames) {
    if (tile.identity == key.identity && (tile.is_screen ? screen_stream : camera_stream) == key.kind) return &tile;
  }
  return nullptr;
}

void stage_focus_toggle(StageState& stage, StageCommand command, const std::vector<StreamKey>& streams,
                        const std::string& own) {
  using Kind = StageCommand::Kind;
  StreamKey key = std::move(command.key);
  const bool available = contains(streams, key);
  switch (command.kind) {
    case Kind::focus_only:
      // The offer is withdrawn even if the stream has ended meanwhile, since the user has answered
      // it.
      erase_all(stage.notices, key);
      if (!available) return;
      stage.focus = {std::move(key)};
      stage.maximised.reset();
      return;
    case Kind::add:
      erase_all(stage.notices, key);
      if (!available) return;
      // With an empty focus the user is looking at the default pick, so it enters the focus first.
      // Adding Bia's camera while Ana's screen shows by default gives both, not Bia alone.
      if (stage.focus.empty()) {
        if (auto pick = default_pick(streams, own)) stage.focus.push_back(std::move(*pick));
      }
      if (!contains(stage.focus, key) && stage.focus.size() < stage_focus_max) stage.focus.push_back(std::move(key));
      stage.maximised.reset();
      return;
    case Kind::remove:
      // Removing from an empty focus means dismissing the default pick: another screen takes its
      // place, and without one the focus stays empty and the default applies again.
      if (!stage.focus.empty()) {
        erase_all(stage.focus, key);
      } else if (auto screen = first_where(
                     streams, [&](const StreamKey& k) { return k.kind == screen_stream && k != key; })) {
        stage.focus = {std::move(*screen)};
      }
      if (stage.maximised == key || stage.focus.size() < 2) stage.maximised.reset();
      return;
    case Kind::swap:
      if (command.first < stage.focus.size() && command.second < stage.focus.size())
        std::swap(stage.focus[command.first], stage.focus[command.second]);
      return;
    case Kind::toggle_maximise:
      if (stage.maximised == key) {
        stage.maximised.reset();
      } else if (stage.focus.size() >= 2 && contains(stage.focus, key)) {
        stage.maximised = std::move(key);
      } else {
        stage.maximised.reset();
      }
      return;
    case Kind::keep_one:
      if (stage.maximised) {
        stage.focus = {*stage.maximised};
      } else if (!stage.focus.empty()) {
        // The check for an empty focus matters, because resize would otherwise add a blank key.
        stage.focus.resize(1);
      }
      stage.maximised.reset();
      return;
    case Kind::dismiss_notice: erase_all(stage.notices, key); return;
  }
}

void reconcile_stage(StageState& stage, const std::vector<StreamKey>& streams, const std::string& own) {
  // Whether the stage already had something to show beyond the own camera.
  const bool had_other = std::any_of(stage.seen.begin(), stage.seen.end(), [&](const StreamKey& k) {
    // Computed before seen is updated below. On the first snapshot seen is empty, so shares
    // already running when the call is joined raise no offers.
    return !(k.identity == own && k.kind == camera_stream);
  });
  const auto vanished = [&](const StreamKey& k) { return !contains(streams, k); };
  // Forgetting ended streams lets a share that stops and starts again count as new.
  std::erase_if(stage.seen, vanished);
  std::erase_if(stage.focus, vanished);
  std::erase_if(stage.notices, vanished);
  if (stage.maximised && (streams.empty() || vanished(*stage.maximised) || stage.focus.size() < 2))
    stage.maximised.reset();
  for (const StreamKey& key : streams) {
    const bool fresh = stage.seen.insert(key).second;
    if (!fresh || key.kind != screen_stream || !had_other || key.identity == own) continue;
    const auto same_screen = [&](const StreamKey& k) { return k.identity == key.identity && k.kind == screen_stream; };
    if (std::none_of(stage.focus.begin(), stage.focus.end(), same_screen) &&
        std::none_of(stage.notices.begin(), stage.notices.end(), same_screen))
      stage.notices.push_back(key);
  }
  if (!stage.focus.empty()) return;
  // The default pick is already on the stage. If Ana's camera was showing and she starts a screen,
  // the loop offers it, then it becomes the pick and the offer is taken back.
  if (auto pick = default_pick(streams, own)) erase_all(stage.notices, *pick);
}

}  // namespace tegul::calls
