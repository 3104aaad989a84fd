/*
 * Runs the real network from the background module. A photo checks that the mask separates person
 * from background, wrong input checks the error texts, and small hand-worked vectors check the
 * mask arithmetic without any network. The last test opens the module directly by its path, to see
 * that its texts follow the program's language and that unsuitable files are refused.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "calls/background/background.hpp"
#include "calls/background/background_module.hpp"
#include "calls/background/segmenter.hpp"
#include "config/program_module.hpp"
#include "env.hpp"
#include "i18n/language.hpp"

namespace tegul::calls {
namespace {

// Needs TEGUL_SOURCE_DIR to be set and a picture of at least 256 x 256. The conversion puts the
// bytes in R, G, B, A order, as run reads them, and each row copied is 256 * 4 = 1024 bytes.
std::vector<std::uint8_t> photo() {
  QImage image(QString::fromStdString(std::string(std::getenv("TEGUL_SOURCE_DIR")) +
                                      "/clients/desktop/src/calls/background/tests/data/astronaut.png"));
  image = image.convertToFormat(QImage::Format_RGBA8888);
  std::vector<std::uint8_t> rgba(model_input_bytes);
  for (int y = 0; y < 256; ++y) std::memcpy(rgba.data() + y * 1024, image.constScanLine(y), 1024);
  return rgba;
}

// The right and bottom edges are left out, so the face's box, 85 to 140 by 25 to 80, averages 55 *
// 55 = 3025 cells. The box must not be empty, as its area is the divisor.
double mean(const Mask& mask, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += mask[y * 256 + x];
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

TEST(Segmenter, TheMaskCoversThePersonAndNotTheBackground) {
  auto segmenter = segmenter_load();
  ASSERT_TRUE(segmenter.has_value()) << "scripts/setup makes the model";
  auto mask = (*segmenter)->run(photo());
  ASSERT_TRUE(mask.has_value());
  ASSERT_EQ(mask->size(), mask_cells);
  EXPECT_GT(mean(*mask, 85, 25, 140, 80), 200) << "the face";
  EXPECT_GT(mean(*mask, 40, 130, 120, 220), 200) << "the suit";
  EXPECT_LT(mean(*mask, 0, 0, 25, 80), 50) << "the flag";
  EXPECT_LT(mean(*mask, 200, 10, 250, 90), 50) << "the shuttle";
}

TEST(Segmenter, AWrongSizedFrameOrModelFails) {
  auto segmenter = segmenter_load();
  ASSERT_TRUE(segmenter.has_value());
  // One byte too few and one too many: run accepts the exact size alone and checks it before it
  // reads a pixel.
  for (std::size_t n : {model_input_bytes - 1, model_input_bytes + 1}) {
    std::vector<std::uint8_t> frame(n, 0);
    auto mask = (*segmenter)->run(frame);
    ASSERT_FALSE(mask.has_value());
    EXPECT_EQ(mask.error(), "O efeito de fundo parou de funcionar.");
  }
  std::vector<std::uint8_t> junk{1, 2, 3, 4};
  auto broken = segmenter_load_bytes(junk);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "Não consegui ligar o efeito de fundo.");
}

TEST(Segmenter, OutputValuesAndSmoothing) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> out{0.5f, 1.0f, 7.0f, 0.0f, -3.0f, nan};
  // 0.5 * 255 = 127.5 is truncated to 127. 7 is limited to 1 and gives 255, -3 is limited to 0,
  // and not a number gives 0.
  EXPECT_EQ(mask_from_output(out), (Mask{127, 255, 255, 0, 0, 0}));
  EXPECT_EQ(smooth_masks({}, {9, 9}), (Mask{9, 9})) << "the first mask is kept";
  // The weights are 96 and 160 out of 256: 255 * 96 / 256 = 95.6 gives 95, and 255 * 160 / 256 =
  // 159.4 gives 159. They add up to 256, so a cell that stays at 77 does not drift.
  EXPECT_EQ(smooth_masks({255, 0, 77}, {0, 255, 77}), (Mask{95, 159, 77}));
}

// The module beside this test's own file, opened as the program opens its own.
TEST(BackgroundModule, SpeaksTheProgramsLanguageAndFailsClearlyWithoutAModule) {
  // The destructor puts Portuguese back even when an ASSERT leaves the test early; the other tests
  // compare Portuguese texts.
  struct English {
    English() { i18n::set_current_language(i18n::Language::en); }
    ~English() { i18n::set_current_language(i18n::Language::pt_br); }
  } english;
  const auto file = config::beside_program(background_module_file);
  ASSERT_FALSE(file.empty());
  auto module = load_background_module(file);
  ASSERT_TRUE(module) << module.error();
  std::vector<std::uint8_t> junk{1, 2, 3, 4};
  auto broken = (*module)->load_bytes(junk);
  ASSERT_FALSE(broken);
  // This text is made inside the module, so English here shows that the lent translation follows
  // the program's current language.
  EXPECT_EQ(broken.error(), "Couldn't turn on the background effect.");
  auto segmenter = (*module)->load();
  ASSERT_TRUE(segmenter) << segmenter.error();
  auto stopped = (*segmenter)->run(junk);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "The background effect stopped working.");

  testing::TempDir dir;
  testing::write_file(dir / "tegul_background.so", "isto não é um módulo\n");
  // In order: an empty path, two relative ones, a file that does not exist, a text file under the
  // module's name, and a genuine library that lacks the module's entry point.
  for (const std::filesystem::path& refused_file :
       {std::filesystem::path(), std::filesystem::path("tegul_background.so"), std::filesystem::relative(file),
        dir / "nenhum.so", dir / "tegul_background.so", std::filesystem::path("/lib/x86_64-linux-gnu/libm.so.6")}) {
    auto refused = load_background_module(refused_file);
    ASSERT_FALSE(refused) << refused_file;
    EXPECT_EQ(refused.error(), "Couldn't turn on the background effect.") << refused_file;
  }
}

}  // namespace
}  // namespace tegul::calls
