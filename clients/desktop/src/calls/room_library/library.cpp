/*
 * Loads the room library from the program's folder and carries protobuf messages to and from it.
 * Requests go through a C entry point and are answered on the spot. Events come in through one
 * callback, which holds a shared gate while it parses them and passes them to a listener found by
 * async id or by handle. An event without a listener is released, which drops the handles it
 * carries. A listener must be registered before its request is sent, as the answer may come on
 * another thread at once.
 */
#include "calls/room_library/library.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include <spdlog/spdlog.h>

#include "room_messages.pb.h"

namespace tegul::calls::room_library {

namespace {

using Callback = void (*)(const std::uint8_t*, std::size_t);
using Initialize = void (*)(Callback, bool, const char*, const char*);
using RequestFn = std::uint64_t (*)(const std::uint8_t*, std::size_t, const std::uint8_t**, std::size_t*);
using DropHandle = bool (*)(std::uint64_t);

// Gives an empty path instead of throwing when the link cannot be read; callers test for that.
std::filesystem::path executable_dir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : self.parent_path();
}

// A file in the program's folder; empty when that folder is unknown. The
// library and its stand-ins are installed there and opened from nowhere else.
std::filesystem::path beside_program(const char* name) {
  auto folder = executable_dir();
  return folder.empty() ? folder : folder / name;
}

void on_event(const std::uint8_t* data, std::size_t length);

}  // namespace

struct Library::Impl {
  EntryPoints library;
  // Starts at 1 because dispatch takes 0 to mean that an event has no async id.
  std::atomic<std::uint64_t> async_ids{1};
  std::mutex lock;
  // Each entry serves one event: dispatch takes it out when the answer comes. Those in
  // `handle_listeners` stay until they are forgotten.
  std::map<std::uint64_t, Listener> async_listeners;
  std::map<std::uint64_t, Listener> handle_listeners;
  std::set<std::uint64_t> kept;  // under the lock
  std::atomic<bool> shut{false};  // nothing is asked of the library after that
};

namespace {

// Set once the library is up, for its callback; cleared when the program ends.
// The library's threads may outlive the shut-down and still call back while
// the program's statics are going, so a callback holds the gate while it is
// in our code and shutting down waits for every callback already inside.
// The gate itself is never destroyed: a late callback still finds it.
Library* live = nullptr;
std::shared_mutex& gate() {
  static auto* gate = new std::shared_mutex;
  return *gate;
}
// Found by load() and null when the library has no such entry point; shut_down clears it after the
// call.
void (*dispose)() = nullptr;

void on_event(const std::uint8_t* data, std::size_t length) {
  // Held shared, so callbacks on several threads can run side by side, and kept until the listener
  // returns. A listener must therefore not call shut_down, which would wait for that same callback
  // to end.
  std::shared_lock inside(gate());
  if (live == nullptr) return;
  room::Event event;
  if (!event.ParsePartialFromArray(data, static_cast<int>(length))) return;
  live->dispatch(event);
}

struct Loaded {
  Library::EntryPoints entry_points;
  Initialize initialize = nullptr;
};

tl::expected<Loaded, LoadError> load() {
  const auto stand_ins = beside_program("libtegul_napi_stand_ins.so");
  if (stand_ins.empty() || !std::filesystem::exists(stand_ins)) {
    spdlog::warn("room library stand-ins not found beside the program");
    return tl::unexpected(LoadError::missing);
  }
  // The stand-ins go first and global, so the library's names resolve to them.
  if (dlopen(stand_ins.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    spdlog::warn("room library stand-ins did not load: {}", dlerror());
    return tl::unexpected(LoadError::unloadable);
  }
  // RTLD_NOW makes a name that cannot be resolved fail here and not at some later call; RTLD_LOCAL
  // keeps the library's own names from serving others.
  auto opened = open_checked(beside_program("room-library.node"), pinned_sha256(), RTLD_NOW | RTLD_LOCAL);
  if (!opened) return tl::unexpected(opened.error());
  void* handle = *opened;
  Loaded loaded;
  loaded.initialize = reinterpret_cast<Initialize>(dlsym(handle, "livekit_ffi_initialize"));
  loaded.entry_points.request = reinterpret_cast<RequestFn>(dlsym(handle, "livekit_ffi_request"));
  loaded.entry_points.drop = reinterpret_cast<DropHandle>(dlsym(handle, "livekit_ffi_drop_handle"));
  if (loaded.initialize == nullptr || loaded.entry_points.request == nullptr || loaded.entry_points.drop == nullptr) {
    spdlog::warn("room library lacks its entry points");
    return tl::unexpected(LoadError::incomplete);
  }
  // Not among the entry points tested above: without it the library still loads, and shut_down has
  // nothing to call.
  dispose = reinterpret_cast<void (*)()>(dlsym(handle, "livekit_ffi_dispose"));
  return loaded;
}

}  // namespace

Library::Library(EntryPoints entry_points) : impl_(std::make_unique<Impl>()) { impl_->library = entry_points; }

Library::~Library() = default;

tl::expected<Library*, LoadError> Library::get() {
  // The static runs its initialiser once, even when several threads ask at the same moment; the
  // others wait for the outcome.
  static const tl::expected<Library*, LoadError> loaded = []() -> tl::expected<Library*, LoadError> {
    auto found = load();
    if (!found) return tl::unexpected(found.error());
    auto* lib = new Library(found->entry_points);  // lives as long as the process
    {
      // `live` is set before the library is started, so its first events already find the
      // instance. The gate is let go again before that call, since a callback made during it needs
      // the gate too.
      std::unique_lock alone(gate());
      live = lib;
    }
    found->initialize(&on_event, true, "cpp", "0.12.73");  // its log lines come to us
    return lib;
  }();
  return loaded;
}

// Reduces the event to one key, an async id or a handle, and looks for its listener. Panics and
// log records have no key and end here, as do kinds not listed.
void Library::dispatch(const room::Event& event) {
  std::uint64_t async_id = 0, handle = 0;
  switch (event.message_case()) {
    case room::Event::kConnect: async_id = event.connect().async_id(); break;
    case room::Event::kDisconnect: async_id = event.disconnect().async_id(); break;
    case room::Event::kPublishTrack: async_id = event.publish_track().async_id(); break;
    case room::Event::kUnpublishTrack: async_id = event.unpublish_track().async_id(); break;
    case room::Event::kCaptureAudioFrame: async_id = event.capture_audio_frame().async_id(); break;
    case room::Event::kGetSessionStats: async_id = event.get_session_stats().async_id(); break;
    case room::Event::kRoomEvent: handle = event.room_event().room_handle(); break;
    case room::Event::kVideoStreamEvent: handle = event.video_stream_event().stream_handle(); break;
    case room::Event::kAudioStreamEvent: handle = event.audio_stream_event().stream_handle(); break;
    case room::Event::kPanic:
      spdlog::warn("room library failed: {}", redacted(event.panic().message()));
      return;
    case room::Event::kLogs:
      for (const auto& record : event.logs().records()) {
        if (record.level() <= 1) spdlog::warn("room library: {}", redacted(record.message()));
      }
      return;
    default: return;
  }
  // Taken under the lock but called after it is released: listeners call back into methods such as
  // drop_handle, which lock the same mutex.
  Listener listener;
  {
    std::lock_guard guard(impl_->lock);
    if (async_id != 0) {
      if (auto it = impl_->async_listeners.find(async_id); it != impl_->async_listeners.end()) {
        // An async id is answered once, so its listener is moved out; a handle's listener is
        // copied and stays for the next event.
        listener = std::move(it->second);
        impl_->async_listeners.erase(it);
      }
    } else if (auto it = impl_->handle_listeners.find(handle); it != impl_->handle_listeners.end()) {
      listener = it->second;
    }
  }
  if (listener) {
    listener(event);
  } else {
    release(event);
  }
}

bool Library::request(const room::Request& request, room::Response& response) {
  std::string bytes;
  if (!request.SerializePartialToString(&bytes)) return false;
  const std::uint8_t* answer = nullptr;
  std::size_t length = 0;
  std::uint64_t handle =
      impl_->library.request(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &answer, &length);
  // A zero handle means there is no answer to read and nothing to drop.
  if (handle == 0 || answer == nullptr) return false;
  // The answer's bytes stay the library's until its handle is dropped, so they are parsed first.
  // The drop follows whether or not the parsing worked.
  bool parsed = response.ParsePartialFromArray(answer, static_cast<int>(length));
  impl_->library.drop(handle);
  return parsed;
}

void Library::shut_down() {
  // Set before waiting at the gate, so that a callback still inside sends no new request once it
  // reaches release().
  impl_->shut.store(true);
  {
    std::unique_lock alone(gate());  // waits for the callbacks already inside
    live = nullptr;
  }
  // Called with the gate open: a callback that arrives meanwhile gets in, finds `live` null and
  // returns, where a held gate would block it.
  if (dispose != nullptr) dispose();
  dispose = nullptr;
}

// Zero stands for no handle. Handles that were never counted can be dropped here too, as erasing
// an absent one does nothing.
void Library::drop_handle(std::uint64_t handle) {
  if (handle == 0) return;
  impl_->library.drop(handle);
  std::lock_guard guard(impl_->lock);
  impl_->kept.erase(handle);
}

void Library::release(const room::Event& event) {
  if (impl_->shut.load()) return;
  std::vector<std::uint64_t> handles;
  switch (event.message_case()) {
    case room::Event::kConnect: {
      if (!event.connect().has_result()) return;
      const auto& result = event.connect().result();
      // Counted like the handles of a room in use, so kept_handles() shows them until
      // leave_then_drop lets them go.
      handles.push_back(keep_handle(result.local_participant().handle().id()));
      for (const auto& p : result.participants()) {
        handles.push_back(keep_handle(p.participant().handle().id()));
        for (const auto& pub : p.publications()) handles.push_back(keep_handle(pub.handle().id()));
      }
      spdlog::info("a room joined after its call gave up is left");
      const std::uint64_t room = keep_handle(result.room().handle().id());
      // The library holds the room's events, and its leaving, until they are
      // asked for; the events find no one and let go of what they carry.
      room::Request ready;
      ready.mutable_ready_for_room_event()->set_room_handle(room);
      room::Response ignored;
      request(ready, ignored);
      leave_then_drop(room, std::move(handles));
      return;
    }
    case room::Event::kPublishTrack: handles.push_back(event.publish_track().publication().handle().id()); break;
    case room::Event::kRoomEvent: {
      const auto& e = event.room_event();
      // A room event carries at most one of these. Protobuf reads an unset message as its
      // defaults, so the others give a handle of 0, which drop_handle ignores.
      handles.push_back(e.participant_connected().info().handle().id());
      handles.push_back(e.track_published().publication().handle().id());
      handles.push_back(e.track_subscribed().track().handle().id());
      break;
    }
    case room::Event::kVideoStreamEvent:
      handles.push_back(event.video_stream_event().frame_received().buffer().handle().id());
      break;
    case room::Event::kAudioStreamEvent:
      handles.push_back(event.audio_stream_event().frame_received().frame().handle().id());
      break;
    default: return;
  }
  for (std::uint64_t handle : handles) drop_handle(handle);
}

void Library::leave_then_drop(std::uint64_t room, std::vector<std::uint64_t> handles) {
  // The room goes to the end of the list, so it is dropped after everything that belongs to it.
  handles.push_back(room);
  // Holds its own copy of the list, since it may run from the disconnect event long after this
  // function has returned.
  auto drop_all = [this, handles] {
    for (std::uint64_t handle : handles) drop_handle(handle);
  };
  const std::uint64_t id = next_async_id();
  // Registered before the request goes out: the library may report the room left before request()
  // returns.
  on_async(id, [drop_all](const room::Event&) { drop_all(); });
  room::Request leave;
  leave.mutable_disconnect()->set_room_handle(room);
  leave.mutable_disconnect()->set_request_async_id(id);
  room::Response ignored;
  if (request(leave, ignored)) return;
  // With no answer to wait for, the listener is removed and the handles are dropped right here.
  forget_async(id);
  drop_all();
}

// Returns its argument so that calls can be nested in others. A handle kept twice counts once, as
// `kept` is a set, and 0 is not counted.
std::uint64_t Library::keep_handle(std::uint64_t handle) {
  if (handle == 0) return 0;
  std::lock_guard guard(impl_->lock);
  impl_->kept.insert(handle);
  return handle;
}

std::size_t Library::kept_handles() {
  std::lock_guard guard(impl_->lock);
  return impl_->kept.size();
}

// Atomic, so threads asking at the same time get different ids without taking the lock.
std::uint64_t Library::next_async_id() { return impl_->async_ids.fetch_add(1); }

void Library::on_async(std::uint64_t async_id, Listener listener) {
  std::lock_guard guard(impl_->lock);
  impl_->async_listeners[async_id] = std::move(listener);
}

void Library::forget_async(std::uint64_t async_id) {
  Listener gone;  // let go of outside the lock: it may hold what the request pointed at
  // Declared after `gone`, so it is destroyed before it: the mutex is free by the time the
  // listener goes.
  std::lock_guard guard(impl_->lock);
  if (auto it = impl_->async_listeners.find(async_id); it != impl_->async_listeners.end()) {
    gone = std::move(it->second);
    impl_->async_listeners.erase(it);
  }
}

void Library::on_handle(std::uint64_t handle, Listener listener) {
  std::lock_guard guard(impl_->lock);
  impl_->handle_listeners[handle] = std::move(listener);
}

// A dispatch that has already copied the listener may still call it once after this returns.
void Library::forget_handle(std::uint64_t handle) {
  std::lock_guard guard(impl_->lock);
  impl_->handle_listeners.erase(handle);
}

}  // namespace tegul::calls::room_library
