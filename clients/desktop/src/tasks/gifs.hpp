#pragma once
// The GIF picker's work: the GIF service's configuration from our service.
// Its key is a secret of the service's: it is never logged.

#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

// GET "/api/gifs/config": the picker's configuration, or none when it could
// not be had; an expired session ends in action_done with it instead, so the
// user is signed out.
AppTask gif_config_task(net::ApiClient client);

inline constexpr std::size_t gif_page_max_bytes = 2'097'152;
inline constexpr std::size_t gif_file_max_bytes = 8'388'608;

// One page of the GIF service's answers (at most 2 MiB, from its API host
// only), unread: the picker reads it and keeps only its latest serial.
AppTask gif_search_task(std::string url, std::uint32_t offset, std::uint64_t serial,
                        std::shared_ptr<PictureKit> kit = platform_picture_kit());
// One GIF (at most 8 MiB, from a media host only) decoded for the cache,
// keyed by its address; none on failure.
AppTask gif_preview_task(std::string url, std::shared_ptr<PictureKit> kit = platform_picture_kit());

}  // namespace tegul::tasks
