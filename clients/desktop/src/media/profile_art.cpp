/*
 * Turns picture bytes into profile photos and banners, first for upload and then for drawing. On
 * the upload side, prepare_profile_art_pick makes a still and keeps the file's own bytes when it
 * is animated, and check_animated_art compares the animation's figures with the limits. On the
 * drawing side, profile_art_decode walks the frames once and shapes every canvas for the sizes
 * that need it, or makes a single still. Both ways of decoding end in append_frame, which builds
 * up the result. Failures come back as translated text to show.
 */
#include "media/profile_art.hpp"

#include <algorithm>

#include "i18n/tr.hpp"

namespace tegul::media {
namespace {

using i18n::fill_placeholders;
using i18n::tr;

// Caps the frame count in the memory estimate and in the walk limits alike, so the two must go on
// using the same figure.
constexpr std::size_t art_frames = 150;
// Bytes of RGBA frames one shape may take, not a total for all shapes. 100 frames of 96 × 96 need
// 3,686,400 bytes and fit; 100 frames of 256 × 256 need 26,214,400 and do not.
constexpr std::uint64_t animated_shape_budget = 10'485'760;
// Canvas pixels one decode may go through: every frame of the largest banner
// the upload checks let through (100 frames of 1500 × 500).
constexpr std::uint64_t art_canvas_budget = 75'000'000;
constexpr std::uint32_t smallest_still_side = 8;
constexpr float photo_corner_fraction = 0.22f;
constexpr std::uint32_t still_delay_ms = 100;

std::uint32_t shape_height(const ArtShape& s) { return s.banner ? s.height : s.width; }

// The sides and the byte count are read before the picture is moved into its handle, since a
// moved-from picture no longer tells them.
void append_frame(DecodedAnimation& out, RgbaImage picture, std::uint32_t delay) {
  const std::uint32_t w = picture.width, h = picture.height;
  out.total_bytes += picture.pixels.size();
  out.width = w;
  out.height = h;
  out.frames.push_back({to_handle(std::move(picture)), w, h, delay});
}

}  // namespace

Outcome<ProfileArtPick> prepare_profile_art_pick(SharedBytes file) {
  if (!file) return tl::unexpected(tr("Não consegui abrir essa imagem. Use um arquivo PNG, JPEG, GIF ou WebP."));
  const Bytes bytes(*file);
  auto still = image_prepare_upload(bytes);
  if (!still) return tl::unexpected(still.error());
  // The still is made for an animated file too, so a pick has a picture to show whichever way it
  // is sent.
  ProfileArtPick pick{std::make_shared<const RgbaImage>(std::move(*still)), std::nullopt};
  if (auto info = inspect_animation(bytes)) {
    // The pick shares ownership of the file's bytes instead of copying them.
    pick.animated = AnimatedPick{file, info->kind == AnimationKind::gif ? "image/gif" : "image/webp", *info};
  }
  return pick;
}

// The tests run in a fixed order and the first that fails gives the text, so a file that is both
// too large and too long is reported as too large. All the limits are inclusive.
std::optional<std::string> check_animated_art(const AnimatedArtLimits& limits, const AnimationInfo& info,
                                              std::uint64_t file_size, bool banner) {
  if (info.frame_count < 2) return tr("A imagem tem um quadro só. Use o envio comum.");
  if (file_size > limits.max_bytes) {
    // Whole mebibytes for the message: 3,145,728 >> 20 is 3.
    const std::uint64_t mb = limits.max_bytes >> 20;
    return fill_placeholders(banner ? tr("A capa animada passa de {n} MB. Reduza o arquivo.")
                                    : tr("A foto animada passa de {n} MB. Reduza o arquivo."),
                             {{"n", mb}});
  }
  // The shorter side is held to the minimum and the longer to the maximum. With the banner limits
  // 300 × 100 passes, while 1503 × 501 is too wide.
  if (std::min(info.width, info.height) < limits.min_side || std::max(info.width, info.height) > limits.max_side) {
    if (banner) return tr("A capa animada precisa ter proporção 3:1 e de 300 a 1500 pixels de largura.");
    return fill_placeholders(tr("A foto animada precisa ter de {min} a {max} pixels de lado."),
                             {{"min", limits.min_side}, {"max", limits.max_side}});
  }
  if (info.frame_count > limits.max_frames) {
    return fill_placeholders(tr("A animação passa de {n} quadros. Use uma mais curta."), {{"n", limits.max_frames}});
  }
  if (info.total_ms > limits.max_duration_ms) {
    return fill_placeholders(tr("A animação passa de {n} segundos. Use uma mais curta."),
                             {{"n", limits.max_duration_ms / 1000}});
  }
  return std::nullopt;
}

// The corners are cut after the scaling, so their radius is in the shape's own pixels and does not
// depend on the source's size.
RgbaImage profile_art_frame_shape(const ArtShape& shape, const RgbaImage& image) {
  RgbaImage out = cover_rgba(image, shape.width, shape_height(shape));
  if (shape.banner) {
    round_top_corners(out, shape.top_radius);
  } else {
    round_image_corners(out, CornerRadius::fraction_of_side(photo_corner_fraction));
  }
  return out;
}

DecodedAnimation single_frame_art(const ArtShape& shape, const RgbaImage& image) {
  DecodedAnimation out;
  append_frame(out, profile_art_frame_shape(shape, image), still_delay_ms);
  return out;
}

Outcome<std::vector<DecodedAnimation>> profile_art_decode(Bytes file, std::span<const ArtShape> shapes,
                                                          bool animation_wanted, std::uint32_t largest_side,
                                                          std::stop_token stop) {
  std::optional<AnimationInfo> info = animation_wanted ? inspect_animation(file) : std::nullopt;
  std::vector<DecodedAnimation> out(shapes.size());
  if (info) {
    std::vector<bool> animates;
    for (const ArtShape& s : shapes) {
      // The count is 64 bits wide, which makes the whole product below 64-bit as well.
      const std::uint64_t frames = std::min<std::uint64_t>(info->frame_count, art_frames);
      animates.push_back(s.may_animate &&
                         frames * s.width * shape_height(s) * 4 <= animated_shape_budget);
    }
    bool first = true;
    const FrameWalkLimits limits{largest_side, art_frames, art_canvas_budget};
    auto walked = walk_animation_frames(file, limits, std::move(stop), [&](const RgbaImage& canvas, std::uint32_t delay) {
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        // The first canvas goes to every shape, so those that do not animate still get their one
        // frame; later canvases go to the animating shapes alone.
        if (first || animates[i]) append_frame(out[i], profile_art_frame_shape(shapes[i], canvas), delay);
      }
      first = false;
      // True while at least one shape animates; when none does, one canvas is enough.
      return std::any_of(animates.begin(), animates.end(), [](bool a) { return a; });
    });
    if (!walked) {
      if (walked.error() == FrameWalkError::bad_size) return tl::unexpected(tr("tamanho de imagem fora do limite"));
      return tl::unexpected(info->kind == AnimationKind::gif ? tr("GIF inválido.") : tr("WebP inválido"));
    }
    // The first canvas fills every shape, so an empty one means that the walk gave no canvas at
    // all, even though it reported no error.
    for (const DecodedAnimation& a : out) {
      if (a.frames.empty()) return tl::unexpected(tr("nenhum quadro legível"));
    }
    return out;
  }
  // Reached when no animation was wanted or the file has none. The picture is decoded once and
  // shaped for each size from that copy.
  auto still = decode_rgba(file, {largest_side, largest_side, still_allocation_limit, std::nullopt});
  if (!still || still->width < smallest_still_side || still->height < smallest_still_side) {
    return tl::unexpected(tr("Não consegui abrir essa imagem."));
  }
  for (std::size_t i = 0; i < shapes.size(); ++i) out[i] = single_frame_art(shapes[i], *still);
  return out;
}

}  // namespace tegul::media
