#pragma once
// What the chat screen asks of the application after one update: a request
// to the service, a file dialog, a clipboard write, a focus change, a
// settings save, a call command, or a batch of these. The tag says which; the
// payload is one of a few small records shared by tags of the same shape.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calls/share_picker.hpp"
#include "calls/stage.hpp"
#include "net/records/call.hpp"
#include "net/records/guild.hpp"
#include "screens/chat/ids.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "themes/pictures.hpp"

namespace tegul::settings {
struct Settings;
struct AppliedTheme;
}

namespace tegul::chat {

enum class ActionTag : std::uint8_t {
  batch = 0,
  set_autostart = 1,
  install_update = 2,
  show_notification = 3,
  set_mute = 4,
  create_invite = 5,  // InviteCreate
  send_direct_text = 6,  // DirectText
  save_banner_color = 7,
  load_user_menu = 8,
  save_profile_style = 9,
  load_profile_style = 10,
  transfer_server = 11,
  revoke_invite = 13,
  send_feedback = 14,
  save_voice_rules = 15,
  list_devices = 16,
  run_look_task = 17,
  load_theme_catalogue = 18,
  call_command = 19,
  nothing = 20,
  load_server = 21,
  pick_attachments = 22,     // UploadRequest: the system file dialog, then the checks
  paste_attachment = 23,     // UploadRequest: the clipboard picture, then the checks
  check_dropped_files = 24,  // UploadRequest with the dropped paths
  focus_composer = 25,
  focus_caption = 26,
  send_files = 27,  // SendFiles
  open_url = 28,
  open_screen_clip = 29,  // the desktop's tool that clips a part of the screen
  open_attachment = 30,    // OpenAttachment: with the computer's program
  load_viewer_media = 31,  // ViewerLoad
  play_video = 32,         // VideoStart: its events come back as viewer video events
  video_command = 33,      // VideoCommand for the playing video
  save_attachment_copy = 34,  // OpenAttachment: the file written where the save dialog chose
  pick_avatar = 35,
  remove_avatar = 36,
  upload_animated_avatar = 37,
  pick_banner = 38,
  upload_banner = 39,
  upload_animated_banner = 40,
  remove_banner = 41,
  banner_to_color = 42,
  set_status = 43,
  upload_avatar = 44,
  fetch_conversation = 45,
  drag_window = 46,
  set_full_screen = 47,
  toggle_maximize = 48,
  restart_program = 49,  // a running call is left, then the program starts again
  reconnect_now = 50,
  delete_server = 52,
  remove_member = 53,
  delete_role = 54,  // ServerItem: server, role
  scroll_feed_to_end = 55,
  typing = 56,
  mark_read = 57,
  save_server_overview = 58,
  update_role = 59,
  pick_server_banner = 60,    // Id: the server
  remove_server_banner = 61,  // Id: the server
  load_server_invites = 62,   // Id: the server
  // The loads that follow a Ready, none with a payload.
  load_unread = 63,
  load_read_receipts = 64,
  load_gif_config = 65,
  load_self = 66,
  load_relationships = 67,
  load_blocks = 68,
  gif_page = 71,              // GifPageRequest; the answer comes back as a GIF page message
  gif_ping = 72,              // text: the analytics URL, fire and forget
  set_read_receipts = 73,
  create_channel = 74,
  rename_channel = 75,
  delete_channel = 76,
  reorder_channels = 77,
  fetch_newest = 78,
  load_older = 79,
  fetch_around = 80,
  create_server = 82,
  pick_server_icon = 83,  // Id: that server's icon; true: the icon of the server being created
  use_new_server_icon = 84,
  upload_server_icon = 85,
  join_server = 86,           // text: the invite code
  fetch_invite_preview = 87,  // text: the invite code
  open_direct = 88,
  react = 89,
  pin = 90,
  edit_message = 91,
  delete_message = 92,
  forward_message = 93,
  fetch_pins = 94,
  fetch_member_profile = 95,
  fetch_roles = 96,
  fetch_permissions = 97,
  toggle_member_role = 98,
  create_role = 99,
  set_member_title = 100,
  create_group = 103,
  add_to_group = 104,
  remove_from_group = 105,
  rename_group = 106,
  send_friend_request = 107,
  row_first = 108,
  row_second = 109,
  save_own_profile = 110,
  check_username_later = 111,
  check_username = 112,
  change_username = 113,
  copy_text = 114,
  focus_edit = 115,
  save_settings = 116,
  save_settings_and_graphics = 117,
  focus_switcher = 118,
  focus_find = 119,
  focus_add_friend = 120,
  mark_server_read = 121,
  art_request = 124,
  leave_server = 128,
  pick_group_icon = 129,
  upload_group_icon = 130,
  load_own_server_profile = 132,  // Id: the server
  save_own_server_profile = 133,
  pick_server_avatar = 134,
  upload_server_avatar = 135,
  remove_server_avatar = 136,  // Id: the server
  reset_server_profile = 137,  // Id: the server
  fetch_public_profile = 138,
  focus_group_name = 139,
  focus_channel_name = 141,
  install_plugin = 143,
  load_plugin_catalogue = 144,
  uninstall_plugin = 145,
  switch_plugin = 146,
  save_plugin_values = 147,
  run_plugin_action = 148,
  load_sessions = 149,
  end_session = 150,
  change_password = 151,
  export_data = 152,
  delete_account = 153,
  call_user = 155,
  second_user_action = 156,
  set_friends_only_dms = 157,
  send_report = 158,
  sign_out = 159,
  theme_store = 160,  // StoreRequest
  block = 161,        // Id: the person; a call in the direct conversation with them is left first
  unblock = 162,      // Id: the person
  reveal_message = 163,  // MessageRef: the feed scrolls to the message, whose highlight then fades
  focus_picker_search = 164,
  focus_server_name = 165,
  focus_invite_code = 166,
  focus_settings_search = 167,
  reveal_switcher_row = 168,  // std::uint8_t: the quick switcher's list scrolls to show the row
  focus_server_settings_search = 169,
  focus_art_upload_name = 170,
  focus_art_edit_name = 171,
  reveal_server_tile = 172,  // std::uint8_t: the server rail scrolls to show the server at that position
};

struct ChatAction;

// Payload shapes. Each tag documents which one it carries.
struct MessageRef {  // fetch_around, reveal_message, delete_message, load_older (message = oldest loaded)
  Id conversation;
  MessageId message = 0;
  friend bool operator==(const MessageRef&, const MessageRef&) = default;
};
struct MarkRead {
  Id conversation;
  MessageId message = 0;
  bool publish = true;
  friend bool operator==(const MarkRead&, const MarkRead&) = default;
};
struct ReactPayload {
  bool add = true;
  Id conversation;
  MessageId message = 0;
  std::string emoji;
  friend bool operator==(const ReactPayload&, const ReactPayload&) = default;
};
struct PinPayload {
  Id conversation;
  MessageId message = 0;
  bool pinned = false;
  friend bool operator==(const PinPayload&, const PinPayload&) = default;
};
struct EditPayload {
  Id conversation;
  MessageId message = 0;
  std::string text;
  friend bool operator==(const EditPayload&, const EditPayload&) = default;
};
struct ServerItem {  // remove_member (item = user), rename/delete_channel (item = channel)
  Id server;
  Id item;
  std::string name;
  friend bool operator==(const ServerItem&, const ServerItem&) = default;
};
struct CreateChannel {
  Id server;
  std::uint8_t kind = 0;
  std::optional<Id> parent;
  std::string name;
  friend bool operator==(const CreateChannel&, const CreateChannel&) = default;
};
struct Notification {
  std::string title;
  std::string body;
  std::uint8_t sound = 0;
  friend bool operator==(const Notification&, const Notification&) = default;
};
struct Autostart {
  bool enabled = false;
  bool start_hidden = false;
  friend bool operator==(const Autostart&, const Autostart&) = default;
};
// One command of the call views, by the call command number. The fields it
// uses: 0 the channel, `pressed` for video and `byte` 1 to start a new call;
// 3, 17, 20, 23, 24, 26, 29 and 32 `pressed`; 13 and 14 the person's
// identity, the kind in `byte` (0 voice, 1 screen sound) and the percent in
// `value`; 18 a stream as identity and kind; 21 the identity (none when
// empty); 28 `pressed` for the microphone test and `byte` 1 for the tone;
// 9 the place of a camera in the chooser in `value`; 31 `value`; 11 the
// stage command; 16 the share picker's event; 33 a video track's id and the
// box a tile shows it in, `value` wide and `height` high.
struct CallCommand {
  std::uint8_t command = 0;
  std::optional<Id> channel;
  bool pressed = false;
  std::string participant;
  std::uint8_t byte = 0;
  std::uint16_t value = 0;
  std::optional<calls::StageCommand> stage;
  std::optional<calls::PickerMessage> picker;
  std::uint16_t height = 0;
  friend bool operator==(const CallCommand&, const CallCommand&) = default;
};
struct MuteRequest {             // set_mute
  std::uint8_t target_type = 0;  // 0 channel, 1 server
  bool hide_unread = false;
  std::uint8_t duration = 3;  // 0 one hour, 1 eight hours, 2 one week, 3 for good
  Id target_id;
  bool unmute = false;  // ends the target's mute; the other fields then say nothing
  friend bool operator==(const MuteRequest&, const MuteRequest&) = default;
};
struct PasswordChange {  // change_password; never logged
  std::string current;
  std::string next;
  friend bool operator==(const PasswordChange&, const PasswordChange&) = default;
};
struct VoicePolicyRequest {  // save_voice_rules: fetch (save false) or store a room's rules
  bool save = false;
  Id server;
  Id channel;
  std::uint8_t base = 31;
  std::vector<records::VoiceRule> rules;
  friend bool operator==(const VoicePolicyRequest&, const VoicePolicyRequest&) = default;
};
struct ServerTransfer {  // transfer_server; the password is never logged
  Id server;
  Id new_owner;
  std::string password;
  friend bool operator==(const ServerTransfer&, const ServerTransfer&) = default;
};
struct ReportRequest {  // send_report
  std::uint8_t reason = 0;
  std::optional<MessageRef> message;
  std::optional<std::string> details;
  Id user;
  bool also_block = false;
  std::uint64_t form = 0;  // handed back with the answer
  friend bool operator==(const ReportRequest&, const ReportRequest&) = default;
};
struct ChannelOrderEntry {
  std::optional<Id> parent;  // the category, none at the top level
  Id id;
  friend bool operator==(const ChannelOrderEntry&, const ChannelOrderEntry&) = default;
};
using ChannelOrder = std::vector<ChannelOrderEntry>;
struct ReorderChannels {  // reorder_channels
  Id server;
  ChannelOrder order;
  std::uint64_t revision = 0;
  friend bool operator==(const ReorderChannels&, const ReorderChannels&) = default;
};
struct ProfileUpdate {  // save_own_profile
  std::string display_name;
  std::string status_text;
  std::string bio;
  friend bool operator==(const ProfileUpdate&, const ProfileUpdate&) = default;
};
struct FeedbackRequest {  // send_feedback
  std::uint8_t kind = 0;
  std::string text;
  std::optional<std::string> details;
  std::uint64_t form = 0;  // handed back with the answer
  friend bool operator==(const FeedbackRequest&, const FeedbackRequest&) = default;
};
struct UsernameChange {  // change_username; the password is never logged
  std::string username;
  std::optional<std::string> password;
  friend bool operator==(const UsernameChange&, const UsernameChange&) = default;
};
struct ForwardRequest {  // forward_message
  Id source;
  Id target;
  MessageId message = 0;
  std::optional<std::string> comment;
  friend bool operator==(const ForwardRequest&, const ForwardRequest&) = default;
};
struct MemberRole {  // toggle_member_role; set_member_title carries the title in `name`
  Id server;
  Id user;
  std::optional<Id> role;
  bool add = false;
  std::string name;
  friend bool operator==(const MemberRole&, const MemberRole&) = default;
};
enum class PluginEntry : std::uint8_t { fit_to_limit = 0, compose = 1, message = 2 };
struct PluginRun {  // run_plugin_action: the request and the context that comes back with the answer
  std::string plugin;
  std::string action;  // empty for fit-to-limit
  std::string text;
  std::uint32_t limit = 4000;
  PluginEntry entry = PluginEntry::compose;
  std::optional<Id> conversation;     // fit-to-limit
  std::optional<MessageId> reply_to;  // fit-to-limit
  std::optional<MessageId> message;   // message actions
  std::string label;                  // message actions: the plug-in's display name
  friend bool operator==(const PluginRun&, const PluginRun&) = default;
};
struct PluginValues {  // save_plugin_values
  std::string plugin;
  std::map<std::string, std::string> values;
  friend bool operator==(const PluginValues&, const PluginValues&) = default;
};
// A picked profile photo or banner: a still picture, or an animated file
// with its first frame and the facts the checks read.
struct PickedProfileImage {  // upload_animated_avatar, upload_animated_banner (animated only)
  themes::ImageHandle image;                               // the still picture, or the first frame
  std::shared_ptr<const std::vector<std::uint8_t>> file;  // the animated file's bytes; none for a still
  std::uint64_t frame_count = 0;
  std::uint64_t duration_ms = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool animated() const { return file != nullptr; }
  friend bool operator==(const PickedProfileImage&, const PickedProfileImage&) = default;
};
// A rectangle of a picture, in its pixels.
struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// What the crop editor hands over (upload_avatar, use_new_server_icon,
// upload_server_icon, upload_group_icon, upload_server_avatar and
// upload_banner): the picture as the tools left it and the chosen rectangle
// in its pixels, a square for all but the banner.
struct CroppedImage {
  std::optional<Id> owner;  // the server or conversation the picture is for
  themes::ImageHandle image;
  std::optional<PixelRect> rect;
  friend bool operator==(const CroppedImage&, const CroppedImage&) = default;
};
struct ArtRequest {  // art_request
  enum class Kind : std::uint8_t { load_own, pick_file, upload, edit, remove, send_sticker };
  Kind kind = Kind::load_own;
  std::uint8_t art_kind = 0;  // 0 custom emoji, 1 sticker
  std::optional<Id> server;
  std::optional<Id> art;      // the art edited or deleted, or the sticker sent
  std::optional<Id> channel;  // send_sticker
  std::optional<MessageId> reply_to;
  std::string name;
  std::string description;
  std::vector<std::uint8_t> file;  // upload: the picked file's bytes
  std::string file_name;
  friend bool operator==(const ArtRequest&, const ArtRequest&) = default;
};
struct PluginSwitch {
  std::string plugin;
  bool on = false;
  friend bool operator==(const PluginSwitch&, const PluginSwitch&) = default;
};
struct CreateServer {  // create_server: the trimmed name, the chosen template and the prepared icon
  std::string name;
  std::uint8_t template_choice = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> icon_jpeg;  // none: the service's default icon
  friend bool operator==(const CreateServer&, const CreateServer&) = default;
};
struct GroupRequest {  // create_group (no group), add_to_group, remove_from_group (one user)
  std::optional<Id> group;
  std::string name;
  std::vector<Id> users;
  bool silent = false;
  friend bool operator==(const GroupRequest&, const GroupRequest&) = default;
};
struct ServerProfileSave {  // save_own_server_profile: only the fields that changed, trimmed
  Id server;
  std::optional<std::string> display_name;
  std::optional<std::string> bio;
  friend bool operator==(const ServerProfileSave&, const ServerProfileSave&) = default;
};
struct ServerOverview {  // save_server_overview: only what changed
  Id server;
  std::optional<std::string> name;
  std::optional<Id> topic_channel;  // with `topic`
  std::optional<std::string> topic;
  friend bool operator==(const ServerOverview&, const ServerOverview&) = default;
};
struct RoleUpdate {  // update_role: the role as edited
  Id server;
  records::Role role;
  friend bool operator==(const RoleUpdate&, const RoleUpdate&) = default;
};
struct SettingsBox {  // save_settings, save_settings_and_graphics: always a whole record
  std::shared_ptr<const settings::Settings> settings;
  friend bool operator==(const SettingsBox& a, const SettingsBox& b);
};
// A look task for the application core (run_look_task).
struct LookTask {
  enum class Kind : std::uint8_t { apply_look, pick_theme, pick_background, apply_theme, save_later, scroll_to_top };
  Kind kind = Kind::apply_look;
  std::uint64_t generation = 0;                  // pick_theme, pick_background, save_later
  std::shared_ptr<const settings::Settings> look;  // apply_look: the settings whose look record applies
  const settings::AppliedTheme* palettes = nullptr;  // apply_theme: the registered palettes, none for the built-in
  friend bool operator==(const LookTask&, const LookTask&) = default;
};
struct UploadRequest {  // pick_attachments, paste_attachment, check_dropped_files
  UploadLimits limits;
  std::vector<std::string> paths;  // check_dropped_files only
  friend bool operator==(const UploadRequest&, const UploadRequest&) = default;
};
struct SendFiles {  // send_files: upload every file, then post the message with them
  Id conversation;
  std::string text;
  std::vector<StagedFile> files;
  std::optional<MessageId> reply_to;
  friend bool operator==(const SendFiles&, const SendFiles&) = default;
};
struct ViewerLoad {  // load_viewer_media: answered with the same generation
  std::uint64_t generation = 0;
  ViewerItem item;
  friend bool operator==(const ViewerLoad&, const ViewerLoad&) = default;
};
struct VideoStart {  // play_video: the viewer's load generation is the video's id
  std::uint64_t generation = 0;
  std::string file;  // the video's local file
  friend bool operator==(const VideoStart&, const VideoStart&) = default;
};
struct VideoCommand {  // video_command
  enum class Kind : std::uint8_t { play, pause, set_muted, seek };
  Kind kind = Kind::pause;
  bool muted = false;     // set_muted
  VideoTime position{0};  // seek
  friend bool operator==(const VideoCommand&, const VideoCommand&) = default;
};
struct OpenAttachment {  // open_attachment, save_attachment_copy
  Id id;
  std::string url;
  std::string content_type;
  std::string file_name;  // as its sender named it
  std::uint64_t size_bytes = 0;  // as its message declares it
  friend bool operator==(const OpenAttachment&, const OpenAttachment&) = default;
};
struct InviteCreate {  // create_invite
  Id server;
  std::uint32_t max_age_seconds = 0;  // 0: never expires
  std::optional<std::uint32_t> max_uses;  // none: no limit
  std::uint64_t request = 0;  // the invite dialog's number for it; its answer carries it back
  friend bool operator==(const InviteCreate&, const InviteCreate&) = default;
};
struct DirectText {  // send_direct_text: a message to the direct conversation with a user
  Id user;
  std::string text;
  friend bool operator==(const DirectText&, const DirectText&) = default;
};
struct GifPageRequest {  // gif_page; the URL carries the service key, so it is never logged
  std::uint64_t generation = 0;
  std::uint32_t offset = 0;
  std::string url;
  friend bool operator==(const GifPageRequest&, const GifPageRequest&) = default;
};
// Theme store work for the application core (theme_store); loading the
// catalogue is load_theme_catalogue.
struct StoreRequest {
  enum class Kind : std::uint8_t { fetch_card_image, fetch_live_preview, download_package };
  Kind kind = Kind::fetch_card_image;
  std::string package_sha256;
  std::string preview_url;  // fetch_card_image
  Id theme_id;
  std::uint64_t generation = 0;  // download_package: the look generation
  friend bool operator==(const StoreRequest&, const StoreRequest&) = default;
};
using ActionList = std::vector<ChatAction>;

using ActionPayload =
    std::variant<std::monostate, bool, std::uint8_t, Id, std::string, MessageRef, MarkRead, ReactPayload, PinPayload,
                 EditPayload, ServerItem, CreateChannel, Notification, Autostart, CallCommand, MuteRequest,
                 PasswordChange, VoicePolicyRequest, ServerTransfer, ReportRequest, records::UserProfile,
                 ReorderChannels, ProfileUpdate, FeedbackRequest, UsernameChange, std::optional<std::string>,
                 ForwardRequest, MemberRole, PluginRun, PluginValues, ArtRequest, PluginSwitch, SettingsBox,
                 PickedProfileImage, LookTask, ActionList, CreateServer, GroupRequest, ServerProfileSave,
                 ServerOverview, RoleUpdate, CroppedImage, UploadRequest, SendFiles, ViewerLoad, VideoStart,
                 VideoCommand, OpenAttachment,
                 InviteCreate, DirectText, GifPageRequest, StoreRequest>;

struct ChatAction {
  ActionTag tag = ActionTag::nothing;
  ActionPayload payload;

  bool is_nothing() const { return tag == ActionTag::nothing; }
  template <class T>
  const T& as() const {
    return std::get<T>(payload);
  }
  friend bool operator==(const ChatAction&, const ChatAction&) = default;
};

// A batch of the given actions, leaving out the ones that ask for nothing; a
// single remaining action stands alone.
ChatAction batch_of(ActionList actions);

}  // namespace tegul::chat
