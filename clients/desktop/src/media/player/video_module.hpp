#pragma once
// The seam between the program and its video module. Decoding over FFmpeg is
// built as a module of its own that the program opens on first use, so FFmpeg
// and everything it pulls in are loaded only once a video is played or
// previewed. Both sides are built together from this header; `version` turns
// away a module left from another build.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "i18n/lent_texts.hpp"
#include "media/player/source.hpp"

namespace tegul::media {

// What the module offers; see media_player_start and first_video_frame.
struct VideoModule {
  std::uint32_t version = 0;
  tl::expected<std::unique_ptr<VideoSource>, SourceError> (*start)(const std::string& path, bool want_audio,
                                                                   std::uint32_t device_rate) = nullptr;
  tl::expected<VideoFrame, SourceError> (*first_frame)(const std::string& path) = nullptr;
};

inline constexpr std::uint32_t video_module_version = 1;
// The module's file, beside the program's own.
inline constexpr const char* video_module_file = "tegul_video.so";
inline constexpr const char* video_module_entry = "tegul_video_module";

}  // namespace tegul::media

// The module's one exported name; `texts`, the program's translation for the
// texts it reports, lives as long as the program.
extern "C" const tegul::media::VideoModule* tegul_video_module(const tegul::i18n::LentTexts* texts);
