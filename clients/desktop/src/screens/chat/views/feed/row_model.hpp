#pragma once
// What a feed row shows, gathered from the state once per view: the row is
// built from its model alone and memoised under it, so it is built again
// exactly when something it shows changed (the message's revision, a
// picture that arrived, the language, a name, the hover...). The message
// itself is read through a pointer at the revision the model holds: the
// store raises the revision on every change of a stored message.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screens/chat/state.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "settings/palette.hpp"
#include "settings/values.hpp"
#include "themes/resources.hpp"

namespace tegul::chat::views {

// The side of the avatars beside the messages.
inline constexpr float feed_avatar_size = 38;

// The display values every row reads.
struct RowLook {
  settings::Density density = settings::Density::comfortable;
  settings::Accent accent = settings::Accent::laranja;
  const settings::Palette* palette = nullptr;
  std::uint8_t appearance = 0;  // bit 0 light, bit 1 high contrast
  std::uint8_t spacing = 0;     // the reader's line spacing
  std::uint8_t language = 0;
  std::uint16_t text_scale = 100;  // the saved text size, percent
  bool underline_links = true;
  std::string find;  // the find bar's trimmed query; empty: nothing marked
  friend bool operator==(const RowLook&, const RowLook&) = default;
};

// A custom emoji or sticker a row shows, with its pictures when loaded.
struct ArtShown {
  themes::ArtKind kind = themes::ArtKind::emoji;
  Id id;
  themes::ImageHandle small, large;
  friend bool operator==(const ArtShown&, const ArtShown&) = default;
};

// A plug-in's action in the message menu.
struct MenuPluginAction {
  std::string plugin;
  std::string action;
  std::string label;
  friend bool operator==(const MenuPluginAction&, const MenuPluginAction&) = default;
};

// The message menu of a row while it is open: how far it has opened and
// which entries the user may use on the message.
struct MessageMenuModel {
  float progress = 1;     // the popover's eased opening, 0 to 1
  bool seen_by = false;   // "Ver quem viu"
  bool pin = false;       // "Fixar" or "Desafixar"
  bool remove = false;    // "Apagar"
  std::vector<MenuPluginAction> plugins;
  friend bool operator==(const MessageMenuModel&, const MessageMenuModel&) = default;
};

struct FeedRowModel {
  FeedItem item;
  std::int64_t today = 0;  // day rows: the local day it is now
  RowLook look;

  // A stored message, read at `revision`; never compared.
  const Message* message = nullptr;
  std::uint64_t revision = 0;
  // A waiting message, as it stands.
  std::optional<OutboxEntry> entry;

  // The author as the selected server shows them (their nickname and
  // picture there), or the user for a waiting message.
  UserProfile person;
  themes::ImageHandle avatar;  // the person's picture at the row's size; none: initials
  Id own_id;
  bool own = false;           // written by the user
  bool blocked = false;       // by someone the user blocked
  bool names_shown = true;    // bubbles: others' names (not in one-to-one conversations)
  bool private_conversation = false;
  std::optional<std::string> reply_author;  // the quoted author as the server shows them

  // Pictures: each attachment's preview (none while it loads) and the art.
  std::vector<themes::ImageHandle> previews;
  std::vector<ArtShown> art;
  // The GIF its text links to, then its decoded animated attachments, each
  // at the frame it shows now.
  std::vector<GifShown> gifs;

  // The user's own messages: receipts and the seen count.
  bool receipts_allowed = false;
  bool read_by_all = false;
  std::optional<std::uint32_t> seen_count;

  std::optional<PluginAnswer> plugin_answer;
  // Reaction chips swelling after a reaction: the emoji and its progress.
  std::vector<std::pair<std::string, float>> pops;

  bool lit = false;          // hovered or its menu open
  bool bar_shown = false;    // lit and not being edited: the hover bar shows
  std::optional<MessageMenuModel> menu;  // its menu is open
  bool highlighted = false;  // reached by a jump, tinted
  bool jump_target = false;  // a jump is bringing it into view
  bool connection_down = false;

  const ArtShown* find_art(themes::ArtKind kind, const Id& id) const;
  const GifShown* find_gif(std::string_view key) const;
  friend bool operator==(const FeedRowModel& a, const FeedRowModel& b);
};

RowLook row_look(const ChatState& state);
// Whether the user may pin and unpin in the open conversation: always in a
// direct or group conversation, in a server channel as the selected
// server's owner or with the right to moderate messages there.
bool may_pin_in_open_conversation(const ChatState& state);
// The menu of a message of the open conversation as it stands now.
MessageMenuModel message_menu_model(const ChatState& state, const Message& message);
// The author as the selected server shows them: its nickname and picture there.
UserProfile shown_profile(const ChatState& state, const UserProfile& author);
// The model of a row; none when its message or waiting entry is gone.
// What a feed row's element is made from, so that the feed's list keeps
// the element of a row whose view model stayed the same: the row's model
// (none: the row shows nothing), its kind and id, and where its entrance
// slide stands.
struct FeedRowView {
  std::optional<FeedRowModel> model;
  FeedItem::Kind kind = FeedItem::Kind::message;
  std::uint64_t id = 0;
  float entrance = 0;
  friend bool operator==(const FeedRowView&, const FeedRowView&) = default;
};
FeedRowView feed_row_view(const ChatState& state, const RowLook& look, const MessageTree& messages,
                          const std::vector<const OutboxEntry*>& pending, const FeedItem& item, std::int64_t today);
Element feed_row_element(const FeedRowView& view);

std::optional<FeedRowModel> feed_row_model(const ChatState& state, const RowLook& look, const MessageTree& messages,
                                           const std::vector<const OutboxEntry*>& pending, const FeedItem& item,
                                           std::int64_t today);

}  // namespace tegul::chat::views
