/*
 * Handles the look settings: the theme, the background picture, their options and the picture made
 * for the size shown. look_update changes the state for a message and returns the work that
 * follows, such as a file pick, a save or applying the theme; results come back as further
 * messages. Generation counters tell a current answer from one that has been overtaken, which is
 * then dropped. The user's own background and the theme's image each have a slot whose kind says
 * how far the picture has come, and a ready own image is shown before the theme's.
 */
#include "screens/chat/looks/look.hpp"

#include <algorithm>
#include <cmath>

#include "media/cover.hpp"
#include "models/profile.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/looks/prefs.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using Kind = LookMessage::Kind;
using Slot = BackgroundSlot::Kind;

// Bounds that set_option and adjust_background clamp to: glass in percent, blur in pixels.
constexpr std::uint8_t glass_min = 60;
constexpr std::uint8_t glass_max = 100;
constexpr std::uint8_t blur_max = 20;

ChatAction look_task(LookTask task) { return {ActionTag::run_look_task, std::move(task)}; }

// Apply the theme (only when the theme changed), save the settings, apply the look.
ChatAction look_saved_actions(const ChatState& s, bool theme_changed,
                              const settings::AppliedTheme* palettes = nullptr) {
  ActionList list;
  if (theme_changed) list.push_back(look_task({LookTask::Kind::apply_theme, 0, nullptr, palettes}));
  ChatAction save = save_settings(s);
  // Taken out before the save action is moved into the list, so apply_look works with the same
  // settings that are being saved.
  auto settings = save.as<SettingsBox>().settings;
  list.push_back(std::move(save));
  list.push_back(look_task({LookTask::Kind::apply_look, 0, std::move(settings)}));
  return {ActionTag::batch, std::move(list)};
}

ChatAction pick(ChatState& s, PendingPick kind) {
  // One pick at a time: while an answer is awaited, a second request does nothing.
  if (s.look.pending_pick != PendingPick::none) return {};
  // The answer must carry this number, so a reply to an earlier pick is recognised as stale.
  ++s.look.pick_generation;
  s.look.pending_pick = kind;
  auto task = kind == PendingPick::theme ? LookTask::Kind::pick_theme : LookTask::Kind::pick_background;
  return look_task({task, s.look.pick_generation, nullptr});
}

// Abandons the pending pick: its answer, whether a picked file or a store
// download, is now stale, so the store's download ends with it.
void drop_pick(ChatState& s) {
  ++s.look.pick_generation;
  s.look.pending_pick = PendingPick::none;
  s.theme_store.download.reset();
}

// The stored error counts just for the theme it names; one left by another theme does not mark the
// present one as failed.
bool theme_failed(const ChatState& s) {
  const auto& theme = s.prefs.look.theme;
  return theme && s.theme_boot_error == theme->hash;
}

void recompute_accent(ChatState& s) { s.effective_accent = derive_effective_accent(s.prefs, s.theme_boot_error); }

// Works on a copy and compares it with the current record, so a control that ends up at the same
// value causes no save.
ChatAction adjust_background(ChatState& s, std::uint8_t option, double value) {
  auto& background = s.prefs.look.background;
  if (!background) return {};
  settings::SavedBackground next = *background;
  if (option == 0) next.fit = static_cast<settings::BackgroundFit>(static_cast<std::uint8_t>(value));
  // A value that is not finite falls back to 0.3, since clamping cannot bring NaN into range.
  if (option == 1) next.opacity = std::isfinite(value) ? static_cast<float>(std::clamp(value, 0.0, 0.5)) : 0.3f;
  if (option == 2) next.blur_px = static_cast<std::uint8_t>(std::clamp(value, 0.0, double(blur_max)));
  if (next.fit == background->fit && next.opacity == background->opacity && next.blur_px == background->blur_px) {
    return {};
  }
  background = next;
  // Each step of a dragged slider raises the number, and save_due is honoured for the newest
  // alone: of steps 5, 6 and 7, the 7 saves.
  ++s.look.background_generation;
  return look_task({LookTask::Kind::save_later, s.look.background_generation, nullptr});
}

// An unchanged value returns an empty action, so setting an option to what it already is starts no
// save.
template <class T>
ChatAction set_and_save(ChatState& s, T& field, T value) {
  if (field == value) return {};
  field = value;
  return save_settings(s);
}

ChatAction set_option(ChatState& s, std::uint8_t option, double value) {
  auto& look = s.prefs.look;
  switch (option) {
    case 0:
    case 1:
    case 2: return adjust_background(s, option, value);
    case 3: return set_and_save(s, look.animate, value != 0);
    // The value is held between 60 and 100 and loses its fraction: 45 becomes 60 and 87.6 becomes
    // 87. One that is not finite becomes 60.
    case 4: {
      double clamped = std::isfinite(value) ? std::clamp(value, double(glass_min), double(glass_max)) : glass_min;
      return set_and_save(s, look.glass_pct, static_cast<std::uint8_t>(clamped));
    }
    case 5: return set_and_save(s, look.animate_unfocused, value != 0);
    case 6: return set_and_save(s, look.chat_overlay, value != 0);
    default: return {};
  }
}

ChatAction theme_loaded(ChatState& s, LookMessage& m) {
  auto& look = s.look;
  // An answer is taken just while this very pick is pending; after a removal, a reset or a cancel
  // it is ignored.
  if (m.generation != look.pick_generation || look.pending_pick != PendingPick::theme) return {};
  look.pending_pick = PendingPick::none;
  s.theme_store.download.reset();  // a store theme arrives here like a picked file
  // A refusal changes nothing else on the page: its notice, at the page's
  // top, is brought into sight.
  const auto refused = [&](std::string text) {
    look.notice = LookNotice{LookNotice::Kind::theme_failed, std::move(text), 0};
    return look_task({LookTask::Kind::scroll_to_top, 0, nullptr});
  };
  if (!m.theme) return refused(std::move(m.text));
  LoadedTheme& loaded = *m.theme;
  // The last point that can refuse, placed before the first write to the preferences, so a refused
  // theme leaves the previous one in force.
  const settings::AppliedTheme* palettes = settings::theme_intern_applied(loaded.record.hash, loaded.palettes.theme);
  if (!palettes) return refused(models::escape_display_name(loaded.record.name));
  // Recorded from the picture really loaded, because theme_background_check later decides by this
  // flag whether the theme has an image to prepare.
  loaded.record.has_background = static_cast<bool>(loaded.background);
  s.prefs.look.theme = loaded.record;
  // Cleared before theme_background_check and recompute_accent, which both read it; loading again
  // a theme that had failed would otherwise still count as failed.
  s.theme_boot_error.reset();
  // The slot is filled first, and theme_background_check empties it again when the user has a
  // background of their own.
  look.theme_image = loaded.background ? BackgroundSlot{Slot::ready, std::move(loaded.background), {}} : BackgroundSlot{};
  theme_background_check(s);
  // The returned save is dropped on purpose, as the actions at the end save all settings together.
  // Going through set_option applies the glass limits to the theme's value as well.
  if (loaded.glass_pct) set_option(s, 4, *loaded.glass_pct);
  if (loaded.density) s.prefs.density = *loaded.density;
  recompute_accent(s);
  const auto adjusted = static_cast<std::uint32_t>(loaded.palettes.adjustments.size());
  look.notice.reset();
  if (adjusted > 0) look.notice = LookNotice{LookNotice::Kind::colors_adjusted, {}, adjusted};
  return look_saved_actions(s, true, palettes);
}

// A result is matched by what it was made for, the background record or the theme's hash, and not
// by a number. If that choice has changed since, or the slot is no longer being prepared, the
// result is dropped.
void apply_render_result(ChatState& s, const LookMessage& m) {
  BackgroundSlot* slot = nullptr;
  if (m.for_background && s.prefs.look.background == m.for_background) slot = &s.look.own_image;
  if (m.for_theme && s.prefs.look.theme && s.prefs.look.theme->hash == *m.for_theme) slot = &s.look.theme_image;
  if (!slot || slot->kind != Slot::preparing) return;
  if (m.image) {
    *slot = {Slot::ready, m.image, {}};
  } else {
    *slot = {Slot::failed, {}, m.text};
  }
}

std::uint32_t round_up_32(std::uint32_t side) { return side == 0 ? 32 : (side + 31) / 32 * 32; }

}  // namespace

// The result points into the state, so it must not be kept across a change of the slots. High
// contrast shows no picture at all.
const BackgroundSlot* shown_background_slot(const ChatState& s) {
  if (s.prefs.high_contrast) return nullptr;
  for (const BackgroundSlot* slot : {&s.look.own_image, &s.look.theme_image})
    if (slot->kind == Slot::ready && slot->picture) return slot;
  return nullptr;
}

// The background shown plays when it is an animation whose frames move.
bool look_animation_plays(const ChatState& s) {
  const auto& prefs = s.prefs;
  if (!prefs.look.animate || (!s.window_focused && !prefs.look.animate_unfocused)) return false;
  if (!s.layer_animations.motion_allowed || prefs.graphics != settings::GraphicsMode::rich || prefs.reduce_motion) {
    return false;
  }
  const BackgroundSlot* shown = shown_background_slot(s);
  if (!shown || shown->picture.frames.size() < 2) return false;
  // If every frame lasts 0 ms there is no time to advance by, so the picture counts as still.
  return std::ranges::any_of(shown->picture.frames, [](const BackgroundFrame& f) { return f.duration_ms > 0; });
}

std::size_t background_frame_at(const std::vector<BackgroundFrame>& frames, std::uint64_t clock_ms) {
  std::vector<std::uint32_t> durations;
  durations.reserve(frames.size());
  for (const BackgroundFrame& f : frames) durations.push_back(f.duration_ms);
  return animation_frame_index(durations, clock_ms);
}


// Keeps the theme's image just while it can be shown: no own background, a theme that has an image
// and has not failed. Call it after changing any of these.
void theme_background_check(ChatState& s) {
  const auto& look = s.prefs.look;
  if (look.background || !look.theme || !look.theme->has_background || theme_failed(s)) {
    s.look.theme_image = {};
    return;
  }
  // Just an empty slot becomes due, so an image that is ready, being prepared or failed is not
  // started over.
  if (s.look.theme_image.kind == Slot::none) s.look.theme_image.kind = Slot::due;
}

ChatAction look_update(ChatState& s, LookMessage m) {
  auto& look = s.look;
  switch (m.kind) {
    case Kind::pick_theme: return pick(s, PendingPick::theme);
    case Kind::pick_background: return pick(s, PendingPick::background);
    case Kind::pick_cancelled:
      // A cancel from an earlier pick must not end the one now pending.
      if (m.generation == look.pick_generation) look.pending_pick = PendingPick::none;
      return {};
    case Kind::theme_loaded: return theme_loaded(s, m);
    case Kind::background_loaded:
      if (m.generation != look.pick_generation || look.pending_pick != PendingPick::background) return {};
      look.pending_pick = PendingPick::none;
      if (!m.background) {
        look.notice = LookNotice{LookNotice::Kind::background_failed, std::move(m.text), 0};
        return {};
      }
      s.prefs.look.background = m.background->record;
      look.own_image = {Slot::ready, std::move(m.background->image), {}};
      // Makes a delayed save from the previous background's sliders stale, so it cannot reset the
      // new picture's slot to due.
      ++look.background_generation;
      theme_background_check(s);
      look.notice.reset();
      return look_saved_actions(s, false);
    case Kind::render_done: apply_render_result(s, m); return {};
    case Kind::remove_theme:
      // Runs before the check for a theme, so a pending pick or download ends even when there is
      // nothing to remove.
      drop_pick(s);
      if (!s.prefs.look.theme) return {};
      s.prefs.look.theme.reset();
      look.notice.reset();
      look.theme_image = {};
      recompute_accent(s);
      return look_saved_actions(s, true);
    case Kind::remove_background:
      drop_pick(s);
      if (!s.prefs.look.background) return {};
      s.prefs.look.background.reset();
      look.notice.reset();
      look.own_image = {};
      // With the own background gone, the theme's image may be wanted again and becomes due here.
      theme_background_check(s);
      return look_saved_actions(s, false);
    case Kind::set_option: return set_option(s, m.option, m.value);
    case Kind::save_due:
      if (m.generation != look.background_generation || !s.prefs.look.background) return {};
      // The picture held was made before the options changed; marking the slot due drops it so
      // that it is prepared again.
      look.own_image = {Slot::due, {}, {}};
      return save_settings(s);
    case Kind::ask_reset:
      if (s.prefs.look.theme || s.prefs.look.background) look.reset_confirm = true;
      return {};
    case Kind::cancel_reset: look.reset_confirm = false; return {};
    case Kind::confirm_reset:
      // Takes effect just after ask_reset, which raises the flag when there is a theme or a
      // background to remove.
      if (!look.reset_confirm) return {};
      look.reset_confirm = false;
      drop_pick(s);
      look.notice.reset();
      s.prefs.look.theme.reset();
      s.prefs.look.background.reset();
      look.theme_image = {};
      look.own_image = {};
      recompute_accent(s);
      return look_saved_actions(s, true);
    case Kind::scroll_to_top: return look_task({LookTask::Kind::scroll_to_top, 0, nullptr});
    case Kind::dismiss_notice: look.notice.reset(); return {};
    case Kind::show_notice: look.notice = LookNotice{LookNotice::Kind::info, std::move(m.text), 0}; return {};
    case Kind::shown_size: look.shown_size = std::pair{m.width, m.height}; return {};
    case Kind::render_finished:
      // The end of another render leaves the running one marked.
      if (look.render_in_progress == m.generation) look.render_in_progress.reset();
      return {};
    case Kind::frame_tick:
      if (look_animation_plays(s)) media::animation_clock_tick(look.animation_clock, m.frame_time);
      return {};
  }
  return {};
}

// Packs the state the look depends on into bytes and hashes them with fixed keys, so equal state
// gives an equal number. State that should count as a change has to be added here. The words go in
// with the machine's own byte order, so the result suits comparison within the program, not
// storage.
std::uint64_t look_fingerprint(const ChatState& s) {
  std::string bytes;
  auto word = [&](std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
  const auto& theme = s.prefs.look.theme;
  word(theme ? 1 : 0);
  if (theme) bytes += theme->hash;
  const BackgroundSlot& own = s.look.own_image;
  const BackgroundSlot& themed = s.look.theme_image;
  const BackgroundSlot* shown = own.kind == Slot::ready ? &own : themed.kind == Slot::ready ? &themed : nullptr;
  // Zero stands for no picture, so ids are shifted by one: a picture with id 0 is written as 1.
  word(shown && shown->picture ? shown->picture.still->id + 1 : 0);
  // A picture made for the size shown lands in the live slot while the
  // render runs; the view follows when it ends.
  word(s.look.render_generation);
  word(s.look.render_in_progress ? 1 : 0);
  word(s.look.notice ? static_cast<std::uint64_t>(s.look.notice->kind) + 1 : 0);
  bytes.push_back(s.look.reset_confirm ? '\1' : '\0');
  bytes.push_back(static_cast<char>(s.look.pending_pick));
  return siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, bytes);
}

// Decides whether a still picture needs rendering for the size shown and, if so, records it as
// started before handing out the job. Calling it again with the same state therefore returns
// nothing.
std::optional<CoverJob> background_render_due(ChatState& s) {
  auto& look = s.look;
  // One render runs at a time; the next can be given out once render_finished has cleared the
  // mark.
  if (!look.shown_size || look.render_in_progress) return std::nullopt;
  const BackgroundSlot* source = shown_background_slot(s);
  // Only a still picture is made for the size shown; an animation's frames are drawn as they are.
  if (!source || !source->picture.live || !source->picture.frames.empty()) return std::nullopt;
  const BackgroundPicture& picture = source->picture;
  const auto fit = picture.keep_proportions ? theme::BackgroundFit::contain : theme::BackgroundFit::cover;
  const auto [shown_width, shown_height] = *look.shown_size;
  if (media::cover_slot_is_current(media::CoverSource{picture.still, fit, picture.live}, shown_width, shown_height)) {
    return std::nullopt;
  }
  // The rounded sides are what the request is remembered by, so shown sizes that round alike do
  // not each cause a render.
  const std::uint32_t width = media::round_up32(shown_width);
  const std::uint32_t height = media::round_up32(shown_height);
  // A render that left the slot as it was is not asked for again.
  const auto made = std::tuple{picture.still->id, width, height};
  if (look.rendered == made) return std::nullopt;
  look.rendered = made;
  // The same number goes into the job and into the state, and render_finished has to bring it back
  // to free the mark.
  look.render_in_progress = ++look.render_generation;
  return CoverJob{picture.still, picture.live, fit, look.render_generation, width, height};
}

}  // namespace tegul::chat
