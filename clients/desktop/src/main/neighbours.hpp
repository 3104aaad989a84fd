#pragma once
// What start-up calls in other areas that are still being built: the single
// instance, the tray thread, start with the system, the performance log, the
// interface language and the saved theme. Each has a stand-in here with the
// behaviour of a system that lacks the feature, so the start-up sequence is
// complete and keeps its order; the areas' own functions replace them.

#include <cstdint>
#include <filesystem>

#include "settings/settings.hpp"

namespace tegul::startup::neighbours {

// True when another instance runs and this process must end. Stand-in: this
// process is always the instance.
bool single_instance_start(bool show_running);
void single_instance_release();

// Starts the tray thread; whether a tray icon exists. Stand-in: no icon.
bool tray_icon_thread(bool start_hidden);
void tray_stop();

// First-start switch for start with the system. Stand-in: nothing to do.
void autostart_apply();
// The program runs from its installed layout: its folder is named "current"
// and the folder above holds "Update.exe".
bool is_installed_layout(const std::filesystem::path& program);

// The performance log's handle. Stand-in: the log is off.
struct PerfHandle {};
PerfHandle perf_start();
void perf_stop(PerfHandle& handle);

// The interface language's index for the setting. Stand-in: the setting's
// language, the source language when it follows the system.
std::uint8_t resolve_language(const std::optional<settings::Language>& setting);

// Applies the saved theme of the settings. Stand-in: the built-in palettes stay.
void saved_theme_apply(const settings::Settings& settings);

}  // namespace tegul::startup::neighbours
