#pragma once
// One instance per user and instance suffix. The first instance holds a lock
// file for its whole life and listens on a local socket beside it, both in the
// user's runtime folder; a second instance started normally asks it over the
// socket to come to the front, waits briefly for its answer and exits. A
// second instance started hidden exits without a word.
//
// TEGUL_INSTANCE gives each set of instances its own lock and socket, so
// several independent instances can run side by side.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tegul::single {

// The names of the lock and of the socket.
struct SingleInstanceNames {
  std::string mutex;  // the lock file's name, without its ".lock" extension
  std::string show;   // the socket's name
  friend bool operator==(const SingleInstanceNames&, const SingleInstanceNames&) = default;
};

// "." and the ASCII letters and digits of the value in their order, at most
// 32 of them; empty when there are none or the value is not UTF-8.
std::string single_instance_suffix(std::optional<std::string_view> value);
SingleInstanceNames single_instance_names(std::optional<std::string_view> instance_value);

// The user's runtime folder: XDG_RUNTIME_DIR when it is an absolute folder of
// the user's own that nobody else may enter, else a folder of that kind under
// the temporary folder. None when neither can be had.
std::optional<std::filesystem::path> runtime_dir();

// What a wake does in the running instance; by default it sends the desktop
// event `Open`.
using WakeHandler = std::function<void()>;

// Takes the lock; true when another instance holds it. A lock that cannot be
// used at all counts as free (the process runs as the first instance).
bool single_instance_acquire(const std::string& mutex_name);

// True when this process must exit now. With `wake`, a running instance is
// asked to come to the front first, and asked again until the answer's
// deadline while it does not answer. When it answers false this process holds
// the lock and its listener thread "tegul-single" already listens.
bool single_instance_start(bool wake, WakeHandler on_wake = {});

// Starts the listener thread on the socket and returns once it listens:
// true then, false when it cannot.
bool single_instance_spawn_listener(const SingleInstanceNames& names, WakeHandler on_wake = {});

// Gives the lock up, so that a new process can become the first instance.
void single_instance_release();

}  // namespace tegul::single
