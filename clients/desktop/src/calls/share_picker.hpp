#pragma once
// What can be shared and the share picker's state: the screens and windows
// of the desktop with a small live preview of each, the open tab, the
// highlighted source and the keyboard moves. The state is touched on the
// interface thread only; listing and previews block and run on the blocking
// pool.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "calls/records.hpp"
#include "capture/desktop.hpp"
#include "tk/image.hpp"

namespace tegul::calls {

// A screen (kind 0) or window (kind 1) of the picker; ordered by kind, id,
// then title, so a window whose title changed is a new source.
struct CaptureSource {
  std::uint8_t kind = 0;
  std::uint64_t id = 0;
  std::string title;
  friend auto operator<=>(const CaptureSource&, const CaptureSource&) = default;
  friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

struct PreviewReady {
  tk::Image image;
  std::uint32_t width = 0, height = 0;                // at most 166 x 94
  std::uint32_t source_width = 0, source_height = 0;  // of the captured frame
};
struct PreviewLoading {};
struct PreviewFailed {
  std::string text;
};
using SourcePreview = std::variant<PreviewLoading, PreviewReady, PreviewFailed>;
using PreviewResult = std::variant<PreviewReady, std::string>;

struct SharePickerState {
  std::vector<CaptureSource> sources;  // screens first, then windows
  std::optional<std::string> error;
  std::optional<std::string> notice;
  std::optional<CaptureSource> selected;
  std::map<CaptureSource, SourcePreview> previews;
  std::set<CaptureSource> pending;
  std::size_t first_visible = 0;
  std::uint8_t tab = 0;  // 0 screens, 1 windows
  bool loading = false;
  bool tab_chosen = false;
};

namespace picker {
struct Tab {
  std::uint8_t kind = 0;
  friend bool operator==(const Tab&, const Tab&) = default;
};
struct Pick {
  CaptureSource source;
  friend bool operator==(const Pick&, const Pick&) = default;
};
struct Move {
  std::int32_t step = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Confirm {
  friend bool operator==(const Confirm&, const Confirm&) = default;
};
struct ResetPreviews {
  friend bool operator==(const ResetPreviews&, const ResetPreviews&) = default;
};
struct Scroll {
  std::size_t index = 0;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};
}  // namespace picker
using PickerMessage =
    std::variant<picker::Tab, picker::Pick, picker::Move, picker::Confirm, picker::ResetPreviews, picker::Scroll>;

inline constexpr std::size_t picker_max_pending = 2;
inline constexpr std::size_t picker_max_previews = 64;

// The screens then the windows the desktop offers, titled ("Tela {index}"
// for a screen without a title). Never fails; an empty list when there is no
// desktop capture.
std::vector<SourceEntry> list_screens_and_windows(const plat::capture::CapturerFactory& capturers);
// The picker's form of a listing: screens and windows only.
std::vector<CaptureSource> capture_sources_of(const std::vector<SourceEntry>& listing);

void share_picker_apply_sources(SharePickerState& state, const std::variant<std::vector<CaptureSource>, std::string>& listing);
// The sources whose preview job starts now, already marked as loading.
std::vector<CaptureSource> share_picker_preview_requests(SharePickerState& state);
void share_picker_store_preview(SharePickerState& state, const CaptureSource& source, PreviewResult result);
std::string share_source_caption(const SharePickerState& state, const CaptureSource& source);
std::optional<CaptureTarget> share_picker_update(SharePickerState& state, const PickerMessage& message);

// The window's state when it cannot be previewed ("Fechada", "Minimizada"),
// from the desktop's own reading; none when it can.
using WindowLabel = std::function<std::optional<std::string>(std::uint64_t window)>;
// One preview of a source: a frame of it reduced into 166 x 94. Blocking.
PreviewResult capture_previews(const CaptureSource& source, const plat::capture::CapturerFactory& capturers,
                               const WindowLabel& label);
// The box-filtered preview of a blue-green-red-alpha frame.
PreviewReady preview_from_frame(const plat::capture::Frame& frame);

}  // namespace tegul::calls
