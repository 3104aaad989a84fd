#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include "themes/resources.hpp"
#include "ui/icons.hpp"

namespace tegul::ui {
namespace {

TEST(WindowIcon, EveryCollectionGivesItsSquareLogo) {
  std::vector<std::vector<std::uint8_t>> pixels;
  for (std::uint8_t collection = 0; collection <= 6; ++collection) {
    const auto icon = window_icon_for_collection(collection);
    ASSERT_TRUE(icon) << int(collection);
    EXPECT_EQ(icon->width, 256u);
    EXPECT_EQ(icon->height, 256u);
    ASSERT_EQ(icon->rgba->size(), 256u * 256u * 4u);
    pixels.push_back(*icon->rgba);
  }
  // Each collection has its own picture.
  for (std::size_t i = 1; i < pixels.size(); ++i) EXPECT_NE(pixels[i], pixels[0]) << i;
  // A stored value beyond the collections is the built-in icon.
  const auto beyond = window_icon_for_collection(9);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(*beyond->rgba, pixels[0]);
  // The small icons ride along for the title bar, task bar and switcher.
  const auto mare = window_icon_for_collection(2);
  ASSERT_TRUE(mare);
  std::vector<std::uint32_t> sizes;
  for (const auto& other : mare->other_sizes) sizes.push_back(other.width);
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 20, 24, 32, 40, 48}));
}

// A built-in picture as Qt's own reader decodes it.
QImage qt_decoded(const themes::EncodedImage& picture) {
  QByteArray bytes = QByteArray::fromRawData(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

std::vector<std::uint8_t> pixels_of(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < rgba.height(); ++y)
    out.insert(out.end(), rgba.constScanLine(y), rgba.constScanLine(y) + std::size_t(rgba.width()) * 4);
  return out;
}

TEST(BrandIcons, EveryBuiltInPictureHasThePixelsQtReads) {
  for (std::uint8_t collection = 0; collection <= 6; ++collection) {
    for (const themes::EncodedImage& logo : themes::logo_handles(collection)) {
      const QImage ours = logo_picture(collection, static_cast<int>(logo.width));
      ASSERT_EQ(ours.width(), static_cast<int>(logo.width)) << int(collection);
      EXPECT_EQ(pixels_of(ours), pixels_of(qt_decoded(logo))) << int(collection) << " logo " << logo.width;
    }
    for (const themes::EncodedImage& icon : themes::icon_handles(collection)) {
      const auto ours = brand_icon_image(collection, icon.width);
      ASSERT_TRUE(ours) << int(collection) << " icon " << icon.width;
      EXPECT_EQ(ours->rgba, pixels_of(qt_decoded(icon))) << int(collection) << " icon " << icon.width;
    }
  }
}

// Whether making the window icon and a logo opened the folder.
bool looked_into(const std::filesystem::path& folder) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_ACCESS) < 0) return true;
  const bool made = window_icon_for_collection(3) && logo_picture(5, 100).width() == 100;
  alignas(inotify_event) char events[4096];
  const ssize_t read = ::read(watch, events, sizeof events);
  ::close(watch);
  return !made || read > 0;
}

// The window icon is made before the first frame: nothing of it looks
// through the installed image plug-ins, which Qt's reader does on its first
// read of any format. Checked in a process started afresh (Qt looks through
// them once per process), with a plug-ins folder of its own that no other
// process reads.
TEST(WindowIcon, IsMadeWithoutLookingThroughTheImagePlugins) {
  namespace fs = std::filesystem;
  const char* given = std::getenv("TEGUL_TEST_PLUGINS");
  const fs::path plugins =
      given ? fs::path(given) : fs::temp_directory_path() / ("tegul-icon-plugins-" + std::to_string(::getpid()));
  fs::create_directories(plugins / "imageformats");
  ::setenv("TEGUL_TEST_PLUGINS", plugins.c_str(), 1);
  ::setenv("QT_PLUGIN_PATH", plugins.c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(looked_into(plugins / "imageformats") ? 1 : 0), ::testing::ExitedWithCode(0), "")
      << "the image plug-ins' folder was read";
  ::unsetenv("QT_PLUGIN_PATH");
  ::unsetenv("TEGUL_TEST_PLUGINS");
  fs::remove_all(plugins);
}

TEST(BrandIcons, TheSmallFileIsTheFirstLargeEnough) {
  struct Case {
    std::uint32_t wanted, file;
  };
  for (const Case& c : {Case{0, 16}, Case{16, 16}, Case{17, 20}, Case{18, 20}, Case{32, 32}, Case{36, 40}, Case{40, 40},
                        Case{41, 48}, Case{64, 48}})
    EXPECT_EQ(brand_icon_size(c.wanted), c.file) << c.wanted;
  const auto icon = brand_icon_image(3, 36);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 40u);
  EXPECT_EQ(icon->rgba.size(), 40u * 40u * 4u);
  EXPECT_NE(brand_icon_image(4, 36)->rgba, icon->rgba);
  EXPECT_EQ(brand_icon_image(9, 24)->rgba, brand_icon_image(0, 24)->rgba);  // beyond 6: the built-in icon
}

TEST(BrandIcons, NativeBitsAreBgraWithAWordAlignedEmptyMask) {
  for (std::uint32_t size : {16u, 20u, 32u, 48u}) {
    const auto rgba = brand_icon_image(0, size);
    const auto bits = native_icon_bits(0, size);
    ASSERT_TRUE(rgba && bits);
    ASSERT_EQ(bits->bgra.size(), rgba->rgba.size());
    // A pixel of the face's middle: red and blue swapped, green and alpha kept.
    const std::size_t p = (std::size_t(size / 2) * size + size / 2) * 4;
    EXPECT_EQ(bits->bgra[p], rgba->rgba[p + 2]);
    EXPECT_EQ(bits->bgra[p + 1], rgba->rgba[p + 1]);
    EXPECT_EQ(bits->bgra[p + 2], rgba->rgba[p]);
    EXPECT_EQ(bits->bgra[p + 3], rgba->rgba[p + 3]);
    const std::size_t row = (size + 15) / 16 * 2;  // 2 bytes for 16, 4 for 20 and 32, 6 for 48
    EXPECT_EQ(bits->mask, std::vector<std::uint8_t>(row * size, 0)) << size;
  }
}

}  // namespace
}  // namespace tegul::ui
