/*
 * Keeps the state of the dialog that chooses a screen or window to share, and makes its
 * thumbnails. Listings enter through share_picker_apply_sources, which drops whatever belonged to
 * sources now gone. share_picker_preview_requests then picks which previews to make and marks them
 * pending, capture_previews makes one, and share_picker_store_preview takes it back if it is still
 * wanted. User actions go through share_picker_update, which yields a target only when a choice is
 * confirmed. Kind 0 is a screen and kind 1 a window throughout.
 */
#include "calls/share_picker.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "i18n/tr.hpp"

namespace tegul::calls {

namespace {

using plat::capture::SourceKind;

bool listed(const SharePickerState& state, const CaptureSource& source) {
  return std::find(state.sources.begin(), state.sources.end(), source) != state.sources.end();
}

// Keeps the listing's order, so positions in the result serve both for scrolling and for moving
// the selection.
std::vector<CaptureSource> of_tab(const SharePickerState& state, std::uint8_t kind) {
  std::vector<CaptureSource> out;
  for (const auto& s : state.sources) {
    if (s.kind == kind) out.push_back(s);
  }
  return out;
}

// Never below one pixel: a frame 1 wide and 4320 high scales to a width of about 0.02, which would
// otherwise round to nothing.
std::uint32_t preview_side(double v) {
  double rounded = std::round(v);  // half away from zero
  return static_cast<std::uint32_t>(std::clamp(rounded, 1.0, 4294967295.0));
}

}  // namespace

std::vector<SourceEntry> list_screens_and_windows(const plat::capture::CapturerFactory& capturers) {
  std::vector<SourceEntry> out;
  for (SourceKind kind : {SourceKind::screen, SourceKind::window}) {
    auto capturer = capturers ? capturers(kind, false) : nullptr;
    if (!capturer) continue;
    std::size_t index = 0;
    for (auto& source : capturer->sources()) {
      // Counts titled sources too and restarts for each kind, so an untitled third screen is
      // numbered 3 whatever the others are called.
      ++index;
      std::string title = source.title;
      if (title.empty()) title = i18n::fill_placeholders(i18n::tr("Tela {index}"), {{"index", index}});
      out.push_back({std::move(title), kind == SourceKind::screen ? CaptureTarget::screen_of(source.id)
                                                                  : CaptureTarget::window_of(source.id)});
    }
  }
  return out;
}

std::vector<CaptureSource> capture_sources_of(const std::vector<SourceEntry>& listing) {
  std::vector<CaptureSource> out;
  // Targets of any other kind have no place in the picker and are left out.
  for (const auto& entry : listing) {
    if (entry.target.kind == CaptureTarget::Kind::screen) out.push_back({0, entry.target.id, entry.title});
    if (entry.target.kind == CaptureTarget::Kind::window) out.push_back({1, entry.target.id, entry.title});
  }
  return out;
}

void share_picker_apply_sources(SharePickerState& state,
                                const std::variant<std::vector<CaptureSource>, std::string>& listing) {
  state.loading = false;
  // A failed listing only sets the error: the sources, previews and selection of the last good one
  // stay.
  if (const auto* failure = std::get_if<std::string>(&listing)) {
    state.error = *failure;
    return;
  }
  const auto& fresh = std::get<std::vector<CaptureSource>>(listing);
  auto in_fresh = [&](const CaptureSource& s) { return std::find(fresh.begin(), fresh.end(), s) != fresh.end(); };
  state.error.reset();
  std::erase_if(state.previews, [&](const auto& entry) { return !in_fresh(entry.first); });
  // Taking a source out of `pending` is what makes share_picker_store_preview discard a preview
  // that arrives after its source has gone.
  std::erase_if(state.pending, [&](const CaptureSource& s) { return !in_fresh(s); });
  if (state.selected && !in_fresh(*state.selected)) {
    // The notice depends on the kind of the lost selection, so it is chosen before the reset.
    state.notice = state.selected->kind == 1 ? i18n::tr("A janela escolhida foi fechada.")
                                             : i18n::tr("A tela escolhida foi desconectada.");
    state.selected.reset();
  }
  state.sources = fresh;
  // Until the user picks a tab or a source, the tab follows the listing: screens if there are
  // some, else windows if there are some, else screens.
  if (!state.tab_chosen) {
    bool screens = std::any_of(fresh.begin(), fresh.end(), [](auto& s) { return s.kind == 0; });
    bool windows = std::any_of(fresh.begin(), fresh.end(), [](auto& s) { return s.kind == 1; });
    state.tab = screens ? 0 : windows ? 1 : 0;
  }
}

std::vector<CaptureSource> share_picker_preview_requests(SharePickerState& state) {
  // Also keeps the subtractions below from wrapping around, as the sizes are unsigned.
  if (state.pending.size() >= picker_max_pending || state.previews.size() >= picker_max_previews) return {};
  std::vector<CaptureSource> order;
  auto tab = of_tab(state, state.tab);
  // The scroll position may point past the end once the listing has shrunk. With five sources A to
  // E and D the first visible, the order becomes D, E, A, B, C, and then the other tab.
  std::size_t from = std::min(state.first_visible, tab.size());
  order.insert(order.end(), tab.begin() + static_cast<std::ptrdiff_t>(from), tab.end());
  order.insert(order.end(), tab.begin(), tab.begin() + static_cast<std::ptrdiff_t>(from));
  auto other = of_tab(state, state.tab == 0 ? 1 : 0);
  order.insert(order.end(), other.begin(), other.end());
  std::size_t room = std::min(picker_max_pending - state.pending.size(), picker_max_previews - state.previews.size());
  std::vector<CaptureSource> taken;
  for (const auto& s : order) {
    if (taken.size() >= room) break;
    // Holds for loading and failed previews too, so a failed one is not asked for again while its
    // entry remains.
    if (state.previews.contains(s)) continue;
    taken.push_back(s);
    state.pending.insert(s);
    // Marked before the work begins, so the next call does not hand out the same source twice.
    state.previews.emplace(s, PreviewLoading{});
  }
  return taken;
}

void share_picker_store_preview(SharePickerState& state, const CaptureSource& source, PreviewResult result) {
  // A result counts only if it is still awaited and its source still listed. After the previews
  // are reset nothing is pending, and a late result removes the entry instead of filling it.
  bool was_pending = state.pending.erase(source) > 0;
  if (was_pending && listed(state, source)) {
    if (auto* ready = std::get_if<PreviewReady>(&result)) {
      state.previews.insert_or_assign(source, std::move(*ready));
    } else {
      state.previews.insert_or_assign(source, PreviewFailed{std::get<std::string>(result)});
    }
  } else {
    state.previews.erase(source);
  }
}

std::string share_source_caption(const SharePickerState& state, const CaptureSource& source) {
  auto it = state.previews.find(source);
  if (source.kind == 0) {
    if (it != state.previews.end()) {
      if (const auto* ready = std::get_if<PreviewReady>(&it->second)) {
        return std::to_string(ready->source_width) + " \u00d7 " + std::to_string(ready->source_height);
      }
    }
    return i18n::tr("Tela");
  }
  if (it != state.previews.end()) {
    // A window's label travels as the text of a failed preview, see capture_previews, so this
    // shows either the label or the reason there is no picture.
    if (const auto* failed = std::get_if<PreviewFailed>(&it->second)) return failed->text;
  }
  return i18n::tr("Aplicativo");
}

std::optional<CaptureTarget> share_picker_update(SharePickerState& state, const PickerMessage& message) {
  if (const auto* tab = std::get_if<picker::Tab>(&message)) {
    state.tab = tab->kind;
    state.tab_chosen = true;
    state.first_visible = 0;
  } else if (const auto* pick = std::get_if<picker::Pick>(&message)) {
    // A click may refer to a source that a newer listing has dropped, and is then ignored.
    if (listed(state, pick->source)) {
      state.notice.reset();
      state.tab_chosen = true;
      state.tab = pick->source.kind;
      state.selected = pick->source;
    }
  } else if (const auto* move = std::get_if<picker::Move>(&message)) {
    auto tab = of_tab(state, state.tab);
    if (!tab.empty()) {
      std::int64_t position = 0;
      auto at = state.selected ? std::find(tab.begin(), tab.end(), *state.selected) : tab.end();
      // With no selection in this tab the first source is taken, whatever the step. Otherwise the
      // ends hold: in a tab of four, one step on from position 3 stays at 3.
      if (at != tab.end()) {
        position = std::clamp<std::int64_t>((at - tab.begin()) + move->step, 0, std::int64_t(tab.size()) - 1);
      }
      state.selected = tab[static_cast<std::size_t>(position)];
      state.notice.reset();
    }
  } else if (std::holds_alternative<picker::Confirm>(message)) {
    // Checked against the current listing once more, so a target that is no longer listed is never
    // returned.
    if (state.selected && listed(state, *state.selected)) {
      return state.selected->kind == 0 ? CaptureTarget::screen_of(state.selected->id)
                                       : CaptureTarget::window_of(state.selected->id);
    }
  } else if (std::holds_alternative<picker::ResetPreviews>(message)) {
    state.previews.clear();
    state.pending.clear();
  } else if (const auto* scroll = std::get_if<picker::Scroll>(&message)) {
    state.first_visible = scroll->index;
  }
  return std::nullopt;
}

PreviewReady preview_from_frame(const plat::capture::Frame& f) {
  // Fits the frame into 166 by 94 without changing its shape or enlarging it. For 1920 by 1080 the
  // width decides, with a factor of about 0.0865, and the preview is 166 by 93.
  const double s = std::min({166.0 / f.width, 94.0 / f.height, 1.0});
  const std::uint32_t pw = preview_side(f.width * s), ph = preview_side(f.height * s);
  std::vector<std::uint8_t> pixels(std::size_t(pw) * ph * 4);
  for (std::uint32_t y = 0; y < ph; ++y) {
    std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t(y) * f.height / ph);
    // Each preview pixel averages the block of source pixels it covers. At 1920 to 166, pixel 0
    // covers columns 0 to 10 and pixel 1 columns 11 to 22. At least one row and one column are
    // taken, so the division by `n` is never by zero.
    std::uint32_t y1 = std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t(y + 1) * f.height / ph));
    for (std::uint32_t x = 0; x < pw; ++x) {
      std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t(x) * f.width / pw);
      std::uint32_t x1 = std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t(x + 1) * f.width / pw));
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint32_t yy = y0; yy < y1; ++yy) {
        const std::uint8_t* row = f.data + std::size_t(yy) * f.stride;
        for (std::uint32_t xx = x0; xx < x1; ++xx) {
          // The frame stores blue first and the image wants red first, so the outer two swap
          // places. The frame's fourth byte is ignored and the result made opaque.
          sum[0] += row[xx * 4 + 2];
          sum[1] += row[xx * 4 + 1];
          sum[2] += row[xx * 4];
        }
      }
      std::uint64_t n = std::uint64_t(y1 - y0) * (x1 - x0);
      std::uint8_t* px = pixels.data() + (std::size_t(y) * pw + x) * 4;
      px[0] = static_cast<std::uint8_t>(sum[0] / n);
      px[1] = static_cast<std::uint8_t>(sum[1] / n);
      px[2] = static_cast<std::uint8_t>(sum[2] / n);
      px[3] = 255;
    }
  }
  return PreviewReady{tk::Image::from_rgba(pw, ph, std::move(pixels)), pw, ph, f.width, f.height};
}

PreviewResult capture_previews(const CaptureSource& source, const plat::capture::CapturerFactory& capturers,
                               const WindowLabel& label) {
  // A window with a label needs no capture: its text goes back in place of a picture.
  if (source.kind == 1 && label) {
    if (auto text = label(source.id)) return *text;
  }
  auto capturer = capturers ? capturers(source.kind == 0 ? SourceKind::screen : SourceKind::window, false) : nullptr;
  if (!capturer) return i18n::tr("Sem prévia");
  if (!capturer->select(source.id)) return i18n::tr("Não está mais disponível");
  std::mutex lock;
  std::optional<PreviewReady> slot;
  capturer->start([&](const plat::capture::Frame* f) {
    // An absent frame or one of unlikely size is passed over, and the loop below asks again. A
    // width or height of zero would break the scaling.
    if (f == nullptr || f->width < 1 || f->width > 7680 || f->height < 1 || f->height > 4320) return;
    std::lock_guard guard(lock);
    if (slot) return;  // the first frame wins
    // Rows must hold four bytes a pixel and the buffer every row, or the averaging would read past
    // its end. A width of 1920 needs a stride of at least 7680.
    if (f->stride < 4u * f->width || f->length < std::size_t(f->stride) * f->height) return;
    slot = preview_from_frame(*f);
  });
  // Twenty tries 30 ms apart, so a source that gives no frame holds the caller for at least 600
  // ms.
  for (int attempt = 0; attempt < 20; ++attempt) {
    capturer->capture_frame();
    {
      // Held only for this look, not through the sleep, so a frame delivered meanwhile can be
      // stored.
      std::lock_guard guard(lock);
      if (slot) return std::move(*slot);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return i18n::tr("Sem prévia");
}

}  // namespace tegul::calls
