#pragma once
// Opening the video module: the program's own copy, from the folder its
// executable is in (never from a search path), once, and kept open for the
// rest of the run since the sources it makes live in it.

#include <filesystem>

#include <tl/expected.hpp>

#include "media/player/source.hpp"
#include "media/player/video_module.hpp"

namespace tegul::media {

// The module at `file`, which must be an absolute path, lent the program's
// translation. Fails with the player's own "could not start" text; the cause
// goes to the log.
tl::expected<const VideoModule*, SourceError> load_video_module(const std::filesystem::path& file);

}  // namespace tegul::media
