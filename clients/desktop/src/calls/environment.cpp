/*
 * Fills a CallEnvironment with the room library, the audio engine's parts and the functions that
 * open captures, list sources and start screen sound. The camera worker and the desktop capturers
 * are used only inside lambdas, so building the environment does not touch them.
 */
#include "calls/environment.hpp"

#include "audio/audio.hpp"
#include "calls/camera_worker.hpp"
#include "calls/capture_open.hpp"
#include "calls/room_library/rooms.hpp"
#include "calls/screen_sound.hpp"
#include "calls/share_picker.hpp"

namespace tegul::calls {

CallEnvironment call_environment(bool rich_graphics) {
  CallEnvironment env;
  env.rooms = library_rooms();
  env.audio = EngineEnvironment{plat::audio::default_host(), library_processors(), library_converters()};
  env.rich_graphics = rich_graphics;
  env.open_capture = [](CaptureRequest request) {
    // The null clock makes capture_open_source use the system clock; a refusal by the camera
    // worker comes back as its error text.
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

}  // namespace tegul::calls
