/*
 * Builds the chat screen's state from the saved settings, turns it back into a settings record,
 * and works out which layers have opened or closed. For the layers, a snapshot has to be taken
 * before the state changes, because a closed layer's record is gone afterwards. Comparing that
 * snapshot with the changed state starts the animations and hands each closing layer the copy it
 * goes on drawing from.
 */
#include "screens/chat/state.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "screens/chat/looks/look.hpp"
#include "screens/chat/looks/prefs.hpp"

namespace tegul::chat {

// One counter serves the whole process, so no two calls get the same number. The first call
// returns 1, which leaves 0 free to mean no revision. Relaxed order is enough because only
// uniqueness matters, not the order of other memory.
std::uint64_t next_field_revision() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

json::Time system_utc_now() {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  const auto seconds = since_epoch / 1'000'000'000;
  // Division rounds towards zero, so a time before 1970 leaves a negative remainder. It is lifted
  // into 0 to 999,999,999 and one second is taken off: -1 ns gives second -1 and 999,999,999 ns,
  // while exactly -1 s has no remainder and stays -1.
  auto nanos = since_epoch % 1'000'000'000;
  if (nanos < 0) nanos += 1'000'000'000;
  return json::Time{seconds - (since_epoch < 0 && nanos != 0 ? 1 : 0), static_cast<std::uint32_t>(nanos)};
}

ChatState chat_new(UserProfile own_user, settings::Settings settings, std::optional<std::string> theme_boot_error,
                   bool motion_allowed) {
  ChatState state;
  auto& look = settings.look;
  // The boot error counts only if it names the theme that is still saved.
  bool theme_failed = look.theme && theme_boot_error && *theme_boot_error == look.theme->hash;
  // Since the settings move into `prefs` below, a later settings_snapshot carries this cleared
  // flag too.
  if (theme_failed) look.theme->has_background = false;

  state.own_user = std::move(own_user);
  // Both lists move into fields of their own and are emptied in the settings, so `prefs` holds no
  // second copy that could go stale. settings_snapshot puts them back.
  state.pinned_conversations = std::move(settings.pinned_chats);
  for (const auto& id : settings.muted_chats) state.muted_chats.insert(id);
  settings.pinned_chats.clear();
  settings.muted_chats.clear();
  // A stored volume above 100 is cut, so 130 becomes 100.
  settings.audio.input_volume = std::min<std::uint8_t>(settings.audio.input_volume, 100);
  settings.audio.output_volume = std::min<std::uint8_t>(settings.audio.output_volume, 100);
  // `look` refers into `settings`, so neither may be read after this move; the lines below use
  // `state.prefs`.
  state.prefs = std::move(settings);
  state.theme_boot_error = std::move(theme_boot_error);
  // Needs both `prefs` and `theme_boot_error` in place.
  state.effective_accent = derive_effective_accent(state.prefs, state.theme_boot_error);
  state.layer_animations.motion_allowed = motion_allowed;
  state.entrance_queue.enabled = motion_allowed;
  // The saved background, or else the saved theme's, is read again for this screen.
  if (state.prefs.look.background) state.look.own_image.kind = BackgroundSlot::Kind::due;
  theme_background_check(state);
  return state;
}

bool layer_is_open(const ChatState& s, LayerKind kind) {
  switch (kind) {
    // Two pickers share this layer, so going straight from one to the other does not count as
    // closing it.
    case LayerKind::call_picker: return s.call_ui && (s.call_ui->share_picker || s.call_ui->camera_choices);
    case LayerKind::voice_rules: return s.room_permissions_editor.has_value();
    case LayerKind::pins: return s.pins_open;
    case LayerKind::new_group: return s.new_group.has_value();
    case LayerKind::group_dialog: return s.group_dialog.has_value();
    case LayerKind::leave_group: return s.leave_group_confirm.has_value();
    case LayerKind::join_dialog: return s.join_dialog.has_value();
    case LayerKind::channel_editor: return s.channel_editor.has_value();
    case LayerKind::crop_editor: return s.crop_session.has_value();
    case LayerKind::user_card: return s.user_card.has_value();
    case LayerKind::user_menu: return s.user_menu_open;
    case LayerKind::settings: return s.settings_section.has_value();
    case LayerKind::server_settings: return s.server_settings.has_value();
    case LayerKind::server_profile: return s.server_profile_editor.has_value();
    case LayerKind::report_dialog: return s.report_dialog.has_value();
    case LayerKind::block_dialog: return s.block_dialog.has_value();
    case LayerKind::media_viewer: return s.media_viewer.has_value();
    case LayerKind::accept_invite: return s.accept_invite.has_value();
    case LayerKind::switcher: return s.switcher.has_value();
  }
  return false;
}

namespace {

template <class T>
std::any copy_of(const std::optional<T>& record) {
  // An absent record gives an empty std::any, which a pointer any_cast reads as null.
  return record ? std::any(*record) : std::any();
}

// What the view of an open layer draws beyond the rest of the state. The
// call's pickers, the crop editor and the media viewer keep nothing.
std::any layer_content(const ChatState& s, LayerKind kind) {
  switch (kind) {
    case LayerKind::voice_rules: return copy_of(s.room_permissions_editor);
    case LayerKind::new_group: return copy_of(s.new_group);
    case LayerKind::group_dialog: return copy_of(s.group_dialog);
    case LayerKind::leave_group: return copy_of(s.leave_group_confirm);
    case LayerKind::join_dialog: return copy_of(s.join_dialog);
    case LayerKind::channel_editor: return copy_of(s.channel_editor);
    case LayerKind::user_card:
      // The card is spread over several fields, so they are bundled here. The stored type must be
      // exactly the one closing_card casts to.
      return s.user_card ? std::any(UserCardCopy{*s.user_card, s.user_card_member, s.user_card_full, s.user_card_anchor}) : std::any();
    case LayerKind::settings: return copy_of(s.settings_section);
    case LayerKind::server_settings: return copy_of(s.server_settings);
    case LayerKind::server_profile: return copy_of(s.server_profile_editor);
    case LayerKind::report_dialog: return copy_of(s.report_dialog);
    case LayerKind::block_dialog: return copy_of(s.block_dialog);
    case LayerKind::accept_invite: return copy_of(s.accept_invite);
    case LayerKind::switcher: return copy_of(s.switcher);
    case LayerKind::crop_editor: return copy_of(s.crop_session);
    case LayerKind::media_viewer: return copy_of(s.media_viewer);
    // The call picker, the pins and the user menu end here, with empty content.
    default: return {};
  }
}

}  // namespace

// The pointer leads into `layer_animations`, so it must not be kept beyond a change to the closing
// layers.
const UserCardCopy* closing_card(const ChatState& state) {
  if (state.user_card) return nullptr;
  const ClosingLayer* closing = closing_layer(state.layer_animations, LayerKind::user_card);
  return closing ? std::any_cast<UserCardCopy>(&closing->content) : nullptr;
}

// Index i stands for `layer_order[i]`, not for the enum value i; the snapshot and the sync rely on
// the same indexing.
std::array<bool, layer_kind_count> open_layers(const ChatState& state) {
  std::array<bool, layer_kind_count> open{};
  for (std::size_t i = 0; i < layer_kind_count; ++i) open[i] = layer_is_open(state, layer_order[i]);
  return open;
}

LayerSnapshot snapshot_layers(const ChatState& state) {
  LayerSnapshot snap;
  snap.open = open_layers(state);
  for (std::size_t i = 0; i < layer_kind_count; ++i) {
    // Without motion nothing closes slowly, so nothing is kept.
    if (snap.open[i] && state.layer_animations.motion_allowed) snap.content[i] = layer_content(state, layer_order[i]);
  }
  return snap;
}

void sync_layer_animations(ChatState& state, const LayerSnapshot& before) {
  for (std::size_t i = 0; i < layer_kind_count; ++i) {
    bool open = layer_is_open(state, layer_order[i]);
    // A layer that stayed open with a different record, or that opened and closed again since the
    // snapshot, starts nothing.
    if (open == before.open[i]) continue;
    if (open) {
      start_open_animation(state.layer_animations, layer_order[i]);
    } else {
      start_close_animation(state.layer_animations, ClosingLayer{layer_order[i], {}, before.content[i]});
    }
  }
}

settings::Settings settings_snapshot(const ChatState& state) {
  settings::Settings out = state.prefs;
  out.pinned_chats = state.pinned_conversations;
  out.muted_chats.assign(state.muted_chats.begin(), state.muted_chats.end());
  // Sorted so that the saved list depends only on which chats are muted, not on the set's
  // iteration order.
  std::sort(out.muted_chats.begin(), out.muted_chats.end());
  out.schema = settings::current_schema;
  return out;
}

}  // namespace tegul::chat
