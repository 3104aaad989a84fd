#include "media/player/video_loader.hpp"

#include <dlfcn.h>

#include <spdlog/spdlog.h>

#include "config/folders.hpp"
#include "i18n/tr.hpp"

namespace tegul::media {
namespace {

using Entry = const VideoModule* (*)(const VideoTexts*);

constexpr VideoTexts program_texts{
    &i18n::tr,
    static_cast<std::string (*)(std::string_view, std::span<const i18n::Placeholder>)>(&i18n::fill_placeholders)};

SourceError not_ready() { return {i18n::tr("O Windows não preparou o reprodutor."), false}; }

// The program's module, looked for once; none when it could not be opened.
const VideoModule* program_module() {
  static const VideoModule* const loaded = []() -> const VideoModule* {
    const auto program = config::program_path();
    if (!program) {
      spdlog::warn("[tegul::media::player] módulo de vídeo sem pasta do programa");
      return nullptr;
    }
    auto module = load_video_module(program->parent_path() / video_module_file);
    return module ? *module : nullptr;
  }();
  return loaded;
}

}  // namespace

tl::expected<const VideoModule*, SourceError> load_video_module(const std::filesystem::path& file) {
  if (!file.is_absolute()) {
    spdlog::warn("[tegul::media::player] módulo de vídeo recusado file={}", file.string());
    return tl::unexpected(not_ready());
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* cause = dlerror();
    spdlog::warn("[tegul::media::player] módulo de vídeo indisponível cause={}", cause ? cause : "?");
    return tl::unexpected(not_ready());
  }
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, video_module_entry));
  const VideoModule* module = entry ? entry(&program_texts) : nullptr;
  if (!module || module->version != video_module_version || !module->start || !module->first_frame) {
    spdlog::warn("[tegul::media::player] módulo de vídeo de outra versão file={}", file.string());
    dlclose(handle);
    return tl::unexpected(not_ready());
  }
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
