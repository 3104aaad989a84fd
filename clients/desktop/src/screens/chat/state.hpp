#pragma once
// ChatState: everything the chat screen shows while a user is signed in. It
// is created by chat_new, changed only by chat_update and the appliers of
// gateway events and task results, and read by the views. Every field lives
// on the user-interface thread; cross-references are ids, looked up again
// where they are used, so a stale id simply finds nothing.

#include <any>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "calls/frame_uploads.hpp"
#include "calls/records.hpp"
#include "calls/share_picker.hpp"
#include "calls/stage.hpp"
#include "media/animation_clock.hpp"
#include "media/crop.hpp"
#include "models/limits.hpp"
#include "net/records/account.hpp"
#include "net/records/call.hpp"
#include "net/records/catalog.hpp"
#include "net/records/channel.hpp"
#include "net/records/gateway.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/counted.hpp"
#include "screens/chat/feed/entrance.hpp"
#include "screens/chat/ids.hpp"
#include "screens/chat/message_tree.hpp"
#include "screens/chat/dialogs/layers.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/servers/rail_hover.hpp"
#include "screens/username/username.hpp"
#include "settings/settings.hpp"
#include "themes/avatar_cache.hpp"
#include "tray/window.hpp"

namespace tegul::themes {
struct CoverCacheSlot;
}

namespace tegul::chat {

using records::Channel;
using themes::AvatarKey;
using records::Guild;
using records::Member;
using records::Message;
using records::Role;
using records::UserProfile;
using records::UserStatus;

inline constexpr std::size_t message_cap = 1000;
inline constexpr std::size_t composer_chars = 4000;
// The composer keeps what is typed up to the longest text a plug-in may
// take: a text over the message limit is refused when sent, never cut unseen.
inline constexpr std::size_t draft_chars = 100000;

enum class OwnStatus : std::uint8_t { online = 0, away = 1, do_not_disturb = 2, invisible = 3 };

struct ReplyTarget {
  std::string author_name;
  std::string excerpt;  // at most 80 characters
  MessageId message = 0;
};

struct EditingMessage {
  std::string text;  // at most 4000 characters
  MessageId message = 0;
};

struct UnreadEntry {
  std::uint32_t count = 0;
  bool server_channel = false;
  std::optional<Id> server;
};

// Channels met in messages before their server's channel list was loaded:
// the service's unread answer names their server, and that server's list
// their name. Each question goes out once until it is answered.
struct ChannelsToPlace {
  IdSet channels;             // waiting for the unread answer
  bool unread_asked = false;  // that answer is on its way
  IdSet lists_asked;          // servers whose channel list is on its way
};

struct UnreadDivider {
  Id channel;
  std::uint32_t count = 0;
};

struct TypingEntry {
  Id user;
  Instant expires;
};

struct FindBar {
  std::string query;
  std::int64_t match = 0;
};

struct ChannelEditor {
  std::string name;  // at most 100 characters
  bool editing = false;
  std::optional<Id> channel;
  std::optional<Id> parent;
  bool parent_chosen = false;
  bool delete_armed = false;
  std::uint8_t kind = 0;  // 0 text, 1 voice, 2 category
  Id server;              // the server the channel is (or will be) in
};

struct ChannelDrag {
  Id dragged;
  std::optional<Id> hovered;
  bool moved = false;
  std::uint8_t state = 0;  // 1: dropped at the end position
};

// Frame intervals measured while the rich graphics mode is in force, to
// offer the light mode when the window draws slowly.
struct FrameTimes {
  std::optional<Instant> previous;
  std::uint32_t counted = 0;  // intervals in the current window
  std::uint32_t slow = 0;     // of them, those above 40 ms
  std::uint32_t windows = 0;  // windows looked at so far
};

struct Switcher {
  std::string query;
  std::int64_t selected = 0;
  std::uint8_t filter = 0;
};

// The open crop editor: its picture, the chosen part and the previews.
using CropEditor = media::CropSession;

// The icon and banner card of a server an invitation leads to, once fetched.
struct InviteArt {
  themes::ImageHandle icon;
  themes::ImageHandle banner;
};

// The join-or-create server dialog: form 0 creates a server (name and
// template), form 1 joins one with an invite code.
struct JoinDialog {
  std::uint8_t choice = 0;
  std::uint8_t second_choice = 0;  // the template of the server to create
  std::string server_name;         // at most 100 characters
  std::string code_text;           // the typed invite code or link, at most 64 characters
  std::optional<std::string> pending_code;  // the code whose preview was asked for
  std::optional<records::InvitePreview> preview;
  std::optional<std::string> preview_error;
  std::optional<std::string> error;
  bool busy = false;
  InviteArt art;  // of the previewed server
  // The icon prepared for the server to create: its preview and what goes up.
  themes::ImageHandle icon_preview;
  std::shared_ptr<const std::vector<std::uint8_t>> icon_jpeg;
  std::optional<std::string> icon_error;
};

// The accept-invite dialog, opened on one invite code.
struct AcceptInvite {
  std::string code;
  bool loading = true;
  std::optional<records::InvitePreview> preview;
  std::optional<std::string> error;
  bool joining = false;
  InviteArt art;
};

// The invite dialog of one server: the current code, why making one failed,
// how long the code lasts and how often it can be used, and the friends it
// was sent to during this opening.
struct InviteDialog {
  std::vector<Id> sent_to;
  std::optional<std::string> code;
  std::optional<std::string> error;
  Id server;
  std::uint8_t expiry_choice = 1;  // 0 one day, 1 seven days, 2 never
  std::uint8_t uses_choice = 2;    // 0 once, 1 ten times, 2 and 3 no limit
  std::uint64_t awaited = 0;       // the request whose answer the dialog waits for
};

// One GIF of the picker's grid.
struct GifResult {
  std::string id;
  std::string title;
  std::string preview_url;  // the grid's still picture
  std::string gif_url;      // shown in the viewer and sent as the message
  std::optional<std::string> load_ping;
  std::optional<std::string> click_ping;
  std::optional<std::string> sent_ping;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const GifResult&, const GifResult&) = default;
};
enum class GifTab : std::uint8_t { trending = 0, search = 1, favourites = 2, recent = 3 };
struct GifStatus {
  enum class Kind : std::uint8_t { idle, loading, ready, empty, failed };
  Kind kind = Kind::idle;
  std::string text;  // failed
};
// Decoded frames of an animated GIF and what they weigh in memory.
struct GifFrames {
  std::vector<themes::ImageHandle> frames;
  std::vector<std::uint32_t> delays_ms;
  std::uint64_t byte_size = 0;
};
struct GifCacheEntry {
  enum class Kind : std::uint8_t { loading, loaded, failed };
  Kind kind = Kind::loading;
  std::shared_ptr<const GifFrames> frames;  // loaded
};
inline constexpr std::size_t gif_results_cap = 240;
inline constexpr std::uint64_t gif_cache_budget = 96ull * 1024 * 1024;
// The GIF tab of the picker: its search, results and paging, the GIF open in
// the viewer, and the decoded animations with their shared clock.
struct GifPickerState {
  std::string search;  // at most 50 characters when typed
  std::vector<GifResult> results;  // at most 240
  std::optional<GifResult> selected;
  std::optional<std::string> context_menu;
  GifStatus status;
  bool more_available = false;
  std::uint32_t next_offset = 0;
  GifTab tab = GifTab::trending;
  std::optional<records::GifConfig> config;
  std::uint64_t request_generation = 0;
  std::set<std::string> impressions_sent;

  std::map<std::string, GifCacheEntry> cache;  // by animation key
  std::vector<std::string> use_order;          // least recently used first
  std::vector<std::string> autoplay_keys;      // at most 3
  std::set<std::string> started;
  std::set<std::string> enlarged;
  std::optional<std::string> hovered;
  std::optional<Instant> clock_start;
  std::optional<Instant> last_tick;
};

// Animated profile art of the people shown now: each photo or banner's
// address, whether it animates, and once decoded its frames at every size
// the views draw it.
enum class ArtSlot : std::uint8_t { avatar = 0, banner = 1 };
struct ArtFrames {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<themes::ImageHandle> frames;
  std::vector<std::uint32_t> delays_ms;
};
struct ProfileArtEntry {
  std::string address;
  bool animated = false;
  std::vector<ArtFrames> sets;  // empty until decoded (or when the download failed)
  std::uint64_t byte_size = 0;
};
using ProfileArtMap = std::map<std::pair<Id, ArtSlot>, ProfileArtEntry>;

// The theme store of the appearance page.
struct ThemeCardImage {
  enum class Kind : std::uint8_t { loading, ready, failed };
  std::string package_sha256;  // the package the picture belongs to
  Kind kind = Kind::loading;
  themes::ImageHandle image;  // ready
};
// A theme package loaded for the live preview (theme_gallery.hpp).
struct PreviewPackage;
struct PreviewContent {
  enum class Kind : std::uint8_t { loading, ready, failed };
  Kind kind = Kind::loading;
  std::shared_ptr<const PreviewPackage> package;   // ready
  const settings::AppliedTheme* palettes = nullptr;  // ready: interned for the rest of the run
  std::string error;                                  // failed
};
struct LivePreview {
  std::string package_sha256;
  Id theme_id;
  PreviewContent content;
  bool light = false;
  std::uint8_t scene = 0;  // 0 conversation, 1 server, 2 home, 3 profile, 4 settings
};
inline constexpr std::size_t theme_card_requests_cap = 48;
struct ThemeStoreState {
  std::vector<records::StoreTheme> themes;  // as the service sent them
  std::optional<std::string> notice;       // why the last store download failed
  IdMap<ThemeCardImage> card_images;
  std::optional<LivePreview> live_preview;
  std::optional<Id> download;  // the store theme whose package is being downloaded
};

struct CallStagePreview {
  std::string author_name;
  std::string text;  // at most 140 characters
  Id author_id;
  std::uint32_t count = 0;
  Id channel_id;
};

struct CallUi {
  Id channel;
  calls::CallSnapshot snapshot;  // the last state the call task reported
  std::string title;             // the call's conversation
  calls::StageState stage;
  std::optional<std::vector<calls::SourceEntry>> camera_choices;  // the camera chooser, while open
  std::optional<calls::SharePickerState> share_picker;            // the screen and window picker, while open
  std::optional<std::string> shared_source_title;  // the source last chosen for sharing
  std::optional<std::string> menu_participant;     // whose participant menu is open
  std::optional<records::CallSession> call;        // the call's record, once known
  std::optional<Instant> connected_since;
  calls::FrameUploads frames;  // the video frames on their way to the screen
  // The box each video track's tile shows it in, by track id, as the tiles
  // last told; the light graphics have the call fit the frames to it.
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> video_boxes;
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> video_boxes_sent;  // what the call was told
  std::chrono::nanoseconds timer_offset{0};
  std::uint32_t screen_max_fps = 30;
  std::uint32_t screen_max_height = 1080;
  bool live = false;  // connected or reconnecting
  bool camera_requested = false;
  bool screen_audio_requested = false;
  bool stage_compact = false;
  bool device_menu_open = false;
  bool camera_options_open = false;
  bool stage_open = false;  // the stage is shown in the conversation
  bool dialing = false;     // a direct or group call waits for an answer
  bool room_join_started = false;
  bool can_speak = true;
  bool can_camera = true;
  bool can_share = true;
  std::optional<std::string> pending_text;
  std::optional<Instant> clock;  // the time the call view last passed in
  float view_height = 900.0f;  // the height of the call view, from the main window's size
};

// An incoming call of a direct or group conversation while no call is shown,
// and when its invitation arrived.
struct RingingCall {
  records::CallInvite invite;
  Instant arrived;
  // The user already answered or left it on another device: the banner
  // offers to join, and nothing rings.
  bool handled = false;
  // The service's record the banner was raised from; none for an invitation
  // that came alone.
  std::optional<Id> call = std::nullopt;
};

struct Reconnect {
  std::uint32_t attempt = 0;
  std::uint32_t seconds_left = 0;
  // The gateway gave up: the service sent more than a message may hold, and
  // only the user's "Tentar agora" connects again.
  bool stopped = false;
};

struct TimedBanner {
  std::uint64_t count = 0;
  std::uint32_t seconds_left = 0;
};

struct AccountDialogs {
  std::vector<records::SessionInfo> sessions;
  IdSet ending_sessions;  // asked to end, waiting for the service
  std::string current_password;
  std::string new_password;
  std::string repeat_password;
  std::string delete_password;
  std::optional<std::string> password_error;
  std::optional<std::string> delete_error;
  bool password_busy = false;
  bool export_busy = false;
  bool delete_open = false;
  bool delete_busy = false;
  bool export_details_open = false;
  bool password_open = false;
  bool passwords_visible = false;
  std::optional<Id> end_session_confirm;
  friend bool operator==(const AccountDialogs&, const AccountDialogs&) = default;
};

struct SeenCountsState {
  std::optional<Id> channel;
  std::map<MessageId, std::uint32_t> counts;
  std::vector<MessageId> sent_ids;
  std::optional<Instant> last_request;
  bool in_flight = false;
  // What the service said, kept from one channel to the next: since when
  // each channel has no counts, and the requests that failed in a row,
  // the last one at `failed_at`.
  IdMap<Instant> unavailable_since;
  std::uint32_t failures = 0;
  std::optional<Instant> failed_at;
};

struct ReportDialog {
  UserProfile target;
  std::string details;  // at most 500 characters
  std::optional<MessageId> message;
  std::optional<Id> message_conversation;
  std::string message_preview;  // at most 140 characters
  std::uint8_t reason = 0;      // 0 spam, 1 harassment, 2 inappropriate, 3 other
  bool sending = false;
  bool also_block = false;
  std::uint64_t form = 0;  // this opening of the dialog, which its answer names
};

struct ChannelMenu {
  Id channel;
  bool move_open = false;
};

struct PendingChannelMove {
  std::string channel_name;
  ChannelOrder previous_order;
  std::optional<std::string> category_name;
  Id server_id;
};

struct NewGroupDialog {
  std::string name;  // at most 100 characters
  std::vector<Id> picked;
  std::string search;  // at most 40 characters
  bool creating = false;  // the request is on its way; the dialog closes when the group arrives
  std::optional<std::string> error;  // why the last request failed
};

// Adding people to an existing group.
struct GroupDialog {
  Id target;
  std::vector<Id> picked;
  std::string search;  // at most 40 characters
};

struct LeaveGroupConfirm {
  std::string title;  // the group's title when the confirmation opened
  Id group;
  bool silent = false;
};

// The own per-server profile editor: what the service holds, and the draft.
struct ServerProfileEditor {
  Id target;  // the server
  std::optional<records::MyServerProfile> stored;
  bool loaded = false;
  std::uint8_t busy = 0;  // 0 idle, 1 saving, 2 removing the photo, 3 back to the general profile
  std::string nickname;  // at most 32 characters
  std::string bio;       // at most 190 characters
  std::optional<std::string> error;
};

// One server's per-server profiles and whether they have been loaded.
struct ServerProfiles {
  bool loaded = false;
  IdMap<records::ServerProfile> by_user;
  std::optional<Instant> requested_at;  // the last request for the whole list
  bool requesting = false;              // that request has not answered yet
};

struct FeedbackDialog {
  std::string text;  // at most 2000 characters
  std::optional<std::string> error;
  bool with_details = true;
  bool sending = false;
  std::uint8_t kind = 0;  // 0 idea, 1 problem, 2 praise
  std::uint64_t form = 0;  // which opening of the dialog this is; answers name theirs
};

using username::UsernameField;
using username::UsernameStatus;
struct UsernameForm {
  UsernameField field;
  bool touched = false;
  std::string password;
  std::optional<std::string> error;
};

using records::ProfileBanner;

// A pending editor value: untouched, or set (an absent value clears).
template <class T>
using Pending = std::optional<std::optional<T>>;

struct ForwardDialog {
  std::string author_name;  // the display name of the message's author
  std::string preview;
  std::string query;
  std::vector<Id> targets;  // at most 5, in the order chosen
  std::string comment;
  Id source_conversation;
  MessageId message_id = 0;
};

enum class ActivityKindTag : std::uint8_t {
  friend_accepted = 0,
  notification = 1,
  call = 2,
  added_to_group = 3,
  reaction = 4
};
struct ActivityKind {
  ActivityKindTag tag = ActivityKindTag::friend_accepted;
  std::string first;   // group title, emoji, or the first text of kind 1
  std::string second;  // the second text of kind 1
  std::optional<Id> conversation;
  std::optional<Id> other;  // the second id of kind 2
  std::optional<MessageId> message;
  friend bool operator==(const ActivityKind&, const ActivityKind&) = default;
};
struct ActivityEntry {
  UserProfile user;
  ActivityKind kind;
  Instant at;
  bool read = false;
};
inline constexpr std::size_t activity_limit = 50;

// A configuration field of a plug-in: its key, its label, and whether its
// value is a secret kept in the credential vault.
struct PluginFieldInfo {
  std::string key;
  std::string label;
  bool secret = false;
  friend bool operator==(const PluginFieldInfo&, const PluginFieldInfo&) = default;
};

// An action a plug-in offers in the composer or in the message menu.
struct PluginButton {
  std::string id;  // handed back to the plug-in when it runs
  std::string label;
  friend bool operator==(const PluginButton&, const PluginButton&) = default;
};

// An installed plug-in as the chat screen needs it.
struct InstalledPlugin {
  std::string id;
  std::string name;
  bool enabled = false;
  std::optional<std::uint64_t> max_message_chars;  // its fit-to-limit entry point's maximum
  // What the plug-ins page shows of its manifest and stored state.
  std::string version;
  std::string description;
  std::vector<std::string> network;  // the domains it declares
  std::vector<PluginFieldInfo> fields;
  std::map<std::string, std::string> values;  // saved text values by field key; never a secret
  std::set<std::string> secrets_set;          // secret fields with a stored secret
  bool revoked = false;
  // The actions it offers in the composer and in the message menu.
  std::vector<PluginButton> compose_actions;
  std::vector<PluginButton> message_actions;
};

struct PluginAnswer {
  std::string plugin_name;
  std::string label;
  std::string text;
};

enum class ArtKind : std::uint8_t { emoji = 0, sticker = 1 };
struct PickedArtFile {
  std::vector<std::uint8_t> bytes;
  std::string file_name;
  std::uint32_t width = 0;  // the picture's sides, in pixels
  std::uint32_t height = 0;
};
struct ArtUpload {
  PickedArtFile file;
  std::string name;         // 0-9, _ and a-z, at most 32
  std::string description;  // at most 100 characters
  ArtKind kind = ArtKind::emoji;
};
struct ArtEdit {
  std::string name;
  std::string description;
  ArtKind kind = ArtKind::emoji;
  Id id;
};
// A loaded server icon, server banner or group icon, and the path it came from.
struct LoadedIcon {
  std::string path;
  themes::ImageHandle image;
};

// One frame of an animated chat background and how long it shows.
struct BackgroundFrame {
  themes::ImageHandle image;
  std::uint32_t duration_ms = 0;
};
// A decoded chat background: a still picture, or an animation's first frame
// with all its frames. A still picture is drawn from its live slot, where
// the picture made for the size the background is shown at lands.
struct BackgroundPicture {
  BackgroundPicture() = default;
  BackgroundPicture(themes::ImageHandle picture) : still(std::move(picture)) {}  // NOLINT: a still picture
  themes::ImageHandle still;
  std::vector<BackgroundFrame> frames;            // none for a still picture
  std::shared_ptr<themes::CoverCacheSlot> live;   // none: the still picture is drawn as it is
  bool keep_proportions = false;                  // shown whole inside the window, not cut to fill it
  explicit operator bool() const { return still != nullptr; }
};
// A prepared background picture: none, due to be prepared, being prepared,
// ready, or failed with its text.
struct BackgroundSlot {
  enum class Kind : std::uint8_t { none, due, preparing, ready, failed };
  Kind kind = Kind::none;
  BackgroundPicture picture;  // ready
  std::string error;          // failed
};
struct LookNotice {
  enum class Kind : std::uint8_t { theme_failed, background_failed, info, colors_adjusted };
  Kind kind = Kind::info;
  std::string text;
  std::uint32_t count = 0;  // colors_adjusted
};
enum class PendingPick : std::uint8_t { none, theme, background };
// The chat theme and background beyond what the settings record keeps.
struct LookState {
  BackgroundSlot theme_image;
  BackgroundSlot own_image;
  std::optional<LookNotice> notice;
  std::uint64_t pick_generation = 0;
  PendingPick pending_pick = PendingPick::none;
  std::uint64_t background_generation = 0;
  std::uint64_t render_generation = 0;
  std::optional<std::uint64_t> render_in_progress;  // the generation of the render running
  std::optional<std::pair<std::uint32_t, std::uint32_t>> shown_size;  // of the background, as last drawn
  // The cover made last: the source picture's id and the rounded size.
  std::optional<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> rendered;
  bool reset_confirm = false;
  media::AnimationClock animation_clock;  // the playback position of an animated background
};

struct FetchFailures {
  std::uint64_t failures = 0;
  std::optional<Instant> retry_at;  // none: not tried again
};

struct ServerSettings {
  Id server_id;
  std::uint8_t section = 0;
  std::string delete_name;        // the server's name typed to confirm its deletion
  std::string transfer_search;    // at most 40 characters
  std::string transfer_password;  // at most 128 characters
  std::optional<std::string> settings_error;
  std::optional<std::vector<records::GuildInvite>> server_invites;
  std::optional<Id> transfer_target;
  bool transfer_in_flight = false;
  std::string edited_name;   // the server's name as being edited, at most 100 characters
  std::string edited_topic;  // its first text channel's topic as being edited, at most 120 characters
  std::optional<Role> edited_role;
  std::string member_search;  // at most 40 characters
  std::optional<Id> member_role_filter;
  std::optional<Id> member_menu;
  std::optional<Id> pending_role_delete;
  std::string search;                        // the sections' search, at most 40 characters
  std::optional<std::string> invites_error;  // why the invitations did not load
};

struct RuleTarget {
  Id id;
  bool is_role = false;
};

struct RoomPermissionsEditor {
  std::vector<records::VoiceRule> rules;
  std::uint8_t base = 31;
  std::optional<std::string> error;
  Id server_id;
  Id channel_id;
  bool loading = true;
  bool saving = false;
  bool loaded = false;  // the channel's real rules arrived
  std::optional<RuleTarget> target;
};

enum class MuteDuration : std::uint8_t { one_hour = 0, eight_hours = 1, one_week = 2, forever = 3 };

struct MuteDialog {
  std::string target_text;
  Id target_id;
  records::MuteTargetType target_type = records::MuteTargetType::channel;
  bool hide_unread = false;
  MuteDuration duration = MuteDuration::one_hour;
};

// A mute made on this device that the service has not yet confirmed.
struct PendingMute {
  std::optional<json::Time> until;
  records::MuteTargetType target_type = records::MuteTargetType::channel;
  bool hide_unread = false;
  MuteDuration duration = MuteDuration::forever;
};

// The current UTC time; tests put their own clock here.
json::Time system_utc_now();

enum class UpdateState : std::uint8_t { none = 0, hidden = 1, ready = 2, installing = 3, too_old = 4 };

struct ChatState {
  // Identity, connection and window.
  UserProfile own_user;
  std::optional<records::SelfProfile> own_profile;
  OwnStatus own_status = OwnStatus::online;
  bool own_profile_seen = false;
  bool auto_away = false;
  std::uint8_t connection_state = 0;  // 0 not yet connected, 1 connected, 2 lost
  bool window_focused = true;
  bool window_shown = true;  // the main window is on screen: neither hidden nor minimised

  // The named limits the signed-in account is granted, once known.
  std::optional<models::NamedLimits> account_limits;

  // Servers, conversations and selection.
  // The large fields count their changes (counted.hpp): what the views
  // derive from them is kept until one of them changes (indexes.hpp).
  Counted<std::vector<Guild>> servers;
  Counted<std::vector<Channel>> conversations;  // most recently active first
  Counted<IdMap<std::vector<Channel>>> server_channels;
  Counted<IdMap<records::VoiceRoom>> voice_rooms;  // the participants of each voice channel
  std::optional<Id> selected_server;
  bool home_selected = false;
  std::uint8_t sidebar_tab = 0;
  std::uint8_t home_filter = 0;
  std::string friend_search;     // at most 40 characters
  std::uint8_t friends_tab = 1;  // the friends page: 0 online, 1 all, 2 pending, 3 blocked
  std::string settings_search;   // at most 40 characters
  std::string add_friend_input;  // at most 40 characters
  std::optional<std::string> add_friend_notice;
  std::uint8_t add_friend_tab = 0;
  // Closed; open without a result; or open showing whom a request went to.
  std::optional<std::optional<UserProfile>> add_friend_dialog;
  std::optional<std::string> cached_invite_code;
  std::optional<InviteDialog> invite_dialog;
  std::uint64_t invite_requests = 0;  // invitation requests made so far, to number them
  std::string group_name_edit;
  std::optional<Id> open_conversation;
  std::vector<Id> recent_conversations;
  std::vector<Id> pinned_conversations;
  Counted<IdSet> collapsed_categories;
  Counted<IdMap<std::vector<Member>>> server_members;
  IdMap<ServerProfiles> server_profiles;
  IdSet member_fetches;
  // Why a server's member list could not be loaded, until it is asked for again.
  IdMap<std::string> member_fetch_errors;
  IdMap<std::vector<Role>> server_roles;
  IdMap<std::uint32_t> server_permissions;
  IdMap<IdMap<std::uint64_t>> read_receipts;  // channel, then user, to the last message read
  bool read_receipts_loaded = false;          // the service's list has arrived
  IdSet receipts_hidden;                      // the users the service said hide their receipts
  std::vector<records::Relationship> relationships;
  std::vector<UserProfile> blocked_users;
  Counted<IdSet> online_users;
  Counted<IdMap<UserStatus>> user_statuses;

  // Messages and per-conversation caches.
  IdMap<MessageTree> messages;
  IdSet history_in_flight;
  IdSet history_complete;
  std::optional<MessageId> scroll_target;
  // A message to go to once its conversation, just opened, has loaded.
  std::optional<std::pair<Id, MessageId>> pending_jump;
  std::optional<MessageId> highlighted_message;
  std::optional<std::pair<Id, MessageId>> return_marker;
  float feed_bottom_distance = 0.0f;
  std::uint32_t new_below_count = 0;
  float members_scroll = 0.0f;
  IdMap<std::vector<Message>> pins;
  IdMap<std::string> pin_requests;
  IdMap<std::vector<TypingEntry>> typing;
  std::optional<std::pair<Id, Instant>> last_typing_sent;
  Counted<IdMap<UnreadEntry>> unread;
  ChannelsToPlace channels_to_place;
  IdMap<MessageId> own_read_positions;
  // The read mark last sent for each conversation (newest message id,
  // published or not): scrolling and focus send it only when it changes.
  IdMap<std::pair<MessageId, bool>> read_marks_sent;
  SeenCountsState seen_counts;
  std::optional<UnreadDivider> unread_divider;
  IdMap<std::optional<json::Time>> mutes;
  Counted<IdSet> hide_unread_ids;
  IdSet muted_chats;
  IdMap<PendingMute> pending_mutes;
  std::optional<MuteDialog> mute_dialog;
  json::Time (*utc_now)() = system_utc_now;
  // What of the wall clock the screen last built shows (see quiet.hpp).
  std::pair<std::int64_t, std::size_t> shown_clock{-1, 0};

  // Composer and outgoing messages.
  std::string draft;
  // What an ended session was writing, and in which conversation: it comes
  // back into the empty composer when that conversation is opened again.
  std::optional<std::pair<Id, std::string>> kept_draft;
  std::optional<ReplyTarget> reply_to;
  std::optional<EditingMessage> editing;
  // The edit last sent, until the service answers: a refusal gives it back.
  std::optional<EditPayload> edit_sent;
  Outbox outbox;
  std::vector<StagedFile> staged_files;  // at most 4
  bool attachments_shown = false;        // the file send confirmation is open
  bool uploading = false;                // the staged files are being sent
  std::string uploaded_caption;          // the composer text as it was when that send began
  bool attach_menu_open = false;
  std::uint64_t file_drag_depth = 0;
  bool drop_zone_shown = false;
  std::optional<MessageId> message_menu;
  std::optional<MessageId> delete_confirm;  // "Apagar mensagem?" is open for that message
  std::optional<MessageId> hovered_message;
  std::optional<FindBar> find_bar;
  EntranceQueue entrance_queue;
  std::optional<std::string> notice;

  // Layers: each open exactly while its record is present or its flag is set.
  std::optional<RoomPermissionsEditor> room_permissions_editor;
  bool pins_open = false;
  std::optional<NewGroupDialog> new_group;
  std::optional<GroupDialog> group_dialog;
  std::optional<LeaveGroupConfirm> leave_group_confirm;
  std::optional<JoinDialog> join_dialog;
  std::optional<ChannelEditor> channel_editor;
  std::optional<CropEditor> crop_session;
  std::optional<UserProfile> user_card;
  std::optional<ScreenRect> user_card_anchor;  // what was pressed to open the card; none: its corner place
  bool user_card_role_menu = false;  // the card shows its role management
  bool user_card_menu_open = false;  // the card's more-options menu
  bool user_card_full = false;       // the card's layer shows the full profile instead
  std::uint8_t user_card_tab = 0;    // the full profile's tab: 0 servers, 1 friends, 2 media
  bool user_menu_open = false;
  std::optional<std::uint8_t> settings_section;
  std::optional<ServerSettings> server_settings;
  std::optional<ServerProfileEditor> server_profile_editor;
  std::optional<ReportDialog> report_dialog;
  std::optional<UserProfile> block_dialog;  // the person the block confirmation is about
  std::optional<MediaViewer> media_viewer;
  std::uint64_t viewer_generation = 0;  // raised whenever the viewer opens or moves
  std::optional<AcceptInvite> accept_invite;
  std::optional<Switcher> switcher;
  // Raised by every update but the quick switcher's own typing and tabs (and
  // the other messages that change only what a layer shows) and the hovered
  // message's or channel's, so the screen beneath is built again only when it
  // may differ.
  std::uint64_t screen_revision = 0;
  // Raised when opening or closing the settings, or one of their sections,
  // changes what a section shows (what closing forgets of the account
  // dialogs, the theme catalogue starting to load): with the screen's
  // revision, the section and the search, what the settings show.
  std::uint64_t settings_revision = 0;
  // The revision at which the hovered message or channel last changed: while
  // it is the revision, nothing else changed since, and the screen is kept as
  // it was but for the rows the hover lights (see the screen's view).
  std::optional<std::uint64_t> hover_alone_at;
  // Raised by each message that changes the emoji picker alone (its opening
  // and closing, a search, a group, a scroll, the highlight moved): the
  // screen beneath is kept and touched, and the popup over the feed and the
  // composer's buttons read the state again.
  std::uint64_t picker_revision = 0;

  // Menus and popovers that do not animate.
  bool status_menu_open = false;
  bool blocked_list_open = false;
  bool picker_open = false;
  std::uint8_t picker_tab = 0;         // 0 emojis, 1 server emojis, 2 stickers, 3 GIFs
  std::string picker_search;
  std::uint32_t picker_first_row = 0;  // the first visible row of the emoji grid
  std::uint8_t picker_target = 0;      // 0 the composer, 1 a reaction to `picker_message`
  MessageId picker_message = 0;
  std::optional<std::uint8_t> picker_category;  // the emoji group shown; none: the most used
  std::uint32_t picker_selected = 0;            // the highlighted item of the current tab
  GifPickerState gifs;
  ProfileArtMap profile_art;
  bool shortcut_list_open = false;
  bool sign_out_confirm = false;
  bool look_popover_open = false;
  bool slow_hint_visible = false;
  std::optional<Id> server_menu;
  std::optional<Id> leave_confirm;
  std::optional<Id> kick_confirm;
  std::optional<ChannelMenu> channel_menu;
  std::optional<PendingChannelMove> pending_channel_move;
  bool group_menu_open = false;
  bool group_rename_active = false;
  std::optional<records::MemberProfile> user_card_member;
  std::optional<Id> conversation_menu;
  std::optional<Id> friend_menu;
  std::optional<Id> details_toggle;
  std::optional<ChannelDrag> channel_drag;
  AccountDialogs account_dialogs;
  std::optional<ForwardDialog> forward_dialog;
  std::optional<Id> drop_hover;
  RailHover server_rail_hover;
  std::vector<std::string> enabled_plugins;
  std::vector<InstalledPlugin> installed_plugins;
  std::vector<records::IndexPlugin> plugin_catalogue;  // the signed catalogue's entries, as last listed
  std::map<std::pair<std::string, std::string>, std::string> plugin_values;  // (plug-in, field) to value
  std::map<MessageId, PluginAnswer> plugin_answers;
  bool plugin_busy = false;
  std::vector<ActivityEntry> activity_entries;  // newest first
  std::optional<UserProfile> new_friend_card;
  bool inbox_open = false;
  std::uint8_t inbox_filter = 0;
  IdSet profile_requests;
  std::string role_name_input;     // at most 32 characters
  std::string member_title_input;  // at most 40 characters
  std::string status_text_input;   // at most 60 characters
  std::string bio_input;           // at most 190 characters
  std::string display_name_input;  // at most 32 characters
  std::optional<FeedbackDialog> feedback_dialog;
  std::uint64_t feedback_forms = 0;  // the dialog's openings so far
  std::uint64_t report_forms = 0;    // the report dialog's openings so far
  std::vector<records::CustomEmoji> own_emojis;
  std::vector<records::Sticker> own_stickers;
  bool own_art_loaded = false;
  bool own_art_failed = false;
  std::optional<std::string> own_art_error;  // what the service said of the last failed load; none when it never answered
  bool own_art_loading = false;
  bool own_art_reload_pending = false;
  std::map<std::pair<ArtKind, Id>, FetchFailures> art_failures;

  // Avatars: the picture each shown key wants, the downloads running, and
  // the back-off of addresses that failed.
  std::map<AvatarKey, std::string> avatar_wanted;
  std::set<std::string> avatar_in_flight;
  std::map<std::string, FetchFailures> avatar_failures;
  // Raised whenever a picture the feed may draw arrives (a profile photo, a
  // custom emoji or sticker, an animation), so drawn rows know to look again.
  std::uint64_t pictures_revision = 0;

  // Previews of the conversation's image and video attachments.
  AttachmentMedia attachment_media;

  // Server icons, server banners and group icons: the loaded ones, and the
  // (target, path) pairs still to fetch, taken whole by the application core.
  Counted<IdMap<LoadedIcon>> server_icon_images;
  IdMap<LoadedIcon> server_banner_images;
  IdMap<LoadedIcon> group_icon_images;
  std::vector<std::pair<Id, std::string>> art_targets;
  std::set<std::pair<ArtKind, Id>> art_in_flight;
  std::map<std::string, Id> picked_emoji_names;  // the custom emoji last picked under each name
  std::optional<ArtUpload> art_upload;
  std::optional<ArtEdit> art_edit;
  std::optional<std::string> art_form_error;
  bool art_busy = false;
  std::optional<std::pair<ArtKind, Id>> art_delete_pending;
  std::optional<UsernameForm> username_form;
  bool username_submitting = false;
  ProfileBanner saved_banner;
  std::optional<std::string> saved_profile_style;
  Pending<std::string> pending_banner_color;
  Pending<std::string> pending_profile_style;
  IdMap<records::PublicProfile> public_profiles;  // the public profiles fetched, by user
  std::optional<std::string> licences_filter;     // the open-source licences page, open with its filter
  bool theme_catalogue_loading = false;
  std::optional<std::string> theme_catalogue_error;
  ThemeStoreState theme_store;
  std::optional<MessageId> seen_by_message;

  // Calls.
  std::optional<CallUi> call_ui;
  std::optional<RingingCall> ringing_call;
  // The service's records of the calls that hold an entry for the user, by call id.
  IdMap<records::CallSession> calls;
  bool full_screen = false;
  std::optional<CallStagePreview> call_stage_preview;
  bool call_layout_menu_open = false;
  std::uint8_t call_panel = 0;  // the call view's side panel: 0 none, 1 participants, 2 chat
  bool stage_actual_size = false;  // the call stage shows streams at their own size, not fitted
  bool devices_listing = false;  // a fresh list of audio and video devices was asked for
  std::optional<std::string> device_error;
  std::optional<calls::AudioStatus> audio_status;  // the last report of the audio engine
  calls::DeviceLists devices;       // the microphones, outputs and cameras last listed
  tray::SelfSpot self_spot;         // where the main window is, asked while a call runs
  bool capture_hide_unsupported = false;  // hiding the window from captures failed during this call
  // The tab of a direct conversation's details panel: 0 details, 1 media, 2
  // pinned. The side panel itself shows while `prefs.show_members` is set.
  std::uint8_t details_tab = 0;
  float side_panel_width = 340.0f;
  // The window leaves the conversation room for the side panel beside it
  // (side_panel_room of the width the main window last reported).
  bool side_panel_fits = true;
  bool autostart_enabled = false;
  bool tray_present = false;  // the tray icon exists
  UpdateState update_state = UpdateState::none;
  std::string update_version;

  // The settings mirror: the only copy of the settings while the chat screen
  // exists. Its pinned and muted lists live in the fields above.
  settings::Settings prefs;
  settings::Accent effective_accent = settings::Accent::laranja;
  std::optional<std::string> theme_boot_error;  // the saved theme that failed to apply at start
  LookState look;

  // Animation and timing.
  LayerAnimations layer_animations;
  std::optional<Reconnect> reconnect;
  std::optional<TimedBanner> timed_banner;
  std::optional<Instant> last_frame;
  FrameTimes frame_times;
  IdMap<Instant> notification_times;
};

// The initial state for a signed-in user. `theme_boot_error` names the saved
// theme that failed to apply at start, if any.
ChatState chat_new(UserProfile own_user, settings::Settings settings,
                   std::optional<std::string> theme_boot_error = std::nullopt, bool motion_allowed = true);

bool layer_is_open(const ChatState& state, LayerKind kind);

// What a closing profile card keeps besides the person.
struct UserCardCopy {
  UserProfile person;
  std::optional<records::MemberProfile> member;
  bool full = false;
  std::optional<ScreenRect> anchor;
};

// Which layers are open, in the processing order, and while layers animate
// a copy of what each open one draws, for its closing animation.
struct LayerSnapshot {
  std::array<bool, layer_kind_count> open{};
  std::array<std::any, layer_kind_count> content;
};
LayerSnapshot snapshot_layers(const ChatState& state);
// Which layers are open, in drawing order.
std::array<bool, layer_kind_count> open_layers(const ChatState& state);
// Starts the opening or closing animation of every layer whose open state
// differs from the snapshot; a closing one keeps its copy.
void sync_layer_animations(ChatState& state, const LayerSnapshot& before);

// What a closing profile card keeps, while the card is closed and closing.
const UserCardCopy* closing_card(const ChatState& state);

// The record a layer draws: its own while it is open, else the copy its
// closing animation keeps; none when neither is there.
template <class T>
const T* layer_record(const ChatState& state, LayerKind kind, const std::optional<T>& live) {
  if (live) return &*live;
  const ClosingLayer* closing = closing_layer(state.layer_animations, kind);
  return closing ? std::any_cast<T>(&closing->content) : nullptr;
}

// The complete settings record of the current state, ready to be saved.
settings::Settings settings_snapshot(const ChatState& state);

}  // namespace tegul::chat
