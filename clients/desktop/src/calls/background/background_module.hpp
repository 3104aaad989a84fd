#pragma once
// The seam between the program and its background module. The segmentation
// network runs on OpenCV, which is built into a module of its own that the
// program opens when the effect is first switched on, so OpenCV and the maths
// and thread libraries it pulls in are loaded only then. Both sides are built
// together from this header; `version` turns away a module left from another
// build.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "calls/background/segmenter.hpp"
#include "i18n/lent_texts.hpp"

namespace tegul::calls {

// What the module offers; see segmenter_load and segmenter_load_bytes.
struct BackgroundModule {
  std::uint32_t version = 0;
  tl::expected<std::unique_ptr<Segmenter>, std::string> (*load)() = nullptr;
  tl::expected<std::unique_ptr<Segmenter>, std::string> (*load_bytes)(std::span<const std::uint8_t> model) = nullptr;
};

inline constexpr std::uint32_t background_module_version = 1;
// The module's file, beside the program's own.
inline constexpr const char* background_module_file = "tegul_background.so";
inline constexpr const char* background_module_entry = "tegul_background_module";

}  // namespace tegul::calls

// The module's one exported name; `texts`, the program's translation for the
// texts it reports, lives as long as the program.
extern "C" const tegul::calls::BackgroundModule* tegul_background_module(const tegul::i18n::LentTexts* texts);
