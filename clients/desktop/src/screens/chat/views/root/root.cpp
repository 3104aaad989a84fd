#include "screens/chat/views/root/root.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "models/limits.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/call_view.hpp"
#include "screens/chat/views/call/share_picker.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/conversation/pins_panel.hpp"
#include "screens/chat/views/conversation/viewer.hpp"
#include "screens/chat/views/dialogs/report.hpp"
#include "screens/chat/views/root/background.hpp"
#include "screens/chat/views/root/layout.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "screens/chat/views/root/username_screen.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "screens/chat/views/settings/crop_editor.hpp"
#include "screens/chat/views/settings/screen.hpp"
#include "screens/chat/views/settings/user_menu.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/inert.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/stowable.hpp"
#include "ui/accent_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr std::uint64_t default_upload_limit = 20ull * 1024 * 1024;
constexpr float call_base_padding = 18;

// What the screen beneath the layers is built from. Under the open quick
// switcher, and under a settings page that has come to rest over it, it is
// kept while the state's revision and the window's size hold, so typing or
// going from section to section there leaves it alone, and so does the
// page's opening and closing where nothing else changed (the build before
// the page came to rest, and the one after it went, at the same revision);
// otherwise every build makes it afresh, as a test or a setting may have
// changed what it reads without a message, unless the hovered message or
// channel alone changed since the last one. The feed's rows read the hover from their models when
// the list is laid out, and the channel list reads its key again, so a new
// hover diffs the kept screen again (its touch) and each list builds the row
// it lit and the one it left.
struct ScreenKey {
  std::uint64_t revision = 0;
  float width = 0, height = 0;
  friend bool operator==(const ScreenKey&, const ScreenKey&) = default;
};

// Whether a settings page (the user's or a server's) is open and done moving in.
bool page_at_rest(const ChatState& s) {
  const LayerAnimations& motion = s.layer_animations;
  for (const LayerKind kind : {LayerKind::settings, LayerKind::server_settings}) {
    const bool moving = closing_layer(motion, kind) ||
                        std::any_of(motion.opening.begin(), motion.opening.end(),
                                    [kind](const LayerAnimation& a) { return a.kind == kind; });
    if (layer_is_open(s, kind) && !moving) return true;
  }
  return false;
}

// What the rows of the kept screen read themselves: the hover, the message
// whose menu is open and the animation clock the feed's GIFs play on; and
// the picker, which the popup over the feed and the composer read again.
std::uint64_t hover_touch(const ChatState& s) {
  RowKey key;
  key.add(s.hovered_message.has_value()).add(s.hovered_message.value_or(MessageId{}));
  key.add(s.drop_hover.has_value()).add(s.drop_hover.value_or(Id{}));
  key.add(s.message_menu.has_value()).add(s.message_menu.value_or(MessageId{}));
  key.add(animation_elapsed_ms(s.gifs));
  key.add(s.picker_revision);
  return key.value();
}

Element kept_main_layout(const ChatState& s, float width, float height) {
  // The interface thread's alone: the number of the last build afresh, and
  // the screen's key at the last build while it was kept.
  static std::uint64_t builds = 0;
  static std::optional<ScreenKey> kept_at;
  const ScreenKey at{s.screen_revision, width, height};
  const bool kept = s.switcher.has_value() || page_at_rest(s);
  const bool hover_alone = s.hover_alone_at == s.screen_revision;
  // Just after the layer that kept it went, with nothing else changed.
  const bool left_as_kept = !kept && kept_at == at;
  kept_at = kept ? std::optional(at) : std::nullopt;
  // A build afresh takes a number of its own; the others take that of the
  // last one, at the same revision.
  const bool afresh = !kept && !hover_alone && !left_as_kept;
  const std::pair<ScreenKey, std::uint64_t> key{at, afresh ? ++builds : builds};
  auto screen = tk::lazy(key, [&s, width, height] { return main_layout_view(s, width, height); }).touch(hover_touch(s));
  if (afresh) screen.as_plain();
  return screen.width(Length::fill()).height(Length::fill());
}

tk::Container<ChatMessage> full(Element e) { return tk::container(std::move(e)).width(Length::fill()).height(Length::fill()); }

// A layer the loop draws: its place in the layer order, its kind and view.
struct DrawnLayer {
  std::size_t position;
  LayerKind kind;
  Element view;
};

// The open and closing layers that have a view, in the layer order.
std::vector<DrawnLayer> drawn_layers(const ChatState& s) {
  std::vector<DrawnLayer> out;
  for (std::size_t i = 0; i < layer_order.size(); ++i) {
    const LayerKind kind = layer_order[i];
    if (auto view = chat_layer_view(s, kind)) out.push_back({i, kind, std::move(*view)});
  }
  return out;
}

// Whether a drawn modal layer (still open, not closing) lies above the position.
bool modal_drawn_above(const ChatState& s, const std::vector<DrawnLayer>& layers, std::optional<std::size_t> position) {
  return std::any_of(layers.begin(), layers.end(), [&](const DrawnLayer& l) {
    return (!position || l.position > *position) && layer_is_modal(l.kind) && layer_is_open(s, l.kind);
  });
}

// The overlays above the layer loop, bottom to top, each drawn by its own
// view; a slot without a view is not drawn yet. The information notice is
// always the topmost.
struct OverlaySlot {
  OverlayView view;
  bool modal;  // everything beneath it is inert while it is drawn
};
constexpr std::array<OverlaySlot, 22> overlay_slots{{
    {light_mode_card_overlay, false},
    {feedback_dialog_overlay, true},
    {invite_dialog_overlay, true},
    {mute_dialog_overlay, true},
    {group_info_dialog_overlay, true},
    {kick_confirmation_overlay, true},
    {leave_server_confirmation_overlay, true},
    {account_dialogs_overlay, true},
    {add_friend_dialog_overlay, true},
    {forward_dialog_overlay, true},
    {delete_message_confirmation_overlay, true},
    {role_and_session_confirmation_overlay, true},
    {incoming_call_banner_overlay, false},
    {friend_accepted_notice_overlay, false},
    {read_receipts_dialog_overlay, true},
    {gif_send_confirmation_overlay, true},
    {file_send_confirmation_overlay, true},
    {sign_out_confirmation_overlay, true},
    {theme_removal_confirmation_overlay, true},
    {theme_preview_overlay, true},
    {shortcut_list_overlay, true},
    {information_notice_overlay, false},
}};

struct DrawnOverlay {
  std::size_t slot;
  Element element;
};

std::vector<DrawnOverlay> drawn_overlays(const ChatState& s) {
  std::vector<DrawnOverlay> out;
  for (std::size_t i = 0; i < overlay_slots.size(); ++i)
    if (overlay_slots[i].view)
      if (auto element = overlay_slots[i].view(s)) out.push_back({i, std::move(*element)});
  return out;
}

// Whether a modal overlay from `from` on is drawn.
bool modal_overlay_from(const std::vector<DrawnOverlay>& drawn, std::size_t from) {
  for (std::size_t i = from; i < drawn.size(); ++i)
    if (overlay_slots[drawn[i].slot].modal) return true;
  return false;
}

std::uint64_t upload_limit(const ChatState& s, std::string_view key) {
  if (!s.account_limits) return default_upload_limit;
  const auto value = models::limit_value(*s.account_limits, key);
  return value && *value > 0 ? static_cast<std::uint64_t>(*value) : default_upload_limit;
}

std::string drop_target_name(const ChatState& s) {
  if (!s.open_conversation) return {};
  if (const auto listing = server_listing(s, *s.open_conversation)) return "#" + listing->second->name;
  for (const Channel& c : s.conversations)
    if (c.id == *s.open_conversation) return conversation_title(s, c);
  return {};
}

Element drop_hint(const ChatState& s) {
  Element disc = tk::container(Element(icon(assets::icon_upload, 22)))
                     .width(Length::fixed(46))
                     .height(Length::fixed(46))
                     .center()
                     .style(&ui::accent_tag_style);
  const std::string heading = i18n::fill_placeholders(tr("Solte para enviar a {target}"), {{"target", drop_target_name(s)}});
  const std::string limits = upload_limits_text(s.file_drag_depth, upload_limit(s, "uploads.image_max_bytes"),
                                                upload_limit(s, "uploads.video_max_bytes"));
  Element column = tk::column<ChatMessage>({std::move(disc),
                                            tk::text(heading).font(ui::heading_font()).size(20).line_height(1.3f),
                                            plain(limits, 13).style(&ui::muted_text_style)})
                       .spacing(10)
                       .align_items(Alignment::Center);
  Element card = tk::container(std::move(column)).padding({28, 44}).style(&ui::small_card_style);
  Element frame = tk::container(std::move(card))
                      .width(Length::fill())
                      .height(Length::fill())
                      .center()
                      .style(&ui::accent_ring_style);
  return tk::container(std::move(frame))
      .width(Length::fill())
      .height(Length::fill())
      .padding({64, 16, 84, 16})
      .style(&ui::modal_scrim_style);
}

void write_display_values(const ChatState& s, bool background) {
  settings::DisplaySettings& d = settings::display_settings();
  d.background_shown.store(background, std::memory_order_relaxed);
  d.glass_pct.store(s.prefs.look.glass_pct, std::memory_order_relaxed);
  d.chat_overlay.store(s.prefs.look.chat_overlay, std::memory_order_relaxed);
}

}  // namespace

// The panels, dialogs and editors are drawn here as their views join the
// chat screen; until then a layer shows nothing and blocks nothing.
std::optional<Element> chat_layer_view(const ChatState& s, LayerKind kind) {
  if (!layer_is_open(s, kind) && !closing_layer(s.layer_animations, kind)) return std::nullopt;
  switch (kind) {
    case LayerKind::call_picker: return share_picker_view(s);
    case LayerKind::join_dialog: return server_entrance_layer(s);
    case LayerKind::accept_invite: return invite_accept_layer(s);
    case LayerKind::channel_editor: return channel_editor_layer(s);
    case LayerKind::voice_rules: return room_permissions_layer(s);
    case LayerKind::server_profile: return server_profile_layer(s);
    case LayerKind::switcher: return switcher_layer(s);
    case LayerKind::server_settings: return server_settings_layer(s);
    case LayerKind::leave_group:
      if (const LeaveGroupConfirm* confirm = layer_record(s, kind, s.leave_group_confirm)) return leave_group_dialog(s, *confirm);
      return std::nullopt;
    case LayerKind::new_group:
    case LayerKind::group_dialog: return new_group_dialog(s, kind);
    case LayerKind::user_card:
      if (s.user_card) return profile_card_view(s, *s.user_card);
      if (const UserCardCopy* card = closing_card(s)) return profile_card_view(s, card->person);
      return std::nullopt;
    case LayerKind::block_dialog:
      if (const UserProfile* person = layer_record(s, kind, s.block_dialog)) return block_confirm_dialog(s, *person);
      return std::nullopt;
    case LayerKind::user_menu: return user_menu_layer(s);
    case LayerKind::settings: return settings_layer(s);
    case LayerKind::crop_editor: return crop_editor_layer(s);
    case LayerKind::pins: return pinned_panel_view(s);
    case LayerKind::report_dialog: return report_dialog_view(s);
    case LayerKind::media_viewer: return media_viewer_view(s);
    default: return std::nullopt;
  }
}

Element chat_view(const ChatState& s, float width, float height) {
  // An account still without a username sees only the screen that picks one.
  if (auto screen = username_migration_view(s)) return std::move(*screen);
  std::optional<Element> picture = background_view(s);
  write_display_values(s, picture.has_value());
  std::vector<DrawnLayer> layers = drawn_layers(s);
  std::vector<DrawnOverlay> overlays = drawn_overlays(s);
  const bool overlay_blocks = modal_overlay_from(overlays, 0);
  const bool blocked = overlay_blocks || modal_drawn_above(s, layers, std::nullopt);

  Element base = kept_main_layout(s, width, height);
  if (auto call = call_view(s)) {
    // The call over the whole window, under the title bar unless it is full screen.
    tk::Column<ChatMessage> column;
    column.width(Length::fill()).height(Length::fill());
    if (!s.full_screen) column.push(top_bar_view(s));
    column.push(full(std::move(*call)).padding({s.full_screen ? call_base_padding : 0, call_base_padding,
                                                 call_base_padding, call_base_padding}));
    base = full(Element(column)).style(&ui::page_background_style);
  }
  if (picture && (layer_is_open(s, LayerKind::settings) || layer_is_open(s, LayerKind::server_settings))) {
    base = full(top_bar_view(s)).style(&ui::page_background_style);
  }

  tk::Stack<ChatMessage> stack;
  stack.width(Length::fill()).height(Length::fill()).hover_follows_layers();
  // Keyed, so that what opens or closes beside them never moves their trees.
  if (picture) stack.push(picture->keyed(tk::ElementKey("background")));
  if (s.picker_open) {
    PickerMessage close;
    close.kind = PickerMessage::Kind::close;
    stack.push(Element(tk::mouse_area(Element(full(Element(tk::space())))).on_press(message(MessageTag::picker, close)))
                   .keyed(tk::ElementKey("popup-dismiss")));
  } else if (s.attach_menu_open) {
    stack.push(Element(tk::mouse_area(Element(full(Element(tk::space())))).on_press(message(MessageTag::toggle_attach_menu)))
                   .keyed(tk::ElementKey("popup-dismiss")));
  }
  stack.push(tk::inert(blocked, std::move(base)).keyed(tk::ElementKey("screen")));
  if (auto menu = server_menu_overlay(s)) stack.push(tk::inert(blocked, std::move(*menu)).keyed(tk::ElementKey("server-menu")));
  if (auto inbox = inbox_overlay(s)) stack.push(tk::inert(blocked, std::move(*inbox)).keyed(tk::ElementKey("inbox")));
  // The settings and the server settings keep their tree while closed, so
  // that opened again they show what they built, laid out and drew where
  // nothing they show changed.
  static constexpr std::array<LayerKind, 2> stowed{LayerKind::settings, LayerKind::server_settings};
  const auto layer_key = [](std::size_t position) { return tk::ElementKey("layer-" + std::to_string(position)); };
  std::array<bool, stowed.size()> drawn{};
  for (DrawnLayer& layer : layers) {
    Element view = std::move(layer.view);
    if (auto it = std::find(stowed.begin(), stowed.end(), layer.kind); it != stowed.end()) {
      view = tk::stowable<ChatMessage>(std::move(view)).as_layer();
      drawn[std::size_t(it - stowed.begin())] = true;
    }
    stack.push(tk::inert(overlay_blocks || modal_drawn_above(s, layers, layer.position), std::move(view))
                   .keyed(layer_key(layer.position)));
  }
  for (std::size_t i = 0; i < stowed.size(); ++i) {
    if (drawn[i]) continue;
    const std::size_t at = std::size_t(std::find(layer_order.begin(), layer_order.end(), stowed[i]) - layer_order.begin());
    stack.push(tk::inert(false, Element(tk::stowable<ChatMessage>(std::nullopt).as_layer())).keyed(layer_key(at)));
  }
  if (s.drop_zone_shown) stack.push(Element(drop_hint(s)).keyed(tk::ElementKey("drop-hint")));
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    Element layer = tk::inert(modal_overlay_from(overlays, i + 1), std::move(overlays[i].element));
    stack.push(layer.keyed(tk::ElementKey(overlays[i].slot)));
  }
  return stack;
}

}  // namespace tegul::chat::views
