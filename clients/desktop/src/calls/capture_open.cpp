/*
 * Opens one capture and reports whether it came alive. capture_open_source hands a camera request
 * to the camera opener or starts a thread running start_capture, then waits for the one-shot
 * `ready` signal or an 8 s timeout. The capture thread passes its frames to push_video_frame,
 * which converts them into the pictures kept in its ConversionCache and gives the result to the
 * video source. A shared `stop` flag ties the sides together: the opener's guard sets it on
 * failure, the frame callback sets it when the source is lost, and the returned handle carries it.
 */
#include "calls/capture_open.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "i18n/tr.hpp"
#include "libs/yuv.hpp"
#include "runtime/select.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t frame_rates[] = {15, 20, 30, 60};

// Truncates, then clears the lowest bit: 607.5 becomes 606. Anything below 3 gives 2, so a very
// thin picture never gets a zero side, and with even sides the half-size chroma planes cover the
// picture exactly.
std::uint32_t even_side(double v) {
  auto n = static_cast<std::uint32_t>(v) & ~1u;
  return n < 3 ? 2 : n;
}

// The picture kept in `slot`, made anew when the size changed. Every pixel
// of it is written over by the conversion that follows.
I420Frame& kept_picture(std::optional<I420Frame>& slot, std::uint32_t width, std::uint32_t height) {
  if (!slot || slot->width != width || slot->height != height) slot = I420Frame::blank(width, height);
  return *slot;
}

void post(plat::rt::Sender<CaptureEnded>& events, std::string text) {
  (void)events.try_send(CaptureEnded{CaptureEnded::Kind::screen, std::move(text)});
}

// The body of "tegul-capture": drives the desktop capturer at the share's rate.
void start_capture(CaptureRequest request, plat::capture::CapturerFactory capturers,
                   std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<plat::rt::OneshotSender<bool>> ready) {
  // The opener may already have failed before this thread got going; nothing is opened then.
  if (stop->load()) return;
  auto kind = request.target.kind == CaptureTarget::Kind::screen ? plat::capture::SourceKind::screen
                                                                  : plat::capture::SourceKind::window;
  auto capturer = capturers ? capturers(kind, true) : nullptr;
  if (!capturer) return post(request.events, i18n::tr("Compartilhamento indisponível neste sistema."));
  if (!capturer->select(request.target.id)) {
    return post(request.events, i18n::tr("A tela ou janela selecionada não está mais disponível."));
  }
  ConversionCache cache;
  bool delivered = false, gone = false;
  int failures = 0;
  // Null frames count only once a frame has been delivered; before that the opener's timeout
  // decides. After that, 30 misses in a row end the capture, about one second at 30 fps if each
  // attempt reports once, and one real frame resets the count.
  capturer->start([&](const plat::capture::Frame* f) {
    if (f == nullptr) {
      if (delivered && ++failures >= 30) {
        gone = true;
        stop->store(true);
      }
      return;
    }
    failures = 0;
    // A frame of unusable size has already reset the miss count, but it neither reaches the source
    // nor signals `ready`.
    if (f->width < 1 || f->width > 7680 || f->height < 1 || f->height > 4320) return;
    push_video_frame(cache, *request.source, f->data, f->length, f->stride, f->width, f->height, PixelOrder::bgra,
                     FrameBox::screen, request.height_limit);
    // The sender is one-shot, so this flag keeps later frames from sending again; it also arms the
    // miss count above.
    if (!delivered) {
      delivered = true;
      ready->send(true);
    }
  });
  // The mask keeps the index inside the four rates: choice 2 gives 30 fps, an interval of
  // 33,333,333 ns, and choice 6 wraps to the same entry.
  const auto interval = std::chrono::nanoseconds(1'000'000'000 / frame_rates[request.fps_choice & 3]);
  auto deadline = std::chrono::steady_clock::now() + interval;
  while (!stop->load()) {
    capturer->capture_frame();
    auto clock = std::chrono::steady_clock::now();
    // Take a 33 ms interval and a deadline at 100. Finishing at 90 sleeps 10 and aims for 133;
    // finishing at 120 skips the sleep but still aims for 133, winning the delay back; finishing
    // at 150 is past 133, so the schedule restarts at 183.
    auto wait = deadline > clock ? deadline - clock : std::chrono::nanoseconds(0);
    deadline = clock > deadline + interval ? clock + interval : deadline + interval;  // late: no burst
    std::this_thread::sleep_for(wait);
  }
  // A stop that came from outside ends the thread without an event; only a lost source is
  // announced.
  if (gone) post(request.events, i18n::tr("A tela ou janela não está mais disponível. A transmissão foi encerrada."));
}

}  // namespace

void push_video_frame(ConversionCache& cache, VideoSource& source, const std::uint8_t* data, std::size_t length,
                      std::uint32_t stride, std::uint32_t width, std::uint32_t height, PixelOrder order, FrameBox box,
                      std::uint32_t height_limit) {
  // Four bytes per pixel, with the last row also a whole stride long. The cast makes the product
  // in std::size_t: 1920 x 1080 with a stride of 7680 needs 8,294,400 bytes.
  if (data == nullptr || width == 0 || height == 0 || stride < 4 * width ||
      length < std::size_t(stride) * height) {
    return;
  }
  if (plat::libs::yuv_library() == nullptr) return;  // no conversions: no frames (the reason is logged once)
  const double bw = box == FrameBox::screen ? 1920 : 640;
  const double bh = box == FrameBox::screen ? std::min(height_limit, 1080u) : 480;
  // The tighter side decides, and the 1.0 keeps small pictures from being enlarged. A 2560 x 1440
  // screen with a limit of 720 has ratios 0.75 and 0.5, so it becomes 1280 x 720.
  const double s = std::min({bw / width, bh / height, 1.0});
  const std::uint32_t tw = even_side(width * s), th = even_side(height * s);
  // An odd side is enough to need scaling: a 1281 x 721 window that fits its box still becomes
  // 1280 x 720.
  const bool scaling = tw != width || th != height;
  I420Frame& full = kept_picture(cache.full, width, height);
  const plat::libs::Yuv& yuv = plat::libs::yuv();
  // An ARGB word of libyuv lies in memory as B, G, R, A, hence the pairing with bgra.
  auto convert = order == PixelOrder::bgra ? yuv.ARGBToI420 : yuv.ABGRToI420;  // libyuv names words, not bytes
  convert(data, int(stride), full.y.data(), int(width), full.u.data(), int(full.chroma_width()), full.v.data(),
          int(full.chroma_width()), int(width), int(height));
  if (!scaling) {
    cache.scaled.reset();
    source.capture_frame(full);
    return;
  }
  I420Frame& scaled = kept_picture(cache.scaled, tw, th);
  yuv.I420Scale(full.y.data(), int(width), full.u.data(), int(full.chroma_width()), full.v.data(),
                int(full.chroma_width()), int(width), int(height), scaled.y.data(), int(tw), scaled.u.data(),
                int(scaled.chroma_width()), scaled.v.data(), int(scaled.chroma_width()), int(tw), int(th),
                libyuv::kFilterBox);
  source.capture_frame(scaled);
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait.
plat::rt::Task<tl::expected<CaptureHandle, std::string>> capture_open_source(CaptureRequest request,
                                                                              CaptureDeps deps) {
  plat::rt::Clock& clock = deps.clock ? *deps.clock : plat::rt::system_clock();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto [ready_tx, ready_rx] = plat::rt::oneshot<bool>();
  std::optional<std::uint64_t> screen;
  if (request.target.kind == CaptureTarget::Kind::screen) screen = request.target.id;
  std::shared_ptr<VideoSource> source = request.source;
  // Whatever happens below, a capture that is not handed out stops.
  struct StopUnlessKept {
    std::shared_ptr<std::atomic<bool>> stop;
    bool kept = false;
    ~StopUnlessKept() {
      if (!kept) stop->store(true);
    }
  } guard{stop};

  if (request.target.kind == CaptureTarget::Kind::camera) {
    CameraOpen open{request.target.camera_identifier(), source, stop, std::move(ready_tx), request.events,
                    request.background};
    if (!deps.cameras) co_return tl::unexpected(i18n::tr("Não consegui iniciar o dispositivo de câmera."));
    if (auto refused = deps.cameras(std::move(open))) co_return tl::unexpected(*refused);
  } else {
    // This block's reference ends before the wait below, so once the thread exits no sender is
    // left.
    auto ready = std::make_shared<plat::rt::OneshotSender<bool>>(std::move(ready_tx));
    try {
      plat::threads::start("tegul-capture", [request, capturers = deps.capturers, stop, ready]() mutable {
        start_capture(std::move(request), std::move(capturers), stop, ready);
      }).detach();
    } catch (const std::system_error&) {
      co_return tl::unexpected(i18n::tr("Não consegui iniciar a captura."));
    }
  }
  auto waiting = plat::rt::select(ready_rx.source(), plat::rt::Sleep(clock, plat::rt::saturating_add(clock.now(), 8s)));
  auto outcome = co_await std::move(waiting);
  if (outcome.index() == 1) co_return tl::unexpected(i18n::tr("A captura não respondeu. Confira as permissões do sistema."));
  if (!std::get<0>(outcome)) {
    co_return tl::unexpected(i18n::tr("Não consegui abrir a fonte. Confira se outro aplicativo está usando o dispositivo."));
  }
  // Set only after the last failure return; from here the handle carries the flag and the guard
  // leaves it alone.
  guard.kept = true;
  co_return CaptureHandle(screen, source, stop);
}

}  // namespace tegul::calls
