#include "calls/environment.hpp"

#include "audio/audio.hpp"
#include "calls/camera_worker.hpp"
#include "calls/capture_open.hpp"
#include "calls/room_library/rooms.hpp"
#include "calls/screen_sound.hpp"
#include "i18n/tr.hpp"
#include "runtime/blocking.hpp"

namespace tegul::calls {

CallEnvironment call_environment(bool rich_graphics) {
  CallEnvironment env;
  env.rooms = library_rooms();
  env.audio = EngineEnvironment{plat::audio::default_host(), library_processors()};
  env.rich_graphics = rich_graphics;
  env.open_capture = [](CaptureRequest request) {
    CaptureDeps deps{plat::capture::make_desktop_capturer,
                     [](CameraOpen open) { return camera_worker().open(std::move(open)); }, nullptr};
    return capture_open_source(std::move(request), std::move(deps));
  };
  env.list_cameras = [] { return camera_worker().list(); };
  env.list_screens = [] { return list_screens_and_windows(plat::capture::make_desktop_capturer); };
  env.start_screen_sound = [](ScreenSoundTarget target, plat::rt::Sender<SoundChunk> chunks) {
    return start_screen_audio(plat::audio::default_host(), plat::capture::window_process, target, std::move(chunks));
  };
  return env;
}

plat::rt::Task<SourcesListed> capture_sources_task(std::uint64_t request, plat::capture::CapturerFactory capturers) {
  auto job = [capturers = std::move(capturers)] { return capture_sources_of(list_screens_and_windows(capturers)); };
  auto listed = co_await plat::rt::blocking(std::move(job));
  if (!listed) {
    co_return SourcesListed{i18n::tr("Não consegui listar as telas e janelas. Confira as permissões de captura do sistema."),
                            request};
  }
  co_return SourcesListed{std::move(*listed), request};
}

plat::rt::Task<PreviewResult> capture_preview_task(CaptureSource source, WindowLabel label,
                                                   plat::capture::CapturerFactory capturers) {
  auto job = [source = std::move(source), label = std::move(label), capturers = std::move(capturers)] {
    return capture_previews(source, capturers, label);
  };
  auto preview = co_await plat::rt::blocking(std::move(job));
  if (!preview) co_return PreviewResult(i18n::tr("Sem prévia"));
  co_return std::move(*preview);
}

}  // namespace tegul::calls
