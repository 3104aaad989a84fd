/*
 * Proposes a name for a picked file and checks its bytes before they are sent. check_art_file
 * tests length, then signature, then the sides from the header, and the first failure decides the
 * message the user gets. On success the shared bytes pass through as they came.
 */
#include "media/art_file.hpp"

#include "i18n/tr.hpp"

namespace tegul::media {
namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr std::size_t art_name_max = 32;

}  // namespace

std::string art_name_from_file_name(std::string_view file_name) {
  if (auto slash = file_name.find_last_of("/\\"); slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  // Runs after the folders are cut, so a dot in a folder's name does no harm.
  if (auto dot = file_name.rfind('.'); dot != std::string_view::npos) file_name = file_name.substr(0, dot);
  std::string name;
  for (std::size_t i = 0; i < file_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(file_name[i]);
    if ((c & 0xC0) == 0x80) continue;  // a later byte of a character already replaced
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else {
      name += '_';
    }
  }
  const auto first = name.find_first_not_of('_');
  // "Olá Mundo!.png" has become "ol__mundo_" and leaves here as "ol__mundo"; a name of underscores
  // alone becomes empty.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of('_') - first + 1);
  // "a" becomes "a_novo", and an empty name "_novo".
  if (name.size() < 2) name += "_novo";
  // The name is plain ASCII by now, so a cut at any byte splits no character.
  if (name.size() > art_name_max) name.resize(art_name_max);
  return name;
}

std::string_view art_mime_type(Bytes bytes) {
  // An unknown signature takes the BMP way and gets the same empty answer.
  switch (image_format_of(bytes).value_or(ImageFormat::bmp)) {
    case ImageFormat::png: return "image/png";
    case ImageFormat::jpeg: return "image/jpeg";
    case ImageFormat::gif: return "image/gif";
    case ImageFormat::webp: return "image/webp";
    case ImageFormat::bmp: return "";
  }
  return "";
}

Outcome<CheckedArtFile> check_art_file(std::string file_name, SharedBytes bytes, bool sticker) {
  const ArtFileLimits& limits = sticker ? sticker_file_limits : emoji_file_limits;
  // A null pointer is checked as an empty file.
  const Bytes data = bytes ? Bytes(*bytes) : Bytes();
  if (data.size() > limits.max_bytes) {
    return tl::unexpected(fill_placeholders(tr("O arquivo passa de {kb} KB."), {{"kb", limits.max_bytes / 1024}}));
  }
  const std::string_view mime = art_mime_type(data);
  if (mime.empty()) return tl::unexpected(tr("Use uma imagem PNG, JPEG, GIF ou WebP."));
  auto size = image_header_size(data);
  if (!size) return tl::unexpected(tr("Não consegui abrir essa imagem."));
  // Both ends are allowed and the sides may differ: an emoji of 16 by 128 passes.
  auto inside = [&](std::uint32_t side) { return side >= limits.min_side && side <= limits.max_side; };
  if (!inside(size->width) || !inside(size->height)) {
    return tl::unexpected(fill_placeholders(tr("A imagem precisa ter de {min} a {max} pixels de lado."),
                                            {{"min", limits.min_side}, {"max", limits.max_side}}));
  }
  return CheckedArtFile{std::move(file_name), std::move(bytes), std::string(mime), size->width, size->height};
}

}  // namespace tegul::media
