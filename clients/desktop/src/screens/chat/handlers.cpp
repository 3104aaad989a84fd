#include "screens/chat/handlers.hpp"

#include "screens/chat/looks/account.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/dialogs/shortcuts.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/text.hpp"
#include "models/unicode.hpp"

namespace tegul::chat {

ChatAction locate_message(ChatState& state, MessageId id) {
  if (!state.open_conversation) return {};
  state.scroll_target = id;
  if (message_in_open_channel(state, id)) {
    state.highlighted_message = id;
    return {ActionTag::reveal_message, MessageRef{*state.open_conversation, id}};
  }
  // The page that ends with it: its answer highlights it, or says it is gone.
  return {ActionTag::fetch_around, MessageRef{*state.open_conversation, id}};
}

ChatAction mark_read_request(ChatState& state) {
  if (!state.open_conversation) return {};
  const Channel* channel = find_channel_by_id(state, *state.open_conversation);
  if (!channel || channel->channel_type == records::ChannelType::group) return {};
  auto tree = state.messages.find(*state.open_conversation);
  if (tree == state.messages.end() || tree->second.empty()) return {};
  bool receipts = !state.own_profile || state.own_profile->read_receipts;
  MarkRead mark{*state.open_conversation, tree->second.rbegin()->first, receipts};
  // Every scroll step and focus change lands here: the service hears of a
  // mark once.
  auto sent = state.read_marks_sent.find(mark.conversation);
  if (sent != state.read_marks_sent.end() && sent->second == std::pair{mark.message, mark.publish}) return {};
  return read_mark_sent(state, std::move(mark));
}

ChatAction read_mark_sent(ChatState& state, MarkRead mark) {
  auto [sent, first] = state.read_marks_sent.try_emplace(mark.conversation, mark.message, mark.publish);
  if (!first) {
    // The service moves its mark to whatever it is sent: once the newest
    // message is deleted, the one before it would take the reader back.
    if (sent->second.first > mark.message) return {};
    sent->second = {mark.message, mark.publish};
  }
  return {ActionTag::mark_read, std::move(mark)};
}

ChatAction request_older_messages(ChatState& state) {
  if (!state.open_conversation) return {};
  const Id& conv = *state.open_conversation;
  if (state.history_in_flight.contains(conv) || state.history_complete.contains(conv)) return {};
  auto tree = state.messages.find(conv);
  if (tree == state.messages.end() || tree->second.empty()) return {};
  state.history_in_flight.insert(conv);
  return {ActionTag::load_older, MessageRef{conv, tree->second.begin()->first}};
}

namespace {

// Closes an open layer of the layer loop: one of the call's two pickers
// per press.
void close_layer(ChatState& s, LayerKind kind) {
  switch (kind) {
    case LayerKind::call_picker:
      if (s.call_ui->share_picker) s.call_ui->share_picker.reset();
      else s.call_ui->camera_choices.reset();
      return;
    case LayerKind::voice_rules: s.room_permissions_editor.reset(); return;
    case LayerKind::pins: s.pins_open = false; return;
    case LayerKind::new_group: s.new_group.reset(); return;
    case LayerKind::group_dialog: s.group_dialog.reset(); return;
    case LayerKind::leave_group: s.leave_group_confirm.reset(); return;
    case LayerKind::join_dialog: s.join_dialog.reset(); return;
    case LayerKind::channel_editor: s.channel_editor.reset(); return;
    case LayerKind::crop_editor: s.crop_session.reset(); return;
    case LayerKind::user_card: close_user_card(s); return;
    case LayerKind::user_menu: s.user_menu_open = false; return;
    case LayerKind::settings:
      s.settings_section.reset();
      forget_account_secrets(s);
      return;
    case LayerKind::server_settings: s.server_settings.reset(); return;
    case LayerKind::server_profile: s.server_profile_editor.reset(); return;
    case LayerKind::report_dialog: s.report_dialog.reset(); return;
    case LayerKind::block_dialog: s.block_dialog.reset(); return;
    case LayerKind::media_viewer: s.media_viewer.reset(); return;
    case LayerKind::accept_invite: s.accept_invite.reset(); return;
    case LayerKind::switcher: s.switcher.reset(); return;
  }
}

}  // namespace

bool close_top_layer(ChatState& s, ChatAction& action) {
  auto close_flag = [](bool& flag) { return std::exchange(flag, false); };
  auto close_opt = [](auto& opt) {
    bool was = opt.has_value();
    opt.reset();
    return was;
  };
  // The dialogs the root view draws above every layer, the topmost first.
  if (close_flag(s.shortcut_list_open) || close_opt(s.theme_store.live_preview) ||
      close_flag(s.look.reset_confirm) || close_flag(s.sign_out_confirm)) {
    return true;
  }
  if (!s.staged_files.empty() && !s.uploading) {
    s.staged_files.clear();
    s.attachments_shown = false;
    return true;
  }
  // The GIF viewer closes before the picker that holds it.
  if (close_gif_viewer(s)) return true;
  if (close_opt(s.seen_by_message) ||
      (s.server_settings && close_opt(s.server_settings->pending_role_delete)) ||
      close_opt(s.account_dialogs.end_session_confirm) || close_opt(s.delete_confirm) || close_opt(s.forward_dialog)) {
    return true;
  }
  if (close_opt(s.add_friend_dialog)) return true;  // what was typed stays for the next opening
  // The account dialogs over the settings, in the order they are drawn.
  if (s.username_form && !(s.own_profile && s.own_profile->needs_username)) {
    s.username_form.reset();
    return true;
  }
  if (close_account_dialog(s)) return true;
  if (close_flag(s.account_dialogs.export_details_open) || close_opt(s.licences_filter)) return true;
  if (s.settings_section && close_flag(s.blocked_list_open)) return true;
  if (close_opt(s.leave_confirm) || close_opt(s.kick_confirm) || close_flag(s.group_rename_active) ||
      close_opt(s.mute_dialog) || close_opt(s.invite_dialog) || close_opt(s.feedback_dialog)) {
    return true;
  }
  // The picker and the attach menu open beside the composer, beneath the dialogs.
  if (close_flag(s.attach_menu_open) || close_flag(s.picker_open)) return true;
  if (close_flag(s.status_menu_open)) return true;
  // The layers of the layer loop, the one drawn on top first.
  for (auto kind = layer_order.rbegin(); kind != layer_order.rend(); ++kind) {
    if (layer_is_open(s, *kind)) {
      close_layer(s, *kind);
      return true;
    }
  }
  // The notifications panel lies beneath the layers, over the screen.
  if (close_flag(s.inbox_open)) return true;
  if (close_opt(s.find_bar) || close_flag(s.blocked_list_open)) return true;
  if (close_opt(s.server_menu) || close_opt(s.conversation_menu) || close_opt(s.friend_menu)) return true;
  if (close_call_overlay(s)) return true;
  if (s.prefs.call_layout == settings::CallLayout::stage) {
    s.prefs.call_layout = settings::CallLayout::side;
    s.call_stage_preview.reset();
    if (s.prefs.call_layout_sticky) action = save_settings(s);
    return true;
  }
  return false;
}

void set_side_panel(ChatState& state, std::uint8_t tab, ChatAction& action) {
  if (tab > 2) return;
  state.details_tab = tab;
  ActionList actions;
  if (!state.prefs.show_members) {
    state.prefs.show_members = true;
    actions.push_back(save_settings(state));
  }
  if (tab == 2 && state.open_conversation) {
    state.pins.erase(*state.open_conversation);
    state.pin_requests.erase(*state.open_conversation);
    actions.push_back({ActionTag::fetch_pins, *state.open_conversation});
  }
  action = batch_of(std::move(actions));
}

bool is_guild_owner(const ChatState& state, const Id& server, std::uint32_t permission) {
  for (const auto& g : state.servers) {
    if (g.id == server && g.owner_id == state.own_user.id) return true;
  }
  auto it = state.server_permissions.find(server);
  return it != state.server_permissions.end() && (it->second & permission) == permission;
}

const records::Guild* selected_guild(const ChatState& state) {
  if (!state.selected_server) return nullptr;
  for (const records::Guild& g : state.servers)
    if (g.id == *state.selected_server) return &g;
  return nullptr;
}

std::string normalize_channel_name(std::string_view text) {
  const std::string lower = models::to_lower(text);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    const char32_t c = models::next_scalar(lower, pos);
    if (c == U'-' || models::is_white_space(c)) {
      if (out.empty() || out.back() != '-') out += '-';
      continue;
    }
    out.append(lower, start, pos - start);
  }
  return out;
}

std::size_t message_char_limit(const ChatState& state) { return plugin_message_char_limit(state.installed_plugins); }

}  // namespace tegul::chat
