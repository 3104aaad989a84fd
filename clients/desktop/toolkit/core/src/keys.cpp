/*
 * Translates between Named keys and their text through one table indexed by the enum's value, so
 * the table must follow the enum's order.
 */
#include <iterator>

#include "tk/event.hpp"

namespace tk {

namespace {

constexpr std::string_view names[] = {
    "Alt", "AltGraph", "CapsLock", "Control", "Meta", "Shift",
    "Enter", "Tab", "Space",
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "End", "Home", "PageDown", "PageUp",
    "Backspace", "Delete", "Insert", "Escape", "ContextMenu", "PrintScreen", "Pause", "ScrollLock", "NumLock",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "MediaPlayPause", "MediaStop", "MediaTrackNext", "MediaTrackPrevious",
    "AudioVolumeDown", "AudioVolumeUp", "AudioVolumeMute",
};
// Catches a missing or extra name, but not two that are swapped.
static_assert(std::size(names) == static_cast<std::size_t>(Named::AudioVolumeMute) + 1);

}  // namespace

std::string_view key_name(Named key) { return names[static_cast<std::size_t>(key)]; }

// Compares exactly, case included: "Tab" is found, "tab" gives nullopt.
std::optional<Named> named_key(std::string_view name) {
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (names[i] == name) return static_cast<Named>(i);
  return std::nullopt;
}

}  // namespace tk
