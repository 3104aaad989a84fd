#pragma once
// A Qt image reader over a picture handle's bytes or file. The format is
// named from the first bytes when they are a format Qt knows (PNG, JPEG,
// GIF, WebP, BMP), so the reader goes straight to that one handler instead
// of loading every image plug-in to ask each whether it reads the bytes;
// anything else is left to Qt's own detection.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <span>
#include <string>

#include "tk/image.hpp"

namespace tk::render {

class HandleReader {
 public:
  // The bytes must outlive the reader.
  HandleReader(Image::Kind kind, std::span<const std::uint8_t> bytes, const std::string& path);
  HandleReader(const HandleReader&) = delete;
  HandleReader& operator=(const HandleReader&) = delete;

  QImageReader& reader() { return reader_; }

 private:
  QByteArray raw_;
  QBuffer buffer_;
  QFile file_;
  QImageReader reader_;
};

// The Qt format name of the picture that starts with these bytes; empty
// when it is none of those named above.
QByteArray format_from_signature(std::span<const std::uint8_t> head);

}  // namespace tk::render
