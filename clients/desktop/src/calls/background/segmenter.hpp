#pragma once
// The person segmentation network of the camera background effect: loaded
// from the model embedded in the background module, it turns a 256 x 256 RGBA picture
// into a mask of 256 x 256 cells, 0 background and 255 person. Used on the
// effect's worker thread alone.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace tegul::calls {

inline constexpr std::size_t mask_side = 256;
inline constexpr std::size_t mask_cells = mask_side * mask_side;
inline constexpr std::size_t model_input_bytes = mask_cells * 4;

using Mask = std::vector<std::uint8_t>;

class Segmenter {
 public:
  virtual ~Segmenter() = default;
  // "O efeito de fundo parou de funcionar." when the picture is not 262,144
  // bytes or the network fails.
  virtual tl::expected<Mask, std::string> run(std::span<const std::uint8_t> rgba) = 0;
};

// The embedded network, from the background module beside the program (opened
// on first use); "Não consegui ligar o efeito de fundo." when the module cannot
// be opened or the network cannot be read or planned.
tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load();
// The same from model bytes of the caller's.
tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load_bytes(std::span<const std::uint8_t> model);

struct BackgroundModule;
// The background module at `file`, which must be an absolute path, lent the
// program's translation; the same text when it cannot be opened.
tl::expected<const BackgroundModule*, std::string> load_background_module(const std::filesystem::path& file);

// The network's output as mask bytes: each value limited to 0..1, times 255,
// truncated; not a number gives 0.
Mask mask_from_output(std::span<const float> values);
// The published mask: 3/8 of the previous one and 5/8 of the new one.
Mask smooth_masks(const Mask& previous, const Mask& fresh);

}  // namespace tegul::calls
