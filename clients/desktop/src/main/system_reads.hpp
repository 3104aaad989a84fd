#pragma once
// Reads of the system that the share picker consults: the label of a window it
// cannot preview, and the build of the running Windows.
#include <cstdint>
#include <optional>
#include <string>

namespace plat::desktop {
class WindowStates;
}

namespace tegul::startup {

// The label of a window that cannot be previewed, asked in this order:
// "Fechada" when the window is gone, "Minimizada" when it is minimised,
// "Protegida contra captura" when it asks not to be captured; else none.
std::optional<std::string> window_state_label(plat::desktop::WindowStates& states, std::uint64_t window);

// The same for this system's windows; none where they cannot be read (no X11
// display on Linux).
std::optional<std::string> window_state_label(std::uint64_t window);

// The build number of the running Windows; none when it cannot be read or
// parsed, and always on other systems.
std::optional<std::uint32_t> windows_build_number();

}  // namespace tegul::startup
