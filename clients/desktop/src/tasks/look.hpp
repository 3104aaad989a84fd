#pragma once
// The chat's look: choosing a theme package or a background picture from
// disk, loading a stored background, and taking a theme from the store (its
// package checked against the store's hash before it is opened) or its live
// preview. Every copy into the theme and background folders happens under
// one lock, shared with the core's tidying of those folders.

#include <cstdint>
#include <memory>
#include <string>

#include "net/api/client.hpp"
#include "screens/chat/looks/look.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"
#include "themes/folders.hpp"

namespace plat::desktop {
class FileDialogs;
}

namespace tegul::tasks {

// The lock of the theme and background folders, for the whole process.
themes::LookFilesGate& look_files_gate();

// The open dialog, then the chosen package loaded and kept in "temas"; the
// look's `theme_loaded` for the pick, or `pick_cancelled`.
AppTask theme_file_pick_task(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs);
// The same for a picture kept in "fundos"; `background_loaded`.
AppTask background_file_pick_task(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs);
// A stored background (the own one, or the saved theme's) read back and
// checked; the look's `render_done` for that slot.
AppTask saved_background_load_task(themes::SavedLook source, bool rich);
// GET "/api/themes/{theme}/package": when its SHA-256 is the store's, the
// package is kept like a chosen file and ends in `theme_loaded` for the pick;
// otherwise the store's `package_failed`.
AppTask theme_package_task(net::ApiClient client, std::string expected_sha256, std::uint64_t pick, json::Uuid theme);
// GET "/api/themes/{theme}/live" (at most 1 MiB), checked as a package under
// the decode gate and kept nowhere; the store's `live_preview_loaded`.
AppTask theme_live_preview_task(net::ApiClient client, std::string package_sha256, json::Uuid theme,
                                std::shared_ptr<PictureKit> kit = platform_picture_kit());

// The background made for the size it is shown at, into its live slot; the
// look's `render_finished` for that render, whatever came of it.
AppTask background_render_task(chat::CoverJob cover, std::shared_ptr<PictureKit> kit = platform_picture_kit());

inline constexpr std::size_t live_preview_max_bytes = 1'048'576;

}  // namespace tegul::tasks
