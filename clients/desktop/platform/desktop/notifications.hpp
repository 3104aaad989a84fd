#pragma once
// Desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): showing one, and hearing
// which action the user took on it. Nothing here knows what the program shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace plat::desktop {

struct Notification {
    std::string app_name;
    std::string icon;  // a file path or an icon name; empty: none
    std::string summary;
    std::string body;  // plain text, shown as given (escaped for a service that reads markup)
    // (key, label) pairs; "default" is the click on the notification itself.
    std::vector<std::pair<std::string, std::string>> actions;
    std::string desktop_entry;              // the program's desktop entry, without ".desktop"; empty: none
    std::optional<std::string> sound_name;  // a sound of the sound theme; none: the service's own choice
    bool suppress_sound = false;
    std::int32_t expire_timeout_ms = -1;  // -1: the service decides
};

struct NotifyFailure {
    bool no_service = false;  // no session bus, or nobody serves notifications
    std::string detail;       // the bus's error text
};

class Notifications {
public:
    using ActionHandler = std::function<void(std::uint32_t id, const std::string &action)>;
    using ClosedHandler = std::function<void(std::uint32_t id)>;

    virtual ~Notifications() = default;
    // Shows it and gives the service's id for it. Blocks until the service
    // answers: call it off the UI thread.
    virtual tl::expected<std::uint32_t, NotifyFailure> show(const Notification &notification) = 0;
};

// The session bus's service. The handlers run on the application's main
// thread, for the notifications of any program (compare the id).
std::unique_ptr<Notifications> make_session_notifications(Notifications::ActionHandler on_action,
                                                          Notifications::ClosedHandler on_closed);

} // namespace plat::desktop
