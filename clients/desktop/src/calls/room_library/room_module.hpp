#pragma once
// The seam between the program and its room module. The media room library
// is spoken to in protobuf messages, so the code that speaks to it is built
// as a module of its own that the program opens on the first call (or the
// first voice processing), and protobuf is loaded only then. Both sides are
// built together from this header; `version` turns away a module left from
// another build.

#include <coroutine>
#include <cstdint>
#include <memory>

#include "calls/media_room.hpp"
#include "calls/voice_dsp.hpp"
#include "runtime/waker.hpp"

namespace tegul::calls {

// What the module needs of the program: the loops that run tasks are the
// program's, so the module's waits and wakes go through the program's own
// wakers.
struct RoomHost {
  std::shared_ptr<plat::rt::Waker> (*make_waker)(std::coroutine_handle<> handle,
                                                 plat::rt::Completable& target) = nullptr;
  void (*wake)(plat::rt::Waker& waker) = nullptr;
};

// What the module offers; see rooms.hpp. The converter and processor are
// none when the library gives none.
struct RoomModule {
  std::uint32_t version = 0;
  std::shared_ptr<MediaRoom> (*room)() = nullptr;
  std::unique_ptr<RateConverter> (*converter)() = nullptr;
  std::unique_ptr<VoiceProcessor> (*processor)(const ProcessorOptions& options) = nullptr;
  bool (*available)() = nullptr;
  void (*shut_down)() = nullptr;
  std::size_t (*kept_handles)() = nullptr;
};

inline constexpr std::uint32_t room_module_version = 2;
// The module's file, beside the program's own.
inline constexpr const char* room_module_file = "tegul_room.so";
inline constexpr const char* room_module_entry = "tegul_room_module";

}  // namespace tegul::calls

// The module's one exported name; `host` lives as long as the program.
extern "C" const tegul::calls::RoomModule* tegul_room_module(const tegul::calls::RoomHost* host);
