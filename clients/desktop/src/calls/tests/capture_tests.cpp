/*
 * Checks the path of a captured picture in two halves. The PushVideoFrame tests call the
 * conversion directly and look at the size and luma that reach a SizeRecorder, and at the pictures
 * the ConversionCache keeps. The CaptureOpen tests run the whole opening as a task: an Opening
 * supplies a ScriptedCapturer and a virtual clock, then pumps Qt events until a handle or an error
 * arrives. The reason a capture ended travels separately, over the ended channel.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "calls/capture_open.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

// Keeps the size of each frame but only the newest luma plane. The plane is copied because the
// cache may write the next frame into the same picture.
struct SizeRecorder final : VideoSource {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> frames;
  std::vector<std::uint8_t> last_y;
  void capture_frame(const I420Frame& f) override {
    frames.emplace_back(f.width, f.height);
    last_y = f.y;
  }
  std::uint32_t width() const override { return 0; }
  std::uint32_t height() const override { return 0; }
};

TEST(PushVideoFrame, FramesAreFittedIntoTheirBoxAtEvenSizes) {
  struct Case {
    std::uint32_t w, h, limit;
    FrameBox box;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  // 2560x1440 is halved to meet the limit of 720. 1366x768 brought to 720 rows would be 1280.6
  // wide and must come out as the even 1280. A limit above the source doesn't enlarge it, so
  // 1920x1080 stays, while 1x1 grows to 2x2, the smallest even size. The camera box brings
  // 1280x720 down to 640x360 although the limit is 1080.
  for (auto c : {Case{2560, 1440, 720, FrameBox::screen, {1280, 720}}, Case{1366, 768, 720, FrameBox::screen, {1280, 720}},
                 Case{1920, 1080, 2160, FrameBox::screen, {1920, 1080}}, Case{1, 1, 1080, FrameBox::screen, {2, 2}},
                 Case{1280, 720, 1080, FrameBox::camera, {640, 360}}, Case{640, 480, 1080, FrameBox::camera, {640, 480}}}) {
    SizeRecorder source;
    ConversionCache cache;
    std::vector<std::uint8_t> px(std::size_t(c.w) * c.h * 4, 200);
    push_video_frame(cache, source, px.data(), px.size(), c.w * 4, c.w, c.h, PixelOrder::bgra, c.box, c.limit);
    ASSERT_EQ(source.frames.size(), 1u) << c.w;
    EXPECT_EQ(source.frames[0], c.expected) << c.w << "x" << c.h;
  }
  SizeRecorder source;
  ConversionCache cache;
  // Four rows of 16 bytes need 64 bytes and only 10 are there, so reading the rows would run past
  // the buffer.
  std::vector<std::uint8_t> short_frame(10);
  push_video_frame(cache, source, short_frame.data(), short_frame.size(), 16, 4, 4, PixelOrder::rgba, FrameBox::camera, 480);
  EXPECT_TRUE(source.frames.empty()) << "a frame shorter than its rows is dropped";
}

// A capture converts into the same pictures frame after frame while its
// size holds, and each frame still shows its own pixels; a new size gets
// pictures of its own.
TEST(PushVideoFrame, AStreamOfOneSizeReusesItsPictures) {
  struct Case {
    std::uint32_t w, h;
    FrameBox box;
    // Tells which cache slot holds the picture that was sent: 64x32 goes out at its own size from
    // full, 1280x720 is shrunk to 640x360 and goes out from scaled.
    bool scaled;
  };
  for (auto c : {Case{64, 32, FrameBox::camera, false}, Case{1280, 720, FrameBox::camera, true}}) {
    SizeRecorder source;
    ConversionCache cache;
    // Address of the first luma buffer; later frames must show the same address, which proves the
    // picture was written again in place.
    const std::uint8_t* room = nullptr;
    // Three different greys, so a picture left over from the previous frame would not match the
    // fresh conversion below.
    for (const std::uint8_t grey : {40, 200, 120}) {
      std::vector<std::uint8_t> px(std::size_t(c.w) * c.h * 4, grey);
      push_video_frame(cache, source, px.data(), px.size(), c.w * 4, c.w, c.h, PixelOrder::bgra, c.box, 1080);
      const std::optional<I420Frame>& kept = c.scaled ? cache.scaled : cache.full;
      ASSERT_TRUE(kept) << c.w << ": the picture sent is kept for the next frame";
      const I420Frame& sent = *kept;
      if (room == nullptr) room = sent.y.data();
      EXPECT_EQ(sent.y.data(), room) << c.w << ": the same picture again";
      ASSERT_FALSE(source.last_y.empty());
      SizeRecorder fresh;
      // An empty cache gives the reference: reusing pictures must not change a single luma value.
      ConversionCache none;
      push_video_frame(none, fresh, px.data(), px.size(), c.w * 4, c.w, c.h, PixelOrder::bgra, c.box, 1080);
      EXPECT_EQ(source.last_y, fresh.last_y) << c.w << ": grey " << int(grey);
    }
  }
  SizeRecorder source;
  ConversionCache cache;
  // Goes from a size that needs scaling to one that doesn't. The first frame fills both the full
  // and the scaled picture; the second must replace the full one and drop the scaled one, or an
  // outdated picture would stay in the cache.
  std::vector<std::uint8_t> big(1280 * 720 * 4, 90), small(64 * 32 * 4, 90);
  push_video_frame(cache, source, big.data(), big.size(), 1280 * 4, 1280, 720, PixelOrder::bgra, FrameBox::camera, 1080);
  push_video_frame(cache, source, small.data(), small.size(), 64 * 4, 64, 32, PixelOrder::bgra, FrameBox::camera, 1080);
  EXPECT_EQ(source.frames.back(), (std::pair<std::uint32_t, std::uint32_t>{64, 32}));
  EXPECT_FALSE(cache.scaled) << "a size that needs no scaling keeps no scaled picture";
  ASSERT_TRUE(cache.full);
  EXPECT_EQ(cache.full->width, 64u);
}

TEST(PushVideoFrame, PixelOrderDecidesTheColour) {
  // A pure blue pixel in each order: luma of blue is low, of red higher.
  std::vector<std::uint8_t> blue_bgra{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  SizeRecorder as_bgra, as_rgba;
  ConversionCache cache;
  // Both calls share a cache and a size, so only the pixel order can account for the difference in
  // luma.
  push_video_frame(cache, as_bgra, blue_bgra.data(), blue_bgra.size(), 8, 2, 2, PixelOrder::bgra, FrameBox::camera, 480);
  push_video_frame(cache, as_rgba, blue_bgra.data(), blue_bgra.size(), 8, 2, 2, PixelOrder::rgba, FrameBox::camera, 480);
  EXPECT_LT(as_bgra.last_y[0], as_rgba.last_y[0]) << "blue is darker than red";
}

// A desktop capturer the test scripts: which sources exist and what each
// capture attempt gives.
struct ScriptedCapturer final : plat::capture::DesktopCapturer {
  std::vector<plat::capture::Source> listed{{7, "Tela"}};
  // Attempts count from 0. By default each one gives a frame; a test replaces this to make some or
  // all of them fail.
  std::function<bool(int attempt)> frame_at = [](int) { return true; };
  std::function<void(const plat::capture::Frame*)> on_frame;
  int attempts = 0;
  // Must match the 64x32 frame with 256-byte rows that capture_frame() describes: 8192 bytes.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64 * 32 * 4, 90);
  std::vector<plat::capture::Source> sources() override { return listed; }
  // Succeeds only for a listed id, so asking for 99 acts like a window that has disappeared.
  bool select(std::uint64_t id) override {
    return std::any_of(listed.begin(), listed.end(), [&](auto& s) { return s.id == id; });
  }
  // Has to come before the first capture_frame(), which calls the stored function without checking
  // that there is one.
  void start(std::function<void(const plat::capture::Frame*)> f) override { on_frame = std::move(f); }
  void capture_frame() override {
    plat::capture::Frame frame{pixels.data(), pixels.size(), 64 * 4, 64, 32};
    // A null frame reports an attempt that gave nothing. The frame lives on this stack, so the
    // receiver may use it only during the call. The callback runs inside capture_frame() itself.
    on_frame(frame_at(attempts++) ? &frame : nullptr);
  }
};

// Holds everything one opening needs. The task writes to this object through a raw pointer and the
// capture uses the clock by address, so the object must stay where it is while they run. The clock
// is the first member and is therefore destroyed last.
struct Opening {
  plat::rt::VirtualClock clock;
  std::shared_ptr<SizeRecorder> source = std::make_shared<SizeRecorder>();
  std::optional<tl::expected<CaptureHandle, std::string>> result;
  std::optional<plat::rt::Receiver<CaptureEnded>> ended;
  std::optional<plat::rt::JoinHandle<void>> task;

  // Starts the opening and returns at once; the outcome shows up in result while pump() runs. The
  // factory make is called when the opening asks for its capturer, so the script is set up inside
  // it.
  void open(CaptureTarget target, std::function<std::unique_ptr<ScriptedCapturer>()> make) {
    plat::rt::testing::app();
    auto [tx, rx] = plat::rt::channel<CaptureEnded>(4);
    ended.emplace(std::move(rx));
    CaptureRequest request{target, source, 1080, 3, tx, nullptr};
    CaptureDeps deps{[make](plat::capture::SourceKind, bool) -> std::unique_ptr<plat::capture::DesktopCapturer> {
                       return make();
                     },
                     nullptr, &clock};
    // Everything is passed as a parameter because a coroutine keeps its parameters in its own
    // frame. Captures would live in the lambda object, which is gone when open() returns while the
    // task may still be suspended.
    auto body = [](CaptureRequest r, CaptureDeps d, Opening* self) -> plat::rt::Task<void> {
      self->result = co_await capture_open_source(std::move(r), std::move(d));
    };
    task.emplace(plat::rt::spawn(body(std::move(request), std::move(deps), this)));
  }
  // Runs Qt events in slices of up to 5 ms until done() holds. The limit counts real time, not the
  // virtual clock. The condition is tested first, so one that already holds returns true without
  // running any event.
  bool pump(std::function<bool()> done, int limit_ms = 10'000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > limit_ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
};

TEST(CaptureOpen, TheFirstFrameHandsOutTheCaptureAndReleasingItStops) {
  Opening o;
  o.open(CaptureTarget::screen_of(7), [] { return std::make_unique<ScriptedCapturer>(); });
  ASSERT_TRUE(o.pump([&] { return o.result.has_value(); }));
  ASSERT_TRUE(o.result->has_value());
  EXPECT_EQ((*o.result)->screen(), 7u);
  EXPECT_FALSE(o.source->frames.empty());
  o.result.reset();  // releasing the handle stops the thread
}

TEST(CaptureOpen, AVanishedSourceAndAWindowThatCloses) {
  Opening gone;
  gone.open(CaptureTarget::window_of(99), [] { return std::make_unique<ScriptedCapturer>(); });
  ASSERT_TRUE(gone.pump([&] { return gone.result.has_value(); }));
  // The failure is told twice: the opener gets this general text, and the ended channel carries
  // the precise reason.
  EXPECT_EQ(gone.result->error(), "Não consegui abrir a fonte. Confira se outro aplicativo está usando o dispositivo.");
  auto ended = gone.ended->try_recv();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->text, "A tela ou janela selecionada não está mais disponível.");

  Opening closing;
  closing.open(CaptureTarget::window_of(7), [] {
    auto c = std::make_unique<ScriptedCapturer>();
    c->frame_at = [](int attempt) { return attempt == 0; };  // one frame, then the window is gone
    return c;
  });
  ASSERT_TRUE(closing.pump([&] { return closing.result.has_value(); }));
  ASSERT_TRUE(closing.result->has_value());
  std::optional<CaptureEnded> end;
  // The handle stays in closing.result during the wait, so the capture ends because of the null
  // frame and not because it was released.
  ASSERT_TRUE(closing.pump([&] {
    if (auto e = closing.ended->try_recv()) end = std::move(*e);
    return end.has_value();
  }));
  EXPECT_EQ(end->text, "A tela ou janela não está mais disponível. A transmissão foi encerrada.");
  EXPECT_EQ(end->kind, CaptureEnded::Kind::screen);
}

TEST(CaptureOpen, ACapturerThatNeverGivesAFrameTimesOutAfterEightSeconds) {
  Opening o;
  o.open(CaptureTarget::screen_of(7), [] {
    auto c = std::make_unique<ScriptedCapturer>();
    c->frame_at = [](int) { return false; };
    return c;
  });
  // The condition can't become true, so this simply runs events for 200 ms of real time. The
  // virtual clock stands still meanwhile, which is why no timeout has come yet.
  o.pump([] { return false; }, 200);  // the capture thread runs and gets nothing
  EXPECT_FALSE(o.result.has_value());
  // Moves the virtual clock over the limit, so the test needn't wait eight real seconds.
  o.clock.advance(8s);
  ASSERT_TRUE(o.pump([&] { return o.result.has_value(); }));
  EXPECT_EQ(o.result->error(), "A captura não respondeu. Confira as permissões do sistema.");
  // Null frames count as a lost source only after a first frame, as in the closing window above;
  // before that they just let the time run out.
  EXPECT_FALSE(o.ended->try_recv().has_value()) << "never counted as gone";
}

}  // namespace
}  // namespace tegul::calls
