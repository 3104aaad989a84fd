#pragma once
// The picture tasks' media handling for real: decoding, scaling and encoding
// through the media library, the system's file dialog and clipboard for
// picks and pastes, and the GIF service's own download client.

#include <cstdint>
#include <memory>
#include <utility>

#include "tasks/picture_kit.hpp"
#include "themes/background.hpp"

namespace plat::desktop {
class Clipboard;
class FileDialogs;
}  // namespace plat::desktop

namespace tegul::tasks {

std::shared_ptr<PictureKit> make_media_picture_kit(std::shared_ptr<plat::desktop::FileDialogs> dialogs,
                                                   std::shared_ptr<plat::desktop::Clipboard> clipboard);

// The size of a width × height picture scaled to fit inside the box with its
// proportions, each side rounded and at least 1; a picture already inside
// the box keeps its size unless `enlarge`.
std::pair<std::uint32_t, std::uint32_t> fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                                                   std::uint32_t box_height, bool enlarge);

}  // namespace tegul::tasks
