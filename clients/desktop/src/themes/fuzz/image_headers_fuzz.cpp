// The headers of theme and background images: the first byte picks the
// kind the bytes claim to be. No more frame delays come back than asked for.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "themes/image_info.hpp"

namespace themes = tegul::themes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const themes::Bytes bytes(data + 1, size - 1);
  const auto kind = static_cast<themes::ImageKind>(data[0] % 4);
  if (auto info = themes::image_animation_info("imagem.bin", bytes, kind)) {
    FUZZ_CHECK(info->width > 0 && info->height > 0);
  }
  (void)tegul::theme::sniff_image_kind(bytes.first(std::min<std::size_t>(bytes.size(), 16)));
  for (std::size_t frames : {std::size_t{1}, std::size_t{64}}) {
    if (auto delays = themes::gif_frame_delays(bytes, frames, 70'000)) FUZZ_CHECK(delays->size() <= frames);
    if (auto delays = themes::webp_frame_delays(bytes, frames)) FUZZ_CHECK(delays->size() <= frames);
  }
  return 0;
}
