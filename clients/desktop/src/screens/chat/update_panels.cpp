// The chat update's settings, account, channel editor, list and dialog
// messages.
#include <algorithm>
#include <limits>

#include "screens/chat/looks/account.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/servers/channel_drag.hpp"
#include "screens/chat/servers/admin.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/dialogs/menus.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/people/own.hpp"
#include "screens/chat/people/people.hpp"
#include "screens/chat/looks/prefs.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/servers/select_guild.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"
#include "config/url.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"

namespace tegul::chat {
namespace {

// Stores the whole text first and cuts it in place afterwards, so the limit holds for the stored
// value however long the typed or pasted text was.
void cut_into(std::string& field, std::string text, std::size_t limit) {
  field = std::move(text);
  cut_chars(field, limit);
}

// Asks about the server on screen, so the answer is false when none is selected. A true answer
// also tells the caller that selected_server holds a value and may be dereferenced.
bool is_manager(const ChatState& s) {
  return s.selected_server && is_guild_owner(s, *s.selected_server, records::role_permission::manage_channels);
}

// Asks about a given server instead of the selected one. The channel editor remembers the server
// it was opened for, and the selection may have changed by the time it is submitted.
bool manages_channels_of(const ChatState& s, const Id& server) {
  return is_guild_owner(s, server, records::role_permission::manage_channels);
}

// The channel among the selected server's own channels; none for a channel
// of another server.
const Channel* selected_server_channel(const ChatState& s, const Id& channel) {
  // No selected server and a server whose channels are not held both give null, so callers need a
  // single check.
  if (!s.selected_server) return nullptr;
  auto list = s.server_channels.find(*s.selected_server);
  if (list == s.server_channels.end()) return nullptr;
  auto it = std::find_if(list->second.begin(), list->second.end(), [&](const Channel& c) { return c.id == channel; });
  // The pointer leads into the list kept in server_channels, so it is good only until that list
  // changes. A caller that needs the channel for longer must copy the fields, as edit_channel
  // does.
  return it == list->second.end() ? nullptr : &*it;
}

void close_people_popovers(ChatState& s) {
  s.user_menu_open = false;
  close_user_card(s);
}

// The counter is unsigned, so taking one from zero would wrap to the largest value. Zero therefore
// stays zero.
void count_down(std::uint32_t& seconds) {
  if (seconds > 0) --seconds;
}

// Ends a press on a channel row. If the pointer went over another row or the end zone, the press
// was a move; otherwise it was a plain click and acts by channel type. A click folds or unfolds a
// category, shows a voice room and issues a call command for it, and opens any other channel.
void drop_channel(ChatAction& action, ChatState& s) {
  // Taken out of the state before anything else, so each path below ends the drag and a second
  // drop finds nothing to do.
  auto drag = std::exchange(s.channel_drag, std::nullopt);
  if (!drag) return;
  // The drag cases set this flag but do not set it back. Going from row A to row B and back to A
  // still counts as a move, not as a click.
  if (drag->moved) {
    action = drop_moved_channel(s, *drag);
    return;
  }
  // The channel may have disappeared while the button was held; the click is then ignored.
  const Channel* channel = find_channel_by_id(s, drag->dragged);
  if (!channel) return;
  switch (channel->channel_type) {
    case records::ChannelType::category:
      // erase returns how many entries it removed. One means the category was collapsed and is now
      // open; zero means it was open, so its id is added and it collapses.
      if (!s.collapsed_categories.erase(channel->id)) s.collapsed_categories.insert(channel->id);
      return;
    case records::ChannelType::voice:
      s.open_conversation = channel->id;
      action = {ActionTag::call_command, CallCommand{0, channel->id, false}};
      return;
    default: action = open_channel(s, channel->id); return;
  }
}

}  // namespace

// The preference cases change s.prefs in place and then call save, which builds its action from
// the state as it stands, so the change has to come first. save also replaces the whole action, so
// a case that needs a second request must use a batch or a combined tag. Cases that only alter the
// state leave the action as it came.
bool update_settings_and_account(ChatAction& action, ChatState& s, ChatMessage& m) {
  auto& p = s.prefs;
  auto save = [&] { action = save_settings(s); };
  switch (m.tag) {
    case MessageTag::density:
      // A settings write is asked for only when set_enum answers true; otherwise the message
      // counts as handled and no action is set.
      if (set_enum(p.density, m.arg<std::uint8_t>(), 3)) save();
      return true;
    case MessageTag::rich_graphics:
      p.graphics = m.arg<bool>() ? settings::GraphicsMode::rich : settings::GraphicsMode::light;
      save();
      return true;
    case MessageTag::language: {
      // 255 follows the system; either way the texts change at once.
      const std::uint8_t value = m.arg<std::uint8_t>();
      // A byte that is neither the follow marker nor a known language is dropped before the cast
      // below. If language_count were 2, then 0, 1 and 255 would pass and 2 would be ignored.
      if (value != i18n::follow_system && value >= i18n::language_count) return true;
      if (value == i18n::follow_system) {
        // An empty preference records the wish to follow the system, not the language this
        // resolves to today, so a later change of the system language can still take effect.
        p.language.reset();
      } else {
        p.language = static_cast<settings::Language>(value);
      }
      const settings::Language now = i18n::resolve_language(value);
      // Must be read before the switch on the next line, because translate_again needs the
      // language the notice was written in.
      const std::uint8_t before = i18n::current_language();
      i18n::set_current_language(now);
      // A notice on screen follows the language when it is one of ours whole.
      if (s.notice) {
        // An empty result means the notice could not be translated again, and its text then stays
        // as it is.
        if (auto again = i18n::translate_again(*s.notice, before)) s.notice = std::move(*again);
      }
      // The shared display settings receive the resolved language, never the follow marker. A
      // relaxed store orders no other memory, so a reader on another thread may rely on this one
      // value only.
      settings::display_settings().language.store(static_cast<std::uint8_t>(now), std::memory_order_relaxed);
      save();
      return true;
    }
    case MessageTag::use_light_mode:
      // Taking the light mode also answers the slow hint, so it is marked as shown and hidden just
      // as in dismiss_slow_hint. The combined tag asks for the save and the graphics change in one
      // action.
      p.slow_hint_shown = true;
      p.graphics = settings::GraphicsMode::light;
      s.slow_hint_visible = false;
      action = save_settings(s, ActionTag::save_settings_and_graphics);
      return true;
    case MessageTag::dismiss_slow_hint:
      s.slow_hint_visible = false;
      p.slow_hint_shown = true;
      save();
      return true;
    case MessageTag::toggle_members:
      p.show_members = !p.show_members;
      // The fetch records are dropped only when the panel comes into view; hiding it keeps them.
      if (p.show_members) s.member_fetches.clear();
      save();
      return true;
    case MessageTag::voice_hint_seen:
      p.voice_hint_seen = true;
      save();
      return true;
    case MessageTag::notify:
      if (set_enum(p.notify, m.arg<std::uint8_t>(), 3)) save();
      return true;
    case MessageTag::toggle_notify_preview:
      p.notify_preview = !p.notify_preview;
      save();
      return true;
    case MessageTag::cycle_notify_sound:
      // Steps through three values and wraps: 0 to 1, 1 to 2, 2 back to 0. With a fourth sound the
      // divisor must grow too, or the cycle would never reach it.
      p.notify_sound = static_cast<settings::NotifySound>((static_cast<int>(p.notify_sound) + 1) % 3);
      save();
      return true;
    case MessageTag::toggle_activity: {
      auto& a = p.activity;
      switch (m.arg<std::uint8_t>()) {
        case 0: a.friends = !a.friends; break;
        case 1: a.missed_calls = !a.missed_calls; break;
        case 2: a.groups = !a.groups; break;
        case 3: a.reactions = !a.reactions; break;
        // An unknown switch number returns before the save, so it is handled without asking for a
        // write.
        default: return true;
      }
      save();
      return true;
    }
    case MessageTag::toggle_status_menu: s.status_menu_open = !s.status_menu_open; return true;
    case MessageTag::set_status: {
      // The menu closes first, so it also closes when the choice is out of range or is the status
      // already held.
      s.status_menu_open = false;
      std::uint8_t value = m.arg<std::uint8_t>();
      if (value > 3 || value == static_cast<std::uint8_t>(s.own_status)) return true;
      s.own_status = static_cast<OwnStatus>(value);
      // A status picked by hand is no longer an automatic one.
      s.auto_away = false;
      action = {ActionTag::set_status, value};
      return true;
    }
    case MessageTag::status_refused: {
      const std::uint8_t asked = m.arg<std::uint8_t>();
      // The cast is reached only for bytes up to offline; a larger one is handled without any
      // change.
      if (asked <= static_cast<std::uint8_t>(records::UserStatus::offline)) {
        status_refused(s, static_cast<records::UserStatus>(asked));
      }
      return true;
    }
    case MessageTag::toggle_user_menu: {
      close_user_card(s);
      s.user_menu_open = !s.user_menu_open;
      // Closing the menu asks for nothing; only opening it goes on to load data.
      if (!s.user_menu_open) return true;
      ChatAction profile;
      // insert reports whether the id was new, so the own profile is requested only if it is not
      // already in profile_requests. When the id is there, the batch below carries an empty action
      // in this place.
      if (s.profile_requests.insert(s.own_user.id).second) profile = {ActionTag::fetch_public_profile, s.own_user.id};
      action = {ActionTag::batch, ActionList{ChatAction{ActionTag::load_user_menu, {}}, std::move(profile)}};
      return true;
    }
    case MessageTag::open_settings:
    case MessageTag::open_settings_section: {
      close_people_popovers(s);
      // Read before the section is set below. It tells an opening screen from a mere change of
      // section, and only an opening screen takes the keyboard focus.
      const bool was_closed = !s.settings_section;
      // Plain open_settings falls back to section 0 only when the screen was closed. If section 4
      // is already showing, it stays on 4.
      if (m.tag == MessageTag::open_settings_section) s.settings_section = m.arg<std::uint8_t>();
      else if (was_closed) s.settings_section = 0;
      // The flag is noted before the call because opening a section may change it. The revision
      // then goes up only if the flag differs afterwards.
      const bool loading = s.theme_catalogue_loading;
      action = settings_section_opened(s, *s.settings_section);
      if (s.theme_catalogue_loading != loading) ++s.settings_revision;
      // The screen that opens takes what is typed next in its search, away
      // from the field beneath it that had the keys.
      if (was_closed) action = batch_of({ChatAction{ActionTag::focus_settings_search, {}}, std::move(action)});
      return true;
    }
    case MessageTag::close_settings: {
      s.settings_section.reset();
      // The dialogs and the presence of the username form are noted before forget_account_secrets,
      // which may change both. The revision goes up only when one of them differs afterwards, so
      // closing the settings with nothing to forget leaves it alone.
      const AccountDialogs before = s.account_dialogs;
      const bool form = s.username_form.has_value();
      forget_account_secrets(s);
      if (s.account_dialogs != before || s.username_form.has_value() != form) ++s.settings_revision;
      return true;
    }
    case MessageTag::test_notification:
      action = {ActionTag::show_notification,
                Notification{"Tegul", tr("Assim chega um aviso do Tegul."), static_cast<std::uint8_t>(p.notify_sound)}};
      return true;
    case MessageTag::autostart:
      // The state takes the new value at once, before the request is carried out. The start_hidden
      // preference travels in the same action, since it belongs to the same autostart record.
      s.autostart_enabled = m.arg<bool>();
      action = {ActionTag::set_autostart, Autostart{s.autostart_enabled, p.tray.start_hidden}};
      return true;
    case MessageTag::install_update:
      s.update_state = UpdateState::hidden;
      action = {ActionTag::install_update, {}};
      return true;
    case MessageTag::open_sign_out: s.sign_out_confirm = true; return true;
    case MessageTag::close_sign_out: s.sign_out_confirm = false; return true;
    case MessageTag::sign_out:
      s.sign_out_confirm = false;
      action = {ActionTag::sign_out, {}};
      return true;
    case MessageTag::window_drag: action = {ActionTag::drag_window, {}}; return true;
    case MessageTag::window_maximize: action = {ActionTag::toggle_maximize, {}}; return true;
    case MessageTag::restart_now: action = {ActionTag::restart_program, {}}; return true;
    case MessageTag::close_look_popover: s.look_popover_open = false; return true;
    case MessageTag::install_plugin: action = {ActionTag::install_plugin, std::move(m.arg<std::string>())}; return true;
    case MessageTag::uninstall_plugin:
      action = {ActionTag::uninstall_plugin, std::move(m.arg<std::string>())};
      return true;
    case MessageTag::plugin_value: {
      // This p is the message payload and hides the preferences of the same name declared at the
      // top. The same holds in run_plugin.
      auto& p = m.arg<PluginMessage>();
      set_plugin_value(s, std::move(p.plugin), std::move(p.key), std::move(p.value));
      return true;
    }
    case MessageTag::save_plugin_values: {
      // Moved into a local because the name is needed twice: the lookup reads it, and only then is
      // it moved into the action. In the other order the lookup would get a moved-from string.
      std::string plugin = std::move(m.arg<std::string>());
      auto values = take_plugin_values(s, plugin);
      action = {ActionTag::save_plugin_values, PluginValues{std::move(plugin), std::move(values)}};
      return true;
    }
    case MessageTag::run_plugin: {
      auto& p = m.arg<PluginMessage>();
      // Only 2 selects the message entry. Every other byte, an unknown one included, runs the
      // plugin as a compose entry.
      auto entry = p.entry == 2 ? PluginEntry::message : PluginEntry::compose;
      action = run_plugin_action(s, p.plugin, p.key, entry, p.message);
      return true;
    }
    case MessageTag::submit_add_friend: action = submit_add_friend(s); return true;
    case MessageTag::switch_plugin: {
      std::string plugin = std::move(m.arg<std::string>());
      // Asks for the opposite of the present state: on is true when the plugin is missing from the
      // enabled list. The list is not changed here, only the request is made. The search must come
      // before the name is moved into the action.
      bool on = std::find(s.enabled_plugins.begin(), s.enabled_plugins.end(), plugin) == s.enabled_plugins.end();
      action = {ActionTag::switch_plugin, PluginSwitch{std::move(plugin), on}};
      return true;
    }
    case MessageTag::dismiss_plugin_answer: s.plugin_answers.erase(m.arg<MessageId>()); return true;
    default: return false;
  }
}

// Carries one optional editor record through its life. new_channel and edit_channel fill it, the
// field cases change it, and submit_channel and delete_channel turn it into a request and clear
// it. Without an open editor the field cases do nothing, so a late message changes nothing. The
// drag cases work on channel_drag and drop_hover and do not touch the editor.
bool update_channel_editor(ChatAction& action, ChatState& s, ChatMessage& m) {
  auto focus_if_open = [&] {
    if (s.channel_editor) action = {ActionTag::focus_channel_name, {}};
  };
  switch (m.tag) {
    case MessageTag::new_channel: {
      // Comes before the rights check, so the menu closes even when the user may not create
      // channels.
      s.server_menu.reset();
      if (!is_manager(s)) return true;
      const auto& p = m.arg<NewChannel>();
      // Starts from a default record, so no field of an earlier editor carries over.
      s.channel_editor = ChannelEditor{};
      s.channel_editor->kind = p.kind;
      s.channel_editor->parent = p.parent;
      // is_manager has already shown that a server is selected. Keeping its id in the editor means
      // a later change of selection cannot send the request to another server.
      s.channel_editor->server = *s.selected_server;
      focus_if_open();
      return true;
    }
    case MessageTag::edit_channel: {
      if (!is_manager(s)) return true;
      // An id that is stale or belongs to another server is ignored, and an editor that is already
      // open stays as it is.
      const Channel* c = selected_server_channel(s, m.arg<Id>());
      if (!c) return true;
      ChannelEditor editor;
      editor.server = *s.selected_server;
      editor.name = c->name;
      editor.editing = true;
      editor.channel = c->id;
      editor.parent = c->parent_id;
      // The editor has its own numbers for kinds: 1 is voice, 2 is category and 0 stands for all
      // other types. Names of kind 0 are the ones that get normalized.
      editor.kind = c->channel_type == records::ChannelType::voice      ? 1
                    : c->channel_type == records::ChannelType::category ? 2
                                                                        : 0;
      s.channel_editor = std::move(editor);
      focus_if_open();
      return true;
    }
    case MessageTag::channel_kind:
      // The kind can change only while the channel does not exist yet; for an existing one the
      // message is ignored.
      if (s.channel_editor && !s.channel_editor->editing) {
        ChannelEditor& editor = *s.channel_editor;
        editor.kind = m.arg<std::uint8_t>();
        // A name typed for a voice room follows the text channel's rule at once,
        // so what is shown is what would be created.
        if (editor.kind == 0) {
          editor.name = normalize_channel_name(editor.name);
          cut_chars(editor.name, 100);
        }
      }
      return true;
    case MessageTag::channel_parent:
      if (s.channel_editor) {
        s.channel_editor->parent = m.arg<std::optional<Id>>();
        // Needed because an empty parent alone cannot tell a deliberate choice of no category from
        // no choice at all.
        s.channel_editor->parent_chosen = true;
      }
      return true;
    case MessageTag::channel_name:
      if (s.channel_editor) {
        std::string& text = m.arg<std::string>();
        // Kind 0 is normalized on each input, while the other kinds keep the text as typed. The
        // cut comes after, so the limit of 100 applies to the name that is stored.
        s.channel_editor->name = s.channel_editor->kind == 0 ? normalize_channel_name(text) : std::move(text);
        cut_chars(s.channel_editor->name, 100);
      }
      return true;
    case MessageTag::submit_channel: {
      // Taken out of the state at once, so a second submit after a successful one finds no editor
      // and sends nothing. A refused submit puts the record back with the name as typed, not the
      // trimmed copy.
      auto editor = std::exchange(s.channel_editor, std::nullopt);
      if (!editor) return true;
      std::string name(trim(editor->name));
      // The right is checked again for the editor's own server, since it may have been lost while
      // the editor was open. A name of blanks alone trims to empty and is refused as well.
      if (!manages_channels_of(s, editor->server) || name.empty()) {
        s.channel_editor = std::move(editor);
        return true;
      }
      if (editor->editing && editor->channel) {
        action = {ActionTag::rename_channel, ServerItem{editor->server, *editor->channel, std::move(name)}};
      } else {
        // A category has no parent. One chosen before the kind was switched to 2 is dropped here.
        std::optional<Id> parent = editor->kind == 2 ? std::nullopt : editor->parent;
        action = {ActionTag::create_channel, CreateChannel{editor->server, editor->kind, parent, std::move(name)}};
      }
      return true;
    }
    case MessageTag::channel_created: {
      // The new text channel opens while its server is still the one shown;
      // a voice room is not joined and a category has nothing to open.
      std::optional<Channel> created = take_boxed(m.arg<ChannelBox>());
      // An empty box or a channel that belongs to no server is handled without touching the lists.
      if (!created || !created->guild_id) return true;
      // The id and the decision to open are worked out before the channel is moved into
      // apply_channel_upsert; afterwards created may no longer be read.
      const Id channel = created->id;
      const bool open = created->channel_type == records::ChannelType::text && s.selected_server == created->guild_id;
      apply_channel_upsert(s, std::move(*created));
      // Looked up again because the channel can be opened only if the state really holds it after
      // the upsert.
      if (open && find_channel_by_id(s, channel)) action = open_channel(s, channel);
      return true;
    }
    case MessageTag::delete_channel: {
      // A reference to the optional in the state, so the reset further down closes the editor
      // itself.
      auto& editor = s.channel_editor;
      if (!editor || !editor->editing || !editor->channel || !manages_channels_of(s, editor->server)) return true;
      // Deleting takes two messages: the first arms the editor and asks for nothing, the second
      // sends the request.
      if (!editor->delete_armed) {
        editor->delete_armed = true;
        return true;
      }
      // The ids are copied into the action before the reset destroys the record they come from.
      action = {ActionTag::delete_channel, ServerItem{editor->server, *editor->channel, {}}};
      editor.reset();
      return true;
    }
    // A new press replaces any earlier drag. moved starts as false, so a release without leaving
    // the row ends as a click in drop_channel.
    case MessageTag::drag_start: s.channel_drag = ChannelDrag{m.arg<Id>(), std::nullopt, false, 0}; return true;
    case MessageTag::drag_over: {
      const Id& row = m.arg<Id>();
      if (s.channel_drag) {
        s.channel_drag->hovered = row;
        s.channel_drag->state = 0;  // a row, no longer the end zone
        // The pointer also passes over the pressed row itself. Counting that as movement would
        // turn plain clicks into moves.
        if (row != s.channel_drag->dragged) s.channel_drag->moved = true;
      } else {
        // Without a channel drag under way, the row is only marked in drop_hover, which drag_leave
        // clears.
        s.drop_hover = row;
      }
      return true;
    }
    case MessageTag::drag_leave:
      // Clears the mark only if it still names the row being left. If entering row B is reported
      // before leaving row A, the mark on B survives.
      if (s.drop_hover == m.arg<Id>()) s.drop_hover.reset();
      return true;
    case MessageTag::drag_to_end:
      if (s.channel_drag) {
        // The end zone is not the pressed row, so reaching it is a move at once. hovered keeps the
        // last row passed, and state tells which of the two is the target.
        s.channel_drag->moved = true;
        s.channel_drag->state = 1;
      }
      return true;
    case MessageTag::drop: drop_channel(action, s); return true;
    default: return false;
  }
}

// Each case either changes a field in place or passes the payload to the function that owns the
// feature and keeps the action it returns. from_friend_menu and details may carry another message
// inside them, which is run through the update again with the same now.
bool update_lists_and_dialogs(ChatAction& action, ChatState& s, ChatMessage& m, Instant now) {
  switch (m.tag) {
    case MessageTag::sidebar_tab: s.sidebar_tab = m.arg<std::uint8_t>(); return true;
    case MessageTag::home_filter:
      s.home_filter = m.arg<std::uint8_t>();
      // The menu belongs to one conversation, which the new filter may no longer list, so it does
      // not stay open.
      s.conversation_menu.reset();
      return true;
    case MessageTag::conversation_menu: s.conversation_menu = m.arg<std::optional<Id>>(); return true;
    case MessageTag::add_friend_dialog: action = add_friend_dialog_update(s, m.arg<AddFriendMessage>()); return true;
    case MessageTag::mute_dialog: {
      const auto& p = m.arg<TwoBytes>();
      action = mute_dialog_update(s, p.first, p.second);
      return true;
    }
    case MessageTag::account_section:
      account_section_update(action, s, std::move(m.arg<AccountMessage>()));
      return true;
    case MessageTag::voice_rules: action = voice_policy_update(s, std::move(m.arg<VoiceRuleMessage>())); return true;
    case MessageTag::server_transfer:
      action = server_transfer_update(s, std::move(m.arg<TransferMessage>()));
      return true;
    case MessageTag::seen_counts: {
      auto& r = m.arg<SeenCountsResult>();
      apply_seen_counts(s, r.channel, std::move(r.counts), now);
      return true;
    }
    case MessageTag::people_action: action = people_action_update(s, std::move(m.arg<PeopleMessage>())); return true;
    case MessageTag::request_friendship: action = request_friendship(s, m.arg<UserProfile>()); return true;
    case MessageTag::server_menu_action: {
      const auto& p = m.arg<ByteId>();
      action = server_menu_update(s, p.byte, p.id, now);
      return true;
    }
    case MessageTag::channel_menu_action:
      action = channel_menu_update(s, std::move(m.arg<ChannelMenuMessage>()), now);
      return true;
    case MessageTag::group_header_menu:
      action = group_header_menu_update(s, std::move(m.arg<GroupMenuMessage>()), now);
      return true;
    case MessageTag::kick_member: action = kick_member_from_card(s, m.arg<Id>()); return true;
    case MessageTag::appearance_setting: action = appearance_setting_update(s, m.arg<AppearanceSetting>()); return true;
    case MessageTag::tray_setting: action = tray_setting_update(s, m.arg<std::uint8_t>()); return true;
    case MessageTag::overlay_setting: {
      const auto& p = m.arg<TwoBytes>();
      action = overlay_setting_update(s, p.first, p.second);
      return true;
    }
    case MessageTag::save_own_profile: action = save_own_profile(s); return true;
    case MessageTag::feedback: action = feedback_update(s, std::move(m.arg<FeedbackMessage>())); return true;
    case MessageTag::open_seen_by:
      // With a message the dialog opens for it; without one it closes.
      if (const auto* id = m.get<MessageId>()) {
        action = open_seen_by(s, *id);
      } else {
        s.seen_by_message.reset();
      }
      return true;
    case MessageTag::profile_editor:
      action = profile_editor_update(s, std::move(m.arg<ProfileEditorMessage>()));
      return true;
    case MessageTag::username_form:
      action = username_form_update(s, std::move(m.arg<UsernameFormMessage>()));
      return true;
    case MessageTag::quick_toggle: {
      const auto& p = m.arg<TwoBytes>();
      action = quick_toggle(s, p.first, p.second != 0);
      return true;
    }
    case MessageTag::insert_mention: action = insert_mention(s, m.arg<Id>()); return true;
    case MessageTag::open_user_card:
      if (s.call_ui) s.call_ui->pending_text.reset();
      // The card can arrive with an anchor or as a bare profile. get gives null when the payload
      // is of the other type.
      if (ProfileAt* at = m.get<ProfileAt>()) {
        action = open_user_card(s, std::move(at->profile), at->anchor);
      } else {
        action = open_user_card(s, std::move(m.arg<UserProfile>()));
      }
      return true;
    case MessageTag::save_member_title: action = save_member_title(s); return true;
    case MessageTag::create_role: action = create_role(s); return true;
    case MessageTag::toggle_card_member_role: action = toggle_card_member_role(s, m.arg<Id>()); return true;
    case MessageTag::forward_dialog: action = forward_dialog_update(s, std::move(m.arg<ForwardMessage>())); return true;
    case MessageTag::pick_server_icon:
      // An open join dialog takes the message before the server settings do. With both open, the
      // picture is meant for the server being created.
      if (s.join_dialog) {
        // The create form's icon: `false` drops the one picked, anything
        // else asks for a picture; nothing changes while the form is sent.
        if (s.join_dialog->busy) return true;
        s.join_dialog->error.reset();
        if (const bool* pick = m.get<bool>(); pick && !*pick) {
          // Preview, encoded picture and picture error go together, so no preview remains for a
          // picture that would not be sent.
          s.join_dialog->icon_preview = {};
          s.join_dialog->icon_jpeg.reset();
          s.join_dialog->icon_error.reset();
        } else {
          // The flag stands where the settings branch below passes a server id, because the server
          // being created has no id yet. crop_pick_another does the same.
          action = {ActionTag::pick_server_icon, true};
        }
        return true;
      }
      if (s.server_settings) {
        action = {ActionTag::pick_server_icon, s.server_settings->server_id};
      }
      return true;
    case MessageTag::remove_member: {
      const Id& user = m.arg<Id>();
      // Needs open server settings, ownership of that server and a target other than the own user.
      // If one of these fails, the message is handled without a request.
      if (s.server_settings && owns_server(s, s.server_settings->server_id) && user != s.own_user.id) {
        action = {ActionTag::remove_member, ServerItem{s.server_settings->server_id, user, {}}};
      }
      return true;
    }
    case MessageTag::delete_server_name:
      if (s.server_settings) cut_into(s.server_settings->delete_name, std::move(m.arg<std::string>()), 100);
      return true;
    case MessageTag::delete_server_confirm: {
      if (!s.server_settings) return true;
      // A copy, because server_settings is reset before the action is built from this id.
      const Id server = s.server_settings->server_id;
      auto g = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& x) { return x.id == server; });
      // The typed name matches without regard to case or surrounding blanks;
      // only the owner can delete.
      if (g != s.servers.end() && g->owner_id == s.own_user.id &&
          to_lower(trim(s.server_settings->delete_name)) == to_lower(trim(g->name))) {
        // Reached, for example, when "  my SERVER " was typed for a server called "My Server";
        // "My" alone would not get here. A server already gone from the list does not get here
        // either.
        s.server_settings.reset();
        action = {ActionTag::delete_server, server};
      }
      return true;
    }
    case MessageTag::toggle_pinned_conversation: {
      const Id& conversation = m.arg<Id>();
      auto& pinned = s.pinned_conversations;
      // New pins go to the end, so the list keeps the order of pinning. Unpinning a conversation
      // and pinning it again moves it to the last place.
      auto it = std::find(pinned.begin(), pinned.end(), conversation);
      if (it != pinned.end()) {
        pinned.erase(it);
      } else {
        pinned.push_back(conversation);
      }
      action = save_settings(s);
      return true;
    }
    case MessageTag::remove_avatar:
      // Without an avatar there is nothing to remove, so no request is made.
      if (s.own_user.avatar_url) action = {ActionTag::remove_avatar, {}};
      return true;
    case MessageTag::crop_pick_another: {
      // Indexed below by the number of the crop target's kind. The entries must keep the order of
      // that enum, and a new kind needs its own entry here before a crop session can use it.
      static constexpr ActionTag by_target[] = {ActionTag::pick_avatar,        ActionTag::pick_server_icon,
                                                ActionTag::pick_server_icon,   ActionTag::pick_group_icon,
                                                ActionTag::pick_server_avatar, ActionTag::pick_banner};
      if (!s.crop_session) {
        // With no crop under way, the message falls back to picking the own avatar.
        action = {ActionTag::pick_avatar, {}};
        return true;
      }
      const auto kind = static_cast<std::uint8_t>(s.crop_session->target.kind);
      const std::optional<Id>& owner = s.crop_session->target.id;
      ActionTag tag = by_target[kind];
      // Kind 1 passes the flag, and kinds 2 to 4 pass the owner's id when there is one; the rest
      // go without a payload. Kind 3 with an owner asks for a group icon for that id, while kind 5
      // asks for a banner and names nobody.
      if (kind == 1) {
        action = {tag, true};  // the icon of the server being created
      } else if (owner && kind >= 2 && kind <= 4) {
        action = {tag, *owner};
      } else {
        action = {tag, {}};
      }
      return true;
    }
    case MessageTag::crop_zoom:
      if (s.crop_session) media::crop_set_zoom(*s.crop_session, m.arg<float>());
      return true;
    case MessageTag::crop_drag_start:
    case MessageTag::crop_drag_end:
      if (s.crop_session) {
        s.crop_session->pressed = m.tag == MessageTag::crop_drag_start;
        // Forgotten at both ends of a drag, so movement is not measured from a point left by an
        // earlier one.
        s.crop_session->last_cursor.reset();
      }
      return true;
    case MessageTag::crop_drag:
      if (s.crop_session) {
        const auto& at = m.arg<TwoFloats>();  // the cursor over the preview
        media::crop_drag_to(*s.crop_session, at.first, at.second);
      }
      return true;
    case MessageTag::rail_hover: rail_hover_apply(s.server_rail_hover, m.arg<std::int64_t>()); return true;
    case MessageTag::copy_server_invite:
      s.server_menu.reset();
      if (s.selected_server) action = invite_dialog_update(s, {InviteMessage::Kind::open, {}, *s.selected_server, 0});
      return true;
    case MessageTag::art_fetched: action = art_update(s, std::move(m.arg<ArtMessage>()), now); return true;
    case MessageTag::look:
      if (auto look = take_boxed(m.arg<LookBox>())) action = look_update(s, std::move(*look));
      return true;
    case MessageTag::discard_staged: discard_staged_files(s); return true;
    case MessageTag::add_friend_tab:
      s.friends_tab = m.arg<std::uint8_t>();
      s.add_friend_notice.reset();
      return true;
    case MessageTag::friend_search: cut_into(s.friend_search, std::move(m.arg<std::string>()), 40); return true;
    case MessageTag::add_friend_input: cut_into(s.add_friend_input, std::move(m.arg<std::string>()), 40); return true;
    case MessageTag::settings_search: cut_into(s.settings_search, std::move(m.arg<std::string>()), 40); return true;
    case MessageTag::role_name_input: cut_into(s.role_name_input, std::move(m.arg<std::string>()), 32); return true;
    case MessageTag::member_title_input:
      cut_into(s.member_title_input, std::move(m.arg<std::string>()), 40);
      return true;
    case MessageTag::status_text_input: cut_into(s.status_text_input, std::move(m.arg<std::string>()), 60); return true;
    case MessageTag::bio_input: cut_into(s.bio_input, std::move(m.arg<std::string>()), 190); return true;
    case MessageTag::display_name_input:
      cut_into(s.display_name_input, std::move(m.arg<std::string>()), 32);
      return true;
    case MessageTag::server_menu: {
      const auto& p = m.arg<BoolId>();
      if (p.flag) {
        s.server_menu = p.id;
      } else {
        s.server_menu.reset();
      }
      return true;
    }
    case MessageTag::close_notice: s.notice.reset(); return true;
    case MessageTag::friend_menu: {
      const Id& user = m.arg<Id>();
      // The same user again closes the menu, and another user moves it there, so at most one
      // friend menu is open.
      if (s.friend_menu == user) {
        s.friend_menu.reset();
      } else {
        s.friend_menu = user;
      }
      return true;
    }
    case MessageTag::from_friend_menu: {
      // Closed before the inner message runs, so that message already finds the state without the
      // menu.
      s.friend_menu.reset();
      Boxed inner = std::move(m.arg<Boxed>());
      // Runs the whole update for the inner message, not just the dispatch, and its action becomes
      // the action of the outer message.
      if (inner) action = chat_update(s, std::move(*inner), now);
      return true;
    }
    case MessageTag::details: {
      // The payload type picks the meaning. A boxed message closes the details and is then carried
      // out, an id toggles them, a string closes them and is copied, and anything else only closes
      // them.
      if (Boxed* inner = m.get<Boxed>()) {
        s.details_toggle.reset();
        // Only the dispatch runs here, filling the same action; the steps that surround it are
        // left to the outer update.
        if (*inner) chat_update_match(action, s, **inner, now);
      } else if (const Id* id = m.get<Id>()) {
        // Closes only when the id is both the one set and the open conversation. An id still set
        // while another conversation is open is set again rather than cleared.
        if (s.details_toggle == *id && s.open_conversation == *id) {
          s.details_toggle.reset();
        } else {
          s.details_toggle = *id;
        }
      } else if (std::string* text = m.get<std::string>()) {
        s.details_toggle.reset();
        action = {ActionTag::copy_text, std::move(*text)};
      } else {
        s.details_toggle.reset();
      }
      return true;
    }
    case MessageTag::message_user: {
      close_user_card(s);
      const Id& user = m.arg<Id>();
      for (const auto& c : s.conversations) {
        // Only direct conversations count. A group that happens to include the user must not be
        // opened in place of a private conversation.
        if (c.channel_type != records::ChannelType::direct) continue;
        for (const auto& r : c.recipients) {
          if (r.id == user) {
            // The return has to follow at once, because open_dm_by_id receives the whole state
            // while the loops still hold references into its conversations.
            action = open_dm_by_id(s, c.id);
            return true;
          }
        }
      }
      // Reached only when no direct conversation lists the user among its recipients.
      action = {ActionTag::open_direct, user};
      return true;
    }
    case MessageTag::second_tick:
      // The count stops at zero and the record stays. The tick itself asks for no reconnect.
      if (s.reconnect) count_down(s.reconnect->seconds_left);
      if (s.timed_banner) {
        // The banner goes away instead of showing zero. With 2 seconds left a tick leaves 1, and
        // the next tick removes it; a banner already at 0 is removed too.
        if (s.timed_banner->seconds_left <= 1) {
          s.timed_banner.reset();
        } else {
          count_down(s.timed_banner->seconds_left);
        }
      }
      return true;
    case MessageTag::reconnect_now:
      if (s.reconnect) {
        // The count is zeroed and the stop lifted together with the request. Without a reconnect
        // record the message does nothing.
        s.reconnect->seconds_left = 0;
        s.reconnect->stopped = false;
        action = {ActionTag::reconnect_now, {}};
      }
      return true;
    case MessageTag::close_banner: s.timed_banner.reset(); return true;
    case MessageTag::close_stage_preview: s.call_stage_preview.reset(); return true;
    case MessageTag::call_command: {
      // A copy, so the moves below empty only this one and the message keeps its payload.
      auto cmd = m.arg<CallCommandMsg>();
      // The fields are given by position, so their order here must follow the declaration of
      // CallCommand.
      action = {ActionTag::call_command,
                CallCommand{cmd.command, cmd.channel, cmd.pressed, std::move(cmd.participant), cmd.byte, cmd.value,
                            std::move(cmd.stage), std::move(cmd.picker), cmd.height}};
      return true;
    }
    case MessageTag::open_switcher:
      // A switcher that is already open keeps its query, filter and selection, and no new focus is
      // asked for.
      if (!s.switcher) {
        s.switcher = Switcher{};
        action = {ActionTag::focus_switcher, {}};
      }
      return true;
    case MessageTag::close_switcher: s.switcher.reset(); return true;
    case MessageTag::switcher_query:
      if (s.switcher) {
        s.switcher->query = std::move(m.arg<std::string>());
        // A new query can give a different list, in which the old index would point at an
        // unrelated row.
        s.switcher->selected = 0;
        // The list may stand scrolled down from the arrows of the last query.
        action = {ActionTag::reveal_switcher_row, std::uint8_t{0}};
      }
      return true;
    case MessageTag::switcher_filter:
      if (s.switcher) {
        s.switcher->filter = m.arg<std::uint8_t>();
        // The filter changes the list just as a query does, so the selection goes back to the
        // first row here too.
        s.switcher->selected = 0;
        action = {ActionTag::reveal_switcher_row, std::uint8_t{0}};
      }
      return true;
    case MessageTag::switcher_pick_selected:
      if (s.switcher) switcher_pick(action, s, s.switcher->selected);
      return true;
    case MessageTag::switcher_pick_row: switcher_pick(action, s, m.arg<std::int64_t>()); return true;
    case MessageTag::join_second_choice:
      // While the form is being sent, the choice stays as it was submitted.
      if (s.join_dialog && !s.join_dialog->busy) s.join_dialog->second_choice = m.arg<std::uint8_t>();
      return true;
    case MessageTag::join_server_name:
      if (s.join_dialog) {
        cut_into(s.join_dialog->server_name, std::move(m.arg<std::string>()), 100);
        // The error spoke of the name as it was before this edit, so it does not stay beside the
        // new one.
        s.join_dialog->error.reset();
      }
      return true;
    case MessageTag::close_accept_invite: s.accept_invite.reset(); return true;
    case MessageTag::toggle_card_role_menu:
      // "Ver perfil": the card's layer switches between the card and the full profile.
      if (s.user_card) s.user_card_full = !s.user_card_full;
      // Whichever view comes up starts on tab 0, not on the tab last used.
      s.user_card_tab = 0;
      return true;
    case MessageTag::row_first: action = {ActionTag::row_first, m.arg<Id>()}; return true;
    case MessageTag::row_second: action = {ActionTag::row_second, m.arg<Id>()}; return true;
    case MessageTag::idle_12:
    case MessageTag::idle_186: return true;
    case MessageTag::set_side_panel: set_side_panel(s, m.arg<std::uint8_t>(), action); return true;
    case MessageTag::select_server: action = select_server(s, m.arg<Id>()); return true;
    case MessageTag::select_guild: select_guild(action, s, m.arg<Id>()); return true;
    case MessageTag::open_home: action = open_home(s); return true;
    case MessageTag::open_notified_conversation: action = goto_channel(s, m.arg<Id>()); return true;
    case MessageTag::open_dm: action = open_dm_by_id(s, m.arg<Id>()); return true;
    case MessageTag::locate_message: action = locate_message(s, m.arg<MessageId>()); return true;
    case MessageTag::open_link:
      // Only text that parse_link_url accepts becomes an open_url action; anything else is dropped
      // without a notice.
      if (auto url = config::parse_link_url(m.arg<std::string>())) action = {ActionTag::open_url, std::move(*url)};
      return true;
    default: return false;
  }
}

}  // namespace tegul::chat
