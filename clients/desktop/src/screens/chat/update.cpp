#include "screens/chat/update.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/attachments.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/looks/frames.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/dialogs/menus_update.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/quiet.hpp"
#include "screens/chat/dialogs/shortcuts.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/pickers/viewer.hpp"

namespace tegul::chat {
namespace {

constexpr float new_below_reset = 240.0f;
constexpr float load_older_distance = 600.0f;

void send_draft(ChatAction& action, ChatState& s) {
  if (!s.staged_files.empty()) {
    action = send_with_attachments(s);
    return;
  }
  std::string text = expand_emoji_codes(s);
  if (text.empty() || !s.open_conversation) return;
  if (count_chars(text) > composer_chars) {
    action = send_long_message(s, std::move(text), *s.open_conversation);
    return;
  }
  std::optional<MessageId> reply;
  if (s.reply_to) reply = s.reply_to->message;
  if (!send_queue_push(s.outbox, *s.open_conversation, std::move(text), reply)) return;
  s.draft.clear();
  s.reply_to.reset();
  entrance_add_item(s.entrance_queue, EntranceKind::pending, s.outbox.entries.back().local_id);
}

void escape(ChatAction& action, ChatState& s) {
  if (s.full_screen && s.call_ui && s.call_ui->stage_open && s.open_conversation == s.call_ui->channel) {
    s.full_screen = false;
    action = {ActionTag::set_full_screen, false};
    return;
  }
  if (close_top_layer(s, action)) return;
  if (s.message_menu) {
    s.message_menu.reset();
  } else if (s.details_toggle) {
    s.details_toggle.reset();
  } else if (s.editing) {
    s.editing.reset();
  } else {
    s.reply_to.reset();
  }
}

void step(ChatAction& action, ChatState& s, std::int64_t delta, Instant now) {
  if (!s.switcher) {
    if (delta == -1 && !s.picker_open && !s.editing && s.draft.empty()) {
      ChatShortcut edit_last;
      edit_last.kind = ChatShortcut::Kind::edit_last;
      action = shortcut_update(s, edit_last, now);
    }
    // With the picker open the step moves its highlight a row up or down.
    if (s.picker_open) {
      using Limits = std::numeric_limits<std::int32_t>;
      auto rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(delta, Limits::min(), Limits::max()));
      action = picker_update(s, picker_move(0, rows));
    }
    return;
  }
  auto rows = static_cast<std::int64_t>(switcher_row_count(s));
  if (rows == 0) return;
  s.switcher->selected = std::clamp<std::int64_t>(s.switcher->selected + delta, 0, rows - 1);
  // The chosen row may lie beyond the part of the list in view.
  action = {ActionTag::reveal_switcher_row, static_cast<std::uint8_t>(s.switcher->selected)};
}

}  // namespace

bool any_overlay_open(const ChatState& s) {
  for (auto kind : layer_order) {
    if (layer_is_open(s, kind)) return true;
  }
  return s.attach_menu_open || s.picker_open || s.status_menu_open || s.sign_out_confirm || s.shortcut_list_open ||
         s.blocked_list_open || s.server_menu || s.conversation_menu || s.friend_menu || s.message_menu ||
         s.delete_confirm || s.mute_dialog || s.feedback_dialog || s.forward_dialog || s.seen_by_message ||
         s.invite_dialog || s.inbox_open || s.leave_group_confirm || s.kick_confirm || s.leave_confirm ||
         s.add_friend_dialog || s.theme_store.live_preview || s.look.reset_confirm;
}

ChatAction save_settings(const ChatState& state, ActionTag tag) {
  return {tag, SettingsBox{std::make_shared<const settings::Settings>(settings_snapshot(state))}};
}

namespace {

// The pointer moving onto another row of a list whose rows read the hover
// from the state themselves: the feed's message rows (from their models) and
// the channel list's entries (through the list's key, read again), while no
// channel is dragged. The same for what the feed's rows alone show and the
// feed names when touched: a message's menu opening or closing, and the
// animation clock's tick while all it moves are the feed's GIFs.
bool moves_hover_alone(const ChatState& s, const ChatMessage& m) {
  switch (m.tag) {
    case MessageTag::hover_message:
    case MessageTag::toggle_message_menu:
    case MessageTag::close_message_menu: return true;
    case MessageTag::drag_over:
    case MessageTag::drag_leave: return !s.channel_drag;
    case MessageTag::gif_picker: {
      const auto* box = m.get<GifBox>();
      return box && *box && (*box)->kind == GifMessage::Kind::tick && clock_moves_feed_alone(s);
    }
    default: return false;
  }
}

}  // namespace

ChatAction chat_update(ChatState& state, ChatMessage message, Instant now) {
  LayerSnapshot before = snapshot_layers(state);
  // What changes the switcher or an open settings page alone leaves the
  // screen beneath as it was, and so does a hover that the rows read
  // themselves (see the screen's view), or a dialog's or the media viewer's
  // own record changed alone, which the screen beneath does not read; the
  // same for the picker, whose popup and the composer's buttons read the
  // state again when the kept screen is touched.
  const bool picker_alone = changes_picker_alone(message);
  const bool hover_alone = moves_hover_alone(state, message) || changes_delete_confirm_alone(state, message) ||
                           changes_viewer_alone(state, message) || picker_alone;
  const std::uint64_t revision = state.screen_revision;
  const bool server_settings_shown = state.server_settings.has_value();
  const bool viewer_shown = state.media_viewer.has_value();
  if (!hover_alone && !changes_switcher_alone(message.tag) && !changes_server_settings_alone(state, message) &&
      !changes_settings_alone(state, message))
    ++state.screen_revision;
  if (message.tag == MessageTag::react || message.tag == MessageTag::pin ||
      message.tag == MessageTag::forward_message) {
    state.message_menu.reset();
  }
  ChatAction action;
  chat_update_match(action, state, message, now);
  // Escape closes one thing a press: when that was the server settings or
  // the media viewer, the screen beneath is as it was under them.
  if (message.tag == MessageTag::escape && ((server_settings_shown && !state.server_settings) ||
                                            (viewer_shown && !state.media_viewer)))
    state.screen_revision = revision;
  sync_layer_animations(state, before);
  if (state.unread_divider && state.open_conversation != state.unread_divider->channel) state.unread_divider.reset();
  if (hover_alone) state.hover_alone_at = state.screen_revision;
  if (picker_alone) ++state.picker_revision;
  return action;
}

ChatOutcome chat_update_outcome(ChatState& state, ChatMessage message, Instant now) {
  const bool quiet = may_change_nothing(message);
  const QuietFields before = quiet ? quiet_fields(state) : QuietFields{};
  const std::uint64_t revision = state.screen_revision;
  // With no settings page open the screen tells the time by the minute.
  const auto by_minute = [](const ChatState& s) { return !s.settings_section && !s.server_settings; };
  const bool minutes = by_minute(state);
  ChatOutcome out{chat_update(state, std::move(message), now), false};
  // The read marks sent are kept only so that each is sent once.
  const bool asks_nothing_shown = out.action.is_nothing() || out.action.tag == ActionTag::mark_read;
  const bool same = quiet && asks_nothing_shown && quiet_fields(state) == before;
  // Whatever else changed, the screen built again shows the clock as it is now.
  const bool clock_kept = keep_shown_clock(state);
  // The minute turned as a message that changes a layer or the hover alone
  // came: the screen beneath shows the new time only when built again, and
  // the ticks after it find the time as shown. (A settings page, open
  // before or after, tells the time by the second: the next tick shows it.)
  if (!clock_kept && minutes && by_minute(state) && state.screen_revision == revision) ++state.screen_revision;
  out.screen_kept = same && clock_kept;
  out.unchanged = out.screen_kept && out.action.is_nothing();
  // A message that changed nothing shown (a tick that found nothing due, a
  // report of a list's place) leaves the screen's revision, so that what
  // changes a layer alone after it (the media viewer opening, the row a
  // wheel turn brought under the pointer lit) still finds the screen beneath
  // as it was built.
  if (out.screen_kept) state.screen_revision = revision;
  return out;
}

void chat_update_match(ChatAction& action, ChatState& state, ChatMessage& message, Instant now) {
  if (update_feed_and_composer(action, state, message, now)) return;
  if (update_message_actions(action, state, message)) return;
  if (update_settings_and_account(action, state, message)) return;
  if (update_channel_editor(action, state, message)) return;
  if (update_lists_and_dialogs(action, state, message, now)) return;
  if (update_menus_and_crop(action, state, message, now)) return;
  if (update_dialogs_and_server_settings(action, state, message, now)) return;
  update_subviews(action, state, message, now);
}

bool update_feed_and_composer(ChatAction& action, ChatState& s, ChatMessage& m, Instant now) {
  switch (m.tag) {
    case MessageTag::feed_scrolled: {
      const auto& d = m.arg<TwoFloats>();
      s.feed_bottom_distance = d.first;
      if (d.first <= new_below_reset) s.new_below_count = 0;
      ChatAction read = mark_read_request(s);
      ChatAction older = d.second <= load_older_distance ? request_older_messages(s) : ChatAction{};
      action = batch_of({std::move(read), std::move(older)});
      return true;
    }
    case MessageTag::members_scrolled: s.members_scroll = m.arg<float>(); return true;
    case MessageTag::highlight_shown:
      if (s.highlighted_message == m.arg<MessageId>()) s.highlighted_message.reset();
      return true;
    case MessageTag::clear_return_marker: s.return_marker.reset(); return true;
    case MessageTag::set_return_marker:
      if (s.open_conversation) {
        s.return_marker = std::pair{*s.open_conversation, m.arg<MessageId>()};
      } else {
        s.return_marker.reset();
      }
      return true;
    case MessageTag::jump_to_bottom:
      s.feed_bottom_distance = 0;
      s.new_below_count = 0;
      action = {ActionTag::scroll_feed_to_end, {}};
      return true;
    case MessageTag::file_drag:
      if (m.arg<bool>()) {
        if (s.file_drag_depth < std::numeric_limits<std::uint64_t>::max()) ++s.file_drag_depth;
        if (s.open_conversation && !s.uploading && !any_overlay_open(s)) s.drop_zone_shown = true;
      } else {
        s.file_drag_depth = 0;
        s.drop_zone_shown = false;
      }
      return true;
    case MessageTag::window_focus:
      s.window_focused = m.arg<bool>();
      action = mark_open_channel_read(s);
      return true;
    case MessageTag::typing_sweep: {
      Instant at = m.arg<Instant>();
      for (auto it = s.typing.begin(); it != s.typing.end();) {
        std::erase_if(it->second, [&](const TypingEntry& t) { return t.expires <= at; });
        it = it->second.empty() ? s.typing.erase(it) : std::next(it);
      }
      return true;
    }
    case MessageTag::frame: chat_frame(s, m.arg<Instant>()); return true;
    case MessageTag::find_bar: action = find_bar_update(s, std::move(m.arg<FindBarMessage>())); return true;
    case MessageTag::draft_changed:
      s.draft = truncate_chars(m.arg<std::string>(), draft_chars);
      action = send_typing(s, now);
      return true;
    case MessageTag::set_draft:
      s.draft = std::move(m.arg<std::string>());
      action = {ActionTag::focus_composer, {}};
      return true;
    case MessageTag::send: send_draft(action, s); return true;
    case MessageTag::retry_outbox: outbox_retry_failed(s.outbox, m.arg<std::uint64_t>()); return true;
    case MessageTag::discard_outbox: outbox_discard_failed(s.outbox, m.arg<std::uint64_t>()); return true;
    case MessageTag::toggle_attach_menu: s.attach_menu_open = !s.attach_menu_open; return true;
    case MessageTag::open_attachment_picker:
      s.attach_menu_open = false;
      action = open_attachment_picker(s);
      return true;
    case MessageTag::paste_attachment:
      s.attach_menu_open = false;
      action = paste_clipboard_attachment(s);
      return true;
    case MessageTag::drop_file: action = attach_dropped_file(s, std::move(m.arg<std::string>())); return true;
    case MessageTag::remove_attachment: remove_pending_attachment(s, m.arg<std::uint64_t>()); return true;
    case MessageTag::open_viewer: action = open_viewer_at_attachment(s, m.arg<Id>()); return true;
    case MessageTag::open_viewer_single: action = open_viewer_single(s, m.arg<UserProfile>()); return true;
    case MessageTag::screen_clip:
      s.attach_menu_open = false;
      action = {ActionTag::open_screen_clip, {}};
      return true;
    case MessageTag::escape: escape(action, s); return true;
    case MessageTag::step: step(action, s, m.arg<std::int64_t>(), now); return true;
    case MessageTag::picker: action = picker_update(s, m.arg<PickerMessage>()); return true;
    case MessageTag::key: {
      if (auto* viewer = m.get<ViewerMessage>()) {
        action = viewer_update(s, std::move(*viewer));
        return true;
      }
      // The picker's step key moves its highlight sideways while the media
      // viewer is closed; every other key is the viewer's.
      const auto& key = m.arg<KeyPress>();
      if (key.named != KeyPress::Named::picker_step || s.media_viewer || !s.picker_open) {
        action = viewer_key(s, key);
      } else if (key.direction != 2) {
        action = picker_update(s, picker_move(key.direction == 0 ? -1 : 1, 0));
      }
      return true;
    }
    case MessageTag::shortcut: action = shortcut_update(s, m.arg<ChatShortcut>(), now); return true;
    case MessageTag::push_to_talk: {
      const auto& key = m.arg<KeyPress>();
      auto configured = s.prefs.audio.push_to_talk;
      if (configured && s.call_ui && push_to_talk_key_matches(*configured, key)) {
        action = {ActionTag::call_command, CallCommand{3, std::nullopt, key.pressed}};
      }
      return true;
    }
    default: return false;
  }
}

bool update_message_actions(ChatAction& action, ChatState& s, ChatMessage& m) {
  auto open_message = [&](MessageId id) { return message_in_open_channel(s, id); };
  auto can_moderate = [&] {
    return s.selected_server && is_guild_owner(s, *s.selected_server, records::role_permission::moderate_messages);
  };
  switch (m.tag) {
    case MessageTag::hover_message: s.hovered_message = m.arg<std::optional<MessageId>>(); return true;
    case MessageTag::reply_to: {
      s.message_menu.reset();
      if (const Message* msg = open_message(m.arg<MessageId>())) {
        s.reply_to = ReplyTarget{msg->author.display_name, truncate_chars(msg->content, 80), msg->id};
      }
      return true;
    }
    case MessageTag::cancel_reply: s.reply_to.reset(); return true;
    case MessageTag::react: {
      const auto& p = m.arg<MessageText>();
      const Message* msg = open_message(p.message);
      if (!msg) return true;
      bool mine = std::any_of(msg->reactions.begin(), msg->reactions.end(),
                              [&](const records::Reaction& r) { return r.emoji == p.text && r.me; });
      if (!mine) entrance_add_message(s.entrance_queue, p.message, p.text);
      action = {ActionTag::react, ReactPayload{!mine, *s.open_conversation, p.message, p.text}};
      return true;
    }
    case MessageTag::pin: {
      const Message* msg = open_message(m.arg<MessageId>());
      if (!msg) return true;
      const Channel* channel = find_channel_by_id(s, *s.open_conversation);
      bool private_talk = channel && (channel->channel_type == records::ChannelType::direct ||
                                      channel->channel_type == records::ChannelType::group);
      if (private_talk || can_moderate()) {
        action = {ActionTag::pin, PinPayload{*s.open_conversation, msg->id, !msg->pinned}};
      }
      return true;
    }
    case MessageTag::toggle_message_menu: {
      MessageId id = m.arg<MessageId>();
      if (s.message_menu == id) {
        s.message_menu.reset();
      } else if (open_message(id)) {
        s.message_menu = id;
        if (s.layer_animations.motion_allowed) s.layer_animations.standalone = {LayerKind::pins, std::nullopt, 0.0f};
      }
      return true;
    }
    case MessageTag::close_message_menu: s.message_menu.reset(); return true;
    case MessageTag::copy_message: {
      s.message_menu.reset();
      if (const Message* msg = open_message(m.arg<MessageId>())) action = {ActionTag::copy_text, msg->content};
      return true;
    }
    case MessageTag::start_edit: {
      s.message_menu.reset();
      const Message* msg = open_message(m.arg<MessageId>());
      if (msg && msg->author.id == s.own_user.id) {
        s.editing = EditingMessage{msg->content, msg->id};
        action = {ActionTag::focus_edit, {}};
      }
      return true;
    }
    case MessageTag::edit_text:
      if (s.editing) s.editing->text = truncate_chars(m.arg<std::string>(), composer_chars);
      return true;
    case MessageTag::submit_edit: {
      auto editing = std::exchange(s.editing, std::nullopt);
      if (!editing || !s.open_conversation) return true;
      const Message* msg = open_message(editing->message);
      std::string_view text = trim(editing->text);
      if (text.empty() || (msg && text == msg->content)) return true;
      if (!msg) return true;
      s.edit_sent = EditPayload{*s.open_conversation, msg->id, std::string(text)};
      action = {ActionTag::edit_message, *s.edit_sent};
      return true;
    }
    case MessageTag::delete_message: {
      s.message_menu.reset();
      const Message* msg = open_message(m.arg<MessageId>());
      if (msg && (msg->author.id == s.own_user.id || can_moderate())) {
        action = {ActionTag::delete_message, MessageRef{*s.open_conversation, msg->id}};
      }
      return true;
    }
    case MessageTag::toggle_pins: {
      if (!s.open_conversation) {
        s.pins_open = false;
        return true;
      }
      const Channel* channel = find_channel_by_id(s, *s.open_conversation);
      bool home_direct = s.home_selected && !s.selected_server && channel && channel->channel_type == records::ChannelType::direct;
      if (home_direct && s.side_panel_fits) {
        // The pinned messages of a direct conversation are a tab of its details panel.
        if (s.prefs.show_members && s.details_tab == 2) {
          s.details_tab = 0;
        } else {
          set_side_panel(s, 2, action);
        }
        return true;
      }
      s.pins_open = !s.pins_open;
      if (s.pins_open) {
        s.pin_requests.erase(*s.open_conversation);
        action = {ActionTag::fetch_pins, *s.open_conversation};
      }
      return true;
    }
    case MessageTag::reload_pins:
      if (s.pins_open && s.open_conversation) {
        s.pin_requests.erase(*s.open_conversation);
        action = {ActionTag::fetch_pins, *s.open_conversation};
      }
      return true;
    case MessageTag::forward_message: action = open_forward_dialog(s, m.arg<MessageId>()); return true;
    default: return false;
  }
}

}  // namespace tegul::chat
