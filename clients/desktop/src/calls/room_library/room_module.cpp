// The room module's entry: the library's rooms, converter and processor.
// Built into the room module with the code that speaks to the library; only
// its entry point is visible outside.

#include "calls/room_library/room_module.hpp"

#include <atomic>

#include "calls/room_library/library.hpp"

namespace tegul::calls {
namespace {

std::atomic<const RoomHost*> program_host{nullptr};

bool available() { return room_library::Library::get().has_value(); }

void shut_down() {
  if (auto lib = room_library::Library::get()) (*lib)->shut_down();
}

std::size_t kept_handles() {
  auto lib = room_library::Library::get();
  return lib ? (*lib)->kept_handles() : 0;
}

constexpr RoomModule library_module{room_module_version,         room_library::new_room,
                                    room_library::new_converter, room_library::new_processor,
                                    available,                   shut_down,
                                    kept_handles};

}  // namespace
}  // namespace tegul::calls

// A waker belongs to the loop of the thread that waits, and those loops are
// the program's: the module's waits and wakes use the program's own.
std::shared_ptr<plat::rt::Waker> plat::rt::Waker::make(std::coroutine_handle<> handle, Completable& target) {
  return tegul::calls::program_host.load()->make_waker(handle, target);
}

void plat::rt::Waker::wake() { tegul::calls::program_host.load()->wake(*this); }

extern "C" __attribute__((visibility("default"))) const tegul::calls::RoomModule* tegul_room_module(
    const tegul::calls::RoomHost* host) {
  tegul::calls::program_host.store(host);
  return &tegul::calls::library_module;
}
