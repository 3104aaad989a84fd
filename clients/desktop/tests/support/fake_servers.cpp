// The servers a client creates on the fake, and those a test adds before the
// user signs in: the server itself (a name of 2 to 100 characters), its
// channels (each told to every session as it is made) with their messages,
// its invitations (previewed and joined through their links), its name
// changed, and what a client asks of a server it opens. Ids and codes come
// from counters, so two fakes asked the same things answer the same.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "fake_created.hpp"
#include "fake_people.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "net/records/account.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {

namespace {

// Gives only JSON objects, so a caller that got a value may use as_object() without asking again.
std::optional<json::Value> body_of(const FakeRequest& r) {
  auto value = json::parse_value(r.body);
  if (!value || !value->as_object()) return std::nullopt;
  return std::move(*value);
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Eight characters of the invitation alphabet, counted up.
std::string invite_code(std::uint32_t n) {
  // There are 32 characters here; I, O, 0 and 1 are left out.
  static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string code = "CHAVE234";
  // Writes n in base 32 from the last place leftwards, over at most the last four places. 0 leaves
  // "CHAVE234" as it is, 1 gives "CHAVE23B" and 33 gives "CHAVE2BB".
  for (std::size_t i = code.size(); i-- > 4 && n > 0; n /= alphabet.size()) code[i] = alphabet[n % alphabet.size()];
  return code;
}

}  // namespace

// n is one byte, so at most 256 ids can be told apart, and servers and channels draw on the same
// counter. Each new server takes two at once: its own and its first channel's.
json::Uuid FakeTegul::created_id(std::uint8_t n) {
  json::Uuid id = fake_id(n);
  id.bytes[14] = 0x01;
  return id;
}

void FakeTegul::serve_servers() {
  // This comes before any route, since the handlers, servers_of, held_channel and sees all read
  // created_ without checking it.
  created_ = std::make_shared<CreatedPlaces>();
  // The servers the user is in, those made here included.
  service_.on("GET", "/api/guilds", [this](const FakeRequest& r) {
    const records::UserProfile* who = signed_in(r);
    // Without a signed-in user there is no id to look up, so the list stays empty and the answer
    // is left to authorised.
    return authorised(r, who ? list_of(servers_of(who->id)) : "");
  });
  service_.on("POST", "/_fake/servers", [this](const FakeRequest& r) {
    // At most 50 in one order; a larger number or a body that is no number adds nothing.
    const auto count = ordered_number(r.body, 50);
    if (!count) return unreadable_order();
    add_servers(static_cast<std::size_t>(*count));
    return FakeResponse::json(200, "{}");
  });
  // Every invitation made so far is out of date from now on.
  service_.on("POST", "/_fake/expire-invites", [this](const FakeRequest&) {
    for (auto& [server, list] : created_->invites) {
      // One second back is enough, because an invitation is over once its time is at or before
      // now. One made without a time limit gets this one too.
      for (records::InviteResponse& i : list) i.expires_at = json::Time{now_seconds() - 1, 0};
    }
    return FakeResponse::json(200, "{}");
  });
  service_.on("POST", "/api/guilds", [this](const FakeRequest& r) {
    // Asked with an empty body just to learn whether the request may go on. Nothing is changed
    // before this, and the uses of signed_in(r) below rest on it.
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const std::string name = body ? object_text(*body, "name").value_or("") : "";
    // Counted in characters, not bytes, so accents do not shorten what is allowed. A body that
    // does not read, or one without a name, counts as an empty name and is refused here.
    if (characters(name) < 2 || characters(name) > 100) return refusal("O nome precisa ter de 2 a 100 caracteres.");
    records::Guild made;
    made.id = created_id(created_->next_id++);
    made.name = name;
    made.owner_id = signed_in(r)->id;
    made.member_count = 1;
    created_->servers.push_back(made);
    // The maker is listed as a member straight away: servers_of goes by the member lists, so
    // without this entry the new server would be missing from its owner's own list.
    created_->members[made.id].push_back(member_record(*signed_in(r), true));
    serve_created_server(made.id);
    serve_administration(made.id);
    add_created_channel(made.id, "geral", records::ChannelType::text);  // every server starts with it
    return authorised(r, json::write(made));
  });
}

void FakeTegul::add_servers(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    records::Guild made;
    made.id = created_id(created_->next_id++);
    // Numbered by how many were added this way before: after an order of 3, the next one starts at
    // "Servidor 4". Servers made by clients do not count.
    made.name = "Servidor " + std::to_string(created_->seeded.size() + 1);
    made.owner_id = friend_.id;
    made.member_count = 2;
    created_->seeded.push_back(made);
    // Two members, to match the member_count set above; join later moves both together. The user
    // is a plain member here and the friend is the owner.
    created_->members[made.id] = {member_record(user_, false), member_record(friend_, true)};
    serve_created_server(made.id);
    add_created_channel(made.id, "geral", records::ChannelType::text);
  }
}

// The fixture's two servers come first, for anyone who is not a newcomer, then the seeded ones,
// then those made by clients. In the last two groups a person sees just the servers whose member
// list holds them.
std::vector<records::Guild> FakeTegul::servers_of(const json::Uuid& user) const {
  std::vector<records::Guild> all;
  if (!newcomer(user)) all = {server_, second_server_};
  for (const auto* list : {&created_->seeded, &created_->servers}) {
    for (const records::Guild& g : *list) {
      const auto& members = created_->members[g.id];
      if (std::any_of(members.begin(), members.end(), [&](const records::Member& m) { return m.user.id == user; }))
        all.push_back(g);
    }
  }
  return all;
}

// The pointer leads into a vector and is good only until another server is added to that list. The
// routes therefore look the server up at each request instead of keeping it. Null when the id is
// in neither list.
records::Guild* FakeTegul::created_server(const json::Uuid& server) const {
  for (auto* list : {&created_->servers, &created_->seeded}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const records::Guild& g) { return g.id == server; });
    if (it != list->end()) return &*it;
  }
  return nullptr;
}

void FakeTegul::join(const records::UserProfile& who, const json::Uuid& server) {
  auto& members = created_->members[server];
  // Joining twice changes nothing: no second entry, no higher count and no second event.
  if (std::any_of(members.begin(), members.end(), [&](const records::Member& m) { return m.user.id == who.id; })) return;
  members.push_back(member_record(who, false));
  if (records::Guild* g = created_server(server)) ++g->member_count;
  // The others hear of the arrival; the joiner has the server from the answer.
  records::GuildMember added;
  added.user_id = who.id;
  added.guild_id = server;
  // Taken from the record just added, so the event and the member list tell the same time.
  added.joined_at = members.back().joined_at;
  tell_after_answer(who.id, "GUILD_MEMBER_ADD", json::write(added), false);
}

records::Member FakeTegul::member_record(const records::UserProfile& who, bool owner) const {
  records::Member m;
  m.user = who;
  m.is_owner = owner;
  // A fixed moment, not the clock, so that the same steps give the same records on each run.
  m.joined_at = json::Time{1'700'000'000, 0};
  return m;
}

// The handlers keep the server's id and not its record, and look up created_ when asked. Names,
// members and channels changed later therefore show without the routes being set again.
void FakeTegul::serve_created_server(const json::Uuid& server) {
  const std::string path = "/api/guilds/" + server.to_string();
  const auto find = [this, server] { return created_server(server); };
  service_.on("GET", path + "/channels",
              [this, server](const FakeRequest& r) { return authorised(r, list_of(created_->channels[server])); });
  service_.on("PUT", path + "/read", [this, server](const FakeRequest& r) { return mark_server_read(r, server); });
  // A member holds what the order gives and what their roles add.
  service_.on("GET", path + "/permissions", [this, server, find](const FakeRequest& r) {
    std::uint32_t granted = 0;
    for (const records::Member& m : created_->members[server]) {
      if (signed_in(r) && m.user.id != signed_in(r)->id) continue;
      // Roles add up bit by bit: permissions 1 and 4 give 5, and a member without roles adds 0.
      for (const records::Role& role : m.roles) granted |= role.permissions;
    }
    return permissions_of(r, find()->owner_id, granted);
  });
  service_.on("GET", path + "/members",
              [this, server](const FakeRequest& r) { return authorised(r, list_of(created_->members[server])); });
  // One member's profile, as their card in the server shows it.
  service_.on_prefix("GET", path + "/members/", [this, server, path](const FakeRequest& r) {
    // 9 is the length of "/members/"; what follows it is the member's id.
    const std::string id = r.path().substr(path.size() + 9);
    for (const records::Member& m : created_->members[server]) {
      // Ids are compared as text, so a path that holds no readable id simply matches nobody and
      // ends in the 404 below.
      if (m.user.id.to_string() != id) continue;
      records::MemberProfile profile;
      profile.user = m.user;
      profile.nickname = m.nickname;
      profile.joined_at = m.joined_at;
      profile.is_owner = m.is_owner;
      profile.title = m.title;
      profile.roles = m.roles;
      return authorised(r, json::write(profile));
    }
    return FakeResponse::json(404, R"({"error":"Membro não encontrado."})");
  });
  service_.on("GET", path + "/member-profiles", [this](const FakeRequest& r) { return authorised(r, "[]"); });
  service_.on("GET", path + "/roles",
              [this, server](const FakeRequest& r) { return authorised(r, list_of(created_->roles[server])); });
  for (const char* empty : {"/emojis", "/stickers"}) {
    service_.on("GET", path + empty, [this](const FakeRequest& r) { return authorised(r, "[]"); });
  }
  service_.on("POST", path + "/channels", [this, server](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const std::string name = body ? object_text(*body, "name").value_or("") : "";
    if (name.empty() || characters(name) > 100) return refusal("O nome do canal precisa ter de 1 a 100 caracteres.");
    // The body is known to be an object here: one that did not read left the name empty and was
    // refused above.
    const json::Value* type = body->as_object()->find("channel_type");
    // Only 0, 1 and 2 are taken as channel types. A 7, a text or a missing member gives a text
    // channel.
    const auto kind = type && type->as_u64() && *type->as_u64() <= 2 ? static_cast<records::ChannelType>(*type->as_u64())
                                                                    : records::ChannelType::text;
    const records::Channel made = add_created_channel(server, name, kind);
    // By now the channel is stored and its routes stand, so a session that hears of it can open it
    // at once.
    tell_everyone("CHANNEL_CREATE", json::write(made));
    return authorised(r, json::write(made));
  });
  service_.on("PATCH", path, [this, find](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const auto name = body ? object_text(*body, "name") : std::nullopt;
    if (!name || characters(*name) < 2 || characters(*name) > 100) return refusal("O nome precisa ter de 2 a 100 caracteres.");
    // The stored record itself is changed, so the server list, the previews of invitations and the
    // answers to joining show the new name from now on.
    records::Guild* g = find();
    g->name = *name;
    tell_everyone("GUILD_UPDATE", json::write(*g));
    return authorised(r, json::write(*g));
  });
  service_.on("POST", path + "/invites", [this, server, path, find](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    records::InviteResponse made;
    made.code = invite_code(created_->next_code++);
    // A limit that is missing or is not a number is left unset, and live then does not check it.
    if (auto uses = body_member(r.body, "max_uses"); uses && uses->as_u64()) made.max_uses = static_cast<std::uint32_t>(*uses->as_u64());
    if (auto age = body_member(r.body, "max_age_seconds"); age && age->as_u64())
      made.expires_at = json::Time{now_seconds() + static_cast<std::int64_t>(*age->as_u64()), 0};
    created_->invites[server].push_back(made);
    // The link works as it does for whoever holds it: the preview is asked
    // without a token, and joining answers the server, until it is revoked,
    // runs out of uses or expires.
    const auto live = [this, server, code = made.code]() -> records::InviteResponse* {
      auto& list = created_->invites[server];
      auto it = std::find_if(list.begin(), list.end(), [&](const records::InviteResponse& i) { return i.code == code; });
      // With max_uses 2 the link works while uses is 0 or 1 and is refused once it reaches 2.
      if (it == list.end() || (it->max_uses && it->uses >= *it->max_uses)) return nullptr;
      if (it->expires_at && it->expires_at->seconds <= now_seconds()) return nullptr;
      return &*it;
    };
    service_.on("GET", "/api/invites/" + made.code, [find, live, server, code = made.code](const FakeRequest&) {
      // Looking at the preview uses nothing up: only joining raises the count.
      if (!live()) return refusal("Convite inválido ou expirado.");
      records::InvitePreview preview;
      preview.code = code;
      preview.guild_id = server;
      preview.guild_name = find()->name;
      preview.member_count = find()->member_count;
      return FakeResponse::json(200, json::write(preview));
    });
    service_.on("POST", "/api/invites/" + made.code + "/join", [this, server, find, live](const FakeRequest& j) {
      if (FakeResponse answer = authorised(j, {}); answer.status != 200) return answer;
      records::InviteResponse* invite = live();
      if (!invite) return refusal("Convite inválido ou expirado.");
      // join touches the members and the server but not the invitations, so the pointer from live
      // is still good for the count below. The use is counted even if the person was already a
      // member.
      join(*signed_in(j), server);
      ++invite->uses;
      return authorised(j, json::write(*find()));
    });
    // A code made here can be revoked, as the invite dialog does with codes it no longer shows.
    service_.on("DELETE", path + "/invites/" + made.code, [this, server, code = made.code](const FakeRequest& d) {
      // The preview and join routes remain in the service; with the code gone from the list, live
      // finds nothing and both refuse.
      std::erase_if(created_->invites[server], [&](const records::InviteResponse& i) { return i.code == code; });
      return authorised(d, {});
    });
    return authorised(r, json::write(made));
  });
}

// Stores the channel and puts in its routes, but tells nobody; a caller that wants the sessions to
// know does that itself. The result is a copy, so it stays good when the server's list grows.
records::Channel FakeTegul::add_created_channel(const json::Uuid& server, std::string name, records::ChannelType kind) {
  records::Channel made;
  made.id = created_id(created_->next_id++);
  made.guild_id = server;
  made.name = std::move(name);
  made.channel_type = kind;
  auto& list = created_->channels[server];
  // Taken before the channel is added, so the first one stands at 0 and each new one goes last.
  made.position = static_cast<std::int32_t>(list.size());
  list.push_back(made);
  serve_created_channel(made);
  return made;
}

// The channel is held by value in each handler, as it was when made.
void FakeTegul::serve_created_channel(const records::Channel& channel) {
  const std::string path = "/api/channels/" + channel.id.to_string();
  service_.on("GET", path + "/messages", [this, channel](const FakeRequest& r) { return page(r, channel); });
  service_.on("POST", path + "/messages", [this, channel](const FakeRequest& r) { return post_message(r, channel); });
  service_.on_prefix("PATCH", path + "/messages/", [this, channel](const FakeRequest& r) { return edit_message(r, channel); });
  service_.on("PUT", path + "/read", [this, channel](const FakeRequest& r) { return mark_read(r, channel); });
  service_.on("POST", path + "/typing", [this](const FakeRequest& r) { return authorised(r, {}); });
  service_.on("GET", path + "/pins", [this](const FakeRequest& r) { return authorised(r, "[]"); });
  serve_reactions_in(channel);
}

// One of the channels the service holds, if it is one.
const records::Channel* FakeTegul::held_channel(const json::Uuid& id) const {
  // The fixture's own channels are tried before those made on the fake. A pointer to one of the
  // latter is good only until its server gets another channel.
  for (const records::Channel* c : {&text_channel_, &second_channel_, &direct_, &voice_channel_}) {
    if (c->id == id) return c;
  }
  for (const auto& [server, channels] : created_->channels) {
    for (const records::Channel& c : channels) {
      if (c.id == id) return &c;
    }
  }
  return nullptr;
}

// Three cases, in order: a newcomers' direct conversation is seen by its two people, a channel of
// a created server by that server's members, and any other channel by everyone who is not a
// newcomer.
bool FakeTegul::sees(const json::Uuid& person, const json::Uuid& channel) const {
  if (const auto pair = newcomer_directs_.find(channel); pair != newcomer_directs_.end())
    return pair->second.first == person || pair->second.second == person;
  for (const auto& [server, channels] : created_->channels) {
    if (std::none_of(channels.begin(), channels.end(), [&](const records::Channel& c) { return c.id == channel; })) continue;
    const auto members = created_->members.find(server);
    // The server that holds the channel decides alone; if it has no member list, nobody sees the
    // channel.
    return members != created_->members.end() &&
           std::any_of(members->second.begin(), members->second.end(), [&](const records::Member& m) { return m.user.id == person; });
  }
  return !newcomer(person);
}

}  // namespace tegul::testing
