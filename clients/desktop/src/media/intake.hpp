#pragma once
// Files on their way into a message: checked for type and size by name and
// metadata before they are read, read whole, and given a small rounded
// preview when they are pictures. Files come from the picker, from a drop on
// the window and from the clipboard (copied files, or a copied picture that
// is sent as PNG, or JPEG when the PNG is over the limit).
//
// Everything here blocks; callers run it on the blocking pool.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "media/decode.hpp"
#include "media/kind.hpp"
#include "runtime/task.hpp"

namespace plat::desktop {
class Clipboard;
}

namespace tegul::media {

inline constexpr std::uint64_t files_per_message = 4;
inline constexpr std::uint64_t default_upload_limit = 20'971'520;
inline constexpr std::uint32_t attachment_preview_side = 150;
inline constexpr std::uint64_t preview_allocation_limit = 134'217'728;
inline constexpr std::uint64_t viewer_allocation_limit = 268'435'456;

// What the chat screen still allows for the message being written.
struct UploadLimits {
  std::uint64_t remaining = files_per_message;
  std::uint64_t image_max_bytes = default_upload_limit;
  std::uint64_t video_max_bytes = default_upload_limit;
  friend bool operator==(const UploadLimits&, const UploadLimits&) = default;
};

struct AttachmentPreview {
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const AttachmentPreview&, const AttachmentPreview&) = default;
};

// One file accepted for sending; the bytes are shared by the composer and
// the upload.
struct PickedFile {
  std::optional<AttachmentPreview> preview;
  std::string name;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  MediaKind kind = MediaKind::image;
  friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

using PickedFiles = tl::expected<std::vector<PickedFile>, std::string>;

struct ClipboardFiles {
  std::vector<std::filesystem::path> paths;
};
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
struct ClipboardNothing {};
using ClipboardContent = std::variant<ClipboardFiles, ClipboardImage, ClipboardNothing>;

// The accepted files in order, as many as the message may still take; when
// none was accepted, the first error met.
PickedFiles collect_picked_attachments(const std::vector<std::filesystem::path>& paths, const UploadLimits& limits);
// The kind by the name's extension, then the size against its limit.
tl::expected<MediaKind, std::string> check_attachment_file(const std::string& name, std::uint64_t size,
                                                           const UploadLimits& limits);
// side × side, covering, corners rounded by a fifth of the side; none when
// the bytes cannot be decoded within the preview limits.
std::optional<AttachmentPreview> attachment_preview(Bytes bytes, std::uint32_t side = attachment_preview_side);
// At most 4,096 px a side and `allocation_limit` bytes of pixels.
tl::expected<RgbaImage, std::string> decode_image_bounded(Bytes bytes, std::uint64_t allocation_limit);
// A copied picture as a file: "imagem.png", else "imagem.jpg".
tl::expected<PickedFile, std::string> paste_clipboard_image(std::uint32_t width, std::uint32_t height,
                                                            const std::vector<std::uint8_t>& rgba,
                                                            const UploadLimits& limits);
// "1,5 MB", "2 KB".
std::string file_size_label(std::uint64_t bytes);

// Files first, then a picture, else nothing.
plat::rt::Task<ClipboardContent> read_clipboard(plat::desktop::Clipboard& clipboard);
// The composer's paste: the clipboard's files or picture as files to send.
plat::rt::Task<PickedFiles> paste_attachments_job(plat::desktop::Clipboard& clipboard, UploadLimits limits);

// The path's last part as text, invalid UTF-8 replaced.
std::string file_name_text(const std::filesystem::path& path);

}  // namespace tegul::media
