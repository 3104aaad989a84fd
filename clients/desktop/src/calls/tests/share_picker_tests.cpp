/*
 * Checks the share picker without a real desktop: its state is driven by listings, user messages
 * and preview results, and its capturers are replaced by ones with fixed sources. A listing is
 * either a vector of sources or an error text. Previews go through two steps, a request that marks
 * the source as pending and a store that is accepted only while it is pending, so the tests call
 * them in that order.
 */
#include <gtest/gtest.h>

#include "calls/share_picker.hpp"

namespace tegul::calls {
namespace {

// The first value is the kind, 0 for a screen and 1 for a window, the same numbers the picker uses
// for its tabs.
CaptureSource screen(std::uint64_t id, std::string title = "") { return {0, id, std::move(title)}; }
CaptureSource window(std::uint64_t id, std::string title) { return {1, id, std::move(title)}; }
using Listing = std::variant<std::vector<CaptureSource>, std::string>;

// A capturer that lists fixed sources and gives one frame of a size.
struct StillCapturer final : plat::capture::DesktopCapturer {
  std::vector<plat::capture::Source> listed;
  std::uint32_t w = 1920, h = 1080;
  std::vector<std::uint8_t> pixels;
  std::function<void(const plat::capture::Frame*)> on_frame;
  std::vector<plat::capture::Source> sources() override { return listed; }
  // Fails for an id that is not listed, which is how a source that has disappeared is played out
  // below.
  bool select(std::uint64_t id) override {
    return std::any_of(listed.begin(), listed.end(), [&](auto& s) { return s.id == id; });
  }
  // Must run before capture_frame, which calls the stored function directly and would throw if it
  // were empty.
  void start(std::function<void(const plat::capture::Frame*)> f) override { on_frame = std::move(f); }
  void capture_frame() override {
    pixels.assign(std::size_t(w) * h * 4, 0);
    // Each pixel has four bytes in blue, green, red order, so offset 2 is red; the preview test
    // relies on this to see the channels swapped.
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = 200;  // red
    plat::capture::Frame frame{pixels.data(), pixels.size(), w * 4, w, h};
    on_frame(&frame);
  }
};

TEST(SharePicker, ScreensWithoutTitlesAreNumberedByKind) {
  auto capturers = [](plat::capture::SourceKind kind, bool) -> std::unique_ptr<plat::capture::DesktopCapturer> {
    auto c = std::make_unique<StillCapturer>();
    if (kind == plat::capture::SourceKind::screen) c->listed = {{1, "Esquerda"}, {2, ""}, {3, "Direita"}};
    else c->listed = {{40, "Editor"}};
    return c;
  };
  auto listing = list_screens_and_windows(capturers);
  ASSERT_EQ(listing.size(), 4u);
  EXPECT_EQ(listing[1].title, "Tela 2");
  EXPECT_EQ(listing[1].target, CaptureTarget::screen_of(2));
  // Windows come after the screens, so the only window has index 3, behind three screens.
  EXPECT_EQ(listing[3].target, CaptureTarget::window_of(40));
  EXPECT_TRUE(list_screens_and_windows([](auto, bool) { return nullptr; }).empty()) << "no desktop capture: empty";
}

TEST(SharePicker, TheTabFollowsTheListingUntilChosenAndVanishedSelectionsAreNoticed) {
  SharePickerState s;
  share_picker_apply_sources(s, Listing(std::vector{window(5, "Editor")}));
  EXPECT_EQ(s.tab, 1) << "only windows: the windows tab";
  // Picking a source also fixes the tab, so later listings no longer move it.
  share_picker_update(s, picker::Pick{window(5, "Editor")});
  EXPECT_TRUE(s.tab_chosen);
  // Window 5 is missing from this listing: its selection is cleared and a notice set, while the
  // windows tab stays although it is now empty.
  share_picker_apply_sources(s, Listing(std::vector{screen(1)}));
  EXPECT_EQ(s.tab, 1) << "a chosen tab stays";
  EXPECT_EQ(s.notice, "A janela escolhida foi fechada.");
  EXPECT_FALSE(s.selected.has_value());
  EXPECT_EQ(share_picker_update(s, picker::Confirm{}), std::nullopt);
  // An error text replaces only the error; the sources of the last good listing remain.
  share_picker_apply_sources(s, Listing(std::string("falhou")));
  EXPECT_EQ(s.error, "falhou");
  EXPECT_EQ(s.sources, std::vector{screen(1)}) << "the previous list stays";
}

TEST(SharePicker, PreviewRequestsStartFromTheVisibleTileAndRespectTheLimits) {
  SharePickerState s;
  std::vector<CaptureSource> eight;
  for (std::uint64_t i = 0; i < 8; ++i) eight.push_back(screen(i, "s" + std::to_string(i)));
  share_picker_apply_sources(s, Listing(eight));
  share_picker_update(s, picker::Scroll{5});
  // Scrolled to index 5, the requests begin there and stop at two, so eight[7] has to wait.
  EXPECT_EQ(share_picker_preview_requests(s), (std::vector{eight[5], eight[6]}));
  EXPECT_TRUE(share_picker_preview_requests(s).empty()) << "two pending";
  // Frees one of the two pending places without storing a preview, as if that request had ended.
  s.pending.erase(eight[5]);
  // Ids from 100 up are not in the listing, so these entries fill the cache without answering for
  // a listed source.
  for (std::uint64_t i = 100; s.previews.size() < 63; ++i) s.previews.emplace(screen(i), PreviewFailed{"x"});
  EXPECT_EQ(share_picker_preview_requests(s).size(), 1u) << "one pending and 63 cached";
}

TEST(SharePicker, PreviewsAreKeptForTheSameSourceAndDroppedAfterAReset) {
  SharePickerState s;
  share_picker_apply_sources(s, Listing(std::vector{window(5, "Editor"), window(6, "Antes")}));
  auto asked = share_picker_preview_requests(s);
  ASSERT_EQ(asked.size(), 2u);
  // A text instead of a picture is a failed preview, and the tile shows that text as its caption.
  share_picker_store_preview(s, window(5, "Editor"), PreviewResult(std::string("Minimizada")));
  EXPECT_EQ(share_source_caption(s, window(5, "Editor")), "Minimizada");
  // The reset also forgets what was pending, so the result for window 6 stored next finds no
  // request and is dropped.
  share_picker_update(s, picker::ResetPreviews{});
  share_picker_store_preview(s, window(6, "Antes"), PreviewResult(std::string("tarde")));
  EXPECT_FALSE(s.previews.contains(window(6, "Antes"))) << "a late result is discarded";
  EXPECT_EQ(share_source_caption(s, window(6, "Antes")), "Aplicativo");
  // Called for its side effect: it marks the sources as pending again, without which the next
  // store would be discarded too.
  share_picker_preview_requests(s);
  share_picker_store_preview(s, window(5, "Editor"), PreviewResult(std::string("Minimizada")));
  share_picker_apply_sources(s, Listing(std::vector{window(5, "Editor"), window(6, "Depois")}));
  EXPECT_TRUE(s.previews.contains(window(5, "Editor"))) << "same window, same title";
  EXPECT_FALSE(s.previews.contains(window(6, "Antes"))) << "a changed title is a new source";
}

TEST(SharePicker, MovesStayInTheTabAndConfirmGivesTheTarget) {
  SharePickerState s;
  share_picker_apply_sources(s, Listing(std::vector{screen(1), screen(2), window(9, "J")}));
  share_picker_update(s, picker::Move{-3});
  EXPECT_EQ(s.selected, screen(1)) << "no selection: the first";
  share_picker_update(s, picker::Move{1});
  // Screen 2 is the last in its tab, so this move neither wraps round to screen 1 nor crosses over
  // to the window.
  share_picker_update(s, picker::Move{1});
  EXPECT_EQ(s.selected, screen(2)) << "the last stays selected";
  EXPECT_EQ(share_picker_update(s, picker::Confirm{}), CaptureTarget::screen_of(2));
  share_picker_update(s, picker::Pick{window(9, "J")});
  EXPECT_EQ(share_picker_update(s, picker::Confirm{}), CaptureTarget::window_of(9));
  share_picker_update(s, picker::Pick{window(10, "ninguém")});
  EXPECT_EQ(s.selected, window(9, "J")) << "an unlisted source is ignored";
}

TEST(SharePicker, APreviewIsTheBoxAverageInsideItsFrameAndTheCaptionShowsTheSize) {
  auto capturers = [](plat::capture::SourceKind, bool) -> std::unique_ptr<plat::capture::DesktopCapturer> {
    auto c = std::make_unique<StillCapturer>();
    c->listed = {{1, ""}, {2, "Pequena"}};
    return c;
  };
  auto big = capture_previews(screen(1), capturers, nullptr);
  ASSERT_TRUE(std::holds_alternative<PreviewReady>(big));
  const auto& ready = std::get<PreviewReady>(big);
  // 1920 × 1080 fitted to a width of 166 gives a height of 166 × 1080 / 1920 = 93.4, cut to 93.
  EXPECT_EQ(ready.width, 166u);
  EXPECT_EQ(ready.height, 93u);
  EXPECT_EQ(ready.image.bytes()[0], 200) << "blue-green-red frames give red first";
  SharePickerState s;
  share_picker_apply_sources(s, Listing(std::vector{screen(1)}));
  // Marks the screen as pending so that the store below is accepted; the caption then gives the
  // size of the source, not the 166 × 93 of the preview.
  share_picker_preview_requests(s);
  share_picker_store_preview(s, screen(1), big);
  EXPECT_EQ(share_source_caption(s, screen(1)), "1920 \u00d7 1080");

  std::uint8_t small_px[100 * 50 * 4] = {};
  // The row length is 400 bytes, 100 pixels of 4 bytes.
  auto small = preview_from_frame({small_px, sizeof small_px, 400, 100, 50});
  EXPECT_EQ(small.width, 100u) << "never enlarged";
  EXPECT_EQ(small.height, 50u);
  // The last argument may give a reason why a window has no picture; that reason is returned as
  // the preview's text.
  EXPECT_EQ(std::get<std::string>(capture_previews(window(2, "Pequena"), capturers,
                                                   [](std::uint64_t) { return std::optional<std::string>("Minimizada"); })),
            "Minimizada");
  // No capturer lists id 77, so select fails; a factory that gives no capturer at all leads to the
  // other text, "Sem prévia".
  EXPECT_EQ(std::get<std::string>(capture_previews(window(77, "Sumiu"), capturers, nullptr)), "Não está mais disponível");
  EXPECT_EQ(std::get<std::string>(capture_previews(screen(1), [](auto, bool) { return nullptr; }, nullptr)), "Sem prévia");
}

}  // namespace
}  // namespace tegul::calls
