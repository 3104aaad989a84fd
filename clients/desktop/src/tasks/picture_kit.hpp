#pragma once
// What the picture tasks ask of media handling: downloaded bytes made into
// pictures ready to draw, decoded pictures made into upload files, pictures
// and files the user picks, and GIF downloads. The synchronous calls block
// and run inside the tasks' jobs on the blocking pool; their texts are
// already translated. Media handling registers its implementation at start;
// tests give their own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/task.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "screens/chat/state.hpp"
#include "themes/avatar_cache.hpp"
#include "themes/pictures.hpp"
#include "themes/resources.hpp"

namespace tegul::tasks {

template <class T>
using Made = tl::expected<T, std::string>;

// A picture ready to draw, with its size.
struct PreparedImage {
  themes::ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The media viewer's two decodes of a picture: a copy fitted inside the
// largest area the viewer shows (shown first), then the whole picture when
// the copy is smaller.
enum class ViewerStage : std::uint8_t { fitted = 0, whole = 1 };
struct ViewerPicture {
  PreparedImage image;
  std::uint32_t whole_width = 0;  // the whole picture's size
  std::uint32_t whole_height = 0;
  bool is_whole() const { return image.width == whole_width && image.height == whole_height; }
};

enum class ProfileArtKind : std::uint8_t { photo = 0, banner = 1 };

// One target size of a profile picture: its frames (one for a still target),
// as the chat screen keeps them.
using ProfileArtTarget = chat::ArtFrames;

class PictureKit {
 public:
  virtual ~PictureKit() = default;

  // Downloaded pictures for the views.
  virtual Made<PreparedImage> icon(std::string_view bytes, std::uint32_t side, float radius_fraction) = 0;
  virtual Made<PreparedImage> banner_card(std::string_view bytes, std::uint32_t top_radius) = 0;
  virtual Made<PreparedImage> attachment_preview(std::string_view bytes) = 0;
  // Frames of an animated GIF or WebP of more than one frame; none otherwise.
  // The animation decodes end before their next frame once `stop` is raised.
  virtual std::optional<chat::GifFrames> attachment_animation(std::string_view bytes, std::stop_token stop) = 0;
  virtual Made<PreparedImage> video_preview(const std::filesystem::path& file) = 0;
  virtual Made<chat::GifFrames> gif_frames(std::string_view bytes, std::stop_token stop) = 0;
  virtual Made<themes::ArtPictures> art_preview(std::string_view bytes, themes::ArtKind kind) = 0;
  virtual Made<ViewerPicture> viewer_image(const std::filesystem::path& file, ViewerStage stage) = 0;
  virtual Made<PreparedImage> store_card(std::string_view bytes) = 0;
  virtual Made<std::vector<ProfileArtTarget>> profile_art(std::string_view bytes, ProfileArtKind kind, bool animate,
                                                          std::stop_token stop) = 0;
  // Makes the picture for that size (rounded up to 32 px) into the slot,
  // unless the slot holds it already.
  virtual void cover_for_size(const themes::ImageHandle& image, const std::shared_ptr<themes::CoverCacheSlot>& slot,
                              theme::BackgroundFit fit, std::uint32_t width, std::uint32_t height) = 0;

  // Upload files from a decoded picture: a 256 px photo, a 1200 × 400 banner
  // of a chosen rectangle, and a server's 1200 × 400 banner.
  virtual Made<std::vector<std::uint8_t>> photo_jpeg(const themes::RgbaImage& image, chat::PixelRect square) = 0;
  virtual Made<std::vector<std::uint8_t>> banner_jpeg(const themes::RgbaImage& image, chat::PixelRect rect) = 0;
  virtual Made<std::vector<std::uint8_t>> server_banner_jpeg(const themes::RgbaImage& image) = 0;

  // Pictures the user picks, through the open dialog: none when it was closed.
  virtual plat::rt::Task<std::optional<Made<themes::ImageHandle>>> pick_picture(std::string title,
                                                                              std::vector<std::string> extensions) = 0;
  virtual plat::rt::Task<std::optional<Made<chat::PickedProfileImage>>> pick_profile_art(std::string title) = 0;
  // The clipboard as attachments: copied files or a copied picture; empty
  // when it holds neither.
  virtual plat::rt::Task<Made<std::vector<chat::StagedFile>>> paste_files(chat::UploadLimits limits) = 0;
  // A GIF service download: the API host or a media host, within `cap` bytes.
  virtual plat::rt::Task<Made<std::string>> gif_fetch(std::string url, std::size_t cap, bool media_host) = 0;
};

std::shared_ptr<PictureKit> platform_picture_kit();
void set_platform_picture_kit(std::shared_ptr<PictureKit> kit);

}  // namespace tegul::tasks
