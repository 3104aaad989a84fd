/*
 * Answers the device and capture questions of CallServices by calling the audio, camera and screen
 * capture layers and converting their records into the task layer's own. The object has no fields,
 * so each call asks the layers afresh. Failures are passed on as text. Source ids leave the
 * listing as decimal text and are parsed back for a preview, so both methods must keep the same
 * format.
 */
#include "tasks/call_engine_services.hpp"

#include <charconv>

#include "audio/audio.hpp"
#include "camera/camera.hpp"
#include "calls/camera_worker.hpp"
#include "calls/devices.hpp"
#include "calls/share_picker.hpp"

namespace tegul::tasks {

namespace {

class CallEngineServices final : public CallServices {
 public:
  tl::expected<AudioDeviceLists, std::string> list_audio_devices() override {
    auto listed = calls::list_audio_devices(*plat::audio::default_host());
    if (!listed) return tl::unexpected(calls::device_error_text(listed.error()));
    AudioDeviceLists out;
    for (auto& d : listed->inputs) out.microphones.push_back({d.id, d.name});
    for (auto& d : listed->outputs) out.outputs.push_back({d.id, d.name});
    return out;
  }

  tl::expected<std::vector<MediaDevice>, std::string> list_cameras() override {
    auto listed = calls::camera_worker().list();
    if (!listed) return tl::unexpected(listed.error());
    std::vector<MediaDevice> out;
    for (auto& c : *listed) out.push_back({c.target.camera_identifier(), c.title});
    return out;
  }

  tl::expected<std::vector<CaptureSource>, std::string> list_capture_sources() override {
    std::vector<CaptureSource> out;
    // Kind 1 is a window. A window with id 42 becomes {"42", 42, true, title}, while a screen with
    // id 42 becomes {"42", 0, false, title}, so the id text alone does not tell the two apart.
    for (auto& s : calls::capture_sources_of(calls::list_screens_and_windows(plat::capture::make_desktop_capturer))) {
      out.push_back({std::to_string(s.id), s.kind == 1 ? s.id : 0, s.kind == 1, s.title});
    }
    return out;
  }

  tl::expected<themes::ImageHandle, std::string> capture_preview(const CaptureSource& source) override {
    // The id is parsed from the text because the window field is 0 for screens. Text that does not
    // start with a number leaves the id at 0, as from_chars does not write its output on failure.
    std::uint64_t id = 0;
    std::from_chars(source.id.data(), source.id.data() + source.id.size(), id);
    calls::CaptureSource picked{static_cast<std::uint8_t>(source.is_window ? 1 : 0), id, source.title};
    auto preview = calls::capture_previews(picked, plat::capture::make_desktop_capturer, nullptr);
    if (auto* failed = std::get_if<std::string>(&preview)) return tl::unexpected(*failed);
    const auto& ready = std::get<calls::PreviewReady>(preview);
    auto bytes = ready.image.bytes();
    // The pixels are copied into a vector the handle can own, since the preview is a local that
    // ends with this call.
    return themes::make_image_handle(ready.width, ready.height, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  // Both watches live in one holder returned as a void pointer; its shared_ptr still runs the
  // right destructor, so dropping the last copy ends both. One working watch is enough, and null
  // is returned only when neither could be made. Each watch gets its own copy of the callback.
  std::shared_ptr<void> watch_devices(std::function<void()> changed) override {
    struct Watches {
      std::unique_ptr<plat::audio::Watch> sound;
      std::unique_ptr<plat::camera::CameraWatch> cameras;
    };
    auto watches = std::make_shared<Watches>();
    watches->sound = plat::audio::default_host()->watch([changed](const plat::audio::DeviceEvent&) { changed(); });
    watches->cameras = plat::camera::watch_cameras(changed);
    if (!watches->sound && !watches->cameras) return nullptr;
    return watches;
  }
};

}  // namespace

std::shared_ptr<CallServices> call_engine_services() { return std::make_shared<CallEngineServices>(); }

}  // namespace tegul::tasks
