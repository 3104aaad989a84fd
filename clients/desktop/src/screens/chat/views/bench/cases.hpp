#pragma once
// The runs of the chat views bench, each printing its figures and goals.

#include <cstddef>
#include <initializer_list>

class QOpenGLContext;

namespace tegul::chat::views::bench {

// The chat screen with histories of each length (screen_cases.cpp).
void run_screen(const char* renderer, QOpenGLContext* gl, std::initializer_list<std::size_t> counts);
// Arrivals alone, `frames` of them over 1,000 messages, for a profiler.
void run_arrivals(int frames);
// The wheel turns of the chat screen alone, for a profiler (screen_cases.cpp).
void run_wheel(std::size_t count, int frames);
// The pointer moving between two message rows alone, for a profiler.
void run_hover(std::size_t count, int frames);
// The newest message's menu opening alone (its closing unmeasured), for a profiler.
void run_menu(std::size_t count, int frames);
// The composer's emoji picker opening alone (its closing unmeasured), for a profiler.
void run_picker_open(std::size_t count, int frames);
// Calls (call_cases.cpp).
void run_calls(const char* renderer, QOpenGLContext* gl);
// Layers, panels and the settings over small and large worlds (layer_cases.cpp).
void run_layers();
void run_servers();
void run_members_panel();
void run_settings();
void run_picker_tabs();
// Pictures and animation (media_cases.cpp).
void run_viewer();
// The viewer's click and what follows it alone, `count` times, for a profiler.
void run_viewer_clicks(int count);
// The GIFs' run; with `frames`, their ticks alone over that many frames, for a profiler.
void run_gifs(int frames = 0);
void run_profile_art();
void run_background(const char* renderer, QOpenGLContext* gl);

}  // namespace tegul::chat::views::bench
