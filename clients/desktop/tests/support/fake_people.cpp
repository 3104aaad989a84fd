/*
 * Answers the routes about people: relationships, blocks, profiles, direct conversations and
 * groups. Two sets of data sit side by side: a fixed cast whose relationships and blocks belong to
 * the accounts there from the start, and per-account lists for whoever signs up later. Handlers
 * generally try the newcomer's case first and fall back to the fixed cast. Changes are told to the
 * gateway sessions as events, and requests registered through the kept helper are also recorded,
 * to be read back from "/_fake/people". The handlers share one state object, so a change made by
 * one route shows in the answers of the others.
 */
#include "fake_people.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "fake_created.hpp"
#include "fake_profile_art.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"

namespace tegul::testing {
namespace {

// What the people routes hold and were asked.
struct People {
  // One list for all the accounts that were there from the start; a newcomer is never shown it.
  std::vector<records::Relationship> relationships;
  std::vector<records::UserProfile> blocked;
  std::vector<records::UserProfile> everyone;  // whose profiles answer
  // Written before the sign-in check, so refused requests are listed too.
  std::vector<std::string> asked;              // {"method", "path", "body"} objects, in order
  // Relationships begun by or with someone who signed up, by account: each
  // side holds its own, on top of the fixture's (which are Ana's).
  std::map<json::Uuid, std::vector<records::Relationship>> made;
  // The direct conversations of someone who signed up, by the two ids (the
  // smaller first).
  std::map<std::pair<json::Uuid, json::Uuid>, records::Channel> directs;
};

// The ids in a list member of a JSON body. A body that does not parse, or a member that is missing
// or no list, gives an empty result; items that are not ids are dropped without failing the rest.
std::vector<json::Uuid> id_members(const std::string& body, std::string_view key) {
  std::vector<json::Uuid> out;
  auto value = json::parse_value(body);
  if (!value || !value->as_object()) return out;
  const json::Value* v = value->as_object()->find(key);
  if (!v || !v->as_array()) return out;
  for (const json::Value& item : *v->as_array())
    if (item.as_string())
      if (auto id = json::Uuid::parse(*item.as_string())) out.push_back(*id);
  return out;
}

// Someone's direct conversation with the account, as the fake makes it.
records::Channel direct_with(const records::UserProfile& person) {
  // Nothing is stored: the id is worked out from the last byte of the person's id, so asking twice
  // gives the same conversation, and the empty message and pin routes registered further down can
  // be set up for it in advance.
  records::Channel c;
  c.id = fake_id(static_cast<std::uint8_t>(new_direct_base + person.id.bytes[15]));
  c.channel_type = records::ChannelType::direct;
  c.recipients = {person};
  return c;
}

// Written by hand, since the text of an id holds nothing that JSON must escape.
std::string user_id_payload(const records::UserProfile& person) {
  return R"({"user_id":")" + person.id.to_string() + R"("})";
}

// Points into the list, or is null when the person is not in it. Adding to or erasing from the
// list can leave the pointer dangling, so use it before such a change.
records::Relationship* relationship_with(std::vector<records::Relationship>& list, const json::Uuid& person) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const records::Relationship& r) { return r.user.id == person; });
  return found == list.end() ? nullptr : &*found;
}

}  // namespace

// Bytes 6 and 8 carry the version 4 and variant marks. Only the last byte tells one id from
// another, so people, conversations and the group made here must not share a number.
json::Uuid fake_id(std::uint8_t n) {
  json::Uuid id;
  id.bytes[6] = 0x40;
  id.bytes[8] = 0x80;
  id.bytes[15] = n;
  return id;
}

records::UserProfile fake_person(std::uint8_t n, std::string username, std::string display) {
  records::UserProfile u;
  u.id = fake_id(n);
  u.username = std::move(username);
  u.display_name = std::move(display);
  u.status = records::UserStatus::online;
  return u;
}

// Call once while setting up the fake. The handlers share ownership of the state, which lives as
// long as any of them, but hold the fake by reference, so it must outlive its routes.
void serve_people(FakeTegul& fake) {
  auto people = std::make_shared<People>();
  records::UserProfile davi = fake_person(davi_id, "davi", "Davi");
  davi.status = records::UserStatus::offline;
  const records::UserProfile carla = fake_person(carla_id, "carla", "Carla"), eva = fake_person(eva_id, "eva", "Eva"),
                             fabio = fake_person(fabio_id, "fabio", "Fábio"), gustavo = fake_person(gustavo_id, "gustavo", "Gustavo");
  // One of each case a client has to show: friends online and offline, a request received and a
  // request sent. Gustavo is left out so that there is somebody to send a new request to.
  people->relationships = {{fake.friend_user(), records::RelationshipKind::friend_},
                           {carla, records::RelationshipKind::friend_},
                           {davi, records::RelationshipKind::friend_},
                           {eva, records::RelationshipKind::incoming},
                           {fabio, records::RelationshipKind::outgoing}};
  // Gustavo is here although he has no relationship, so that his profile, block and conversation
  // routes exist.
  people->everyone = {fake.user(), fake.friend_user(), carla, davi, eva, fabio, gustavo};
  FakeService& service = fake.service();
  // Every people request is kept with its body before it is answered.
  auto kept = [people, &fake](std::string method, std::string path, auto answer) {
    // Wraps a handler: record the request, check the sign-in, then answer. The handlers passed in
    // can use signed_in(r) without a null check because a refused request never reaches them.
    fake.service().on(method, path, [people, &fake, method, path, answer](const FakeRequest& r) {
      json::Object entry;
      entry.insert("method", method);
      entry.insert("path", r.path());
      entry.insert("body", r.body);
      people->asked.push_back(json::write(json::Value(std::move(entry))));
      FakeResponse allowed = fake.authorised(r, {});
      if (allowed.status != 200) return allowed;
      return answer(r);
    });
  };
  const std::string relationships = "/api/users/@me/relationships";
  // Someone who has just signed up knows nobody yet.
  const auto known = [&fake](const FakeRequest& r) { return !fake.newcomer(fake.signed_in(r)->id); };
  kept("GET", relationships, [people, known, &fake](const FakeRequest& r) {
    std::vector<records::Relationship> all;
    if (known(r)) all = people->relationships;
    // Indexing the map makes an empty list for an account with none, so somebody who just signed
    // up gets an empty answer.
    const auto& made = people->made[fake.signed_in(r)->id];
    all.insert(all.end(), made.begin(), made.end());
    return FakeResponse::json(200, list_of(all));
  });
  // The accounts that sign in, the new ones among them, by name or id.
  const auto account_named = [&fake](const std::string& name) { return fake.find_account(name); };
  const auto account_of = [&fake](const json::Uuid& id) { return fake.find_account(id); };
  // Accepting or undoing a relationship begun by or with someone new: both
  // sides change and each is told. False when there is none with that person.
  const auto change_made = [people, &fake, account_of](const FakeRequest& r, const json::Uuid& person, bool accept) {
    const records::UserProfile& asker = *fake.signed_in(r);
    // Each side holds its own entry, so the asker's list alone tells whether there is anything to
    // change.
    records::Relationship* mine = relationship_with(people->made[asker.id], person);
    const records::UserProfile* other = account_of(person);
    // False tells the caller to go on to the fixed cast or to answer 404; it is not a refusal in
    // itself.
    if (!mine || !other) return false;
    if (accept) {
      // Only the one who received a request can accept it. For a request the asker sent, or a
      // friendship already made, nothing changes and no event goes out, yet the answer is still a
      // success.
      if (mine->kind != records::RelationshipKind::incoming) return true;
      mine->kind = records::RelationshipKind::friend_;
      if (records::Relationship* theirs = relationship_with(people->made[person], asker.id))
        theirs->kind = records::RelationshipKind::friend_;
      // Each side is told of the relationship as it holds it: the asker gets the other person, and
      // the other person gets the asker.
      fake.tell_after_answer(asker.id, "RELATIONSHIP_ADD", json::write(*mine), true);
      fake.tell_after_answer(person, "RELATIONSHIP_ADD",
                             json::write(records::Relationship{asker, records::RelationshipKind::friend_}), true);
      return true;
    }
    // From here on mine no longer points at the entry, which is why the events are built from
    // other and asker.
    std::erase_if(people->made[asker.id], [&](const records::Relationship& x) { return x.user.id == person; });
    std::erase_if(people->made[person], [&](const records::Relationship& x) { return x.user.id == asker.id; });
    fake.tell_after_answer(asker.id, "RELATIONSHIP_REMOVE", user_id_payload(*other), true);
    fake.tell_after_answer(person, "RELATIONSHIP_REMOVE", user_id_payload(asker), true);
    return true;
  };
  for (const bool accept : {true, false}) {
    // Reaches people whose ids were not known at setup, such as accounts signed up later. These
    // requests do not pass through kept, so the sign-in is checked here and they are not recorded.
    service.on_prefix(accept ? "PUT" : "DELETE", relationships + "/", [change_made, accept, &fake, relationships](const FakeRequest& r) {
      FakeResponse allowed = fake.authorised(r, {});
      if (allowed.status != 200) return allowed;
      // Skips the path and its slash; what remains must be a whole id, or the answer is 404.
      const auto person = json::Uuid::parse(r.path().substr(relationships.size() + 1));
      if (person && change_made(r, *person, accept)) return FakeResponse::json(200, "");
      return FakeResponse::json(404, R"({"error":"Usuário não encontrado."})");
    });
  }
  // The block list belongs to the accounts from the start, so a newcomer sees none of it.
  kept("GET", "/api/users/@me/blocks", [people, known](const FakeRequest& r) {
    return FakeResponse::json(200, known(r) ? list_of(people->blocked) : "[]");
  });
  kept("POST", relationships, [people, &fake, gustavo, account_named](const FakeRequest& r) {
    const std::optional<std::string> name = text_member(r.body, "username");
    const records::UserProfile& asker = *fake.signed_in(r);
    const records::UserProfile* other = name ? account_named(*name) : nullptr;
    // Someone new and an account that signs in reach each other: the one
    // asked holds the request as received and is told of it.
    if (other && other->id != asker.id && (fake.newcomer(asker.id) || fake.newcomer(other->id))) {
      // Asking again returns the entry already held, whatever its kind, with no second entry and
      // no second event.
      if (records::Relationship* known = relationship_with(people->made[asker.id], other->id))
        return FakeResponse::json(200, json::write(*known));
      // One request becomes two entries, outgoing for the asker and incoming for the other. Both
      // are needed: change_made reads the asker's own side and updates the other. Only the other
      // person is sent an event; the asker learns of it from the answer.
      records::Relationship sent{*other, records::RelationshipKind::outgoing};
      people->made[asker.id].push_back(sent);
      const records::Relationship received{asker, records::RelationshipKind::incoming};
      people->made[other->id].push_back(received);
      fake.tell_after_answer(other->id, "RELATIONSHIP_ADD", json::write(received), true);
      return FakeResponse::json(200, json::write(sent));
    }
    // Past the newcomer case, gustavo is the only name that can be asked; any other, or a body
    // without a name, gets 404.
    if (!name || *name != gustavo.username) return FakeResponse::json(404, R"({"error":"Usuário não encontrado."})");
    records::Relationship sent{gustavo, records::RelationshipKind::outgoing};
    (fake.newcomer(asker.id) ? people->made[asker.id] : people->relationships).push_back(sent);
    return FakeResponse::json(200, json::write(sent));
  });
  // The fixture's people are Ana's: what changes among them is told to the
  // accounts that were there from the start, and someone new changes none of it.
  const auto tell_known = [&fake](std::string_view event, const std::string& payload) {
    // Sends straight to the open connections, before the handler has returned its answer. A
    // connection with no known owner is told as well; only those owned by a newcomer are passed
    // over. Each message sent takes the next number from the fake's one counter.
    for (std::size_t i = 0; i < fake.gateway_.connections(); ++i) {
      FakeGatewayConnection& c = fake.gateway_.connection(i);
      const auto owner = fake.session_owners_.find(&c);
      if (owner != fake.session_owners_.end() && fake.newcomer(owner->second)) continue;
      if (c.open()) c.send_text(R"({"op":0,"s":)" + std::to_string(++fake.next_message_) + R"(,"t":")" +
                                std::string(event) + R"(","d":)" + payload + "}");
    }
  };
  const auto not_theirs = [&fake](const FakeRequest& r) { return fake.newcomer(fake.signed_in(r)->id); };
  for (const records::UserProfile& person : people->everyone) {
    const std::string id = person.id.to_string();
    // Built from a copy of the person made at setup, so later changes to relationships or blocks
    // do not alter the card.
    kept("GET", "/api/users/" + id + "/profile", [person, &fake](const FakeRequest&) {
      records::PublicProfile profile;
      profile.user = person;
      profile.status_text = "Lendo no sofá";
      profile.member_since = {1709625600, 0};  // 5 March 2024
      profile.mutual_guild_ids = {fake.server().id};
      return FakeResponse::json(200, profile_answer(fake, profile));
    });
    // Each change reaches the open sessions as the service tells it: the
    // answers themselves carry nothing.
    kept("PUT", relationships + "/" + id, [people, person, change_made, not_theirs, tell_known](const FakeRequest& r) {
      // A relationship with a newcomer is tried first. Only when there is none does the request
      // fall to the fixed cast, which a newcomer may not change.
      if (change_made(r, person.id, true)) return FakeResponse::json(200, "");
      if (not_theirs(r)) return FakeResponse::json(404, R"({"error":"Usuário não encontrado."})");
      // The relationship here hides the request of the same name. Whatever its kind was, it
      // becomes a friendship, and the event carries the entry after the change.
      for (records::Relationship& r : people->relationships) {
        if (r.user.id != person.id) continue;
        r.kind = records::RelationshipKind::friend_;
        tell_known("RELATIONSHIP_ADD", json::write(r));
      }
      return FakeResponse::json(200, "");
    });
    kept("DELETE", relationships + "/" + id, [people, person, change_made, not_theirs, tell_known](const FakeRequest& r) {
      if (change_made(r, person.id, false)) return FakeResponse::json(200, "");
      if (not_theirs(r)) return FakeResponse::json(404, R"({"error":"Usuário não encontrado."})");
      // The event goes out only when something was removed, so deleting twice tells the sessions
      // once.
      if (std::erase_if(people->relationships, [&](const records::Relationship& r) { return r.user.id == person.id; }) > 0)
        tell_known("RELATIONSHIP_REMOVE", user_id_payload(person));
      return FakeResponse::json(200, "");
    });
    // The sessions hear of the lost relationship before the block, and only if there was one.
    kept("PUT", "/api/users/@me/blocks/" + id, [people, person, tell_known](const FakeRequest&) {
      // Blocking undoes a friendship or a request, as the service tells.
      if (std::erase_if(people->relationships, [&](const records::Relationship& r) { return r.user.id == person.id; }) > 0)
        tell_known("RELATIONSHIP_REMOVE", user_id_payload(person));
      people->blocked.push_back(person);
      tell_known("BLOCK_ADD", json::write(person));
      return FakeResponse::json(200, "");
    });
    kept("DELETE", "/api/users/@me/blocks/" + id, [people, person, tell_known](const FakeRequest&) {
      // Unblocking does not bring back the relationship that blocking removed.
      if (std::erase_if(people->blocked, [&](const records::UserProfile& u) { return u.id == person.id; }) > 0)
        tell_known("BLOCK_REMOVE", user_id_payload(person));
      return FakeResponse::json(200, "");
    });
  }
  // The card of someone who signed up: what they gave, and no server shared.
  service.on_prefix("GET", "/api/users/", [&fake, account_of](const FakeRequest& r) {
    constexpr std::string_view users = "/api/users/", card = "/profile";
    const std::string path = r.path();
    const records::UserProfile* person = nullptr;
    // The slash of "/profile" can be the one that ends "/api/users/", so the length is tested
    // before the subtraction below. "/api/users/profile" has 18 characters, less than the 11 + 8
    // of the two parts, and without the test the length of the id would wrap around.
    if (path.ends_with(card) && path.size() > users.size() + card.size()) {
      const auto id = json::Uuid::parse(std::string_view(path).substr(users.size(), path.size() - users.size() - card.size()));
      // Only newcomers are answered here; the fixed cast have routes of their own. Anybody else
      // gets 404 even before the sign-in is checked.
      if (id && fake.newcomer(*id)) person = account_of(*id);
    }
    if (!person) return FakeResponse::json(404, R"({"error":"rota desconhecida"})");
    FakeResponse allowed = fake.authorised(r, {});
    if (allowed.status != 200) return allowed;
    records::PublicProfile profile;
    profile.user = *person;
    // The time of the request in whole seconds, not a stored sign-up time.
    profile.member_since = {now_utc().seconds, 0};
    return FakeResponse::json(200, profile_answer(fake, profile));
  });
  // Bruno's conversation is the one the fake holds; anybody else's starts empty.
  kept("POST", "/api/users/@me/channels", [people, &fake, account_of](const FakeRequest& r) {
    const std::optional<std::string> wanted = text_member(r.body, "recipient_id");
    const records::UserProfile& asker = *fake.signed_in(r);
    const auto wanted_id = json::Uuid::parse(wanted.value_or(""));
    const records::UserProfile* other = wanted_id ? account_of(*wanted_id) : nullptr;
    // Someone new talks with an account that signs in in a conversation of
    // their own, made on first asking; each sees the other in it.
    if (other && other->id != asker.id && (fake.newcomer(asker.id) || fake.newcomer(other->id))) {
      // Putting the smaller id first makes both people reach the same entry, whichever of them
      // asks. The key refers to the ids held by the two accounts; the maps below keep copies.
      const auto key = std::minmax(asker.id, other->id);
      auto held = people->directs.find(key);
      if (held == people->directs.end()) {
        records::Channel c;
        c.id = FakeTegul::created_id(fake.created_->next_id++);
        c.channel_type = records::ChannelType::direct;
        // Kept so that the next request from either side finds this conversation and does not make
        // another or register its routes again.
        held = people->directs.emplace(key, c).first;
        fake.newcomer_directs_[c.id] = key;
        fake.serve_created_channel(c);
      }
      // The stored conversation names no recipients. Each answer fills in a copy with the other
      // person, so the two sides see different recipients under the same id.
      records::Channel shown = held->second;
      shown.recipients = {*other};
      return FakeResponse::json(200, json::write(shown));
    }
    if (wanted && *wanted == fake.friend_user().id.to_string()) return FakeResponse::json(200, json::write(fake.direct()));
    for (const records::UserProfile& u : people->everyone)
      if (wanted && *wanted == u.id.to_string() && u.id != fake.user().id)
        return FakeResponse::json(200, json::write(direct_with(u)));
    return FakeResponse::json(404, R"({"error":"Usuário não encontrado."})");
  });
  // The conversations direct_with makes up need message and pin routes before anyone opens them.
  // The account itself has no conversation with itself, and the friend's is the one the fake
  // already holds.
  for (const records::UserProfile& u : people->everyone) {
    if (u.id == fake.user().id || u.id == fake.friend_user().id) continue;
    for (const char* rest : {"/messages", "/pins"})
      service.on("GET", "/api/channels/" + direct_with(u).id.to_string() + rest,
                 [&fake](const FakeRequest& r) { return fake.authorised(r, "[]"); });
  }
  // A group is its maker's, with them in it.
  kept("POST", "/api/users/@me/groups", [people, &fake, account_of](const FakeRequest& r) {
    const records::UserProfile& maker = *fake.signed_in(r);
    records::Channel group;
    // A fixed id: every group made is answered under it, and the group itself is not stored.
    group.id = fake_id(new_group_id);
    group.channel_type = records::ChannelType::group;
    group.owner_id = maker.id;
    group.recipients = {maker};
    for (const json::Uuid& id : id_members(r.body, "recipient_ids")) {
      // The fixed cast is searched first, then the accounts that sign in; an id found in neither
      // is left out and the group is still made.
      const auto known = std::find_if(people->everyone.begin(), people->everyone.end(),
                                      [&](const records::UserProfile& u) { return u.id == id; });
      if (known != people->everyone.end()) {
        group.recipients.push_back(*known);
      } else if (const records::UserProfile* newcomer = account_of(id)) {
        group.recipients.push_back(*newcomer);
      }
    }
    if (auto name = text_member(r.body, "name")) group.name = *name;
    return FakeResponse::json(200, json::write(group));
  });
  // With the group's id fixed, its empty message and pin lists can be registered here, before any
  // group is made.
  const std::string group_path = "/api/channels/" + fake_id(new_group_id).to_string();
  for (const char* rest : {"/messages", "/pins"})
    service.on("GET", group_path + rest, [&fake](const FakeRequest& r) { return fake.authorised(r, "[]"); });
  // For the tests to read what the client asked. It needs no sign-in and is not recorded itself,
  // so reading the list does not change it.
  service.on("GET", "/_fake/people", [people](const FakeRequest&) {
    std::string out = "[";
    // The entries are JSON already and are only joined; the size test leaves the comma out before
    // the first one.
    for (const std::string& entry : people->asked) out += (out.size() > 1 ? "," : "") + entry;
    return FakeResponse::json(200, out + "]");
  });
}

}  // namespace tegul::testing
