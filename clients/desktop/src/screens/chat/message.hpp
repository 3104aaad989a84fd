#pragma once
// ChatMessage: everything the user does on the chat screen, and every timer
// or task result that concerns it. The tag names the message; the payload is
// one of a few small shapes shared by messages alike in form. Tags keep their
// numbers: the views emit them and the application passes them through.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calls/share_picker.hpp"
#include "calls/stage.hpp"
#include "net/records/account.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"
#include "screens/chat/ids.hpp"
#include "screens/chat/dialogs/layers.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "themes/pictures.hpp"

namespace tegul::themes {
struct ArtPictures;
}

namespace tegul::chat {

enum class MessageTag : std::uint8_t {
  people_action = 0,
  details = 1,
  inbox = 2,
  set_side_panel = 3,
  friend_search = 4,
  mute_dialog = 5,
  copy_invite_link = 6,
  profile_editor = 7,
  settings_search = 8,
  quick_toggle = 9,
  toggle_status_menu = 10,
  open_seen_by = 11,
  idle_12 = 12,
  seen_counts = 13,
  close_look_popover = 14,
  feedback = 15,
  server_transfer = 16,
  account_section = 17,
  voice_rules = 18,
  voice_settings = 19,
  call_command = 20,
  select_server = 21,
  hover_message = 22,
  reply_to = 23,
  cancel_reply = 24,
  react = 25,
  pin = 26,
  toggle_message_menu = 27,
  close_message_menu = 28,
  copy_message = 29,
  message_menu = 30,
  start_edit = 31,
  edit_text = 32,
  submit_edit = 33,
  delete_message = 34,
  forward_message = 35,
  forward_dialog = 36,
  find_bar = 37,
  user_card = 38,
  add_friend_dialog = 39,
  group_header_menu = 40,
  server_profile_book = 41,
  server_menu_action = 42,
  server_settings_edit = 43,
  channel_menu_action = 44,
  toggle_pins = 45,
  reload_pins = 46,
  open_home = 47,
  open_dm = 48,
  open_user_card = 49,
  message_user = 50,
  group_dialog_first = 51,
  group_pick_person = 52,
  group_dialog_name = 53,
  group_dialog_submit = 54,
  leave_group = 55,
  confirm_leave_group = 56,
  leave_group_silently = 57,
  remove_group_member = 58,
  group_rename_input = 59,
  rename_group = 60,
  group_dialog_last = 60,
  sidebar_tab = 61,
  window_drag = 62,
  window_maximize = 63,
  server_menu = 64,
  insert_mention = 65,
  toggle_attach_menu = 66,
  select_guild = 67,
  server_settings_tab = 68,
  delete_server_name = 69,
  pick_server_icon = 70,
  toggle_member_role = 71,
  remove_member = 72,
  delete_server_confirm = 73,
  kick_member = 74,
  home_filter = 75,
  conversation_menu = 76,
  feed_scrolled = 77,
  members_scrolled = 78,
  locate_message = 79,
  highlight_shown = 80,
  clear_return_marker = 81,
  set_return_marker = 82,
  jump_to_bottom = 83,
  toggle_pinned_conversation = 84,
  set_conversation_mute = 85,
  mark_conversation_read = 86,
  add_friend_tab = 87,
  add_friend_input = 88,
  submit_add_friend = 89,
  request_friendship = 90,
  row_first = 91,
  row_second = 92,
  toggle_card_role_menu = 93,
  toggle_card_member_role = 94,
  role_name_input = 95,
  create_role = 96,
  member_title_input = 97,
  save_member_title = 98,
  status_text_input = 99,
  bio_input = 100,
  display_name_input = 101,
  username_form = 102,
  save_own_profile = 103,
  draft_changed = 104,
  append_to_draft = 105,
  set_draft = 106,
  send = 107,
  retry_outbox = 108,
  discard_outbox = 109,
  default_server_name = 110,
  open_attachment_picker = 111,
  screen_clip = 112,
  paste_attachment = 113,
  drop_file = 114,
  file_drag = 115,
  remove_attachment = 116,
  discard_staged = 117,
  open_viewer = 118,
  open_viewer_single = 119,
  open_link = 120,
  key = 121,
  crop_pick_another = 122,
  remove_avatar = 123,
  set_status = 124,
  crop_zoom = 125,
  crop_setting = 126,
  crop_drag_start = 127,
  crop_drag_end = 128,
  crop_drag = 129,
  crop_confirm = 130,
  new_channel = 131,
  edit_channel = 132,
  channel_kind = 133,
  channel_parent = 134,
  channel_name = 135,
  submit_channel = 136,
  delete_channel = 137,
  drag_start = 138,
  drag_over = 139,
  drag_leave = 140,
  drag_to_end = 141,
  drop = 142,
  join_retry = 143,
  close_join = 144,
  join_choose = 145,
  join_second_choice = 146,
  join_server_name = 147,
  create_server = 148,
  join_code = 149,
  join_paste_code = 150,
  copy_server_invite = 151,
  close_notice = 152,
  density = 153,
  appearance_setting = 154,
  look = 155,
  theme_gallery = 156,
  rich_graphics = 157,
  language = 158,
  restart_now = 159,
  use_light_mode = 160,
  dismiss_slow_hint = 161,
  toggle_members = 162,
  second_tick = 163,
  friend_menu = 164,
  from_friend_menu = 165,
  reconnect_now = 166,
  close_banner = 167,
  close_stage_preview = 168,
  call_layout = 169,
  voice_hint_seen = 170,
  toggle_user_menu = 171,
  open_settings = 172,
  close_settings = 173,
  open_settings_section = 174,
  escape = 175,
  accept_invite_code = 176,
  accept_invite = 177,
  close_accept_invite = 178,
  install_plugin = 179,
  uninstall_plugin = 180,
  switch_plugin = 181,
  plugin_value = 182,
  save_plugin_values = 183,
  run_plugin = 184,
  dismiss_plugin_answer = 185,
  idle_186 = 186,
  window_focus = 187,
  typing_sweep = 188,
  call_clock = 189,
  notify = 190,
  toggle_notify_preview = 191,
  cycle_notify_sound = 192,
  test_notification = 193,
  toggle_activity = 194,
  autostart = 195,
  install_update = 196,
  overlay_setting = 197,
  push_to_talk = 198,
  shortcut = 199,
  note = 200,
  tray_setting = 201,
  frame = 202,
  rail_hover = 203,
  open_switcher = 204,
  close_switcher = 205,
  switcher_query = 206,
  switcher_filter = 207,
  step = 208,
  picker = 209,
  art_fetched = 210,
  side_panel_resize = 211,
  gif_picker = 212,
  switcher_pick_selected = 215,
  switcher_pick_row = 216,
  open_sign_out = 217,
  close_sign_out = 218,
  sign_out = 219,
  open_notified_conversation = 220,  // a clicked notification: its conversation
  channel_created = 221,             // the service's record of a channel the user created
  status_refused = 222,              // the service refused this own status (a UserStatus byte)
};

struct ChatMessage;

// Payload shapes.
struct TwoFloats {  // feed_scrolled: distance from the bottom, from the top
  float first = 0.0f;
  float second = 0.0f;
};
struct TwoBytes {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};
struct MessageText {  // react: message and emoji
  MessageId message = 0;
  std::string text;
};
struct NewChannel {
  std::uint8_t kind = 0;
  std::optional<Id> parent;
};
struct ByteId {  // server_menu_action: kind and server
  std::uint8_t byte = 0;
  Id id;
};
struct BoolId {  // server_menu: open flag and server
  bool flag = false;
  Id id;
};
// A key event: a named function key, or the text of a character key.
struct KeyPress {
  enum class Named : std::uint8_t { none, f8, f9, f10, picker_step };
  Named named = Named::none;
  std::string text;
  std::uint8_t direction = 2;  // picker_step: 0 back, 1 forward, 2 none
  bool pressed = false;
};
struct CallCommandMsg {  // the fields of `CallCommand`, as the views fill them
  std::uint8_t command = 0;
  std::optional<Id> channel;
  std::string participant;
  std::uint8_t byte = 0;
  std::uint16_t value = 0;
  bool pressed = false;
  std::optional<calls::StageCommand> stage;
  std::optional<calls::PickerMessage> picker;
  std::uint16_t height = 0;
};
// The find bar's four forms.
struct FindBarMessage {
  enum class Kind : std::uint8_t { open, query, step, close };
  Kind kind = Kind::open;
  std::string text;
  std::int32_t delta = 0;
};
// The add-friend dialog's messages.
struct AddFriendMessage {
  enum class Kind : std::uint8_t { open, close, tab, copy_username };
  Kind kind = Kind::open;
  std::uint8_t tab = 0;
};
// The account page's forms, numbered as the views send them.
struct AccountMessage {
  std::uint8_t form = 0;
  std::optional<Id> id;  // a session, or a server for form 17
  std::string text;
};
// The room permissions editor's forms.
struct VoiceRuleMessage {
  enum class Kind : std::uint8_t { open, close, toggle_base, select_target, set_bit, save };
  Kind kind = Kind::open;
  std::optional<Id> id;     // open: the channel; select_target: the person or role
  std::uint8_t first = 0;   // toggle_base: the mask; select_target: 0 person, 1 role, 2 everybody; set_bit: the bit
  std::uint8_t second = 0;  // set_bit: 0 inherit, 1 allow, 2 deny
};
// The ownership transfer and invite list forms of the server settings.
struct TransferMessage {
  enum class Kind : std::uint8_t { choose, search, password, submit, result, invites, revoke, revoked };
  Kind kind = Kind::choose;
  std::optional<Id> user;
  std::string text;     // search, password, invite code, or the error of result and invites
  bool failed = false;  // result, invites: `text` is the error
  std::vector<records::GuildInvite> invites;
};
// The answer to a seen-counts request: the counts, or an error text.
struct SeenCountsResult {
  Id channel;
  std::optional<records::SeenCounts> counts;
  std::string error;
};
// A keyboard shortcut of the chat screen.
struct ChatShortcut {
  enum class Kind : std::uint8_t {
    shortcut_list = 0,
    step_conversation = 1,
    step_unread = 2,
    server_at = 3,
    quick_switcher = 4,
    new_group = 5,
    call = 6,
    attach = 7,
    call_layout = 8,
    overlay = 9,
    edit_last = 10,
  };
  Kind kind = Kind::shortcut_list;
  std::int32_t step = 0;
  std::uint8_t index = 0;
  CallCommandMsg command;
};
// The people forms: the user card, privacy switches and the report dialog.
struct PeopleMessage {
  enum class Kind : std::uint8_t {
    open_card,
    close_card,
    call_user,
    second_action,
    show_blocked,
    friends_only_dms,
    read_receipts,
    open_report,
    also_block,
    details,
    reason,
    submit,
    close_report,
    ask_block,    // profile: opens the block confirmation
    close_block,  // closes it
    block,        // user: blocks the person
    unblock,      // user: unblocks the person
  };
  Kind kind = Kind::open_card;
  records::UserProfile profile;      // open_card, open_report (the target), ask_block
  std::optional<MessageId> message;  // open_report
  std::optional<Id> user;            // call_user, second_action, block, unblock
  bool flag = false;
  std::uint8_t reason = 0;
  std::string text;
};
// The channel menu's forms.
struct ChannelMenuMessage {
  enum class Kind : std::uint8_t {
    open,
    close,
    toggle_move,
    move_to,
    mark_read,
    mute,
    edit,
    remove,
    remove_channel,
    undo_move,
    dismiss_move,
  };
  Kind kind = Kind::open;
  std::optional<Id> id;  // open, remove_channel: the channel; move_to: the category (none: no category)
};
// The group conversation header menu's forms.
struct GroupMenuMessage {
  enum class Kind : std::uint8_t {
    toggle,
    close,
    start_rename,
    cancel_rename,
    submit_rename,
    dialog_search,  // the search text of the open new-group or add-to-group dialog
    pick_photo,
    photo_failed,
    group_updated,
    group_update_failed,
  };
  Kind kind = Kind::toggle;
  bool focus = false;
  std::optional<Id> id;
  std::string text;  // new group name, or an error text
  std::optional<records::Channel> channel;
};
// An appearance page setting: its kind and a byte, or the text scale.
struct AppearanceSetting {
  std::uint8_t kind = 0;
  std::uint8_t value = 0;
  float scale = 0.0f;
};
// The feedback dialog's forms.
struct FeedbackMessage {
  enum class Kind : std::uint8_t { open, kind, text, with_details, send, sent, failed, close };
  Kind kind = Kind::open;
  std::uint8_t value = 0;  // kind: 0 idea, 1 problem, 2 praise; with_details: 0 or 1
  std::string text;        // text, or the failure
  std::uint64_t form = 0;  // sent, failed: the opening of the dialog that sent it
};
// The profile editor's forms.
struct ProfileEditorMessage {
  enum class Kind : std::uint8_t {
    color_picked,
    open,
    save,
    banner_loaded,
    style_picked,
    style_loaded,
    pick_banner_image,
    remove_banner_image,
  };
  Kind kind = Kind::open;
  std::optional<std::string> value;       // a colour or a style name
  std::optional<std::string> banner_url;  // banner_loaded, with `value` as its colour
};
// The username form's forms.
struct UsernameFormMessage {
  enum class Kind : std::uint8_t {
    open,
    close,
    input,
    check_due,
    check_answer,
    suggestion_picked,
    password_input,
    submit,
    changed,
    failed,
  };
  Kind kind = Kind::open;
  std::string text;
  std::optional<records::UsernameCheck> answer;  // check_answer; none: the check failed
  std::optional<records::SelfProfile> profile;   // changed
};
// The forward dialog's forms.
struct ForwardMessage {
  enum class Kind : std::uint8_t { search, toggle_target, comment, send, close };
  Kind kind = Kind::close;
  std::string text;
  std::optional<Id> target;
};
// A plug-in settings field typed, or a plug-in action chosen in a menu.
struct PluginMessage {
  std::string plugin;
  std::string key;         // the field, or the action id
  std::string value;       // the field's value
  std::uint8_t entry = 1;  // actions: 1 compose, 2 message
  std::optional<MessageId> message;
};
// The custom emoji and sticker forms and results.
struct ArtMessage {
  enum class Kind : std::uint8_t {
    own_art_loaded,
    reload_own_art,
    image_fetched,
    insert_emoji,
    send_sticker,
    sticker_sent,
    add_art,
    file_picked,
    upload_name,
    upload_description,
    submit_upload,
    close_upload,
    manager_done,
    open_edit,
    edit_name,
    edit_description,
    save_edit,
    close_edit,
    ask_delete,
    cancel_delete,
    confirm_delete,
  };
  Kind kind = Kind::reload_own_art;
  std::uint8_t art_kind = 0;
  std::optional<Id> id;
  bool failed = false;                            // results: `text` holds the failure
  bool offline = false;                           // own_art_loaded: the failure was no answer at all
  std::string text;                               // inputs, or the failure
  std::optional<records::MyArt> art;              // own_art_loaded
  std::optional<records::Message> message;        // sticker_sent
  std::optional<std::vector<std::uint8_t>> file;  // file_picked (none: cancelled), with its name in `text`
  std::uint32_t width = 0, height = 0;            // file_picked: the picture's sides
  std::shared_ptr<const themes::ArtPictures> image;  // image_fetched, when it did not fail
};
// The message menu's forms: a keyboard shortcut on the message whose menu is
// open, and the delete confirmation.
struct MessageMenuMessage {
  enum class Kind : std::uint8_t { shortcut = 0, ask_delete = 1, confirm_delete = 2, cancel_delete = 3 };
  Kind kind = Kind::shortcut;
  std::uint8_t code = 0;  // shortcut: 0 reply, 1 edit, 2 copy, 3 delete after asking, 4 delete at once
  std::optional<MessageId> message;  // ask_delete
};
// open_user_card from a pressed element: the person, and where the element
// lies so that the card opens beside it.
struct ProfileAt {
  records::UserProfile profile;
  ScreenRect anchor;
};
// The user card's forms, and the answer to a public profile fetch.
struct UserCardMessage {
  enum class Kind : std::uint8_t { tab = 1, toggle_menu = 2, toggle_manage = 3, call = 4, profile_loaded = 5 };
  Kind kind = Kind::tab;
  std::uint8_t tab = 0;
  Id user;                                          // call, profile_loaded
  std::optional<records::PublicProfile> profile;  // profile_loaded; none: the fetch failed
  std::string error;                              // profile_loaded, when it failed
};
// A voice and video settings change: the kind says which setting, the
// payload fields it reads are named beside it.
struct VoiceSettingsEdit {
  enum class Kind : std::uint8_t {
    list_devices = 0,
    microphone = 1,  // text: the device, none the system default
    speaker = 2,
    camera = 3,
    input_volume = 4,  // value, at most 100
    output_volume = 5,
    echo_cancellation = 6,  // flag
    noise_suppression = 7,
    hide_in_screen_share = 8,
    screen_fps = 9,  // value: 0 to 3
    mirror_camera = 10,
    camera_effect = 11,  // value: 0 off, 1 light blur, 2 strong blur, 3 to 10 a backdrop
    volume_released = 12,  // a volume slider let go
    microphone_test = 13,  // starts or stops hearing the microphone
    output_test = 14,      // starts or stops the test sound
    push_to_talk = 15,   // steps to the next key: off, F8, F9, F10, backquote, off
  };
  Kind kind = Kind::list_devices;
  std::optional<std::string> text;
  std::uint8_t value = 0;
  bool flag = false;
};
// An edit of the server settings form. The kind says which; the payload
// fields it reads are named beside it.
struct ServerSettingsEdit {
  enum class Kind : std::uint8_t {
    name = 0,                // text
    topic = 1,               // text
    save_overview = 2,
    undo_overview = 3,
    select_role = 4,         // id
    role_name = 5,           // text
    role_color = 6,          // text, none for no colour
    role_hoist = 7,          // flag
    role_permission = 8,     // value: the bit
    save_role = 9,
    undo_role = 10,
    member_search = 11,      // text
    member_role_filter = 12, // id, none for every role
    member_menu = 13,        // id, none to close
    delete_confirmation = 14,  // text
    pick_banner = 15,
    remove_banner = 17,
    delete_role = 18,        // id
    confirm_delete_role = 19,
    cancel_delete_role = 20,
    search_typed = 21,       // text
  };
  Kind kind = Kind::save_overview;
  std::optional<std::string> text;
  std::optional<Id> id;
  bool flag = false;
  std::uint32_t value = 0;
};
// The own per-server profile editor's forms and the results of its tasks.
struct ServerProfileBookMessage {
  enum class Kind : std::uint8_t {
    open,
    own_loaded,       // profile, or `text` the failure
    nickname,         // text
    bio,              // text
    save,
    pick_avatar,
    remove_avatar,
    reset,
    image_picked,     // image; none with an empty text: the dialog was closed; else `text` the failure
    saved,            // profile, or `text` the failure
    member_profiles,  // profiles, or `text` the failure when `failed`
  };
  Kind kind = Kind::open;
  Id server;
  std::string text;
  bool failed = false;
  std::optional<records::MyServerProfile> profile;
  std::vector<records::ServerProfile> profiles;
  themes::ImageHandle image;
};
// Two ids: toggle_member_role's member and role.
struct IdPair {
  Id first;
  Id second;
};
// The emoji, sticker and GIF picker's messages, numbered as the views send them.
struct PickerMessage {
  enum class Kind : std::uint8_t {
    open = 0,       // open for a target, or close when open for the same one
    open_gifs = 1,  // the same on the GIF tab
    close = 2,
    tab = 3,
    category = 4,
    search = 5,
    tone = 6,
    move = 7,
    pick_emoji = 8,
    pick_selected = 9,
    scroll = 10,
  };
  Kind kind = Kind::close;
  std::uint8_t value = 0;  // open, open_gifs: 0 the composer, 1 a reaction; tab: the tab; tone: the tone
  MessageId message = 0;   // open, open_gifs: the message a reaction goes to
  std::optional<std::uint8_t> category;
  std::string text;  // search, pick_emoji
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  float offset = 0.0f;  // scroll: the grid's scroll offset in pixels
};
// The media viewer's messages, numbered as the viewer sends them. The
// viewer's keys arrive as a KeyPress under the same tag.
struct ViewerMessage {
  enum class Kind : std::uint8_t {
    previous = 0,
    next = 1,
    go_to = 2,         // position
    reply = 3,
    forward = 4,
    media_loaded = 5,  // generation, and image with its size, a video's file or error
    video_event = 6,   // generation, video
    play_pause = 7,
    mute = 8,
    seek_drag = 9,  // amount: the fraction of the length
    seek_release = 10,
    open_externally = 11,
    save_copy = 12,
    viewer_wheel = 14,  // amount, area size
    viewer_grab = 15,
    viewer_release = 16,
    viewer_pointer_moved = 17,  // x, y, area size
    viewer_fit = 18,
  };
  Kind kind = Kind::viewer_fit;
  std::uint64_t position = 0;
  std::uint64_t generation = 0;
  themes::ImageHandle image;  // media_loaded: the picture, none when the load failed
  std::uint32_t image_width = 0;   // media_loaded: the whole picture's size (the picture may be a smaller copy)
  std::uint32_t image_height = 0;
  bool whole = false;              // media_loaded: the whole picture after its fitted copy
  std::string error;  // media_loaded without a picture or a video
  std::string video_file;  // media_loaded: a video's local file
  ViewerVideoEvent video;  // video_event
  float amount = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;  // the picture area
  float height = 0.0f;
};
// A look message (the chat theme and background); its record lives with the look handler.
struct LookMessage;
using LookBox = std::shared_ptr<LookMessage>;
// The notifications inbox, the invite dialog, the GIF tab of the picker and
// the theme store; their records live with their handlers (inbox.hpp,
// invite.hpp, gif_picker.hpp, theme_gallery.hpp).
struct InboxMessage;
using InboxBox = std::shared_ptr<InboxMessage>;
struct InviteMessage;
using InviteBox = std::shared_ptr<InviteMessage>;
struct GifMessage;
using GifBox = std::shared_ptr<GifMessage>;
struct ThemeStoreMessage;
using ThemeStoreBox = std::shared_ptr<ThemeStoreMessage>;
using ChannelBox = std::shared_ptr<records::Channel>;
// A message carried inside another (details, from_friend_menu). It owns its
// message and copies it with itself, so a ChatMessage is an ordinary value
// that widgets can hold and publish as often as they are pressed.
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(std::unique_ptr<ChatMessage> inner) : inner_(std::move(inner)) {}
  Boxed(const Boxed& other);
  Boxed& operator=(const Boxed& other);
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed();

  explicit operator bool() const { return inner_ != nullptr; }
  ChatMessage& operator*() const { return *inner_; }
  ChatMessage* operator->() const { return inner_.get(); }
  void reset() { inner_.reset(); }

 private:
  std::unique_ptr<ChatMessage> inner_;
};

// The record a payload box holds, moved out when the box has no other holder
// and copied otherwise, so a message kept elsewhere (a recorder, a second
// window) still sees its payload; an empty box gives none.
template <class T>
std::optional<T> take_boxed(const std::shared_ptr<T>& box) {
  if (!box) return std::nullopt;
  if (box.use_count() == 1) return std::move(*box);
  return *box;
}

using MessagePayload =
    std::variant<std::monostate, bool, std::uint8_t, std::int64_t, float, Id, std::optional<Id>, MessageId,
                 std::optional<MessageId>, std::string, std::optional<std::string>, Instant, TwoFloats, TwoBytes,
                 MessageText, NewChannel, ByteId, BoolId, KeyPress, CallCommandMsg, FindBarMessage, AddFriendMessage,
                 AccountMessage, VoiceRuleMessage, TransferMessage, SeenCountsResult, ChatShortcut, PeopleMessage,
                 MessageMenuMessage, UserCardMessage,
                 records::UserProfile, ProfileAt, ChannelMenuMessage, GroupMenuMessage, AppearanceSetting, FeedbackMessage,
                 ProfileEditorMessage, UsernameFormMessage, ForwardMessage, PluginMessage, ArtMessage, LookBox, Boxed,
                 VoiceSettingsEdit, ServerSettingsEdit, ServerProfileBookMessage, IdPair, PickerMessage,
                 ViewerMessage, InboxBox, InviteBox, GifBox, ThemeStoreBox, ChannelBox>;

struct ChatMessage {
  MessageTag tag = MessageTag::idle_12;
  MessagePayload payload;

  template <class T>
  const T* get() const {
    return std::get_if<T>(&payload);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&payload);
  }
  // The payload the tag carries. A message built with another payload is a
  // fault of its sender and ends in the crash handler, never in a stray read.
  template <class T>
  T& arg() {
    return std::get<T>(payload);
  }
  template <class T>
  const T& arg() const {
    return std::get<T>(payload);
  }
};

// A message that carries another one.
ChatMessage wrap(MessageTag tag, ChatMessage inner);

// A copy of a message, with the messages it carries copied too (the same as
// copying it; kept for the callers that say so).
ChatMessage copy_message(const ChatMessage& message);

// The message a shared box holds: moved out when the box has no other
// holder, copied otherwise; none for an empty box.
std::optional<ChatMessage> take_message(const std::shared_ptr<ChatMessage>& box);

}  // namespace tegul::chat
