/*
 * Checks how files, dialog picks and clipboard content become attachments that are ready to send.
 * A name and size are first judged against the upload limits, then the bytes are read and a
 * preview is made when the content can be decoded. Refusals are plain texts naming the file, and a
 * batch reports one only if no file in it was accepted. The limits are passed in order as number
 * of files, image bytes and video bytes, and an empty pair of braces stands for the defaults. Real
 * files live in a temporary directory for each test that needs them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "desktop/clipboard.hpp"
#include "env.hpp"
#include "fixtures.hpp"
#include "media/intake.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::media {
namespace {

using namespace test;
namespace fs = std::filesystem;

fs::path put(const tegul::testing::TempDir& dir, const std::string& name, const File& bytes) {
  // Binary mode matters on Windows, where text mode would add a carriage return before each 0x0A
  // byte and spoil the picture. The stream closes when the function returns, so the bytes are
  // written before the caller uses the path.
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return dir / name;
}

std::string fmt_name(int i) {
  std::string name(1, 'f');
  name += std::to_string(i);
  name += ".png";
  return name;
}

const std::string unsupported =
    "\"{name}\" não é uma imagem (PNG, JPEG, GIF ou WebP) nem um vídeo (MP4, MOV ou WebM).";

// Puts the name where the placeholder stands; the 6 is the length of "{name}". The text must
// contain the placeholder, since the result of the search is not checked.
std::string with_name(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("{name}");
  return text.substr(0, at) + name + text.substr(at + 6);
}

TEST(AttachmentCheck, KindByExtensionThenSize) {
  // Four files, 20 MiB for an image and 10 MiB for a video. Both limits are inclusive: 20,971,520
  // bytes pass as an image and 20,971,521 do not.
  const UploadLimits limits{4, 20'971'520, 10'485'760};
  struct Case {
    const char* name;
    std::uint64_t size;
    std::optional<MediaKind> kind;
    std::string error;
  };
  // The extension is matched without regard to case, as Foto.JPG shows. A name that is nothing but
  // ".png" counts as unsupported, and an empty file is refused even when its extension is fine.
  const Case cases[] = {
      {"Foto.JPG", 10, MediaKind::image, ""},
      {"clip.webm", 10, MediaKind::video, ""},
      {"a.jpeg", 20'971'520, MediaKind::image, ""},
      {"a.jpeg", 20'971'521, std::nullopt, "\"a.jpeg\" é grande demais: o limite é 20 MB."},
      {"v.mp4", 10'485'761, std::nullopt, "\"v.mp4\" é grande demais: o limite é 10 MB."},
      {"notas.txt", 10, std::nullopt, with_name(unsupported, "notas.txt")},
      {"sem_extensao", 10, std::nullopt, with_name(unsupported, "sem_extensao")},
      {"video.mkv", 10, std::nullopt, with_name(unsupported, "video.mkv")},
      {".png", 10, std::nullopt, with_name(unsupported, ".png")},
      {"vazio.png", 0, std::nullopt, "\"vazio.png\" está vazio."},
  };
  for (const Case& c : cases) {
    auto kind = check_attachment_file(c.name, c.size, limits);
    if (c.kind) {
      EXPECT_EQ(kind, *c.kind) << c.name;
    } else {
      EXPECT_EQ(kind.error(), c.error) << c.name;
    }
  }
}

TEST(AttachmentCollect, AcceptsWhatFitsAndDropsTheOthersErrors) {
  tegul::testing::TempDir dir;
  std::vector<fs::path> six;
  // Six files against the default of four: the batch is cut to the first four in the given order,
  // without an error.
  for (int i = 0; i < 6; ++i) six.push_back(put(dir, fmt_name(i), png(20, 10)));
  auto four = collect_picked_attachments(six, {});
  ASSERT_TRUE(four);
  ASSERT_EQ(four->size(), 4u);
  EXPECT_EQ((*four)[3].name, "f3.png");
  ASSERT_TRUE((*four)[0].preview);
  EXPECT_EQ((*four)[0].preview->width, 150u);
  // The preview is a 150 px square although the source is 20 x 10, with 4 bytes per pixel.
  EXPECT_EQ((*four)[0].preview->image->pixels.size(), 150u * 150 * 4);
  EXPECT_EQ(pixel(*(*four)[0].preview->image, 0, 0).a, 0) << "rounded by 30 px";
  // What gets sent is the file as it was read; the preview is made beside it and does not replace
  // it.
  EXPECT_EQ(*(*four)[0].bytes, png(20, 10));

  // With room for 0 files nothing is accepted and the refusal becomes visible. The text still
  // names 4, whatever count was passed.
  EXPECT_EQ(collect_picked_attachments(six, {0, 1, 1}).error(), "Só dá para enviar 4 arquivos por mensagem.");

  const fs::path notes = put(dir, "notas.txt", {'o', 'i'});
  // The text file is refused, but its error is dropped because the picture after it was accepted.
  // Alone, as below, the same file yields its error.
  auto mixed = collect_picked_attachments({notes, six[0]}, {});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->size(), 1u);
  EXPECT_EQ(collect_picked_attachments({notes}, {}).error(), with_name(unsupported, "notas.txt"));
  // A path that does not exist is reported like a file of zero bytes. An empty list, in contrast,
  // is a success with nothing in it.
  EXPECT_EQ(collect_picked_attachments({dir / "sumiu.png"}, {}).error(), "\"sumiu.png\" está vazio.");
  EXPECT_TRUE(collect_picked_attachments({}, {})->empty());
}

TEST(AttachmentCollect, ContentDecidesThePreviewNotTheName) {
  tegul::testing::TempDir dir;
  // A JPEG named .png still gets its preview; a text named .gif is sent
  // without one, and a PNG too wide for previews as well.
  const fs::path lying = put(dir, "foto.png", jpeg(300, 200));
  const fs::path fake = put(dir, "anim.gif", {'n', 'o', 'p', 'e'});
  const fs::path wide = put(dir, "largo.png", png(5000, 10));
  // Eight bytes are no playable video, yet the file is accepted, since the kind comes from the
  // extension. Videos get no preview here.
  const fs::path clip = put(dir, "clip.mp4", {0, 0, 0, 24, 'f', 't', 'y', 'p'});
  auto files = collect_picked_attachments({lying, fake, wide, clip}, {});
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 4u);
  EXPECT_TRUE((*files)[0].preview);
  EXPECT_FALSE((*files)[1].preview);
  EXPECT_FALSE((*files)[2].preview);
  EXPECT_FALSE((*files)[3].preview);
  EXPECT_EQ((*files)[3].kind, MediaKind::video);
}

TEST(DecodeBounded, FourThousandPixelSidesAndTheCallersAllocation) {
  // 4096 is the longest side accepted and 4097 the first refused, even under the viewer's limit.
  EXPECT_TRUE(decode_image_bounded(bytes_of(png(4096, 8)), preview_allocation_limit));
  EXPECT_EQ(decode_image_bounded(bytes_of(png(4097, 8)), viewer_allocation_limit).error(),
            "Não consegui abrir essa imagem.");
  // 100 x 100 pixels need 40,000 bytes as RGBA, far more than the 1000 allowed, so the allocation
  // limit refuses a picture whose sides are fine.
  EXPECT_EQ(decode_image_bounded(bytes_of(png(100, 100)), 1000).error(), "Não consegui abrir essa imagem.");
  // Both sides are below 4096, so the side check alone would let this picture through.
  EXPECT_EQ(decode_image_bounded(bytes_of(png_bomb(4000, 4000)), viewer_allocation_limit).error(),
            "Não consegui abrir essa imagem.");
}

TEST(ClipboardImage, PngWhenItFitsElseJpegElseRefused) {
  // A photo-like picture: smooth, with fine noise that PNG keeps and JPEG drops.
  RgbaImage photo = blank_rgba(800, 600, 255);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < 600; ++y) {
    for (std::uint32_t x = 0; x < 800; ++x) {
      std::uint8_t* p = &photo.pixels[(std::size_t(y) * 800 + x) * 4];
      // A fixed seed and a simple generator give the same noise on each run, so the encoded sizes
      // are repeatable. The high bits are used because the low bits of such a generator repeat
      // quickly.
      seed = seed * 1'103'515'245u + 12'345u;
      const std::uint8_t noise = static_cast<std::uint8_t>((seed >> 16) % 24);
      // No channel can overflow: red reaches at most 799 / 4 + 23 = 222, green the same, and blue
      // 1398 / 6 = 233.
      p[0] = static_cast<std::uint8_t>(x / 4 + noise);
      p[1] = static_cast<std::uint8_t>(y / 3 + noise);
      p[2] = static_cast<std::uint8_t>((x + y) / 6);
    }
  }
  const std::size_t png_size = encode_png(photo)->size();
  const std::size_t jpeg_size = encode_jpeg(photo, 88)->size();
  // The JPEG step below needs this gap: its limit of png_size - 1 must refuse the PNG and still
  // have room for the JPEG.
  ASSERT_LT(jpeg_size, png_size);

  auto as_png = paste_clipboard_image(800, 600, photo.pixels, {4, png_size, 1});
  ASSERT_TRUE(as_png);
  EXPECT_EQ(as_png->name, "imagem.png");
  EXPECT_EQ(as_png->kind, MediaKind::image);
  EXPECT_TRUE(as_png->preview);
  // One byte less than the PNG needs switches to JPEG, and the file name changes with the format.
  auto as_jpeg = paste_clipboard_image(800, 600, photo.pixels, {4, png_size - 1, 1});
  ASSERT_TRUE(as_jpeg);
  EXPECT_EQ(as_jpeg->name, "imagem.jpg");
  EXPECT_EQ(image_format_of(bytes_of(*as_jpeg->bytes)), ImageFormat::jpeg);
  EXPECT_EQ(paste_clipboard_image(800, 600, photo.pixels, {4, jpeg_size - 1, 1}).error(),
            "A imagem copiada é grande demais (máximo de 0 MB).");

  // The buffer holds 800 x 600 pixels, so a width of 801 does not match its length. The next call
  // uses sides whose byte count does not fit in 64 bits, and this must end in the same refusal.
  EXPECT_EQ(paste_clipboard_image(801, 600, photo.pixels, {}).error(), "Não consegui ler a imagem copiada.");
  EXPECT_EQ(paste_clipboard_image(0xFFFFFFFF, 0xFFFFFFFF, photo.pixels, {}).error(),
            "Não consegui ler a imagem copiada.");
  // A zero side gets the text about preparing, not the one about reading, although the buffer does
  // not match here either.
  EXPECT_EQ(paste_clipboard_image(0, 5, photo.pixels, {}).error(), "Não consegui preparar a imagem copiada.");
}

// Below 1,048,576 bytes the label counts whole KB rounded up, with 1 KB as the minimum: 1,025
// bytes give 2 KB and 1,048,575 give 1024 KB. From there on it shows MB with one decimal, so
// 1,572,864 bytes give 1,5 MB.
TEST(FileSizeLabel, KilobytesRoundedUpAndMegabytesWithACommaDecimal) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "1 KB"},          {1'025, "2 KB"},          {1'048'575, "1024 KB"},
      {1'048'576, "1,0 MB"}, {1'572'864, "1,5 MB"},    {10'485'760, "10,0 MB"},
  };
  for (auto [bytes, label] : cases) EXPECT_EQ(file_size_label(bytes), label) << bytes;
}

// A clipboard holding copied files and a picture at once.
class FilesAndPicture final : public plat::desktop::Clipboard {
 public:
  explicit FilesAndPicture(std::vector<fs::path> files) : files_(std::move(files)) {}
  plat::rt::Task<void> set_text(std::string) override { co_return; }
  plat::rt::Task<std::optional<std::string>> text() override { co_return std::nullopt; }
  plat::rt::Task<void> set_image(plat::desktop::RgbaImage) override { co_return; }
  plat::rt::Task<std::optional<plat::desktop::RgbaImage>> image() override {
    co_return plat::desktop::RgbaImage{1, 1, {1, 2, 3, 4}};
  }
  plat::rt::Task<void> set_files(std::vector<fs::path>) override { co_return; }
  // Hands out a copy, so the clipboard can be read more than once.
  plat::rt::Task<std::vector<fs::path>> files() override { co_return files_; }

 private:
  std::vector<fs::path> files_;
};

TEST(ClipboardPaste, FilesBeforeAPictureAndNothingForNothing) {
  plat::rt::testing::app();
  tegul::testing::TempDir dir;
  const fs::path file = put(dir, "copiada.png", png(30, 30));
  plat::desktop::MemoryClipboard clipboard;
  EXPECT_TRUE(std::holds_alternative<ClipboardNothing>(plat::rt::testing::run(read_clipboard(clipboard))));
  // An empty clipboard is no error for a paste; it succeeds with an empty list.
  EXPECT_TRUE(plat::rt::testing::run(paste_attachments_job(clipboard, {}))->empty());

  // 2 x 2 pixels of 4 bytes make the 16 bytes that the buffer must have.
  plat::rt::testing::run(clipboard.set_image({2, 2, std::vector<std::uint8_t>(16, 200)}));
  auto pasted = plat::rt::testing::run(paste_attachments_job(clipboard, {}));
  ASSERT_TRUE(pasted);
  ASSERT_EQ(pasted->size(), 1u);
  EXPECT_EQ((*pasted)[0].name, "imagem.png");

  plat::rt::testing::run(clipboard.set_files({file}));
  auto files = plat::rt::testing::run(paste_attachments_job(clipboard, {}));
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].name, "copiada.png");

  // This fake surely offers both kinds at once, so the result shows that read_clipboard prefers
  // files over a picture.
  FilesAndPicture both({file});
  auto content = plat::rt::testing::run(read_clipboard(both));
  ASSERT_TRUE(std::holds_alternative<ClipboardFiles>(content));
  EXPECT_EQ(std::get<ClipboardFiles>(content).paths, std::vector<fs::path>{file});
}

}  // namespace
}  // namespace tegul::media
