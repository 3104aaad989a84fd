/*
 * Decides whether a message raises a desktop notification and words it. The checks run from the
 * mutes and blocked authors through the person's settings to the kind of message, and the first
 * that objects ends the matter. The time of the channel's last notification is written only once
 * all of them have passed, so a message held back does not delay the next. Title and body are
 * built last, from the kind and place found on the way.
 */
#include "screens/chat/feed/notify.hpp"

#include <algorithm>

#include "config/server.hpp"
#include "i18n/tr.hpp"
#include "notify/rules.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using records::ChannelType;

enum class Kind { direct, mention, reply, other };

// Names the place only where it adds something: in a group or a server channel. A one-to-one
// conversation shows just the author, even though it has a place.
std::string title_for(Kind kind, const std::string& author, const std::optional<std::string>& place, bool group) {
  // One pass: a name that reads "{place}" stays a name.
  auto with = [&](std::string_view without_place, std::string_view with_place) {
    if (!place) return i18n::fill_placeholders(tr(without_place), {{"author", author}});
    return i18n::fill_placeholders(tr(with_place), {{"author", author}, {"place", *place}});
  };
  switch (kind) {
    case Kind::mention: return with("{author} mencionou você", "{author} mencionou você em {place}");
    case Kind::reply: return with("{author} respondeu você", "{author} respondeu você em {place}");
    case Kind::other: return place ? with("{author}", "{author} em {place}") : author;
    case Kind::direct: return place && group ? with("{author}", "{author} em {place}") : author;
  }
  return author;
}

}  // namespace

std::optional<ChatNotification> notification_text(ChatState& s, const Message& m, Instant now) {
  const auto& prefs = s.prefs;
  if (prefs.tray.mute_notifications || s.own_status == OwnStatus::do_not_disturb) return std::nullopt;
  if (channel_mute_state(s, m.channel_id)) return std::nullopt;
  std::optional<Id> server;
  const Channel* channel = nullptr;
  // Read through the const field: walking it must not count as a change.
  for (const auto& [id, channels] : s.server_channels.get()) {
    for (const auto& c : channels) {
      if (c.id == m.channel_id) {
        server = id;
        channel = &c;
      }
    }
  }
  // Muting a server silences its channels, even one without a mute of its own.
  if (server && channel_mute_state(s, *server)) return std::nullopt;
  bool own = m.author.id == s.own_user.id;
  if (!own && std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                          [&](const UserProfile& u) { return u.id == m.author.id; })) {
    return std::nullopt;
  }

  std::optional<std::string> place;
  bool direct = false;
  bool group = false;
  auto conv = std::find_if(s.conversations.begin(), s.conversations.end(),
                           [&](const Channel& c) { return c.id == m.channel_id; });
  // An entry that carries a guild id is not a direct conversation and is named as a server channel
  // instead.
  if (conv != s.conversations.end() && !conv->guild_id) {
    place = conversation_title(s, *conv);
    direct = true;
    group = conv->channel_type == ChannelType::group;
  } else if (channel) {
    place = std::string(1, '#');
    *place += channel->name;
  }

  if (own || prefs.notify == settings::NotifyScope::off) return std::nullopt;
  if (records::is_notice(m.message_type)) return std::nullopt;
  // Being open is not enough: with the window out of focus the message still notifies.
  if (s.open_conversation == m.channel_id && s.window_focused) return std::nullopt;

  bool mentioned = notify::mentions_user(m.content, s.own_user.username);
  bool all = prefs.notify == settings::NotifyScope::all;
  Kind kind = Kind::other;
  // The order settles overlaps: a mention inside a direct conversation stays direct, and a reply
  // that also mentions the user counts as a mention.
  if (direct) {
    kind = Kind::direct;
  } else if (mentioned) {
    kind = Kind::mention;
  } else if (m.reply_to && m.reply_to->author_id && *m.reply_to->author_id == s.own_user.id) {
    kind = Kind::reply;
  }
  // Under a scope narrower than all, direct messages, mentions and replies still pass; only the
  // rest is dropped.
  if (kind == Kind::other && !all) return std::nullopt;

  auto last = s.notification_times.find(m.channel_id);
  // At most one notification per channel in two seconds. With messages at 0 s, 1.5 s and 2.5 s,
  // the first and third notify, because the second leaves the recorded time at 0 s.
  if (last != s.notification_times.end() && now - last->second < 2s) return std::nullopt;
  s.notification_times[m.channel_id] = now;

  std::string author = m.author.display_name;
  // A name set for this server takes the place of the author's general one.
  if (server) {
    const records::ServerProfile* profile = server_profile_for(s, *server, m.author.id);
    if (profile && profile->display_name) author = *profile->display_name;
  }
  ChatNotification out;
  out.title = title_for(kind, author, place, group);
  std::string_view text = trim(m.content);
  // With previews off, the body gives away neither the text nor the type of content.
  if (!prefs.notify_preview) {
    out.body = tr("Nova mensagem");
  } else if (text.empty()) {
    out.body = tr("Enviou um anexo");
  } else if (config::gif_media_url(text)) {
    out.body = tr("Enviou um GIF");
  } else {
    out.body = notify::notification_preview_text(m.content);
  }
  out.sound = prefs.notify_sound;
  return out;
}

}  // namespace tegul::chat
