/*
 * Drives CameraWorker with a scripted camera system and watches what comes back. An Open builds
 * each request and keeps the test's ends of it: the counting source, the stop flag, the ready
 * oneshot and the ended channel. A capture goes on by itself after open() returns, so the tests
 * poll with wait_until instead of expecting results at once. They end a capture by setting its
 * stop flag, or spoil the cameras beforehand so that it ends with an error text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "calls/camera_worker.hpp"
#include "calls/tests/support.hpp"

namespace tegul::calls {
namespace {

using plat::camera::PixelFormat;

// Cameras the test describes; each read gives one RGB frame of the set size.
struct FakeCameras final : plat::camera::CameraSystem {
  // Reads its settings through the raw owner pointer on each call, so the FakeCameras must outlive
  // each Cam it opened; the tests hold it in a shared_ptr.
  struct Cam final : plat::camera::Camera {
    FakeCameras* owner;
    std::vector<std::uint8_t> pixels;
    explicit Cam(FakeCameras* o) : owner(o) {}
    plat::camera::Mode mode() const override { return {owner->width, owner->height, PixelFormat::rgb}; }
    tl::expected<void, plat::camera::Error> start() override {
      if (owner->start_fails) return tl::unexpected(plat::camera::Error::stream);
      return {};
    }
    tl::expected<plat::camera::RawFrame, plat::camera::Error> read() override {
      if (owner->reads_fail) return tl::unexpected(plat::camera::Error::read);
      ++owner->reads;
      // The returned frame points into this buffer, which the next read fills again, so a frame is
      // good only until then. At 640x480 it holds 640 * 480 * 3 = 921600 bytes.
      pixels.assign(std::size_t(owner->width) * owner->height * 3, 128);
      return plat::camera::RawFrame{pixels.data(), pixels.size(), owner->width, owner->height, PixelFormat::rgb};
    }
    void stop() override { owner->stopped = true; }
  };
  std::vector<plat::camera::CameraInfo> cameras{{"Webcam", "/dev/video0", 0}, {"Sem nome", "", 3}};
  // Atomic because a test polls or changes these while a capture may be using them.
  std::atomic<std::uint32_t> width{640}, height{480};
  std::atomic<bool> start_fails{false}, reads_fail{false}, open_fails{false}, stopped{false};
  std::atomic<int> reads{0}, opens{0};
  tl::expected<std::vector<plat::camera::CameraInfo>, plat::camera::Error> list() override { return cameras; }
  tl::expected<std::unique_ptr<plat::camera::Camera>, plat::camera::Error> open(const std::string&, std::uint32_t,
                                                                                std::uint32_t, std::uint32_t) override {
    // Counted before the failure check, so a refused open counts as well.
    ++opens;
    if (open_fails) return tl::unexpected(plat::camera::Error::unavailable);
    return std::unique_ptr<plat::camera::Camera>(std::make_unique<Cam>(this));
  }
};

// Throws the pictures away and counts them; the count is atomic because the test polls it during
// the capture.
struct Counter final : VideoSource {
  std::atomic<int> frames{0};
  void capture_frame(const I420Frame&) override { ++frames; }
  std::uint32_t width() const override { return 640; }
  std::uint32_t height() const override { return 480; }
};

// The source and the stop flag are shared with the request, so they stay valid for the worker even
// if this object goes first.
struct Open {
  std::shared_ptr<Counter> source = std::make_shared<Counter>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<plat::rt::OneshotReceiver<bool>> ready;
  std::optional<plat::rt::Receiver<CaptureEnded>> ended;
  // Makes new channels on each call and replaces the receivers held here, so use one Open per
  // request.
  CameraOpen request() {
    auto [tx, rx] = plat::rt::oneshot<bool>();
    ready.emplace(std::move(rx));
    auto [etx, erx] = plat::rt::channel<CaptureEnded>(4);
    ended.emplace(std::move(erx));
    return CameraOpen{"/dev/video0", source, stop, std::move(tx), std::move(etx), std::make_shared<BackgroundControl>()};
  }
};

TEST(CameraWorker, ListsCamerasByTheirTextOrIndexWithoutWaitingForACapture) {
  auto cameras = std::make_shared<FakeCameras>();
  CameraWorker worker(cameras);
  Open running;
  // An empty answer means the request was accepted; a refusal comes back as a text.
  ASSERT_EQ(worker.open(running.request()), std::nullopt);
  ASSERT_TRUE(testing::wait_until([&] { return running.source->frames > 0; }));
  auto listed = worker.list();  // answered while the capture runs
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, (std::vector<SourceEntry>{{"Webcam", CaptureTarget::camera_text("/dev/video0")},
                                               {"Sem nome", CaptureTarget::camera_index(3)}}));
  // The worker says it is ready once it has handed over its first frame: a
  // moment after the source counted it.
  bool ready = false;
  // The value can be received once, so the flag remembers it across polls.
  EXPECT_TRUE(testing::wait_until([&] { return ready = ready || running.ready->try_recv().has_value(); }))
      << "ready after the first frame";
  running.stop->store(true);
  // Waits for the camera's own stop(), which shows that the flag reached the capture and the
  // device was let go.
  ASSERT_TRUE(testing::wait_until([&] { return cameras->stopped.load(); }));
}

TEST(CameraWorker, EachFailureEndsTheCaptureWithItsText) {
  struct Case {
    void (*spoil)(FakeCameras&);
    const char* text;
  };
  for (auto c : {Case{[](FakeCameras& f) { f.open_fails = true; }, "Câmera indisponível."},
                 Case{[](FakeCameras& f) { f.start_fails = true; },
                      "Não consegui abrir a câmera. Confira a permissão de câmera do Tegul no sistema."},
                 Case{[](FakeCameras& f) { f.reads_fail = true; }, "A câmera foi desconectada ou parou de responder."},
                 Case{[](FakeCameras& f) { f.width = 4096; f.height = 2160; }, "A resolução da câmera excede o limite."}}) {
    auto cameras = std::make_shared<FakeCameras>();
    c.spoil(*cameras);
    CameraWorker worker(cameras);
    Open o;
    ASSERT_EQ(worker.open(o.request()), std::nullopt);
    std::optional<CaptureEnded> ended;
    ASSERT_TRUE(testing::wait_until([&] {
      // Receiving takes the message out of the channel, so it is kept outside the lambda for the
      // checks below.
      if (auto e = o.ended->try_recv()) ended = std::move(*e);
      return ended.has_value();
    })) << c.text;
    EXPECT_EQ(ended->text, c.text);
    EXPECT_EQ(ended->kind, CaptureEnded::Kind::camera);
    EXPECT_FALSE(o.ready->try_recv().has_value()) << "no frame: the opener hears the channel close";
  }
}

TEST(CameraWorker, AGivenUpOpenIsSkippedAndAFullQueueIsBusy) {
  auto cameras = std::make_shared<FakeCameras>();
  CameraWorker worker(cameras);
  Open given_up;
  auto request = given_up.request();
  // Set after the request was built: both share one flag, so the request sees the change.
  given_up.stop->store(true);
  ASSERT_EQ(worker.open(std::move(request)), std::nullopt);
  Open running;
  ASSERT_EQ(worker.open(running.request()), std::nullopt);
  // Frames from the second request show that the worker is already past the first one, so the open
  // count below is final. It also means the queue is empty before the next five requests.
  ASSERT_TRUE(testing::wait_until([&] { return running.source->frames > 0; }));
  EXPECT_EQ(cameras->opens.load(), 1) << "the given-up request never opened the camera";
  std::vector<Open> waiting(5);
  std::optional<std::string> fifth;
  // The running capture occupies the worker, so these requests pile up. Only the last answer is
  // kept: the test demands that the queue is full by the fifth request and doesn't check the four
  // before it.
  for (int i = 0; i < 5; ++i) fifth = worker.open(waiting[i].request());
  EXPECT_EQ(fifth, "O dispositivo de câmera está ocupado.");
  running.stop->store(true);
  // The queued requests are given up too, so that none of them opens the camera once the running
  // capture ends.
  for (auto& w : waiting) w.stop->store(true);
}

}  // namespace
}  // namespace tegul::calls
