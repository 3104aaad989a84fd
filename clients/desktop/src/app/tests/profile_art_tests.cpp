// Animated photos and banners of the people shown: downloaded once after the
// update that shows them, stored for the picture they were asked for, and
// stepped by the media tick only while the window can show them moving.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/subscriptions.hpp"
#include "app_fixture.hpp"
#include "fake_picture_kit.hpp"
#include "fake_service.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "tasks/picture_kit.hpp"
#include "tk/testing.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ArtSlot;
using tegul::testing::FakeResponse;

const std::string photo = "/api/avatars/ana.gif";
const std::string banner = "/api/banners/ana.webp";

// Looks through the subscriptions the app asks for in its present state, so a test need not wait
// for a tick. The timer is recognised by its period alone.
bool media_tick_runs(const App& app) {
  const tk::Subscription<AppMessage> all = app_subscriptions(app);
  return std::ranges::any_of(all.recipes(), [](const auto& recipe) {
    return recipe->kind == tk::detail::Recipe::Kind::Timer && recipe->period == chat::animation_tick_period;
  });
}

// Signs in as user 1 and gives Ana, user 2, a profile whose photo and banner are both marked
// animated. Tests open her card and run update() to have the art fetched.
class ProfileArt : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ::tk::testing::ensure_application();
    // The fake kit does the decoding: the six bytes served below are only a GIF's signature, yet
    // two frames are expected from them. TearDown takes the kit out again, as it is set for the
    // whole process.
    tasks::set_platform_picture_kit(std::make_shared<tasks::testing::FakePictureKit>());
    // The photo is there; the banner is not (404).
    FakeResponse gif;
    gif.headers = {{"Content-Type", "image/gif"}};
    gif.body = "GIF89a";
    service.on("GET", photo, gif);
    connect(service.base_url());
    sign_in(1);
    // Set before ana is copied into the profile, so that the card and the profile name the same
    // photo.
    ana.avatar_url = photo;
    records::PublicProfile p;
    p.user = ana;
    p.avatar_animated = p.banner_animated = true;
    p.banner_url = banner;
    chat().public_profiles[ana.id] = p;
  }
  void TearDown() override {
    tasks::set_platform_picture_kit(nullptr);
    AppTest::TearDown();
  }
  // An idle check is enough to start the fetches. The task is handed back unrun, so a test can run
  // it and choose when its answers are delivered.
  tk::Task<AppMessage> update() { return app_update(app, plain(AppMessageKind::idle_check)); }
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  tegul::testing::FakeService service;
  // The second flag is reduced motion, which the last test turns on for a moment.
  chat::testing::MotionScope motion{true, false};
  records::UserProfile ana = user(2, "Ana");
};

TEST_F(ProfileArt, AnOpenCardsArtIsFetchedOnceAndAFailureIsNotAskedAgain) {
  EXPECT_TRUE(run(update()).empty()) << "no card open, nothing to fetch";
  chat().user_card = ana;
  std::vector<AppMessage> answers = run(update());
  // The photo is also fetched as the ordinary still avatar.
  const std::vector<std::string> first = asked();
  EXPECT_EQ(std::ranges::count(first, "GET " + banner), 1);
  EXPECT_THAT(first, ::testing::Contains("GET " + photo));
  // The answers are still held back here, so a request merely under way already prevents a second
  // one.
  EXPECT_TRUE(run(update()).empty()) << "asked once";
  for (AppMessage& answer : answers) deliver(std::move(answer));

  const chat::ProfileArtEntry& shown = chat().profile_art.at({ana.id, ArtSlot::avatar});
  ASSERT_EQ(shown.sets.size(), 1u);
  EXPECT_EQ(shown.sets[0].frames.size(), 2u) << "decoded with its animation";
  // at() throws when there is no entry, so this also shows that the failure leaves an empty one
  // behind.
  EXPECT_TRUE(chat().profile_art.at({ana.id, ArtSlot::banner}).sets.empty()) << "the missing banner has no frames";
  EXPECT_TRUE(run(update()).empty()) << "and is not asked for again";
  EXPECT_EQ(asked(), first);
}

TEST_F(ProfileArt, AnAnswerForAPictureReplacedMeanwhileIsDropped) {
  chat().user_card = ana;
  // Running the task without delivering its answers keeps the old photo's answer on its way while
  // the address changes.
  std::vector<AppMessage> first = run(update());
  // Ana changes her photo before the first one arrives.
  chat().user_card->avatar_url = "/api/avatars/ana-2.gif";
  // The address is held both by the open card and by the stored profile, so both have to change.
  chat().public_profiles[ana.id].user.avatar_url = chat().user_card->avatar_url;
  run(update());
  EXPECT_EQ(asked().back(), "GET /api/avatars/ana-2.gif");
  // The answers of the second fetch were thrown away, so frames found here could only be the old
  // photo's.
  for (AppMessage& answer : first) deliver(std::move(answer));
  EXPECT_TRUE(chat().profile_art.at({ana.id, ArtSlot::avatar}).sets.empty()) << "the old photo's frames are not kept";

  // The card closes: its art goes with it.
  chat().user_card.reset();
  run(update());
  EXPECT_TRUE(chat().profile_art.empty());
}

TEST_F(ProfileArt, TheMediaTickRunsWhileTheArtCanBeSeenMoving) {
  chat().user_card = ana;
  for (AppMessage& answer : run(update())) deliver(std::move(answer));
  ASSERT_FALSE(chat().profile_art.at({ana.id, ArtSlot::avatar}).sets.empty());
  EXPECT_TRUE(media_tick_runs(app));

  app.main_minimized = true;
  run(update());
  EXPECT_FALSE(media_tick_runs(app)) << "minimised";
  app.main_minimized = false;
  run(update());
  EXPECT_TRUE(media_tick_runs(app));
  chat().window_focused = false;
  // No update runs between the change of focus and this check: the subscriptions are worked out
  // from the state as it stands.
  EXPECT_FALSE(media_tick_runs(app)) << "another window in front";
  chat().window_focused = true;
  {
    chat::testing::MotionScope reduced(true, true);
    EXPECT_FALSE(media_tick_runs(app)) << "reduced motion";
  }
  // The inner scope has ended, so the fixture's own motion setting must be in force again.
  EXPECT_TRUE(media_tick_runs(app));
}

}  // namespace
}  // namespace tegul::app
