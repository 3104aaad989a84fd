#pragma once
// The program's start-up sequence, from the command line to the toolkit's run
// loop, and the GPU fallback after it: when the toolkit fails with the rich
// renderer, the program saves the light graphics mode and starts itself again
// in light mode.

#include <optional>
#include <string_view>

#include "settings/values.hpp"
#include "tk/window.hpp"

namespace tegul::startup {

// Overrides the graphics mode of the settings: "light"/"leve", "rich"/"bonito".
inline constexpr const char* graphics_variable = "TEGUL_GRAPHICS";

// For tests that start the program: the renderer ("rich" or "light") whose
// drawing surface is to fail, and a run that ends after the first frame.
inline constexpr const char* test_fail_renderer_variable = "TEGUL_TEST_FAIL_RENDERER";
inline constexpr const char* test_quit_after_first_frame_variable = "TEGUL_TEST_QUIT_AFTER_FIRST_FRAME";
// For tests that start the program against a fake service: the address the
// offline screen's probe asks in place of the service's web site.
inline constexpr const char* test_probe_url_variable = "TEGUL_TEST_PROBE_URL";
// For tests and benchmarks of calls: "1" gives the program one camera of
// moving bars in place of the system's cameras.
inline constexpr const char* test_camera_variable = "TEGUL_TEST_CAMERA";
// For the start-up benchmark: "1" writes the line "first_frame" to standard
// output once the first frame is on screen, and "first_screen" once the
// first screen after loading is.
inline constexpr const char* bench_first_frame_variable = "TEGUL_BENCH_FIRST_FRAME";

inline constexpr float default_text_size = 16;

// The default font family for the reading font.
std::string_view default_font_family(settings::ReadingFont font);

// The main window: 1440 × 900, at least 800 × 480, shown unless started hidden.
tk::window::Settings main_window_settings(bool start_hidden, std::optional<tk::window::Icon> icon);

// The toolkit's renderer for a graphics mode, as its variable spells it.
std::string_view renderer_name(settings::GraphicsMode mode);

// Keeps the process to two malloc heaps, whatever its number of threads: a
// call's media threads number in the dozens, and with a heap each, what they
// free stays spread over their heaps long after the call and grows with
// every call. Each thread's own cache of small blocks still spares it the
// heap's lock. Called first thing, before any thread starts.
void limit_heaps();

// Runs the program; gives the process's exit status.
int run(int argc, char** argv);

}  // namespace tegul::startup
