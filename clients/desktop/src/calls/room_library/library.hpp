#pragma once
// The media room library loaded into the process: one instance, started on
// first use. Requests are protobuf messages answered at once; events (the
// outcomes of asynchronous requests, room and stream events) arrive on the
// library's own threads and go to whoever registered for them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace tegul::room {
class Request;
class Response;
class Event;
}  // namespace tegul::room

namespace tegul::calls {
class MediaRoom;
class RateConverter;
class VoiceProcessor;
struct ProcessorOptions;
}  // namespace tegul::calls

namespace tegul::calls::room_library {

// `altered`: the file is not the library this build was made with.
enum class LoadError : std::uint8_t { missing, unloadable, incomplete, altered };

// A text from the library with whatever follows a token's name cut out, fit
// for the log: its messages may quote the room address, which carries the token.
std::string redacted(const std::string& text);

// The SHA-256 of the library this build was made with, in lower-case hexadecimal.
std::string_view pinned_sha256();

// Opens the library at `file` (an absolute path) with the dlopen `flags`,
// only when its bytes have the SHA-256 `sha256` (lower-case hexadecimal).
// The file is read once, and what is opened is a sealed copy in memory of
// exactly the bytes checked. The cause of a refusal goes to the log.
tl::expected<void*, LoadError> open_checked(const std::filesystem::path& file, std::string_view sha256, int flags);

class Library {
 public:
  // The library's plain C entry points for requests and for dropping handles.
  struct EntryPoints {
    std::uint64_t (*request)(const std::uint8_t* data, std::size_t length, const std::uint8_t** answer,
                             std::size_t* answer_length) = nullptr;
    bool (*drop)(std::uint64_t handle) = nullptr;
  };

  // The loaded library, loading it on first use; a failure is remembered.
  static tl::expected<Library*, LoadError> get();
  // The library behind `entry_points`, its events given through `dispatch`;
  // the loaded one is made so, and tests give their own.
  explicit Library(EntryPoints entry_points);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // An event of the library, to whoever waits for it or follows its room or
  // stream; when there is no one, what it carries is released.
  void dispatch(const room::Event& event);

  // Sends a request; false when the library refused it.
  bool request(const room::Request& request, room::Response& response);
  // Ends every room and stops the library's threads; nothing reaches the
  // program afterwards. Called once, before the program ends.
  void shut_down();
  void drop_handle(std::uint64_t handle);
  // Lets go of what an event carries when no one takes it (its room or
  // stream was forgotten, or whoever waited for it was cancelled): the
  // handles of the objects it gives, and a room it joined, which is left
  // first so that no one stays in it.
  void release(const room::Event& event);
  // Leaves `room` and drops it with `handles` (its people's, publications'
  // and tracks') once the library says it is left, or at once when the
  // library refuses to leave it.
  void leave_then_drop(std::uint64_t room, std::vector<std::uint64_t> handles);
  // A handle a room keeps in its picture of the call (the room itself, its
  // people, their publications and tracks), counted until it is dropped.
  std::uint64_t keep_handle(std::uint64_t handle);
  std::size_t kept_handles();

  std::uint64_t next_async_id();
  using Listener = std::function<void(const room::Event&)>;
  // The one event answering an asynchronous request.
  void on_async(std::uint64_t async_id, Listener listener);
  // A request the library refused is never answered: its listener goes.
  void forget_async(std::uint64_t async_id);
  // Every event of a room or a stream, until forgotten.
  void on_handle(std::uint64_t handle, Listener listener);
  void forget_handle(std::uint64_t handle);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// What the room module offers the program (room_module.cpp): a room of the
// library, whose joining fails when the library cannot be loaded, and the
// library's rate converter and voice processor, none when it gives none.
std::shared_ptr<MediaRoom> new_room();
std::unique_ptr<RateConverter> new_converter();
std::unique_ptr<VoiceProcessor> new_processor(const ProcessorOptions& options);

}  // namespace tegul::calls::room_library
