// What the owner of a server made here does to it, told to the people in it
// as the service tells them: a channel renamed ("PATCH .../channels/{id}",
// CHANNEL_UPDATE) or deleted (CHANNEL_DELETE), a role made, changed, given or
// taken (GUILD_MEMBERS_CHANGED, so each member asks again for what it may
// do), a member removed ("DELETE .../members/{id}": GUILD_DELETE to that
// person's sessions, GUILD_MEMBERS_CHANGED to the rest), the ownership
// handed over ("POST .../transfer", GUILD_UPDATE and GUILD_MEMBERS_CHANGED)
// and the server deleted (GUILD_DELETE).

#include <algorithm>
#include <string>
#include <vector>

#include "fake_created.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"

namespace tegul::testing {

namespace {

// Joins the text without escaping, so the key must need none: id_payload("guild_id", x) gives an
// object whose single member guild_id holds x as a string.
std::string id_payload(std::string_view key, const json::Uuid& id) {
  return R"({")" + std::string(key) + R"(":")" + id.to_string() + R"("})";
}

// The id that follows `prefix` in the request's path, up to the next "/".
std::optional<json::Uuid> id_after(const FakeRequest& r, std::string_view prefix, std::string* rest = nullptr) {
  const std::string path = r.path();
  // For "<prefix>U/roles/R" the tail is "U/roles/R": U is read as the id and rest becomes
  // "/roles/R". With no further slash the whole tail is the id and rest is emptied. When nullopt
  // is returned, rest is left untouched.
  if (!path.starts_with(prefix)) return std::nullopt;
  const std::string_view tail = std::string_view(path).substr(prefix.size());
  const std::size_t slash = tail.find('/');
  json::Uuid id;
  if (!json::Uuid::read(tail.substr(0, slash), id)) return std::nullopt;
  if (rest) *rest = slash == std::string_view::npos ? std::string() : std::string(tail.substr(slash));
  return id;
}

// A change that answers nothing to read: an empty body, as the service's is.
FakeResponse done() { return FakeResponse::json(200, ""); }
FakeResponse not_found() { return FakeResponse::json(404, R"({"error":"Não encontrado."})"); }
FakeResponse owner_only() { return FakeResponse::json(403, R"({"error":"Só o dono pode fazer isso."})"); }

}  // namespace

// Registers the owner's routes for one created server. The handlers run long after this call has
// returned, so each holds its own copy of the id and the path rather than a reference.
void FakeTegul::serve_administration(const json::Uuid& server) {
  const std::string path = "/api/guilds/" + server.to_string();
  service_.on_prefix("PATCH", path + "/channels/", [this, server, path](const FakeRequest& r) {
    return rename_created_channel(r, server, path);
  });
  service_.on_prefix("DELETE", path + "/channels/", [this, server, path](const FakeRequest& r) {
    return delete_created_channel(r, server, path);
  });
  service_.on("POST", path + "/roles", [this, server](const FakeRequest& r) { return create_role(r, server); });
  service_.on_prefix("PATCH", path + "/roles/", [this, server, path](const FakeRequest& r) {
    return edit_role(r, server, path);
  });
  service_.on_prefix("PUT", path + "/members/", [this, server, path](const FakeRequest& r) {
    return give_role(r, server, path, true);
  });
  // One prefix serves two requests: ".../members/U" removes the member, while
  // ".../members/U/roles/R" leaves "/roles/R" in rest and only takes the role away.
  service_.on_prefix("DELETE", path + "/members/", [this, server, path](const FakeRequest& r) {
    std::string rest;
    if (id_after(r, path + "/members/", &rest) && !rest.empty()) return give_role(r, server, path, false);
    return remove_member(r, server, path);
  });
  service_.on("POST", path + "/transfer", [this, server](const FakeRequest& r) { return transfer(r, server); });
  service_.on("DELETE", path, [this, server](const FakeRequest& r) { return delete_created_server(r, server); });
}

// The gate each change below passes first. It refuses in a fixed order: a request that is not
// authorised, then an unknown server with 404, then anyone but the owner with 403. Callers go on
// only with status 200, after which signed_in(r) and created_server(server) can be dereferenced.
FakeResponse FakeTegul::owner_of_created(const FakeRequest& r, const json::Uuid& server) const {
  FakeResponse answer = authorised(r, {});
  if (answer.status != 200) return answer;
  const records::Guild* g = created_server(server);
  if (!g) return not_found();
  return signed_in(r)->id == g->owner_id ? answer : owner_only();
}

FakeResponse FakeTegul::rename_created_channel(const FakeRequest& r, const json::Uuid& server, const std::string& path) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  const auto id = id_after(r, path + "/channels/");
  auto& list = created_->channels[server];
  // An unreadable id matches no channel, so it ends in the same 404 as an unknown one.
  const auto c = std::find_if(list.begin(), list.end(), [&](const records::Channel& ch) { return id && ch.id == *id; });
  if (c == list.end()) return not_found();
  const auto name = text_member(r.body, "name");
  // A body without a name changes nothing, yet the channel is still announced and answered; an
  // empty name or one over 100 is refused before anything is stored.
  if (name) {
    if (name->empty() || characters(*name) > 100) return refusal("O nome do canal precisa ter de 1 a 100 caracteres.");
    c->name = *name;
  }
  tell_everyone_after_answer("CHANNEL_UPDATE", json::write(*c));
  return FakeResponse::json(200, json::write(*c));
}

FakeResponse FakeTegul::delete_created_channel(const FakeRequest& r, const json::Uuid& server, const std::string& path) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  const auto id = id_after(r, path + "/channels/");
  auto& list = created_->channels[server];
  // erase_if returns how many it removed, so zero means the channel was not there: deleting the
  // same channel twice answers 404 the second time.
  if (!id || !std::erase_if(list, [&](const records::Channel& c) { return c.id == *id; })) return not_found();
  tell_everyone_after_answer("CHANNEL_DELETE", id_payload("id", *id));
  return done();
}

FakeResponse FakeTegul::create_role(const FakeRequest& r, const json::Uuid& server) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  // Indexing the map creates an empty list for a server that has no roles yet, so the first role
  // needs no special case.
  auto& roles = created_->roles[server];
  const auto name = text_member(r.body, "name");
  if (!name || name->empty()) return refusal("O cargo precisa de um nome.");
  // Checked before the role is added: with 19 held a twentieth is still made, with 20 held the
  // next is refused.
  if (roles.size() >= 20) return refusal("Até 20 cargos por servidor.");
  records::Role made;
  // The counter belongs to the whole fake and not to one server, so two servers do not draw the
  // same number in turn.
  made.id = created_id(created_->next_id++);
  made.name = *name;
  // The size before the push is the position, so the first role made gets 0 and the second 1.
  made.position = static_cast<std::int32_t>(roles.size());
  // Set whatever the body says; the hoist member of a request is read by edit_role alone.
  made.hoist = true;
  roles.push_back(made);
  tell_everyone_after_answer("GUILD_MEMBERS_CHANGED", id_payload("guild_id", server));
  return FakeResponse::json(200, json::write(made));
}

FakeResponse FakeTegul::edit_role(const FakeRequest& r, const json::Uuid& server, const std::string& path) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  const auto id = id_after(r, path + "/roles/");
  auto& roles = created_->roles[server];
  const auto role = std::find_if(roles.begin(), roles.end(), [&](const records::Role& x) { return id && x.id == *id; });
  if (role == roles.end()) return not_found();
  // Each member of the body is optional, and one that is missing or of another type leaves its
  // field as it was: permissions sent as text, for example, keep the former bits.
  if (auto name = text_member(r.body, "name")) role->name = *name;
  if (auto color = text_member(r.body, "color")) role->color = *color;
  if (auto bits = body_member(r.body, "permissions"); bits && bits->as_u64()) role->permissions = static_cast<std::uint32_t>(*bits->as_u64());
  if (auto hoist = body_member(r.body, "hoist"); hoist && hoist->as_bool()) role->hoist = *hoist->as_bool();
  // Whoever holds it sees it changed in their list.
  for (records::Member& m : created_->members[server]) {
    // Members hold copies of their roles, not references to the server's list, so the edited role
    // has to be written over each copy or the member list would keep showing the old one.
    for (records::Role& held : m.roles) {
      if (held.id == role->id) held = *role;
    }
  }
  tell_everyone_after_answer("GUILD_MEMBERS_CHANGED", id_payload("guild_id", server));
  return FakeResponse::json(200, json::write(*role));
}

// Serves both giving and taking, told apart by `give`. The path must name a member and a role of
// this server, otherwise the answer is 404 and nobody is told.
FakeResponse FakeTegul::give_role(const FakeRequest& r, const json::Uuid& server, const std::string& path, bool give) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  std::string rest;
  const auto user = id_after(r, path + "/members/", &rest);
  json::Uuid role_id;
  // The 7 skips "/roles/", which leaves the role's id alone to be read.
  if (!user || !rest.starts_with("/roles/") || !json::Uuid::read(rest.substr(7), role_id)) return not_found();
  const auto& roles = created_->roles[server];
  const auto role = std::find_if(roles.begin(), roles.end(), [&](const records::Role& x) { return x.id == role_id; });
  auto& members = created_->members[server];
  const auto m = std::find_if(members.begin(), members.end(), [&](const records::Member& x) { return x.user.id == *user; });
  if (role == roles.end() || m == members.end()) return not_found();
  // Erasing before adding keeps a role from being held twice when it is given again. Taking a role
  // the member does not hold removes nothing and still answers 200. The erase touches the member's
  // copies only, so `role` stays valid for the push.
  std::erase_if(m->roles, [&](const records::Role& x) { return x.id == role_id; });
  if (give) m->roles.push_back(*role);
  tell_everyone_after_answer("GUILD_MEMBERS_CHANGED", id_payload("guild_id", server));
  return done();
}

FakeResponse FakeTegul::remove_member(const FakeRequest& r, const json::Uuid& server, const std::string& path) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  const auto user = id_after(r, path + "/members/");
  if (!user) return not_found();
  // Checked before the erase, so the server never loses its owner from the member list this way.
  if (*user == created_server(server)->owner_id) return FakeResponse::json(403, R"({"error":"Ninguém tira o dono."})");
  if (!std::erase_if(created_->members[server], [&](const records::Member& m) { return m.user.id == *user; })) return not_found();
  // Reached only when a member was really erased, which keeps the count in step with the list.
  --created_server(server)->member_count;
  // The last argument picks the side: true tells that person alone, false tells the others, so the
  // removed one hears GUILD_DELETE and the rest GUILD_MEMBERS_CHANGED.
  tell_after_answer(*user, "GUILD_DELETE", id_payload("id", server), true);
  tell_after_answer(*user, "GUILD_MEMBERS_CHANGED", id_payload("guild_id", server), false);
  return done();
}

FakeResponse FakeTegul::transfer(const FakeRequest& r, const json::Uuid& server) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  json::Uuid to;
  const auto named = text_member(r.body, "new_owner_id");
  if (!named || !json::Uuid::read(*named, to)) return refusal("Escolha um membro.");
  // A body without a password compares unequal too and is refused.
  if (text_member(r.body, "password") != (signed_in(r)->id == user_.id ? password : friend_password))
    return refusal("Senha incorreta.");
  auto& members = created_->members[server];
  // The new owner must already be a member; nothing has been changed up to here, so a refusal
  // leaves the server as it was.
  if (std::none_of(members.begin(), members.end(), [&](const records::Member& m) { return m.user.id == to; }))
    return refusal("Essa pessoa não está no servidor.");
  records::Guild* g = created_server(server);
  g->owner_id = to;
  // Ownership is kept in two places, the server's owner_id and a flag on each member. Recomputing
  // every flag in one pass clears the former owner's as it sets the new one's.
  for (records::Member& m : members) m.is_owner = m.user.id == to;
  tell_everyone_after_answer("GUILD_UPDATE", json::write(*g));
  tell_everyone_after_answer("GUILD_MEMBERS_CHANGED", id_payload("guild_id", server));
  return FakeResponse::json(200, json::write(*g));
}

FakeResponse FakeTegul::delete_created_server(const FakeRequest& r, const json::Uuid& server) {
  if (FakeResponse answer = owner_of_created(r, server); answer.status != 200) return answer;
  std::erase_if(created_->servers, [&](const records::Guild& g) { return g.id == server; });
  // Its invitations go with it: a code of a deleted server leads nowhere.
  created_->members.erase(server);
  // The per-server lists are keyed by id beside the server itself, so each is dropped by hand.
  created_->channels.erase(server);
  created_->invites.erase(server);
  created_->roles.erase(server);
  // `server` is the route's own copy of the id, which the erases above do not touch, so it can
  // still name the deleted server here.
  tell_everyone_after_answer("GUILD_DELETE", id_payload("id", server));
  return done();
}

}  // namespace tegul::testing
