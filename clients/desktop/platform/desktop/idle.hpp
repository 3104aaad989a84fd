#pragma once
// How long the user has not touched keyboard or mouse. Cheap enough for the
// UI thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace plat::desktop {

class IdleTime {
public:
    virtual ~IdleTime() = default;
    // None when the system cannot tell.
    virtual std::optional<std::chrono::milliseconds> idle() = 0;
};

// The session's screen saver service (org.freedesktop.ScreenSaver) where the
// session has one, else the X server's screen-saver extension, else none. A
// screen saver service that does not answer is not asked again.
std::unique_ptr<IdleTime> make_system_idle_time();

namespace windows {

// The time since the last input from the tick counter and the tick of that
// input, in milliseconds, as a 32-bit difference that wraps: right across the
// counter's wrap, and very large when the input's tick lies ahead.
std::chrono::milliseconds idle_from_ticks(std::uint32_t now, std::uint32_t last_input);

} // namespace windows

} // namespace plat::desktop
