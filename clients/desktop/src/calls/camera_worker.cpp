/*
 * Runs camera captures one after another on a single detached thread. An open is queued under the
 * lock and wakes the thread, which captures until that request's stop flag is set or an error ends
 * it; only then is the next request taken. Success is signalled through the request's ready sender
 * after the first pushed frame, and an error text goes out as a CaptureEnded event. Queue and
 * flags live in a shared state that the thread co-owns.
 */
#include "calls/camera_worker.hpp"

#include <chrono>
#include <thread>

#include "i18n/tr.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t max_width = 3840, max_height = 2160;
constexpr std::size_t max_jpeg_bytes = 8 * 1024 * 1024;

std::optional<std::string> capture(CameraWorker::State& state, CameraOpen& request);

void run(std::shared_ptr<CameraWorker::State> state) {
  for (;;) {
    std::optional<CameraOpen> request;
    {
      std::unique_lock guard(state->lock);
      state->woken.wait(guard, [&] { return state->closing || !state->queue.empty(); });
      // Closing is tested before the queue, so requests still waiting are dropped.
      if (state->closing) return;
      request.emplace(std::move(state->queue.front()));
      state->queue.pop_front();
    }
    if (request->stop->load()) continue;  // the opener gave up already
    if (auto ended = capture(*state, *request)) {
      (void)request->events.try_send(CaptureEnded{CaptureEnded::Kind::camera, std::move(*ended)});
    }
  }
}

}  // namespace

CameraWorker::CameraWorker(std::shared_ptr<plat::camera::CameraSystem> cameras, SegmenterFactory segmenters)
    : state_(std::make_shared<State>()) {
  state_->cameras = std::move(cameras);
  state_->segmenters = std::move(segmenters);
}

// Doesn't join: the thread holds its own reference to the state, so the lock and queue outlive
// this object.
CameraWorker::~CameraWorker() {
  std::lock_guard guard(state_->lock);
  state_->closing = true;
  state_->woken.notify_all();
}

tl::expected<std::vector<SourceEntry>, std::string> CameraWorker::list() {
  auto cameras = state_->cameras->list();
  if (!cameras) return tl::unexpected(i18n::tr("Não consegui listar as câmeras."));
  std::vector<SourceEntry> out;
  for (const auto& c : *cameras) {
    // Falls back to the index only for a camera without an id.
    out.push_back({c.name, c.id.empty() ? CaptureTarget::camera_index(c.index) : CaptureTarget::camera_text(c.id)});
  }
  return out;
}

// The thread is started under the lock, so two first callers can't start two. A failed start is
// remembered, and later opens are refused without another try.
std::optional<std::string> CameraWorker::open(CameraOpen request) {
  std::lock_guard guard(state_->lock);
  if (!state_->started && !state_->failed) {
    state_->started = true;
    try {
      plat::threads::start("tegul-camera", [state = state_] { run(state); }).detach();
    } catch (const std::system_error&) {
      state_->failed = true;
    }
  }
  if (state_->failed) return i18n::tr("Não consegui iniciar o dispositivo de câmera.");
  if (state_->queue.size() >= camera_queue_capacity) return i18n::tr("O dispositivo de câmera está ocupado.");
  state_->queue.push_back(std::move(request));
  state_->woken.notify_all();
  return std::nullopt;
}

namespace {

// Returns nothing when stopped on request, or the text of the error that ended it.
std::optional<std::string> capture(CameraWorker::State& state, CameraOpen& request) {
  auto camera = state.cameras->open(request.camera, 640, 480, 30);
  if (!camera) return i18n::tr("Câmera indisponível.");
  if (!(*camera)->start()) return i18n::tr("Não consegui abrir a câmera. Confira a permissão de câmera do Tegul no sistema.");
  BackgroundPipeline pipeline(request.background, state.segmenters);
  ConversionCache cache;
  plat::camera::RgbaBuffers rgba;
  bool delivered = false;
  while (!request.stop->load()) {
    const auto began = std::chrono::steady_clock::now();
    auto frame = (*camera)->read();
    if (!frame) return i18n::tr("A câmera foi desconectada ou parou de responder.");
    if (frame->width > max_width || frame->height > max_height) return i18n::tr("A resolução da câmera excede o limite.");
    // Reading may take a while, so the flag is tested again to avoid pushing a frame after the
    // stop.
    if (request.stop->load()) break;
    const auto converted = plat::camera::to_rgba(*frame, max_jpeg_bytes, max_width, max_height, rgba);
    // Four bytes a pixel: 640 x 480 needs 1,228,800. Widening the first factor keeps the product
    // out of 32-bit arithmetic.
    if (!converted || rgba.rgba.size() < std::size_t(frame->width) * frame->height * 4) {
      return i18n::tr("A câmera devolveu uma imagem inválida.");
    }
    if (auto effect = pipeline.frame(rgba.rgba, frame->width, frame->height); !effect) return effect.error();
    push_video_frame(cache, *request.source, rgba.rgba.data(), rgba.rgba.size(), frame->width * 4, frame->width,
                     frame->height, PixelOrder::rgba, FrameBox::camera, 480);
    if (!delivered) {
      delivered = true;
      request.ready.send(true);
    }
    auto spent = std::chrono::steady_clock::now() - began;
    // Work counts towards the frame's 33 ms: after 10 ms spent it sleeps 23, and after 40 it goes
    // straight on.
    if (spent < 33ms) std::this_thread::sleep_for(33ms - spent);
  }
  (*camera)->stop();
  return std::nullopt;
}

}  // namespace

namespace {
std::shared_ptr<plat::camera::CameraSystem>& chosen_cameras() {
  // Never deleted, so no destructor runs at exit.
  static auto* cameras = new std::shared_ptr<plat::camera::CameraSystem>();
  return *cameras;
}
}  // namespace

void use_program_cameras(std::shared_ptr<plat::camera::CameraSystem> cameras) { chosen_cameras() = std::move(cameras); }

// The camera system is picked on the first call; a later use_program_cameras doesn't change this
// worker.
CameraWorker& camera_worker() {
  static CameraWorker* worker =  // lives with the process
      new CameraWorker(chosen_cameras() ? chosen_cameras() : plat::camera::system_cameras());
  return *worker;
}

}  // namespace tegul::calls
