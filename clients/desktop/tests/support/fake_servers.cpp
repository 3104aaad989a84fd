// The servers a client creates on the fake, and those a test adds before the
// user signs in: the server itself (a name of 2 to 100 characters), its
// channels (each told to every session as it is made) with their messages,
// its invitations (previewed and joined through their links), its name
// changed, and what a client asks of a server it opens. Ids and codes come
// from counters, so two fakes asked the same things answer the same.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake_people.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "net/records/account.hpp"

namespace tegul::testing {

struct FakeTegul::CreatedPlaces {
  std::vector<records::Guild> seeded;  // more servers the user is in from the start
  std::vector<records::Guild> servers;
  std::map<json::Uuid, std::vector<records::Channel>> channels;
  std::map<json::Uuid, std::vector<records::InviteResponse>> invites;
  std::uint8_t next_id = 100;
  std::uint32_t next_code = 0;
};

namespace {

std::optional<json::Value> body_of(const FakeRequest& r) {
  auto value = json::parse_value(r.body);
  if (!value || !value->as_object()) return std::nullopt;
  return std::move(*value);
}

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Eight characters of the invitation alphabet, counted up.
std::string invite_code(std::uint32_t n) {
  static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string code = "CHAVE234";
  for (std::size_t i = code.size(); i-- > 4 && n > 0; n /= alphabet.size()) code[i] = alphabet[n % alphabet.size()];
  return code;
}

}  // namespace

json::Uuid FakeTegul::created_id(std::uint8_t n) {
  json::Uuid id = fake_id(n);
  id.bytes[14] = 0x01;
  return id;
}

void FakeTegul::serve_servers() {
  created_ = std::make_shared<CreatedPlaces>();
  // The servers the user is in, those made here included.
  service_.on("GET", "/api/guilds", [this](const FakeRequest& r) {
    std::vector<records::Guild> all = servers_at_start();
    all.insert(all.end(), created_->servers.begin(), created_->servers.end());
    return authorised(r, list_of(all));
  });
  service_.on("POST", "/_fake/servers", [this](const FakeRequest& r) {
    const auto count = ordered_number(r.body, 50);
    if (!count) return unreadable_order();
    add_servers(static_cast<std::size_t>(*count));
    return FakeResponse::json(200, "{}");
  });
  service_.on("POST", "/api/guilds", [this](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const std::string name = body ? object_text(*body, "name").value_or("") : "";
    if (characters(name) < 2 || characters(name) > 100) return refusal("O nome precisa ter de 2 a 100 caracteres.");
    records::Guild made;
    made.id = created_id(created_->next_id++);
    made.name = name;
    made.owner_id = user_.id;
    made.member_count = 1;
    created_->servers.push_back(made);
    serve_created_server(made.id);
    add_created_channel(made.id, "geral", records::ChannelType::text);  // every server starts with it
    return authorised(r, json::write(made));
  });
}

void FakeTegul::add_servers(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    records::Guild made;
    made.id = created_id(created_->next_id++);
    made.name = "Servidor " + std::to_string(created_->seeded.size() + 1);
    made.owner_id = friend_.id;
    made.member_count = 2;
    created_->seeded.push_back(made);
    serve_created_server(made.id);
    add_created_channel(made.id, "geral", records::ChannelType::text);
  }
}

std::vector<records::Guild> FakeTegul::servers_at_start() const {
  std::vector<records::Guild> all{server_, second_server_};
  all.insert(all.end(), created_->seeded.begin(), created_->seeded.end());
  return all;
}

void FakeTegul::serve_created_server(const json::Uuid& server) {
  const std::string path = "/api/guilds/" + server.to_string();
  const auto find = [this, server]() -> records::Guild* {
    for (auto* list : {&created_->servers, &created_->seeded}) {
      auto it = std::find_if(list->begin(), list->end(), [&](const records::Guild& g) { return g.id == server; });
      if (it != list->end()) return &*it;
    }
    return nullptr;
  };
  service_.on("GET", path + "/channels",
              [this, server](const FakeRequest& r) { return authorised(r, list_of(created_->channels[server])); });
  service_.on("GET", path + "/permissions", [this, find](const FakeRequest& r) { return permissions_of(r, find()->owner_id); });
  for (const char* empty : {"/members", "/roles", "/emojis", "/stickers"}) {
    service_.on("GET", path + empty, [this](const FakeRequest& r) { return authorised(r, "[]"); });
  }
  service_.on("POST", path + "/channels", [this, server](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const std::string name = body ? object_text(*body, "name").value_or("") : "";
    if (name.empty() || characters(name) > 100) return refusal("O nome do canal precisa ter de 1 a 100 caracteres.");
    const json::Value* type = body->as_object()->find("channel_type");
    const auto kind = type && type->as_u64() && *type->as_u64() <= 2 ? static_cast<records::ChannelType>(*type->as_u64())
                                                                    : records::ChannelType::text;
    const records::Channel made = add_created_channel(server, name, kind);
    tell_everyone("CHANNEL_CREATE", json::write(made));
    return authorised(r, json::write(made));
  });
  service_.on("PATCH", path, [this, find](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    const auto body = body_of(r);
    const auto name = body ? object_text(*body, "name") : std::nullopt;
    if (!name || characters(*name) < 2 || characters(*name) > 100) return refusal("O nome precisa ter de 2 a 100 caracteres.");
    records::Guild* g = find();
    g->name = *name;
    tell_everyone("GUILD_UPDATE", json::write(*g));
    return authorised(r, json::write(*g));
  });
  service_.on("POST", path + "/invites", [this, server, path, find](const FakeRequest& r) {
    if (FakeResponse answer = authorised(r, {}); answer.status != 200) return answer;
    records::InviteResponse made;
    made.code = invite_code(created_->next_code++);
    created_->invites[server].push_back(made);
    // The link works as it does for whoever holds it: the preview is asked
    // without a token, and joining answers the server, until it is revoked.
    const auto live = [this, server, code = made.code] {
      const auto& list = created_->invites[server];
      return std::any_of(list.begin(), list.end(), [&](const records::InviteResponse& i) { return i.code == code; });
    };
    service_.on("GET", "/api/invites/" + made.code, [find, live, server, code = made.code](const FakeRequest&) {
      if (!live()) return refusal("Convite inválido ou expirado.");
      records::InvitePreview preview;
      preview.code = code;
      preview.guild_id = server;
      preview.guild_name = find()->name;
      preview.member_count = find()->member_count;
      return FakeResponse::json(200, json::write(preview));
    });
    service_.on("POST", "/api/invites/" + made.code + "/join", [this, find, live](const FakeRequest& j) {
      if (!live()) return refusal("Convite inválido ou expirado.");
      return authorised(j, json::write(*find()));
    });
    // A code made here can be revoked, as the invite dialog does with codes it no longer shows.
    service_.on("DELETE", path + "/invites/" + made.code, [this, server, code = made.code](const FakeRequest& d) {
      std::erase_if(created_->invites[server], [&](const records::InviteResponse& i) { return i.code == code; });
      return authorised(d, {});
    });
    return authorised(r, json::write(made));
  });
}

records::Channel FakeTegul::add_created_channel(const json::Uuid& server, std::string name, records::ChannelType kind) {
  records::Channel made;
  made.id = created_id(created_->next_id++);
  made.guild_id = server;
  made.name = std::move(name);
  made.channel_type = kind;
  auto& list = created_->channels[server];
  made.position = static_cast<std::int32_t>(list.size());
  list.push_back(made);
  serve_created_channel(made);
  return made;
}

void FakeTegul::serve_created_channel(const records::Channel& channel) {
  const std::string path = "/api/channels/" + channel.id.to_string();
  service_.on("GET", path + "/messages", [this, channel](const FakeRequest& r) { return page(r, channel); });
  service_.on("POST", path + "/messages", [this, channel](const FakeRequest& r) { return post_message(r, channel); });
  service_.on("PUT", path + "/read", [this, channel](const FakeRequest& r) { return mark_read(r, channel); });
  service_.on("POST", path + "/typing", [this](const FakeRequest& r) { return authorised(r, {}); });
  service_.on("GET", path + "/pins", [this](const FakeRequest& r) { return authorised(r, "[]"); });
}

// One of the channels the service holds, if it is one.
const records::Channel* FakeTegul::held_channel(const json::Uuid& id) const {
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

}  // namespace tegul::testing
