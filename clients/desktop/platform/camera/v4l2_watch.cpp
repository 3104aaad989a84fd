// Cameras plugged in and out: the device folder watched through inotify.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <thread>

#include "camera/camera.hpp"

namespace plat::camera {

namespace {

// Reports camera nodes appearing in or leaving a folder. watch_cameras sets up an inotify
// descriptor and an eventfd and gives both to an InotifyWatch, whose thread sleeps on the two:
// folder events with a matching name lead to `changed`, and a write to the eventfd ends the
// thread. A matching name needs at least one digit after "video" and nothing else.
bool is_video_node(std::string_view name) {
    if (!name.starts_with("video") || name.size() == 5) return false;
    for (char c : name.substr(5))
        if (c < '0' || c > '9') return false;
    return true;
}

class InotifyWatch final : public CameraWatch {
public:
    InotifyWatch(int watched, int stop, std::function<void()> changed)
        : watched_(watched), stop_(stop), thread_([this, changed = std::move(changed)] { run(changed); }) {}
    ~InotifyWatch() override {
        const std::uint64_t one = 1;
        (void)::write(stop_, &one, sizeof one);
        // The thread must be finished before the descriptors it polls are closed. The join also
        // waits for a running `changed`, so that callback must not drop the watch itself.
        thread_.join();
        ::close(watched_);
        ::close(stop_);
    }

private:
    void run(const std::function<void()> &changed) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{watched_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Stop is looked at first, so events still waiting at that moment are not reported.
            if (fds[1].revents != 0) return;
            const ssize_t n = ::read(watched_, buffer, sizeof buffer);
            if (n <= 0) continue;
            bool camera = false;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && is_video_node(event->name)) camera = true;
                // Records vary in length, as `len` counts the name with its padding. Several
                // camera events in one read lead to a single call.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (camera) changed();
        }
    }

    int watched_;
    int stop_;
    // Declared last so that both descriptors are set before the thread starts using them.
    std::thread thread_;
};

} // namespace

std::unique_ptr<CameraWatch> watch_cameras(std::function<void()> changed, const std::string &folder) {
    const int watched = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watched < 0) return nullptr;
    // Moves are watched as well, so a node renamed into or out of place counts too.
    if (::inotify_add_watch(watched, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        ::close(watched);
        return nullptr;
    }
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    if (stop < 0) {
        ::close(watched);
        return nullptr;
    }
    return std::make_unique<InotifyWatch>(watched, stop, std::move(changed));
}

} // namespace plat::camera
