/*
 * Builds a complete ChatState from fixed sample records: people, servers, two direct conversations
 * and a short exchange of messages. Small builders fill one record each; theme_demo_state passes
 * servers, friendships and messages through the appliers and sets the remaining fields directly.
 * Ids and times derive from constants, so repeated calls give the same ones, while the message
 * texts go through tr.
 */
#include "screens/chat/looks/theme_demo.hpp"

#include <string>
#include <utility>
#include <vector>

#include "i18n/tr.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/feed/store.hpp"

namespace tegul::chat {

namespace {

using i18n::tr;

// 2025-03-14 09:02 UTC: the day of the sample conversation.
constexpr std::int64_t demo_day = 1'741'942'920;

// Ids of the demonstration records: their own range, never a real record's.
Id demo_id(std::uint8_t n) {
  // Two records differ only in the last byte, so a number must not be used twice: 1 to 4 are
  // people, 20 to 22 servers, 30 and 31 conversations.
  Id id;
  id.bytes[0] = 0xde;
  id.bytes[1] = 0x30;
  id.bytes[6] = 0x40;
  id.bytes[8] = 0x80;
  id.bytes[15] = n;
  return id;
}

UserProfile person(std::uint8_t n, std::string username, std::string name, UserStatus status) {
  UserProfile p;
  p.id = demo_id(n);
  p.username = std::move(username);
  p.display_name = std::move(name);
  p.status = status;
  return p;
}

Guild server(std::uint8_t n, std::string name, std::uint32_t members, const Id& owner) {
  Guild g;
  g.id = demo_id(n);
  g.name = std::move(name);
  g.owner_id = owner;
  g.member_count = members;
  // 400 days are 34,560,000 seconds, which puts the creation at 2024-02-08 09:02 UTC.
  g.created_at.seconds = demo_day - 400 * 86'400;
  return g;
}

Message said(std::uint64_t id, const Id& channel, const UserProfile& author, std::string text, std::int64_t minute) {
  Message m;
  m.id = id;
  m.channel_id = channel;
  m.author = author;
  m.content = std::move(text);
  // The minute counts from demo_day: 0 gives 09:02 and 1 gives 09:03.
  m.created_at.seconds = demo_day + minute * 60;
  return m;
}

}  // namespace

ChatState theme_demo_state() {
  const UserProfile me = person(1, "lia.martins", "Lia Martins", UserStatus::online);
  const UserProfile bia = person(2, "bia.souza", "Bia Souza", UserStatus::online);
  const UserProfile caio = person(3, "caio", "Caio Lima", UserStatus::idle);
  const UserProfile duda = person(4, "duda.reis", "Duda Reis", UserStatus::do_not_disturb);

  // Default settings: no theme and no background of the user's own.
  ChatState s = chat_new(me, settings::Settings{}, std::nullopt, false);
  apply_guilds(s, {server(20, "Clube do Livro", 48, me.id), server(21, "Trilhas de Domingo", 127, bia.id),
                   server(22, "Estúdio Aberto", 312, caio.id)});
  std::vector<records::Relationship> friends;
  for (const UserProfile& p : {bia, caio, duda}) friends.push_back({p, records::RelationshipKind::friend_});
  apply_relationships_loaded(s, std::move(friends));

  Channel with_bia;
  with_bia.id = demo_id(30);
  with_bia.channel_type = records::ChannelType::direct;
  with_bia.recipients = {bia};
  Channel with_caio;
  with_caio.id = demo_id(31);
  with_caio.channel_type = records::ChannelType::direct;
  with_caio.recipients = {caio};

  std::vector<Message> morning = {
      said(1, with_bia.id, bia, tr("Bom dia! Vamos ao café às 9h ou 10h?"), 0),
      said(2, with_bia.id, me, tr("Às 9h. Levo o bolo de milho."), 1),
  };
  // Filled while morning still holds its messages, as the list is moved away below. It also has to
  // precede the copy of with_bia into conversations, because a later change would not reach the
  // state.
  with_bia.last_message = records::LastMessage{morning.back().id, me.id, morning.back().content, morning.back().created_at};
  s.conversations = {with_bia, with_caio};
  merge_message_page(s, with_bia.id, std::move(morning));
  s.open_conversation = with_bia.id;
  // The direct conversations beside it, and who of them is here now.
  s.home_selected = true;
  // The idle and do-not-disturb friends count as here too; this set is filled apart from the
  // status in their profiles.
  s.online_users = {bia.id, caio.id, duda.id};
  return s;
}

}  // namespace tegul::chat
