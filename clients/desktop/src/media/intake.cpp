/*
 * Turns picked paths or clipboard contents into files ready to send, each with a name, a kind,
 * shared read-only bytes and, when a picture can be decoded, a preview. A path is judged by its
 * extension and its size on disk, then read under the same limit, since the file can change
 * between the two steps. A copied picture has no file behind it, so it is encoded here and held to
 * the image limit afterwards. Pasting awaits the clipboard first and then does the reading,
 * encoding and decoding in one blocking job that owns its data.
 */
#include "media/intake.hpp"

#include <algorithm>
#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "desktop/clipboard.hpp"
#include "i18n/tr.hpp"
#include "media/icon.hpp"
#include "models/unicode.hpp"
#include "runtime/blocking.hpp"

namespace tegul::media {
namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr std::uint32_t max_preview_source_side = 4096;
constexpr float preview_corner_fraction = 0.2f;
constexpr int pasted_jpeg_quality = 88;
constexpr std::uint64_t mebibyte = 1'048'576;

// Looks at the name alone, never at the content. "foto.PNG" gives "png" and counts as an image;
// "foto." has only the dot, and ".png" has no extension to the filesystem library, so both give
// none.
std::optional<MediaKind> kind_by_extension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  if (ext.size() < 2) return std::nullopt;
  ext = models::ascii_lower(std::string_view(ext).substr(1));
  for (const char* e : {"png", "jpg", "jpeg", "gif", "webp"}) {
    if (ext == e) return MediaKind::image;
  }
  for (const char* e : {"mp4", "mov", "webm"}) {
    if (ext == e) return MediaKind::video;
  }
  return std::nullopt;
}

// The whole file, reading no more than `limit` bytes past which it is
// refused anyway; none when it cannot be read or has grown past the limit.
std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read is usually short, so only the bytes it really delivered are added.
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    // Checked after each chunk, so a file that keeps growing holds at most 65,536 bytes past the
    // limit before it is given up.
    if (bytes.size() > limit) return std::nullopt;
  }
  // Reaching the end also sets the stream's fail bit, so only bad() tells a real read error from a
  // normal finish.
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::string file_name_text(const std::filesystem::path& path) {
  const std::string raw = path.filename().string();
  std::string out;
  // Goes through the name one scalar at a time; next_scalar moves `pos` forward, which is what
  // ends the loop.
  for (std::size_t pos = 0; pos < raw.size();) models::append_scalar(out, models::next_scalar(raw, pos));
  return out;
}

tl::expected<MediaKind, std::string> check_attachment_file(const std::string& name, std::uint64_t size,
                                                           const UploadLimits& limits) {
  auto kind = kind_by_extension(name);
  if (!kind) {
    return tl::unexpected(fill_placeholders(
        tr("\"{name}\" não é uma imagem (PNG, JPEG, GIF ou WebP) nem um vídeo (MP4, MOV ou WebM)."),
        {{"name", name}}));
  }
  // The kind must be known first because it chooses the limit. A file of exactly the limit passes.
  const std::uint64_t limit = *kind == MediaKind::image ? limits.image_max_bytes : limits.video_max_bytes;
  if (size > limit) {
    return tl::unexpected(fill_placeholders(tr("\"{name}\" é grande demais: o limite é {kind} MB."),
                                            {{"name", name}, {"kind", limit / mebibyte}}));
  }
  if (size == 0) return tl::unexpected(fill_placeholders(tr("\"{name}\" está vazio."), {{"name", name}}));
  return *kind;
}

tl::expected<RgbaImage, std::string> decode_image_bounded(Bytes bytes, std::uint64_t allocation_limit) {
  auto image = decode_rgba(bytes, {max_preview_source_side, max_preview_source_side, allocation_limit, std::nullopt});
  // A picture without pixels counts as a failure, so a caller that gets an image can rely on both
  // sides being at least 1.
  if (!image || image->width == 0 || image->height == 0) return tl::unexpected(tr("Não consegui abrir essa imagem."));
  return std::move(*image);
}

std::optional<AttachmentPreview> attachment_preview(Bytes bytes, std::uint32_t side) {
  // A JPEG may be decoded at a reduced scale that still holds twice the
  // preview's pixels each way; the result is the same picture, sooner.
  auto image = decode_rgba(bytes, {max_preview_source_side, max_preview_source_side, preview_allocation_limit,
                                   PixelSize{side * 2, side * 2}});
  if (!image) return std::nullopt;
  // Scaling comes before rounding, so the corner is a fifth of the final side: 30 px at 150.
  RgbaImage square = cover_rgba(*image, side, side);
  round_image_corners(square, CornerRadius::fraction_of_side(preview_corner_fraction));
  return AttachmentPreview{to_handle(std::move(square)), side, side};
}

// One bad file does not stop the others, and its error is dropped once any file is accepted. With
// two places left, "a.txt", "b.png", "c.png" and "d.png" give the two pictures b and c and no
// error. No paths at all give an empty list, also without an error.
PickedFiles collect_picked_attachments(const std::vector<std::filesystem::path>& paths, const UploadLimits& limits) {
  std::vector<PickedFile> accepted;
  std::optional<std::string> first_error;
  auto record = [&](std::string text) {
    if (!first_error) first_error = std::move(text);
  };
  for (const auto& path : paths) {
    // Tested before the file is touched, so nothing past the message's room is read. With no room
    // left at all, this text becomes the result.
    if (accepted.size() >= limits.remaining) {
      record(fill_placeholders(tr("Só dá para enviar {attachment} arquivos por mensagem."),
                               {{"attachment", files_per_message}}));
      break;
    }
    const std::string name = file_name_text(path);
    std::error_code error;
    const std::uintmax_t found = std::filesystem::file_size(path, error);
    // A size that cannot be read counts as 0, so the check below turns the file down.
    const std::uint64_t size = error ? 0 : found;
    auto kind = check_attachment_file(name, size, limits);
    if (!kind) {
      record(kind.error());
      continue;
    }
    const std::uint64_t limit = *kind == MediaKind::image ? limits.image_max_bytes : limits.video_max_bytes;
    auto bytes = read_bounded(path, limit);
    // The file was not empty when its size was taken, but it may have been emptied since.
    if (!bytes || bytes->empty()) {
      record(fill_placeholders(tr("Não consegui abrir \"{name}\"."), {{"name", name}}));
      continue;
    }
    PickedFile file;
    // Must come before the bytes are moved into the shared pointer below. A picture that gives no
    // preview is still accepted.
    if (*kind == MediaKind::image) file.preview = attachment_preview(*bytes);
    file.name = name;
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    file.kind = *kind;
    accepted.push_back(std::move(file));
  }
  if (accepted.empty() && first_error) return tl::unexpected(std::move(*first_error));
  return accepted;
}

tl::expected<PickedFile, std::string> paste_clipboard_image(std::uint32_t width, std::uint32_t height,
                                                            const std::vector<std::uint8_t>& rgba,
                                                            const UploadLimits& limits) {
  const std::uint64_t needed = std::uint64_t(width) * height;
  // Dividing the maximum by 4 first keeps `needed * 4` from overflowing. A 2 × 3 picture needs 24
  // bytes; a shorter buffer is refused, since the copy below would run past its end, and bytes
  // beyond those needed are ignored.
  if (needed > std::numeric_limits<std::uint64_t>::max() / 4 || needed * 4 > rgba.size()) {
    return tl::unexpected(tr("Não consegui ler a imagem copiada."));
  }
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(needed * 4));
  auto png = encode_png(image);
  if (!png) return tl::unexpected(tr("Não consegui preparar a imagem copiada."));
  PickedFile file;
  file.kind = MediaKind::image;
  // PNG is preferred as it loses nothing; JPEG is tried only when the PNG is over the limit, and
  // is held to the same limit.
  if (png->size() <= limits.image_max_bytes) {
    file.name = "imagem.png";
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
  } else {
    auto jpeg = encode_jpeg(image, pasted_jpeg_quality);
    if (!jpeg) return tl::unexpected(tr("Não consegui preparar a imagem copiada."));
    if (jpeg->size() > limits.image_max_bytes) {
      return tl::unexpected(fill_placeholders(tr("A imagem copiada é grande demais (máximo de {mb} MB)."),
                                              {{"mb", limits.image_max_bytes / mebibyte}}));
    }
    file.name = "imagem.jpg";
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*jpeg));
  }
  // Made from the encoded file, so it shows what will be sent, including any JPEG loss.
  file.preview = attachment_preview(*file.bytes);
  return file;
}

// From one mebibyte up, one decimal with a comma: 1,572,864 bytes give "1,5 MB". Below that, whole
// kilobytes rounded up, so 1,025 bytes give 2 and an empty file still shows 1.
std::string file_size_label(std::uint64_t bytes) {
  if (bytes >= mebibyte) {
    std::string text = fill_placeholders(tr("{b} MB"), {{"b", fmt::format("{:.1f}", double(bytes) / double(mebibyte))}});
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
  }
  return fill_placeholders(tr("{b} KB"), {{"b", std::max<std::uint64_t>(1, (bytes + 1023) / 1024)}});
}

// The clipboard is held by reference across both waits, so it must outlive the task.
plat::rt::Task<ClipboardContent> read_clipboard(plat::desktop::Clipboard& clipboard) {
  auto files = co_await clipboard.files();
  if (!files.empty()) co_return ClipboardFiles{std::move(files)};
  auto image = co_await clipboard.image();
  if (image) co_return ClipboardImage{image->width, image->height, std::move(image->pixels)};
  co_return ClipboardNothing{};
}

plat::rt::Task<PickedFiles> paste_attachments_job(plat::desktop::Clipboard& clipboard, UploadLimits limits) {
  ClipboardContent content = co_await read_clipboard(clipboard);
  // The job owns the content and the limits, as it runs on the blocking pool and must not lean on
  // this task's locals.
  auto job = [content = std::move(content), limits]() -> PickedFiles {
    if (auto* files = std::get_if<ClipboardFiles>(&content)) return collect_picked_attachments(files->paths, limits);
    if (auto* image = std::get_if<ClipboardImage>(&content)) {
      auto file = paste_clipboard_image(image->width, image->height, image->rgba, limits);
      if (!file) return tl::unexpected(file.error());
      return std::vector<PickedFile>{std::move(*file)};
    }
    // An empty clipboard is not an error: the caller gets an empty list.
    return std::vector<PickedFile>{};
  };
  auto outcome = co_await plat::rt::blocking(std::move(job));
  // This is the job itself failing, as when it throws; refusals of single files travel inside the
  // outcome with their own text.
  if (!outcome) co_return tl::unexpected(tr("Não consegui colar."));
  co_return std::move(*outcome);
}

}  // namespace tegul::media
