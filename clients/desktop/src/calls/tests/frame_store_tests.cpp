/*
 * Feeds blank or plain-coloured I420 frames to a frame store and checks the images that come out.
 * Each test stores frames with store_pending under a track key and reads them back with collect,
 * which gives an entry for each track held. On the way the store fits the picture to a box, turns
 * it and, for the user's own camera, mirrors it. Shown sizes and the hidden share are settings of
 * the store that change what it gives afterwards. Sizes, bytes and image ids are compared, so no
 * window is needed.
 */
#include <gtest/gtest.h>

#include "calls/frame_pool.hpp"
#include "calls/frame_store.hpp"

namespace tegul::calls {
namespace {

VideoFrame frame(std::uint32_t w, std::uint32_t h, int rotation = 0) {
  auto f = std::make_shared<I420Frame>(I420Frame::blank(w, h));
  return {rotation, f};
}

// The defaults describe a remote camera. The two flags decide which box a frame gets, whether it
// is mirrored and whether hiding the own share applies to it.
FrameMeta meta(std::string key, bool screen = false, bool local = false) {
  return {std::move(key), "u", "Nome", screen, local};
}

std::pair<float, float> size_of(const VideoFrameEntry& e) { return {e.image.dimensions()->width, e.image.dimensions()->height}; }

TEST(FrameStore, FramesAreFittedIntoTheirBoxAtEvenSizes) {
  struct Case {
    std::uint32_t w, h;
    bool screen;
    int rotation;
    float ew, eh;
  };
  // Cameras fit into 640x360 and screens into 1920x1080; a smaller picture such as the 1366x768
  // screen keeps its size. Sides are rounded down to even: 641x361 shrinks by 360/361 to 639.2
  // wide, which gives 638. A side is at least 2, hence 1x1 becomes 2x2. The box turns with the
  // frame: 640x480 fits as 480x360, which a turn of 90 degrees makes 360x480.
  for (auto c : {Case{1280, 720, false, 0, 640, 360}, Case{641, 361, false, 0, 638, 360},
                 Case{1080, 1920, false, 0, 202, 360}, Case{3840, 2160, true, 0, 1920, 1080},
                 Case{1366, 768, true, 0, 1366, 768}, Case{1, 1, false, 0, 2, 2}, Case{640, 480, false, 90, 360, 480}}) {
    FrameStore store(false);
    store.store_pending(frame(c.w, c.h, c.rotation), meta("t", c.screen));
    auto got = store.collect();
    ASSERT_EQ(got.size(), 1u) << c.w;
    EXPECT_EQ(size_of(got[0]), (std::pair<float, float>{c.ew, c.eh})) << c.w << "x" << c.h;
    // A frame as converted says it is opaque, and is: renderers take its word.
    EXPECT_TRUE(c.rotation != 0 || got[0].image.known_opaque()) << c.w;
    const auto bytes = got[0].image.bytes();
    for (std::size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 0xff) << c.w;
  }
  // A frame 7681 wide is refused outright: its track gets no entry, not a scaled one.
  FrameStore store(false);
  store.store_pending(frame(7681, 10), meta("wide"));
  EXPECT_TRUE(store.collect().empty());
}

TEST(FrameStore, AShownSizeFitsTheTracksFramesToItsBoxTurnedWithTheFrame) {
  FrameStore store(false);
  // These boxes are as seen on screen, after the turn. 1280x720 in 300x300 scales by 300/1280 to
  // 168.75 high, so 168. 640x480 turned is 480x640, and in 200x400 the width decides: 640 *
  // 200/480 is 266.7, so 266.
  store.set_shown_sizes({{"t", {300, 300}}, {"turned", {200, 400}}});
  store.store_pending(frame(1280, 720), meta("t"));
  store.store_pending(frame(1280, 720), meta("other"));
  store.store_pending(frame(640, 480, 90), meta("turned"));
  std::map<std::string, std::pair<float, float>> sizes;
  for (const auto& e : store.collect()) sizes[e.key] = size_of(e);
  EXPECT_EQ(sizes["t"], (std::pair<float, float>{300, 168}));
  EXPECT_EQ(sizes["other"], (std::pair<float, float>{640, 360})) << "no size told: the camera's box";
  EXPECT_EQ(sizes["turned"], (std::pair<float, float>{200, 266}));
  // The new map replaces the old one whole, so "t" is back to the camera's box.
  store.set_shown_sizes({});
  store.store_pending(frame(1280, 720), meta("t"));
  EXPECT_EQ(size_of(store.collect().front()), (std::pair<float, float>{640, 360}));
}

// Tracks of different sizes and colours scaled one after another in one
// store, larger and smaller, each come out as they do alone.
TEST(FrameStore, EachScaledTrackShowsItsOwnPicture) {
  struct Case {
    std::uint32_t w, h;
    std::uint8_t y, u, v;
    const char* key;
  };
  // Each one is larger than the camera's box, so each goes through the scaler.
  const Case cases[] = {{1280, 720, 80, 90, 200, "wide"}, {2560, 1440, 170, 200, 60, "large"},
                        {700, 400, 120, 60, 140, "small"}};
  auto coloured = [](const Case& c) {
    I420Frame f = I420Frame::blank(c.w, c.h);
    std::fill(f.y.begin(), f.y.end(), c.y);
    std::fill(f.u.begin(), f.u.end(), c.u);
    std::fill(f.v.begin(), f.v.end(), c.v);
    return VideoFrame{0, std::make_shared<I420Frame>(std::move(f))};
  };
  FrameStore together(false);
  std::map<std::string, std::vector<std::uint8_t>> shown;
  // The second round matters: only there is "wide" scaled after "small". Its bytes overwrite those
  // of the first round, so the comparison below sees pictures made after other sizes had gone
  // through.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      together.store_pending(coloured(c), meta(c.key));
      for (const auto& e : together.collect())
        if (e.key == c.key) shown[c.key].assign(e.image.bytes().begin(), e.image.bytes().end());
    }
  for (const Case& c : cases) {
    FrameStore alone(false);
    alone.store_pending(coloured(c), meta(c.key));
    const auto got = alone.collect();
    ASSERT_EQ(got.size(), 1u);
    const std::vector<std::uint8_t> expected(got[0].image.bytes().begin(), got[0].image.bytes().end());
    EXPECT_EQ(shown[c.key], expected) << c.key;
  }
}

TEST(FrameStore, OnlyTheOwnUnrotatedCameraIsMirrored) {
  // Light on the left, dark on the right.
  const auto halves = [](int rotation = 0) {
    auto f = std::make_shared<I420Frame>(I420Frame::blank(4, 2));
    for (std::size_t i = 0; i < f->y.size(); ++i) f->y[i] = i % 4 < 2 ? 235 : 16;
    return VideoFrame{rotation, f};
  };
  FrameStore store(true);
  store.store_pending(halves(), meta("own", false, true));
  store.store_pending(halves(), meta("theirs", false, false));
  store.store_pending(halves(), meta("share", true, true));
  // The user's own camera as well, but turned, which alone keeps it from being mirrored.
  store.store_pending(halves(180), meta("turned", false, true));
  auto got = store.collect();
  ASSERT_EQ(got.size(), 4u);
  std::map<std::string, std::vector<std::uint8_t>> rows;
  for (auto& e : got) {
    EXPECT_EQ(e.mirrored.has_value(), e.key == "own") << e.key;
    // The entry's main image is the mirrored one itself, not the plain picture beside it.
    if (e.mirrored) EXPECT_EQ(e.mirrored->id(), e.image.id());
    const auto bytes = e.image.bytes();
    rows[e.key].assign(bytes.begin(), bytes.begin() + 16);  // the first row of 4 pixels
  }
  // Makes sure the two halves differ after conversion; with equal ones the reversed row below
  // would prove nothing.
  ASSERT_GT(rows["theirs"][0], rows["theirs"][12]);
  for (int pixel = 0; pixel < 4; ++pixel)
    for (int byte = 0; byte < 4; ++byte)
      EXPECT_EQ(rows["own"][pixel * 4 + byte], rows["theirs"][(3 - pixel) * 4 + byte]) << pixel;
  EXPECT_EQ(rows["share"], rows["theirs"]);
}

TEST(FrameStore, AHiddenOwnShareIsThePlaceholderAndEightTracksAtMost) {
  FrameStore store(false);
  store.store_pending(frame(8, 8), meta("share", true, true));
  store.collect();
  store.set_own_share_hidden(true);
  auto hidden = store.collect();
  EXPECT_EQ(hidden[0].image.id(), placeholder_frame().id());
  // With the share already held, t0 to t6 fill the eight places and t7 finds none. Once the share
  // is removed, the next frame of t7 gets in.
  for (int i = 0; i < 8; ++i) store.store_pending(frame(8, 8), meta("t" + std::to_string(i)));
  auto got = store.collect();
  EXPECT_EQ(got.size(), 8u) << "the share counts against the limit";
  store.remove_track("share");
  store.store_pending(frame(8, 8), meta("t7"));
  EXPECT_EQ(store.collect().size(), 8u);
  auto again = store.collect();
  EXPECT_EQ(again, store.collect()) << "no new frames: the same images";
  store.remove_track("nothing");
}

TEST(FrameStore, MirrorFrameSwapsWholePixelsOfWholeRows) {
  // Three pixels of four bytes and one byte over. The last byte is no whole row, so it stays where
  // it is.
  std::vector<std::uint8_t> px{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 9};
  mirror_frame(px.data(), px.size(), 3);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 9}));
  // A single pixel shows that the bytes inside a pixel keep their order.
  std::vector<std::uint8_t> one{1, 2, 3, 4};
  mirror_frame(one.data(), one.size(), 1);
  EXPECT_EQ(one, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tegul::calls
