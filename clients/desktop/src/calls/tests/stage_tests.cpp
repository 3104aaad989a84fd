/*
 * Checks which streams the call stage shows, how the user's commands change that choice, and how
 * it follows the streams of the call. An empty focus means that nothing was chosen, and the stage
 * then shows a default pick worked out from the current streams. Commands and reconcile_stage
 * change the same StageState, so each step in a test starts from what the previous one left.
 */
#include <gtest/gtest.h>

#include "calls/stage.hpp"

namespace tegul::calls {
namespace {

using Kind = StageCommand::Kind;
using Keys = std::vector<StreamKey>;

StreamKey cam(std::string who) { return {std::move(who), camera_stream}; }
StreamKey screen(std::string who) { return {std::move(who), screen_stream}; }

// Makes one track per flag, true for a screen and false for a camera. The track ids restart at
// "t0" for each person, so it is the identity that tells streams of different people apart.
CallParticipant person(std::string who, std::vector<bool> screens) {
  CallParticipant p{.identity = std::move(who)};
  for (bool s : screens) p.tracks.push_back({"t" + std::to_string(p.tracks.size()), s});
  return p;
}

TEST(Stage, TheDefaultPickPrefersAnotherPersonsScreenThenTheOwnScreenThenAnotherCamera) {
  struct Case {
    const char* name;
    std::vector<CallParticipant> people;
    Keys expected;
  };
  const std::vector<Case> cases{
      {"no streams", {person("me", {}), person("bo", {})}, {}},
      {"own camera only", {person("me", {false})}, {}},
      {"own screen before another camera", {person("me", {true}), person("bo", {false})}, {screen("me")}},
      {"earlier of two screens", {person("me", {false}), person("bo", {false, true}), person("cy", {true})},
       {screen("bo")}},
      {"another camera", {person("me", {false}), person("bo", {false})}, {cam("bo")}},
  };
  // With an empty state both functions must agree on the default pick. Neither is told who the own
  // user is; in each case "me" is the first participant.
  for (const Case& c : cases) {
    CallSnapshot snapshot;
    snapshot.participants = c.people;
    EXPECT_EQ(watched_stream_keys(snapshot, {}), c.expected) << c.name;
    EXPECT_EQ(stage_stream_keys(snapshot, {}), c.expected) << c.name;
  }
}

TEST(Stage, AddSeedsTheDefaultPickAndStopsAtFourStreams) {
  const Keys streams{cam("me"), screen("bo"), cam("bo"), cam("cy"), cam("di"), cam("ed")};
  StageState stage;
  // The focus is empty and the default pick is the screen of "bo", so the add first writes that
  // pick into the focus and then appends the camera.
  stage_focus_toggle(stage, {Kind::add, cam("cy")}, streams, "me");
  EXPECT_EQ(stage.focus, (Keys{screen("bo"), cam("cy")})) << "adding to an empty focus keeps the stage's pick";
  stage_focus_toggle(stage, {Kind::add, cam("di")}, streams, "me");
  stage_focus_toggle(stage, {Kind::toggle_maximise, cam("di")}, streams, "me");
  ASSERT_EQ(stage.maximised, cam("di"));
  stage_focus_toggle(stage, {Kind::add, cam("bo")}, streams, "me");
  EXPECT_EQ(stage.focus.size(), 4u);
  // An add clears the maximised stream, so this toggle sets it anew; that gives the refused add
  // below something to clear.
  stage_focus_toggle(stage, {Kind::toggle_maximise, cam("di")}, streams, "me");
  stage_focus_toggle(stage, {Kind::add, cam("ed")}, streams, "me");
  EXPECT_EQ(stage.focus, (Keys{screen("bo"), cam("cy"), cam("di"), cam("bo")})) << "a fifth stream is refused";
  EXPECT_FALSE(stage.maximised) << "a refused add still clears the maximised stream";
  stage_focus_toggle(stage, {Kind::add, cam("gone")}, streams, "me");
  EXPECT_EQ(stage.focus.size(), 4u);
}

TEST(Stage, RemoveSwapMaximiseAndKeepOne) {
  const Keys streams{cam("me"), screen("bo"), cam("cy")};
  StageState stage;
  stage_focus_toggle(stage, {Kind::remove, screen("bo")}, streams, "me");
  EXPECT_TRUE(stage.focus.empty()) << "removing the only screen of the default pick leaves the pick as it was";
  stage.focus = {screen("bo"), cam("cy")};
  // The command's last two values are positions in the focus. With two streams the valid ones are
  // 0 and 1, so 2 is out of range.
  stage_focus_toggle(stage, {Kind::swap, {}, 0, 2}, streams, "me");
  EXPECT_EQ(stage.focus, (Keys{screen("bo"), cam("cy")})) << "a position at the focus length swaps nothing";
  stage_focus_toggle(stage, {Kind::swap, {}, 0, 1}, streams, "me");
  EXPECT_EQ(stage.focus, (Keys{cam("cy"), screen("bo")}));
  stage_focus_toggle(stage, {Kind::toggle_maximise, cam("me")}, streams, "me");
  EXPECT_FALSE(stage.maximised) << "only a focused stream is maximised";
  stage_focus_toggle(stage, {Kind::toggle_maximise, screen("bo")}, streams, "me");
  // While a stream is maximised, the stage shows it alone, though the focus still holds both.
  EXPECT_EQ(stage_keys_from_state(stage, streams, "me"), Keys{screen("bo")});
  // The command names no stream, and the maximised one is kept although the camera of "cy" stands
  // first in the focus.
  stage_focus_toggle(stage, {Kind::keep_one, {}}, streams, "me");
  EXPECT_EQ(stage.focus, Keys{screen("bo")});
  EXPECT_FALSE(stage.maximised);
  stage.focus.push_back(cam("cy"));
  stage.maximised = cam("cy");
  // Removes the stream that is not maximised: the focus falls to one, and that alone ends the
  // maximised view.
  stage_focus_toggle(stage, {Kind::remove, screen("bo")}, streams, "me");
  EXPECT_FALSE(stage.maximised) << "one stream left cannot stay maximised";
}

TEST(Stage, ReconcileOffersOnlySharesThatStartLater) {
  StageState stage;
  // The first call only records which streams exist; later calls compare against them to find new
  // shares.
  reconcile_stage(stage, {cam("me"), screen("bo")}, "me");
  EXPECT_TRUE(stage.notices.empty()) << "nothing was known before the first snapshot";
  reconcile_stage(stage, {cam("me"), screen("bo"), screen("cy")}, "me");
  EXPECT_EQ(stage.notices, Keys{screen("cy")});
  // The screen of "bo" has ended, so the default pick moves to the screen of "cy"; a notice for a
  // stream already on the stage is withdrawn.
  reconcile_stage(stage, {cam("me"), screen("cy")}, "me");
  EXPECT_TRUE(stage.notices.empty()) << "with nothing chosen, the default pick is not offered";

  StageState own_camera_only;
  reconcile_stage(own_camera_only, {cam("me")}, "me");
  // Before this call only the own camera was there, so the new screen becomes the default pick
  // straight away and needs no notice.
  reconcile_stage(own_camera_only, {cam("me"), cam("bo"), screen("cy")}, "me");
  EXPECT_TRUE(own_camera_only.notices.empty()) << "the own camera alone gives no reason to offer";

  StageState own_share;
  reconcile_stage(own_share, {cam("me"), cam("bo")}, "me");
  reconcile_stage(own_share, {cam("me"), screen("me"), cam("bo")}, "me");
  EXPECT_TRUE(own_share.notices.empty()) << "the user's own share is never offered to the user";

  StageState chosen;
  chosen.focus = {cam("bo"), cam("cy")};
  chosen.maximised = cam("cy");
  reconcile_stage(chosen, {cam("bo"), cam("cy")}, "me");
  // The camera of "cy" has left, which shortens the focus to one. The focus was chosen by hand, so
  // the new screen does not take over the stage and is offered instead.
  reconcile_stage(chosen, {cam("bo"), screen("di")}, "me");
  EXPECT_EQ(chosen.focus, Keys{cam("bo")});
  EXPECT_FALSE(chosen.maximised) << "the maximised stream goes as soon as fewer than two are chosen";
  EXPECT_EQ(chosen.notices, Keys{screen("di")});
}

}  // namespace
}  // namespace tegul::calls
