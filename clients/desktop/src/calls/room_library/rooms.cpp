/*
 * Opens the room module on first use and hands out rooms, voice processors and rate converters
 * through its table of functions. The factories reach the module only when they are called, so
 * making a factory loads nothing. Without the module, a room still exists but refuses to join; a
 * missing processor or converter is replaced by the program's own. The first load also records the
 * module in `opened`, which the shut-down and the handle count read so that they never load it
 * themselves.
 */
#include "calls/room_library/rooms.hpp"

#include <atomic>

#include "calls/room_library/room_module.hpp"
#include "config/program_module.hpp"

namespace tegul::calls {
namespace {

// Compiled into the program, so `Waker::make` here is the program's own; the module's version of
// it calls back through this pointer.
std::shared_ptr<plat::rt::Waker> make_waker(std::coroutine_handle<> handle, plat::rt::Completable& target) {
  return plat::rt::Waker::make(handle, target);
}
void wake(plat::rt::Waker& waker) { waker.wake(); }

// The module stores this address and uses it for every wait and wake, so the table must last as
// long as the program.
constexpr RoomHost program_host{&make_waker, &wake};

// The version is compared first, since a table from another build may be laid out differently and
// its later fields could not be read reliably. Requiring all six functions here lets callers use
// them without a null check.
bool fits(const RoomModule& module) {
  return module.version == room_module_version && module.room && module.converter && module.processor &&
         module.available && module.shut_down && module.kept_handles;
}

// The module once opened, for the shut-down.
std::atomic<const RoomModule*> opened{nullptr};

// The program's module, looked for once; none when it could not be opened.
const RoomModule* program_module() {
  // The static runs its initializer once, even if several threads arrive together. A failure is
  // kept as well: after a null the module is not tried again until the program restarts.
  static const RoomModule* const loaded = [] {
    const RoomModule* module = load_room_module(config::beside_program(room_module_file));
    opened.store(module);
    return module;
  }();
  return loaded;
}

// A room without the module: joining fails as it does without the library.
class UnavailableRoom final : public MediaRoom {
 public:
  // The failure arrives as a join error, so the call handles a missing module on the same path as
  // any join that fails.
  plat::rt::Task<tl::expected<void, RoomError>> connect(const std::string&, const std::string&,
                                                       const ConnectOptions&) override {
    co_return tl::unexpected(RoomError::library);
  }
  // Only the receiving half is kept; the sender goes with the temporary pair, so no event can ever
  // be sent.
  plat::rt::Receiver<RoomEvent> take_events() override { return plat::rt::channel<RoomEvent>(1).second; }
  LocalParticipantInfo local() override { return {}; }
  std::vector<RemoteParticipantInfo> remotes() override { return {}; }
  void set_subscribed(const std::string&, const std::string&, bool) override {}
  void set_video_quality(const std::string&, const std::string&, VideoQuality) override {}
  void set_audio_enabled(const std::string&, const std::string&, bool) override {}
  std::shared_ptr<AudioSource> new_audio_source(std::uint32_t, std::uint16_t, std::uint32_t) override { return {}; }
  std::shared_ptr<VideoSource> new_video_source(std::uint32_t, std::uint32_t, bool) override { return {}; }
  std::shared_ptr<LocalTrack> new_audio_track(const std::string&, std::shared_ptr<AudioSource>) override { return {}; }
  std::shared_ptr<LocalTrack> new_video_track(const std::string&, std::shared_ptr<VideoSource>) override { return {}; }
  plat::rt::Task<tl::expected<void, RoomError>> publish(const std::shared_ptr<LocalTrack>&,
                                                       const PublishOptions&) override {
    co_return tl::unexpected(RoomError::library);
  }
  plat::rt::Task<void> unpublish(const std::string&) override { co_return; }
  std::unique_ptr<AudioStream> audio_stream(const std::string&, const std::string&, std::uint32_t,
                                            std::uint16_t) override {
    return {};
  }
  std::unique_ptr<VideoStream> video_stream(const std::string&, const std::string&) override { return {}; }
  std::unique_ptr<VideoStream> local_video_stream(std::shared_ptr<LocalTrack>) override { return {}; }
  plat::rt::Task<std::vector<StatsEntry>> stats() override { co_return std::vector<StatsEntry>{}; }
  plat::rt::Task<void> close() override { co_return; }
};

}  // namespace

// Does not cache or record what it opens: a module loaded directly through here is unknown to the
// shut-down and the handle count, which see only what `program_module` loaded.
const RoomModule* load_room_module(const std::filesystem::path& file) {
  return config::load_module(file, room_module_entry, "módulo de salas", &fits, &program_host);
}

// The module is looked up inside the lambda, so the first load happens when the first room is
// made.
MediaRoomFactory library_rooms() {
  return []() -> std::shared_ptr<MediaRoom> {
    const RoomModule* module = program_module();
    if (!module) return std::make_shared<UnavailableRoom>();
    return module->room();
  };
}

ProcessorFactory library_processors() {
  return [](const ProcessorOptions& options) -> std::unique_ptr<VoiceProcessor> {
    const RoomModule* module = program_module();
    // Null can mean two things, no module or a module whose library gave no processor, and both
    // end in the pass-through with the same options.
    auto processor = module ? module->processor(options) : nullptr;
    return processor ? std::move(processor) : passthrough_processor(options);
  };
}

RateConverterFactory library_converters() {
  return []() -> std::unique_ptr<RateConverter> {
    const RoomModule* module = program_module();
    // As with the processors, a missing module and a library that gave no converter both lead to
    // the linear one.
    auto converter = module ? module->converter() : nullptr;
    return converter ? std::move(converter) : linear_converter();
  };
}

// Opens the module if nothing has yet, so the first ask may be slow. A module that opened can
// still answer false, when its library did not load.
bool room_library_available() {
  const RoomModule* module = program_module();
  return module && module->available();
}

// Reads `opened` rather than `program_module`, so counting never triggers a load; 0 also stands
// for a module that was never opened.
std::size_t room_library_kept_handles() {
  const RoomModule* module = opened.load();
  return module ? module->kept_handles() : 0;
}

void room_library_shut_down() {
  // Without the module opened, no call started the library: nothing to stop.
  if (const RoomModule* module = opened.load()) module->shut_down();
}

}  // namespace tegul::calls
