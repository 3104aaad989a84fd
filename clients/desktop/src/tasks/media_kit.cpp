/*
 * Adapts the media library, the file dialogs, the clipboard and the GIF fetcher to the PictureKit
 * interface that the tasks call. Encoded bytes or a file come in, a media function decodes them
 * within its limits, and the result is repacked as handles, frame lists or JPEG bytes. Expected
 * failures come back as values, mostly texts for the user, so callers test the result instead of
 * catching. The kit keeps nothing between calls except its dialogs and clipboard. Scaling
 * decisions made here go through fit_within at the end.
 */
#include "tasks/media_kit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <span>

#include "config/server.hpp"
#include "desktop/clipboard.hpp"
#include "desktop/dialogs.hpp"
#include "gifs/net.hpp"
#include "i18n/tr.hpp"
#include "media/animation.hpp"
#include "media/cover.hpp"
#include "media/decode.hpp"
#include "media/decode_gate.hpp"
#include "media/icon.hpp"
#include "media/intake.hpp"
#include "media/picker.hpp"
#include "media/preview.hpp"
#include "media/profile_art.hpp"
#include "media/scale.hpp"
#include "media/viewer_picture.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

constexpr std::uint32_t attachment_preview_box = 340;
constexpr float attachment_corner_px = 10.0f;
constexpr float gif_corner_px = 10.0f;
constexpr std::uint32_t store_card_top_radius = 12;
constexpr media::DecodeLimits art_limits{512, 512, 67'108'864, std::nullopt};
constexpr std::uint32_t emoji_side = 44;
constexpr std::uint32_t sticker_small_side = 64;
constexpr std::uint32_t sticker_large_side = 160;

// The sizes at which the views draw profile art, and the largest side of a
// file they accept.
constexpr std::uint32_t photo_largest_side = 512;
constexpr std::uint32_t banner_largest_side = 1600;
constexpr std::array<media::ArtShape, 2> photo_shapes{{
    {false, true, 72, 0, 0},
    {false, true, 112, 0, 0},
}};
constexpr std::array<media::ArtShape, 3> banner_shapes{{
    {true, true, 320, 80, 16},
    {true, true, 820, 150, 18},
    {true, false, 300, 64, 16},
}};

const std::vector<std::string> profile_extensions = {"png", "jpg", "jpeg", "gif", "webp"};

// A view, not a copy: the text must stay alive and unchanged while the bytes are in use. The kit's
// methods meet this by decoding before they return.
media::Bytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

PreparedImage prepared(media::PreparedImage image) { return {std::move(image.image), image.width, image.height}; }

// Passes a failure's text on unchanged and hands a success to the overload above, which is chosen
// by the argument's type.
Made<PreparedImage> prepared(media::Outcome<media::PreparedImage> image) {
  if (!image) return tl::unexpected(std::move(image.error()));
  return prepared(std::move(*image));
}

PreparedImage handle_of(themes::RgbaImage image) {
  // The size is read first, because the image is moved into the handle and may not be asked
  // afterwards.
  const std::uint32_t width = image.width, height = image.height;
  return {media::to_handle(std::move(image)), width, height};
}

// Frames and delays are filled in step, so delays_ms[i] belongs to frames[i]; anything that drops
// a frame must drop its delay too. The handles are moved out of the animation.
chat::GifFrames gif_frames_of(media::DecodedAnimation animation) {
  chat::GifFrames out;
  out.byte_size = animation.total_bytes;
  for (media::AnimationFrame& frame : animation.frames) {
    out.frames.push_back(std::move(frame.image));
    out.delays_ms.push_back(frame.delay_ms);
  }
  return out;
}

// The picture scaled to fit a transparent side × side square, in its middle.
themes::ImageHandle square_preview(const themes::RgbaImage& image, std::uint32_t side) {
  if (image.width == side && image.height == side) return media::to_handle(image);
  // Enlarging is allowed, so small art fills the square as well. For a side of 64, a 200 × 100
  // picture has scale 0.32 and becomes 64 × 32; a 16 × 8 one has scale 4 and ends at the same
  // size.
  const auto [width, height] = fit_within(image.width, image.height, side, side, true);
  const themes::RgbaImage scaled = media::resample_rgba(image, width, height, media::ResampleFilter::triangle);
  themes::RgbaImage canvas = media::blank_rgba(side, side, 0);
  // These unsigned subtractions cannot wrap, because fit_within keeps both sides within the box. A
  // 64 × 32 picture in a 64 square gets left 0 and top 16.
  const std::uint32_t left = (side - width) / 2, top = (side - height) / 2;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* from = scaled.pixels.data() + std::size_t(y) * width * 4;
    // Copies one row of four-byte pixels. In that same example row 0 lands at byte (16 × 64 + 0) ×
    // 4 = 4096 of the canvas. The size_t casts make the offsets be computed in the wider type.
    std::copy_n(from, std::size_t(width) * 4, canvas.pixels.data() + (std::size_t(top + y) * side + left) * 4);
  }
  return media::to_handle(std::move(canvas));
}

// A picture scaled down to fit the box; the same picture when it fits.
themes::RgbaImage fitted(themes::RgbaImage image, std::uint32_t box_width, std::uint32_t box_height) {
  const auto [width, height] = fit_within(image.width, image.height, box_width, box_height, false);
  // Skips the resampling when nothing would change. A 1000 × 500 picture in a 340 box has scale
  // 0.34 and goes on as 340 × 170, while a 300 × 200 one returns here untouched.
  if (width == image.width && height == image.height) return image;
  return media::resample_rgba(image, width, height, media::ResampleFilter::area);
}

// The same pixels under a handle of their own: the picture a pick prepared
// carries no id yet.
themes::ImageHandle fresh_handle(const themes::RgbaImage& image) { return media::to_handle(image); }

// Either pointer may be null: the methods that need one test it and answer with a text. The
// coroutine methods reach the members through this, which a coroutine does not keep alive, so
// whoever starts one must hold the kit until it has finished.
class MediaPictureKit final : public PictureKit {
 public:
  MediaPictureKit(std::shared_ptr<plat::desktop::FileDialogs> dialogs,
                  std::shared_ptr<plat::desktop::Clipboard> clipboard)
      : dialogs_(std::move(dialogs)), clipboard_(std::move(clipboard)) {}

  Made<PreparedImage> icon(std::string_view bytes, std::uint32_t side, float radius_fraction) override {
    return prepared(
        media::icon_image_prepare(bytes_of(bytes), side, media::CornerRadius::fraction_of_side(radius_fraction)));
  }

  Made<PreparedImage> banner_card(std::string_view bytes, std::uint32_t top_radius) override {
    return prepared(media::banner_card_prepare(bytes_of(bytes), top_radius));
  }

  Made<PreparedImage> attachment_preview(std::string_view bytes) override {
    auto image = media::decode_image_bounded(bytes_of(bytes), media::preview_allocation_limit);
    if (!image) return tl::unexpected(std::move(image.error()));
    themes::RgbaImage thumbnail = fitted(std::move(*image), attachment_preview_box, attachment_preview_box);
    // Rounded after the scaling, so the radius of 10 pixels is measured on the preview. Done
    // before it, the corners would shrink along with a large picture.
    media::round_image_corners(thumbnail, media::CornerRadius::pixels(attachment_corner_px));
    return handle_of(std::move(thumbnail));
  }

  std::optional<chat::GifFrames> attachment_animation(std::string_view bytes, std::stop_token stop) override {
    auto animation = media::attachment_animation_frames(bytes_of(bytes), std::move(stop));
    // The reason is dropped here: the caller learns that there is no animation to play, without a
    // text to show. gif_frames, by contrast, passes its error on.
    if (!animation) return std::nullopt;
    return gif_frames_of(std::move(*animation));
  }

  Made<PreparedImage> video_preview(const std::filesystem::path& file) override {
    auto image = media::video_preview_frame(file.string());
    if (!image) return tl::unexpected(std::move(image.error()));
    // Read through the handle before it is moved into the result; in the other order these lines
    // would follow a pointer already given away.
    const std::uint32_t width = (*image)->width, height = (*image)->height;
    return PreparedImage{std::move(*image), width, height};
  }

  Made<chat::GifFrames> gif_frames(std::string_view bytes, std::stop_token stop) override {
    auto animation = media::decode_animation_frames(bytes_of(bytes), true, gif_corner_px, std::move(stop));
    if (!animation) return tl::unexpected(std::move(animation.error()));
    return gif_frames_of(std::move(*animation));
  }

  Made<themes::ArtPictures> art_preview(std::string_view bytes, themes::ArtKind kind) override {
    auto image = media::decode_rgba(bytes_of(bytes), art_limits);
    // The order matters, since the sides can be read only once the decode is known to have worked.
    // An empty picture is refused as well, because square_preview needs pixels to scale.
    if (!image || image->width == 0 || image->height == 0) {
      return tl::unexpected(i18n::tr("Não consegui abrir essa imagem."));
    }
    if (kind == themes::ArtKind::sticker) {
      return themes::ArtPictures{square_preview(*image, sticker_small_side),
                                 square_preview(*image, sticker_large_side)};
    }
    // An emoji has one drawing size, so the same handle fills both places of ArtPictures; a
    // sticker gets separate pictures of 64 and 160.
    themes::ImageHandle emoji = square_preview(*image, emoji_side);
    return themes::ArtPictures{emoji, emoji};
  }

  // The file is read in full for each stage, and both stages report the size of the whole picture.
  // In the fitted stage the handle may therefore be smaller than the width and height beside it,
  // and those must not be taken as its pixel size.
  Made<ViewerPicture> viewer_image(const std::filesystem::path& file, ViewerStage stage) override {
    std::ifstream in(file, std::ios::binary);
    if (!in) return tl::unexpected(i18n::tr("Não consegui abrir essa imagem."));
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return tl::unexpected(i18n::tr("Não consegui abrir essa imagem."));
    if (stage == ViewerStage::whole) {
      auto whole = media::viewer_picture_whole(bytes_of(bytes));
      if (!whole) return tl::unexpected(std::move(whole.error()));
      const std::uint32_t width = whole->width, height = whole->height;
      return ViewerPicture{handle_of(std::move(*whole)), width, height};
    }
    auto fitted = media::viewer_picture_fitted(bytes_of(bytes));
    if (!fitted) return tl::unexpected(std::move(fitted.error()));
    return ViewerPicture{handle_of(std::move(fitted->image)), fitted->whole.width, fitted->whole.height};
  }

  Made<PreparedImage> store_card(std::string_view bytes) override {
    return prepared(media::store_preview_prepare(bytes_of(bytes), store_card_top_radius));
  }

  Made<std::vector<ProfileArtTarget>> profile_art(std::string_view bytes, ProfileArtKind kind, bool animate,
                                                  std::stop_token stop) override {
    // The kind settles two things together: the shapes to draw and the largest side accepted, 1600
    // for a banner and 512 for a photo. The spans refer to constants that last for the whole
    // program.
    const bool banner = kind == ProfileArtKind::banner;
    const std::span<const media::ArtShape> shapes =
        banner ? std::span<const media::ArtShape>(banner_shapes) : std::span<const media::ArtShape>(photo_shapes);
    auto decoded = media::profile_art_decode(bytes_of(bytes), shapes, animate,
                                             banner ? banner_largest_side : photo_largest_side, std::move(stop));
    if (!decoded) return tl::unexpected(std::move(decoded.error()));
    std::vector<ProfileArtTarget> targets;
    // Each decoded animation becomes one target with its own size, in the order the decoder gave
    // them, and its delays stay paired with its frames by index.
    for (media::DecodedAnimation& animation : *decoded) {
      ProfileArtTarget target{animation.width, animation.height, {}, {}};
      for (media::AnimationFrame& frame : animation.frames) {
        target.frames.push_back(std::move(frame.image));
        target.delays_ms.push_back(frame.delay_ms);
      }
      targets.push_back(std::move(target));
    }
    return targets;
  }

  // Nothing is returned: the finished cover is left in the slot, where whoever shares that slot
  // finds it.
  void cover_for_size(const themes::ImageHandle& image, const std::shared_ptr<themes::CoverCacheSlot>& slot,
                      theme::BackgroundFit fit, std::uint32_t width, std::uint32_t height) override {
    media::cover_image_for_size(media::CoverSource{image, fit, slot}, width, height);
  }

  Made<std::vector<std::uint8_t>> photo_jpeg(const themes::RgbaImage& image, chat::PixelRect square) override {
    // The crop handed over need not be exactly square. The shorter side wins and the top left
    // corner stays, so 300 × 280 at (10, 20) becomes a square of 280 at (10, 20).
    const media::SquareSelection selection{square.x, square.y, std::min(square.width, square.height)};
    return media::avatar_photo_prepare(image, selection);
  }

  Made<std::vector<std::uint8_t>> banner_jpeg(const themes::RgbaImage& image, chat::PixelRect rect) override {
    return media::banner_prepare(image, media::RectSelection{rect.x, rect.y, rect.width, rect.height});
  }

  Made<std::vector<std::uint8_t>> server_banner_jpeg(const themes::RgbaImage& image) override {
    return media::banner_from_image(image);
  }

  // The result has two layers: an empty optional when there is nothing to report, such as a closed
  // dialog, and otherwise a handle or an error text. A missing dialog service counts as an error,
  // so the user is told.
  Task<std::optional<Made<themes::ImageHandle>>> pick_picture(std::string title,
                                                              std::vector<std::string> extensions) override {
    if (!dialogs_) co_return Made<themes::ImageHandle>(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
    auto picked = co_await media::pick_image_file(*dialogs_, std::move(title), std::move(extensions));
    if (!picked) co_return std::nullopt;
    if (!*picked) co_return Made<themes::ImageHandle>(tl::unexpected(std::move(picked->error())));
    // Two stars pass the optional and the expected, both tested above. The bytes are moved on, so
    // picked must not be used for them again.
    std::optional<media::SharedBytes> file = std::move(**picked);
    auto image = co_await media::prepare_picked_image(std::move(file));
    // The preparing step can also end without an answer, and that is passed on in the same way as
    // a closed dialog.
    if (!image) co_return std::nullopt;
    if (!*image) co_return Made<themes::ImageHandle>(tl::unexpected(std::move(image->error())));
    co_return Made<themes::ImageHandle>(fresh_handle(***image));
  }

  Task<std::optional<Made<chat::PickedProfileImage>>> pick_profile_art(std::string title) override {
    using Picked = Made<chat::PickedProfileImage>;
    if (!dialogs_) co_return Picked(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
    auto picked = co_await media::pick_image_file(*dialogs_, std::move(title), profile_extensions);
    if (!picked) co_return std::nullopt;
    if (!*picked) co_return Picked(tl::unexpected(std::move(picked->error())));
    std::optional<media::SharedBytes> file = std::move(**picked);
    auto art = co_await media::decode_profile_art_gated(std::move(file));
    if (!art) co_return std::nullopt;
    if (!*art) co_return Picked(tl::unexpected(std::move(art->error())));
    // A reference into art, which lives in this coroutine until it returns; the fields below are
    // read through it without copying the whole pick.
    const media::ProfileArtPick& pick = **art;
    chat::PickedProfileImage out;
    if (pick.still) {
      out.image = fresh_handle(*pick.still);
      out.width = pick.still->width;
      out.height = pick.still->height;
    }
    // Comes after the still picture, so when a pick has both, the animation's width and height
    // replace those of the still one. The file's bytes, frame count and duration are set for
    // animated art alone.
    if (pick.animated) {
      out.file = pick.animated->bytes;
      out.frame_count = pick.animated->info.frame_count;
      out.duration_ms = pick.animated->info.total_ms;
      out.width = pick.animated->info.width;
      out.height = pick.animated->info.height;
    }
    co_return Picked(std::move(out));
  }

  Task<Made<std::vector<chat::StagedFile>>> paste_files(chat::UploadLimits limits) override {
    if (!clipboard_) co_return tl::unexpected(i18n::tr("Não consegui colar."));
    // The clipboard is passed by reference and stays owned by the kit, which must therefore last
    // until this await is over.
    co_return co_await media::paste_attachments_job(*clipboard_, limits);
  }

  Task<Made<std::string>> gif_fetch(std::string url, std::size_t cap, bool media_host) override {
    // The flag picks which addresses the fetcher will accept: the media host check for pictures,
    // the API check otherwise. The check goes along with the fetch and is not applied here, so the
    // choice must suit the address given.
    gifs::UrlCheck allow =
        media_host ? gifs::UrlCheck(config::is_gif_media_host) : gifs::UrlCheck(config::is_gif_api_url);
    auto fetched = co_await gifs::gif_fetch(std::move(url), cap, std::move(allow));
    if (!fetched) co_return tl::unexpected(std::move(fetched.error()));
    co_return std::string(fetched->begin(), fetched->end());
  }

 private:
  std::shared_ptr<plat::desktop::FileDialogs> dialogs_;
  std::shared_ptr<plat::desktop::Clipboard> clipboard_;
};

}  // namespace

// Callers get the interface alone, as the class is local to this source. Null arguments are
// accepted and show up later as error texts from the methods that need them.
std::shared_ptr<PictureKit> make_media_picture_kit(std::shared_ptr<plat::desktop::FileDialogs> dialogs,
                                                   std::shared_ptr<plat::desktop::Clipboard> clipboard) {
  return std::make_shared<MediaPictureKit>(std::move(dialogs), std::move(clipboard));
}

std::pair<std::uint32_t, std::uint32_t> fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                                                   std::uint32_t box_height, bool enlarge) {
  // Handled first, because the scale below divides by both sides. A zero side becomes 1 and the
  // other is kept as it is: 0 × 50 gives 1 × 50, even in a smaller box.
  if (width == 0 || height == 0) return {std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1)};
  if (!enlarge && width <= box_width && height <= box_height) return {width, height};
  // The smaller ratio is taken so that both sides fit: 1000 × 500 in 340 × 340 compares 0.34 with
  // 0.68 and gives 340 × 170.
  const double scale = std::min(double(box_width) / width, double(box_height) / height);
  const auto side = [&](std::uint32_t n, std::uint32_t box) {
    // The lower bound keeps thin pictures visible: 1000 × 1 at scale 0.34 would round to a height
    // of 0 and gets 1. The upper bound stops rounding from passing the box. A box of 0 is raised
    // to 1, since clamp needs its lower bound not to exceed its upper one.
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(n * scale)), 1,
                                     std::max<std::uint32_t>(box, 1));
  };
  return {side(width, box_width), side(height, box_height)};
}

}  // namespace tegul::tasks
