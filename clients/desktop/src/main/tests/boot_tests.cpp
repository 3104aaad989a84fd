/*
 * Checks the start-up choices that need no running toolkit, and the limit on malloc heaps. The
 * heap test compares the allocator's own listing before and while several threads hold memory.
 */
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/boot.hpp"

namespace tegul::startup {
namespace {

using settings::GraphicsMode;
using settings::ReadingFont;

// The names must match the families exactly, since the comparison is by full text.
TEST(Boot, TheReadingFontChoosesTheDefaultFamily) {
  EXPECT_EQ(default_font_family(ReadingFont::standard), "Instrument Sans");
  EXPECT_EQ(default_font_family(ReadingFont::atkinson), "Atkinson Hyperlegible Next");
  EXPECT_EQ(default_font_family(ReadingFont::open_dyslexic), "OpenDyslexic");
}

TEST(Boot, TheMainWindowIsShownUnlessStartedHidden) {
  for (bool hidden : {false, true}) {
    const tk::window::Settings s = main_window_settings(hidden, std::nullopt);
    EXPECT_EQ(s.size.width, 1440);
    EXPECT_EQ(s.size.height, 900);
    ASSERT_TRUE(s.min_size.has_value());
    EXPECT_EQ(s.min_size->width, 800);
    EXPECT_EQ(s.min_size->height, 480);
    EXPECT_FALSE(s.max_size.has_value());
    EXPECT_EQ(s.visible, !hidden);
  }
}

TEST(Boot, TheGraphicsModeNamesTheToolkitsRenderer) {
  EXPECT_EQ(renderer_name(GraphicsMode::rich), "rich");
  EXPECT_EQ(renderer_name(GraphicsMode::light), "light");
}

// The malloc heaps the process has, as the allocator itself lists them.
int heap_count() {
  // The stream allocates this buffer and sets text and size by the time it is closed, so the
  // string is built after fclose and the buffer freed by hand.
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (out == nullptr) return -1;
  malloc_info(0, out);
  std::fclose(out);
  const std::string info(text, size);
  std::free(text);
  int heaps = 0;
  // Each heap has one such opening tag in the listing, so counting tags counts heaps.
  for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++heaps;
  return heaps;
}

// Eight threads that allocate at the same time share the heaps there are
// rather than each get one of its own.
TEST(Boot, ThreadsShareTwoHeapsAtMost) {
  limit_heaps();
  const int before = heap_count();
  ASSERT_GT(before, 0);
  constexpr int threads = 8;
  // allocated opens once all eight threads hold a block; done keeps them alive until the heaps are
  // counted, since a finished thread's heap could be reused by the next.
  std::latch allocated(threads), done(1);
  std::vector<void*> blocks(threads);
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i)
    running.emplace_back([&, i] {
      blocks[i] = std::malloc(4096);
      allocated.count_down();
      done.wait();
    });
  allocated.wait();
  const int during = heap_count();
  done.count_down();
  for (std::thread& t : running) t.join();
  for (void* block : blocks) std::free(block);
  // Heaps made before the limit was set do not go away, so a process that already had three may
  // keep three; with one before, up to two are allowed.
  EXPECT_LE(during, std::max(before, 2)) << "heaps before: " << before;
}

}  // namespace
}  // namespace tegul::startup
