/*
 * Loads the module that does the decoding and passes on the program's two requests, starting a
 * source and reading a first frame, through its function pointers. Both requests go through one
 * cached lookup, and a failed load gives them the same "could not prepare" error.
 */
#include "media/player/video_loader.hpp"

#include "config/program_module.hpp"
#include "i18n/lent_texts.hpp"

namespace tegul::media {
namespace {

SourceError not_ready() { return {i18n::tr("O Windows não preparou o reprodutor."), false}; }

// The version is compared first, so on a mismatch the two pointers are not even looked at.
bool fits(const VideoModule& module) {
  return module.version == video_module_version && module.start && module.first_frame;
}

// The program's module, looked for once; none when it could not be opened.
const VideoModule* program_module() {
  // The static keeps the first outcome, failure included, so nothing is tried again; threads
  // arriving meanwhile wait for it.
  static const auto loaded = load_video_module(config::beside_program(video_module_file));
  return loaded.value_or(nullptr);
}

}  // namespace

tl::expected<const VideoModule*, SourceError> load_video_module(const std::filesystem::path& file) {
  const VideoModule* module =
      config::load_module(file, video_module_entry, "módulo de vídeo", &fits, &i18n::program_lent_texts());
  if (!module) return tl::unexpected(not_ready());
  return module;
}

tl::expected<std::unique_ptr<VideoSource>, SourceError> media_player_start(const std::string& path, bool want_audio,
                                                                          std::uint32_t device_rate) {
  const VideoModule* module = program_module();
  if (!module) return tl::unexpected(not_ready());
  return module->start(path, want_audio, device_rate);
}

tl::expected<VideoFrame, SourceError> first_video_frame(const std::string& path) {
  const VideoModule* module = program_module();
  if (!module) return tl::unexpected(not_ready());
  return module->first_frame(path);
}

}  // namespace tegul::media
