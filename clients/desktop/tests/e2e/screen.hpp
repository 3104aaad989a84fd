#pragma once
// The X display the real program runs on, seen and driven from outside as a
// person would: its window found by title, clicks and typing through the X
// test extension (xdotool), and its pixels and pictures read back
// (ImageMagick's import).

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tk/geometry.hpp"

namespace tegul::e2e::screen {

using Rgb = std::array<int, 3>;

// The first visible window with exactly this title, within the time given.
std::optional<std::string> find_window(const std::string& title, std::chrono::seconds within);
std::optional<tk::Size> window_size(const std::string& window);

// The pointer moves to the point of the window (its own coordinates) and
// clicks the button (1 left, 3 right); the keyboard then reaches that window.
bool click(const std::string& window, tk::Point at, int button = 1);
// The pointer moves to the point of the window without clicking.
bool move(const std::string& window, tk::Point at);
// The left button pressed at one point of the window, the pointer moved
// to another in steps, and the button released there.
bool drag(const std::string& window, tk::Point from, tk::Point to);
// The window made this size, as a person drags its edge to.
bool resize(const std::string& window, tk::Size size);
bool type(const std::string& text);
bool key(const std::string& name);  // "Return", "ctrl+a"

// One pixel of the window as it is shown now.
std::optional<Rgb> pixel(const std::string& window, tk::Point at);
// The pixels of an area of the window (whole pixels, row by row).
std::optional<std::vector<Rgb>> pixels(const std::string& window, tk::Rect area);
// The whole screen into a PNG file.
bool save(const std::string& path);

}  // namespace tegul::e2e::screen
