/*
 * Drives a real window on an X display by running xdotool for the pointer, keys and window
 * geometry, and ImageMagick's import for pixels and pictures. find_window polls for a title and
 * gives the window id that most other calls take; type and key take none, so their input goes to
 * whatever has the focus. Each call runs its program through run_program and reports failure as
 * false or an empty optional.
 */
#include "screen.hpp"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "process.hpp"

namespace tegul::e2e::screen {

namespace {

// Cuts the fraction off toward zero, so 12.9 gives "12"; the commands are given whole pixels.
std::string number(float v) { return std::to_string(static_cast<int>(v)); }

}  // namespace

std::optional<std::string> find_window(const std::string& title, std::chrono::seconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    // xdotool reads the name as a regular expression. The anchors keep a longer title that merely
    // contains this one from matching, and special characters in `title` keep their pattern
    // meaning.
    if (auto found = run_program({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})) {
      std::istringstream lines(*found);
      std::string first;
      // When several windows match, the first one listed is taken; empty output means trying again
      // until the time is up.
      if (std::getline(lines, first) && !first.empty()) return first;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling for the window to appear
  }
  return std::nullopt;
}

std::optional<tk::Size> window_size(const std::string& window) {
  auto shell = run_program({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
  if (!shell) return std::nullopt;
  // The output is one NAME=value pair per line, read in any order; "WIDTH=1280" gives 1280 after
  // its six-character prefix. Both values must be found.
  std::optional<float> width, height;
  std::istringstream lines(*shell);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WIDTH=")) width = std::stof(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stof(line.substr(7));
  }
  if (!width || !height) return std::nullopt;
  return tk::Size{*width, *height};
}

bool click(const std::string& window, tk::Point at, int button) {
  return run_program({"/usr/bin/xdotool", "mousemove", "--window", window, number(at.x), number(at.y), "click",
                      std::to_string(button)})
      .has_value();
}

bool move(const std::string& window, tk::Point at) {
  return run_program({"/usr/bin/xdotool", "mousemove", "--window", window, number(at.x), number(at.y)}).has_value();
}

bool drag(const std::string& window, tk::Point from, tk::Point to) {
  // The whole drag is one xdotool command line, so the press, the moves and the release run in
  // order within a single process.
  std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", "--window", window, number(from.x), number(from.y),
                                "mousedown", "1"};
  constexpr int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    // Intermediate points make the pointer travel instead of jump. From x 0 to 80 the moves go to
    // 10, 20 and so on; the last has t = 1 and lands exactly on `to`.
    const float t = static_cast<float>(i) / steps;
    for (std::string part : {std::string("mousemove"), std::string("--window"), window,
                             number(from.x + (to.x - from.x) * t), number(from.y + (to.y - from.y) * t)})
      argv.push_back(std::move(part));
  }
  argv.insert(argv.end(), {"mouseup", "1"});
  return run_program(argv).has_value();
}

bool resize(const std::string& window, tk::Size size) {
  // With --sync xdotool waits for the size to change before it returns.
  return run_program({"/usr/bin/xdotool", "windowsize", "--sync", window, number(size.width), number(size.height)}).has_value();
}

bool type(const std::string& text) {
  // The "--" ends the options, so text that begins with a dash is still typed.
  return run_program({"/usr/bin/xdotool", "type", "--delay", "20", "--", text}).has_value();
}

bool key(const std::string& name) { return run_program({"/usr/bin/xdotool", "key", "--", name}).has_value(); }

std::optional<Rgb> pixel(const std::string& window, tk::Point at) {
  auto area = pixels(window, {at.x, at.y, 1, 1});
  if (!area) return std::nullopt;
  // A returned 1 by 1 area holds exactly one pixel, so front() has an element to read.
  return area->front();
}

std::optional<std::vector<Rgb>> pixels(const std::string& window, tk::Rect area) {
  // Sizes are truncated before the check, so an area narrower or lower than one pixel gives
  // nothing.
  const int width = static_cast<int>(area.width), height = static_cast<int>(area.height);
  if (width <= 0 || height <= 0) return std::nullopt;
  auto text = run_program({"/usr/bin/import", "-window", window, "-crop",
                           std::to_string(width) + "x" + std::to_string(height) + "+" + number(area.x) + "+" +
                               number(area.y),
                           "-depth", "8", "txt:-"});
  if (!text) return std::nullopt;
  // A heading line, then one line per pixel, row by row: "x,y: (r,g,b)  #RRGGBB  srgb(...)".
  std::vector<Rgb> out;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#")) continue;
    const std::size_t hash = line.find('#');
    unsigned r = 0, g = 0, b = 0;
    // Reads the three hex pairs after the '#': "#FF8000" gives 255, 128, 0. A line without them is
    // skipped and shows up as a missing pixel in the count below.
    if (hash == std::string::npos || std::sscanf(line.c_str() + hash + 1, "%2x%2x%2x", &r, &g, &b) != 3) continue;
    out.push_back(Rgb{static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)});
  }
  // A crop that reaches past the window's edge yields fewer pixels. A 4 by 2 area must give 8, or
  // callers could not index by row and column.
  if (out.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return std::nullopt;
  return out;
}

bool save(const std::string& path) {
  // The build folder's picture folder exists only once something was written into it.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // Takes the root window, so the picture holds the whole screen.
  return run_program({"/usr/bin/import", "-window", "root", path}).has_value();
}

}  // namespace tegul::e2e::screen
