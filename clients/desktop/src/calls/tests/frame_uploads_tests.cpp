/*
 * Follows frames on their way to the screen: which one to upload next, what a tile shows
 * meanwhile, and what is dropped with its track. sync_frame_uploads takes the current tiles,
 * returns the uploads to start and may put an uploaded image in a tile. The answer to each upload
 * goes to frame_allocated, which names the next frame, if there is one. Both work on one
 * FrameUploads, whose maps are keyed by track.
 */
#include <gtest/gtest.h>

#include <memory>

#include "calls/frame_uploads.hpp"

namespace tegul::calls {
namespace {

// The pixels are the same each time, so the tests tell frames apart by image id.
tk::Image frame() { return tk::Image::from_rgba(4, 4, std::vector<std::uint8_t>(64, 200)); }
// Stands for a finished upload without a renderer: the handle is a plain int, and only the image
// id and the size mean something.
tk::Allocation allocation_of(const tk::Image& image) {
  return tk::Allocation(std::make_shared<int>(0), image.id(), {4, 4});
}
std::vector<VideoFrameEntry> tiles_of(std::vector<std::pair<std::string, tk::Image>> frames) {
  std::vector<VideoFrameEntry> tiles;
  for (auto& [key, image] : frames) tiles.push_back({.image = image, .key = key, .identity = "ana", .is_screen = true});
  return tiles;
}

TEST(FrameUploads, OneUploadPerTrackAndTheNewestFrameNext) {
  FrameUploads frames;
  const tk::Image first = frame(), second = frame(), third = frame(), fourth = frame();
  auto tiles = tiles_of({{"t", first}});
  auto uploads = sync_frame_uploads(frames, tiles);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].second.id(), first.id());
  // The tiles are built anew for each call because syncing can change the images in them.
  for (const tk::Image& later : {second, third, fourth}) {
    tiles = tiles_of({{"t", later}});
    EXPECT_TRUE(sync_frame_uploads(frames, tiles).empty()) << "an upload is in flight";
  }
  EXPECT_FALSE(frame_allocated(frames, "t", second, allocation_of(second), false)) << "not the pending frame";
  const auto next = frame_allocated(frames, "t", first, allocation_of(first), false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id(), fourth.id()) << "the frames between are skipped";
  EXPECT_TRUE(frames.shown.at("t").is_light()) << "the allocation keeps the pixels on the screen side";

  // The same frame again is settled; the uploaded frame replaces the tile's.
  EXPECT_FALSE(frame_allocated(frames, "t", fourth, std::nullopt, false));
  // The upload of fourth was answered with no allocation. Syncing the same frame again does not
  // start another try.
  tiles = tiles_of({{"t", fourth}});
  EXPECT_TRUE(sync_frame_uploads(frames, tiles).empty());
  EXPECT_FALSE(tiles[0].image.is_light()) << "a failed upload keeps the whole frame to draw";
  EXPECT_FALSE(frames.allocations.contains("t"));
}

TEST(FrameUploads, TracksThatGoLoseEverythingAndThePopoutKeepsItsPreviousFrame) {
  FrameUploads frames;
  const tk::Image a = frame(), b = frame(), c = frame();
  auto tiles = tiles_of({{"t", a}, {"u", b}});
  sync_frame_uploads(frames, tiles);
  // The last argument is true while the pop-out window is in use.
  frame_allocated(frames, "t", a, allocation_of(a), true);
  tiles = tiles_of({{"t", c}, {"u", b}});
  sync_frame_uploads(frames, tiles);
  EXPECT_EQ(tiles[0].image.id(), a.id()) << "the tile shows the last uploaded frame meanwhile";
  // Now that c is uploaded it becomes the shown frame, and a, shown until here, moves to
  // held_for_popout.
  frame_allocated(frames, "t", c, allocation_of(c), true);
  ASSERT_TRUE(frames.held_for_popout.contains("t"));
  EXPECT_EQ(frames.held_for_popout.at("t").id(), a.id());
  EXPECT_FALSE(frames.shown.at("t").is_light()) << "the pop-out window draws by itself";

  tiles = tiles_of({{"u", b}});
  sync_frame_uploads(frames, tiles);
  for (const auto* map : {&frames.shown, &frames.pending, &frames.latest, &frames.held_for_popout})
    EXPECT_FALSE(map->contains("t"));
  EXPECT_FALSE(frames.allocations.contains("t"));
  // The upload of "u" was never answered, so it is still pending; removing "t" leaves it alone.
  EXPECT_TRUE(frames.pending.contains("u"));
}

// The feed a tile is built with stays the track's: each new frame replaces
// its picture, and it goes with its track.
TEST(FrameUploads, EachTrackKeepsOneFeedThatShowsItsNewestFrame) {
  FrameUploads frames;
  const tk::Image a = frame(), b = frame(), c = frame();
  EXPECT_FALSE(frame_feed(frames, "t"));
  feed_frames(frames, tiles_of({{"t", a}, {"u", b}}));
  const auto feed = frame_feed(frames, "t");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->image().id(), a.id());
  feed_frames(frames, tiles_of({{"t", c}, {"u", b}}));
  // The same feed object as before, so a tile that holds it sees the new picture without being
  // rebuilt.
  EXPECT_EQ(frame_feed(frames, "t"), feed);
  EXPECT_EQ(feed->image().id(), c.id());
  feed_frames(frames, tiles_of({{"u", b}}));
  EXPECT_FALSE(frame_feed(frames, "t"));
  EXPECT_EQ(frame_feed(frames, "u")->image().id(), b.id());
}

}  // namespace
}  // namespace tegul::calls
