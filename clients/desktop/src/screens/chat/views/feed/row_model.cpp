/*
 * Gathers from the chat state what one feed row shows, so that the row can be drawn and compared
 * without looking at the state again. feed_row_model fills the model step by step according to the
 * item's kind, and the small helpers above it answer single questions about names, receipts, art
 * and GIFs. row_look collects the display values once, to be copied into each row's model. The
 * equality operator decides whether two models would draw the same row, so gathering and comparing
 * have to cover the same fields.
 */
#include "screens/chat/views/feed/row_model.hpp"

#include <algorithm>

#include "i18n/language.hpp"
#include "models/art.hpp"
#include "models/profile.hpp"
#include "models/unicode.hpp"
#include "config/server.hpp"
#include "screens/chat/people/avatars.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "settings/display.hpp"
#include "ui/palette.hpp"

namespace tegul::chat::views {
namespace {

using Kind = FeedItem::Kind;

bool is_blocked(const ChatState& s, const Id& author) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == author; });
}

// Being in the conversations list is what counts, not the channel's type, so a group found there
// is private as well.
bool private_conversation(const ChatState& s, const Id& channel) {
  return std::any_of(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) { return c.id == channel; });
}

// Another person's name is shown in bubbles except in one-to-one conversations.
bool shows_names(const ChatState& s) {
  // With a server selected names always show. At home they show only for an open group; no open
  // conversation, or one that cannot be found, means no names.
  if (!s.home_selected) return true;
  const Channel* c = s.open_conversation ? find_channel_by_id(s, *s.open_conversation) : nullptr;
  return c && c->channel_type == records::ChannelType::group;
}

// Every member with a recorded receipt has read this message or a later one.
bool all_read_up_to(const ChatState& s, const Id& channel, MessageId id) {
  auto it = s.read_receipts.find(channel);
  // No receipts must mean unread: all_of over an empty set would return true.
  if (it == s.read_receipts.end() || it->second.empty()) return false;
  // The user's own receipt is passed over. With others at 40 and 42, message 40 is read by all and
  // message 41 is not.
  return std::all_of(it->second.begin(), it->second.end(),
                     [&](const auto& entry) { return entry.first == s.own_user.id || entry.second >= id; });
}

std::optional<std::string> reply_author(const ChatState& s, const records::ReplyPreview& reply) {
  if (!reply.author_name) return std::nullopt;
  // A nickname on the selected server wins over the name stored in the reply preview, but a
  // missing or blank one does not.
  if (s.selected_server && reply.author_id) {
    if (const auto* profile = server_profile_for(s, *s.selected_server, *reply.author_id);
        profile && profile->display_name && !models::is_blank(*profile->display_name)) {
      return *profile->display_name;
    }
  }
  return reply.author_name;
}

void add_art(std::vector<ArtShown>& art, themes::ArtKind kind, const Id& id) {
  // The same emoji may stand in the text and in a reaction; one entry for each kind and id is
  // enough, as find_art returns the first it meets.
  if (std::any_of(art.begin(), art.end(), [&](const ArtShown& a) { return a.kind == kind && a.id == id; })) return;
  ArtShown shown{kind, id, {}, {}};
  // The entry is added even when the cache has no pictures yet. Once they arrive the handles
  // differ, the models compare unequal and the row is built again.
  if (auto pictures = themes::art_cache_get(kind, id.bytes)) {
    shown.small = pictures->small;
    shown.large = pictures->large;
  }
  art.push_back(std::move(shown));
}

// The custom emoji and stickers the message shows: its sticker, the art in
// its text and the custom emoji of its reactions.
std::vector<ArtShown> art_of(const Message& m) {
  std::vector<ArtShown> art;
  if (m.sticker) add_art(art, themes::ArtKind::sticker, m.sticker->id);
  if (m.content.find("<:") != std::string::npos) {
    for (const Id& id : models::art_token_ids(m.content)) add_art(art, themes::ArtKind::emoji, id);
  }
  for (const records::Reaction& r : m.reactions) {
    // Only reactions starting with "c:" name a custom emoji, by the id after the prefix. Others
    // need no picture, and an id that does not parse is skipped.
    if (!std::string_view(r.emoji).starts_with("c:")) continue;
    if (auto id = Id::parse(std::string_view(r.emoji).substr(2))) add_art(art, themes::ArtKind::emoji, *id);
  }
  return art;
}

// The GIF the whole text links to, and the animated attachments whose frames
// are decoded (the others show as pictures or files).
std::vector<GifShown> gifs_of(const ChatState& s, const Message& m) {
  std::vector<GifShown> gifs;
  // The linked GIF is listed in whatever state it is, under its address as key, while attachments
  // below are listed only once ready, under "anexo:" and their id.
  if (auto url = config::gif_media_url(m.content)) gifs.push_back(gif_shown(s, std::string(*url), std::string(*url)));
  for (const records::Attachment& a : m.attachments) {
    if (a.content_type != "image/gif" && a.content_type != "image/webp") continue;
    GifShown g = gif_shown(s, "anexo:" + a.id.to_string(), std::nullopt);
    if (g.state == GifShown::State::ready) gifs.push_back(std::move(g));
  }
  return gifs;
}

// What a waiting message shows of its entry.
bool same_entry(const std::optional<OutboxEntry>& a, const std::optional<OutboxEntry>& b) {
  // Two absent entries are equal, and one absent entry differs from any present one. Past this
  // line both can be dereferenced.
  if (!a || !b) return !a && !b;
  return a->local_id == b->local_id && a->content == b->content && a->state == b->state &&
         a->error_text == b->error_text;
}

bool same_answer(const std::optional<PluginAnswer>& a, const std::optional<PluginAnswer>& b) {
  if (!a || !b) return !a && !b;
  return a->plugin_name == b->plugin_name && a->label == b->label && a->text == b->text;
}

}  // namespace

const GifShown* FeedRowModel::find_gif(std::string_view key) const {
  auto it = std::find_if(gifs.begin(), gifs.end(), [&](const GifShown& g) { return g.key == key; });
  return it == gifs.end() ? nullptr : &*it;
}

const ArtShown* FeedRowModel::find_art(themes::ArtKind kind, const Id& id) const {
  auto it = std::find_if(art.begin(), art.end(), [&](const ArtShown& a) { return a.kind == kind && a.id == id; });
  return it == art.end() ? nullptr : &*it;
}

// A field added to the model has to be compared here as well; otherwise a change in that field
// alone leaves the models equal and the old row on screen.
bool operator==(const FeedRowModel& a, const FeedRowModel& b) {
  // The message is compared by its id (the item's) and revision, never read.
  return a.item.kind == b.item.kind && a.item.opens_group == b.item.opens_group && a.item.count == b.item.count &&
         a.item.day == b.item.day && a.item.id == b.item.id && a.today == b.today && a.look == b.look &&
         (a.message == nullptr) == (b.message == nullptr) && a.revision == b.revision && same_entry(a.entry, b.entry) &&
         a.person == b.person && a.avatar == b.avatar && a.own_id == b.own_id && a.own == b.own &&
         a.blocked == b.blocked && a.names_shown == b.names_shown && a.private_conversation == b.private_conversation &&
         a.reply_author == b.reply_author && a.previews == b.previews && a.art == b.art && a.gifs == b.gifs &&
         a.receipts_allowed == b.receipts_allowed && a.read_by_all == b.read_by_all && a.seen_count == b.seen_count &&
         same_answer(a.plugin_answer, b.plugin_answer) && a.pops == b.pops && a.lit == b.lit &&
         a.highlighted == b.highlighted && a.jump_target == b.jump_target && a.connection_down == b.connection_down &&
         a.bar_shown == b.bar_shown && a.menu == b.menu;
}

UserProfile shown_profile(const ChatState& s, const UserProfile& author) {
  if (s.selected_server) {
    if (const auto* profile = server_profile_for(s, *s.selected_server, author.id)) {
      return models::effective_member_profile(author, *profile);
    }
  }
  return author;
}

bool may_pin_in_open_conversation(const ChatState& s) {
  if (!s.open_conversation) return false;
  const Channel* c = find_channel_by_id(s, *s.open_conversation);
  if (!c) return false;
  return !c->guild_id ||
         (s.selected_server && is_guild_owner(s, *s.selected_server, records::role_permission::moderate_messages));
}

MessageMenuModel message_menu_model(const ChatState& s, const Message& m) {
  MessageMenuModel menu;
  const LayerAnimation& motion = s.layer_animations.standalone;
  const float p = std::clamp(motion.progress, 0.0f, 1.0f);
  // Opening eases out as 1 - (1 - p)^3 and closing runs down as 1 - p^2. Halfway, at p = 0.5, an
  // opening menu stands at 0.875 and a closing one at 0.75.
  menu.progress = std::clamp(motion.closing ? 1 - p * p : 1 - (1 - p) * (1 - p) * (1 - p), 0.0f, 1.0f);
  const bool own = m.author.id == s.own_user.id;
  const bool moderator =
      s.selected_server && is_guild_owner(s, *s.selected_server, records::role_permission::moderate_messages);
  // Offered on the user's own messages in private conversations, unless their profile turns read
  // receipts off. A profile that is not there yet counts as allowing them.
  menu.seen_by = own && private_conversation(s, m.channel_id) && (!s.own_profile || s.own_profile->read_receipts);
  menu.pin = may_pin_in_open_conversation(s);
  menu.remove = own || moderator;
  // Actions keep the order of the installed plug-ins, and disabled plug-ins add none. Here p is
  // the plug-in and hides the progress value above.
  for (const InstalledPlugin& p : s.installed_plugins) {
    if (!p.enabled) continue;
    for (const PluginButton& a : p.message_actions) menu.plugins.push_back({p.id, a.id, a.label});
  }
  return menu;
}

RowLook row_look(const ChatState& s) {
  const settings::DisplaySettings& d = settings::display_settings();
  RowLook look;
  look.density = s.prefs.density;
  look.accent = s.prefs.accent;
  look.palette = &ui::current_palette();
  // Relaxed loads are enough, as each setting is read by itself and no other data depends on its
  // order.
  look.appearance = d.appearance.load(std::memory_order_relaxed);
  look.spacing = d.spacing.load(std::memory_order_relaxed);
  look.language = i18n::current_language();
  look.text_scale = s.prefs.text_scale;
  look.underline_links = d.underline_links.load(std::memory_order_relaxed);
  // An open find bar with a blank query leaves the same empty string as no find bar, so opening it
  // does not change the rows.
  if (s.find_bar) look.find = std::string(trim(s.find_bar->query));
  return look;
}

std::optional<FeedRowModel> feed_row_model(const ChatState& s, const RowLook& look, const MessageTree& messages,
                                           const std::vector<const OutboxEntry*>& pending, const FeedItem& item,
                                           std::int64_t today) {
  FeedRowModel row;
  row.item = item;
  row.look = look;
  row.own_id = s.own_user.id;
  // Only the message that opens a group carries the avatar, and the compact density has none.
  const bool avatar_shown = item.opens_group && look.density != settings::Density::compact;
  switch (item.kind) {
    case Kind::new_messages: return row;
    case Kind::day: row.today = today; return row;
    case Kind::pending: {
      auto it = std::find_if(pending.begin(), pending.end(), [&](const OutboxEntry* e) { return e->local_id == item.id; });
      // The entry may have left the outbox since the feed items were made; the row then shows
      // nothing.
      if (it == pending.end()) return std::nullopt;
      row.entry = **it;
      row.person = s.own_user;
      row.own = true;
      if (avatar_shown) row.avatar = avatar_picture(s.own_user, feed_avatar_size);
      row.connection_down = s.connection_state == 2;
      return row;
    }
    case Kind::event:
    case Kind::message: break;
  }
  auto found = messages.find(item.id);
  if (found == messages.end()) return std::nullopt;
  const Message& m = found->second;
  // Borrowed from the tree, not copied: the pointer may be followed only while the tree still
  // holds this message.
  row.message = &m;
  row.revision = m.revision;
  // An event row needs only its message; everything below stays at its default.
  if (item.kind == Kind::event) return row;

  row.own = m.author.id == s.own_user.id;
  row.person = shown_profile(s, m.author);
  // Taken from row.person, so it must come after shown_profile for the server's own picture to be
  // used.
  if (avatar_shown) row.avatar = avatar_picture(row.person, feed_avatar_size);
  row.blocked = !row.own && is_blocked(s, m.author.id);
  if (look.density == settings::Density::bubbles) row.names_shown = shows_names(s);
  row.private_conversation = private_conversation(s, m.channel_id);
  if (m.reply_to) row.reply_author = reply_author(s, *m.reply_to);
  row.previews.reserve(m.attachments.size());
  for (const records::Attachment& a : m.attachments) {
    auto it = s.attachment_media.images.find(a.id);
    // A preview that has not loaded leaves an empty handle, which keeps previews in step with the
    // attachments: index i means the same file in both.
    row.previews.push_back(it == s.attachment_media.images.end() ? themes::ImageHandle() : it->second);
  }
  row.art = art_of(m);
  row.gifs = gifs_of(s, m);
  if (row.own) {
    row.receipts_allowed = !s.own_profile || s.own_profile->read_receipts;
    // Relies on private_conversation set above. In a server channel it stays false whatever the
    // receipts say.
    row.read_by_all = row.private_conversation && all_read_up_to(s, m.channel_id, m.id);
    row.seen_count = message_seen_count(s, m.channel_id, m.id);
  }
  if (auto it = s.plugin_answers.find(m.id); it != s.plugin_answers.end()) row.plugin_answer = it->second;
  for (const EntranceMessage& pop : s.entrance_queue.messages)
    if (pop.message == m.id) row.pops.emplace_back(pop.text, pop.progress);
  row.lit = s.hovered_message == m.id || s.message_menu == m.id;
  // While the message is being edited the row stays lit but loses its bar, and with it the menu,
  // which is only built when the bar shows.
  row.bar_shown = row.lit && !(s.editing && s.editing->message == m.id);
  if (row.bar_shown && s.message_menu == m.id) row.menu = message_menu_model(s, m);
  row.highlighted = s.highlighted_message == m.id;
  row.jump_target = s.scroll_target == m.id;
  return row;
}

}  // namespace tegul::chat::views
