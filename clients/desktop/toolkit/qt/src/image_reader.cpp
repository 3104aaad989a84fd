/*
 * Prepares Qt's image reader for a picture held in memory or in a file, comparing the first bytes
 * with known signatures to name the format. The device is set first, then the format if one
 * matched; decoding waits until a caller reads through reader().
 */
#include "image_reader.hpp"

#include <cstring>

namespace tk::render {

namespace {

bool starts_with(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  const std::size_t n = std::strlen(tag);
  return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

}  // namespace

QByteArray format_from_signature(std::span<const std::uint8_t> b) {
  if (starts_with(b, 0, "\x89PNG\r\n\x1a\n")) return "png";
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpeg";
  if (starts_with(b, 0, "GIF87a") || starts_with(b, 0, "GIF89a")) return "gif";
  if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WEBP")) return "webp";
  if (starts_with(b, 0, "BM")) return "bmp";
  return {};
}

HandleReader::HandleReader(Image::Kind kind, std::span<const std::uint8_t> bytes, const std::string& path) {
  QByteArray format;
  if (kind == Image::Kind::Path) {
    file_.setFileName(QString::fromStdString(path));
    if (file_.open(QIODevice::ReadOnly)) {
      // Peeking leaves the file at its start for the reader. Twelve bytes reach the end of the
      // furthest tag, WEBP at offsets 8 to 11.
      const QByteArray head = file_.peek(12);
      format = format_from_signature(
          std::span(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())));
    }
    reader_.setDevice(&file_);
  } else {
    raw_ = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer_.setData(raw_);
    buffer_.open(QIODevice::ReadOnly);
    reader_.setDevice(&buffer_);
    format = format_from_signature(bytes);
  }
  if (!format.isEmpty()) {
    reader_.setFormat(format);
    reader_.setAutoDetectImageFormat(false);
  }
  // Applies the orientation stored in the picture's metadata when it is read.
  reader_.setAutoTransform(true);
}

}  // namespace tk::render
