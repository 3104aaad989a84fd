#pragma once
// Inside media only: a Qt image reader over borrowed bytes with the format
// chosen from the signature, and the copy of a Qt image into straight RGBA.
// Qt stays out of every other header of the area.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "media/decode.hpp"

namespace tegul::media::detail {

class BoundedReader {
 public:
  // The bytes must outlive the reader. The allocation limit is rounded up to
  // whole mebibytes, as Qt counts it; callers check the exact figure first.
  BoundedReader(Bytes bytes, ImageFormat format, std::uint64_t allocation_bytes);
  BoundedReader(const BoundedReader&) = delete;
  BoundedReader& operator=(const BoundedReader&) = delete;

  QImageReader& reader() { return reader_; }

 private:
  QByteArray data_;
  QBuffer buffer_;
  QImageReader reader_;
};

// Straight (not premultiplied) RGBA copy; id 0.
RgbaImage rgba_from_qimage(const QImage& image);
// A Qt image over the pixels, without a copy; valid while `image` lives.
QImage qimage_view(const RgbaImage& image);

}  // namespace tegul::media::detail
