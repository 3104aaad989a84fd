/*
 * Plays the chat service for tests on one local port, answering HTTP routes through service_ and
 * WebSocket frames through gateway_. The constructor fills in two people, two servers, their
 * channels and a message history, then registers handlers that close over this object. Signing in
 * puts a token in access_tokens_, and the HTTP checks and the gateway's identify both look it up
 * there. Handlers change shared state such as history_, then tell open gateway connections, often
 * from a zero-length timer so that the HTTP answer goes first; a Qt event loop must therefore be
 * running. Routes under /_fake/ need no token and steer the faults, which the intercept and amend
 * hooks apply to /api/ requests.
 */
#include "fake_tegul.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include <QObject>
#include <QTimer>

#include "fake_people.hpp"
#include "fake_profile_art.hpp"
#include "fake_routes.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "net/records/account.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {

namespace {

// The member count is fixed at 2 to agree with members_of(), which lists both people for any
// server. Only the owner's id is kept, so the owner must already have one.
records::Guild place(std::uint8_t n, std::string name, const records::UserProfile& owner) {
  records::Guild g;
  g.id = fake_id(n);
  g.name = std::move(name);
  g.owner_id = owner.id;
  g.member_count = 2;
  g.created_at = now_utc();
  return g;
}

// Leaves the channel type and position at the record's defaults. The constructor uses it for the
// voice and message channels alike and overrides those fields afterwards where they differ.
records::Channel text_channel_of(std::uint8_t n, const records::Guild& server, std::string name) {
  records::Channel c;
  c.id = fake_id(n);
  c.guild_id = server.id;
  c.name = std::move(name);
  c.created_at = now_utc();
  return c;
}

// Both people are members of every server; its owner is marked so.
std::string members_of(const records::Guild& server, const records::UserProfile& a, const records::UserProfile& b) {
  // The opening bracket makes the size 1, so a size above 1 means an entry has been written and a
  // comma is due. The other hand-built lists here use the same test.
  std::string out = "[";
  for (const records::UserProfile* who : {&a, &b}) {
    records::Member m;
    m.user = *who;
    m.joined_at = server.created_at;
    m.is_owner = who->id == server.owner_id;
    if (out.size() > 1) out += ",";
    out += json::write(m);
  }
  return out + "]";
}

// The body is sent as it stands, so it must already be JSON text.
FakeResponse ok(std::string body) { return FakeResponse::json(200, std::move(body)); }
FakeResponse refused() { return FakeResponse::json(401, R"({"error":"Sessão inválida."})"); }

// A string member of a JSON object text, if it reads.
std::optional<std::string> member(std::string_view text, std::string_view key) {
  // Text that doesn't parse, a value that isn't an object, a missing key and a value that isn't a
  // string all give nullopt. Callers can't tell these apart and treat them as one "not given".
  auto value = json::parse_value(text);
  if (!value || !value->as_object()) return std::nullopt;
  const json::Value* v = value->as_object()->find(key);
  if (!v || !v->as_string()) return std::nullopt;
  return *v->as_string();
}

// The preview of the message a send answers, as the service stores it with
// the reply: the quoted message's author and text while it still exists.
std::optional<records::ReplyPreview> quoted_preview(std::string_view body, const json::Uuid& channel,
                                                    const std::vector<records::Message>& history) {
  auto value = json::parse_value(body);
  // The pointer reaches into the parsed value, which has to stay alive until the id has been read.
  const json::Value* id = value && value->as_object() ? value->as_object()->find("reply_to_id") : nullptr;
  if (!id || !id->as_u64()) return std::nullopt;
  records::ReplyPreview reply;
  reply.message_id = *id->as_u64();
  for (const records::Message& m : history) {
    // Both the id and the channel must match. Replying with reply_to_id 2 in the text channel
    // finds message 2 in the direct conversation instead, so the preview carries the number 2 and
    // no author or text, just as for a deleted message.
    if (m.id != reply.message_id || m.channel_id != channel) continue;
    reply.author_id = m.author.id;
    reply.author_name = m.author.display_name;
    reply.content = m.content;
  }
  return reply;
}

// A number in the request's query, as "limit=50" or "before=120".
std::optional<std::uint64_t> query_number(const std::string& target, std::string_view name) {
  const std::optional<std::string_view> value = query_value(target, name);
  std::uint64_t n = 0;
  // The parse has to end exactly at the end of the value: "50" gives 50, while "50x" stops at the
  // x and gives nullopt, which page() takes as the parameter being absent.
  if (!value || std::from_chars(value->data(), value->data() + value->size(), n).ptr != value->data() + value->size())
    return std::nullopt;
  return n;
}

std::string dispatch(std::string_view name, const std::string& payload, std::uint64_t sequence) {
  // Nothing is escaped here: the payload must be complete JSON and the name free of quotes. For
  // example, ("RESUMED", "{}", 203) gives {"op":0,"s":203,"t":"RESUMED","d":{}}.
  return R"({"op":0,"s":)" + std::to_string(sequence) + R"(,"t":")" + std::string(name) + R"(","d":)" + payload + "}";
}

// Picks out message sends so that the random server errors pass them by. It goes by the end of the
// path, so it holds for any channel.
bool is_send(const FakeRequest& r) { return r.method == "POST" && r.path().ends_with("/messages"); }

// A server frame as the wire carries it (unmasked), with a payload under 126 bytes.
std::string raw_frame(std::uint8_t first, std::string_view payload) {
  // The length goes into a single byte. From 126 up, that byte would announce a longer length
  // field instead, which is why the payload must stay shorter.
  std::string out;
  out += static_cast<char>(first);
  out += static_cast<char>(payload.size());
  out += payload;
  return out;
}

}  // namespace

// The match is exact and case-sensitive. These are the words that the gateway-malformed order
// takes as its whole body, and nullopt becomes its error answer.
std::optional<MalformedFrame> malformed_frame_named(std::string_view name) {
  if (name == "junk") return MalformedFrame::junk;
  if (name == "oversize") return MalformedFrame::oversize;
  if (name == "bad-utf8") return MalformedFrame::bad_utf8;
  if (name == "reserved-bits") return MalformedFrame::reserved_bits;
  return std::nullopt;
}

// context_ is the context object of the timers started here. Qt drops a pending timer when its
// context is destroyed, so a callback that captured this cannot fire once context_ is gone.
FakeTegul::FakeTegul() : context_(std::make_unique<QObject>()) {
  service_.serve_gateway(gateway_);
  user_ = fake_person(1, "ana", "Ana");
  friend_ = fake_person(2, "bruno", "Bruno");
  // The numbers given to fake_id() must stay distinct, because ids end up in route paths and are
  // compared to find channels. The user owns the first server and the friend the second, so either
  // person can be tried both as an owner and as a plain member.
  server_ = place(50, "Casa", user_);
  text_channel_ = text_channel_of(60, server_, "geral");
  second_server_ = place(51, "Oficina", friend_);
  second_channel_ = text_channel_of(61, second_server_, "avisos");
  voice_channel_ = text_channel_of(62, server_, "Sala");
  // This has to be set before the channel list is turned into text further down. The voice channel
  // is also left out of the loop that registers message routes.
  voice_channel_.channel_type = records::ChannelType::voice;
  voice_channel_.position = 1;
  direct_.id = fake_id(70);
  direct_.channel_type = records::ChannelType::direct;
  // This is the conversation as the user sees it, with the other person as recipient. The READY
  // answer swaps the recipient when it is the friend who signs in.
  direct_.recipients = {friend_};
  direct_.created_at = now_utc();
  for (std::uint64_t i = 1; i <= 3; ++i) {
    records::Message m;
    m.id = i;
    m.channel_id = direct_.id;
    // Odd numbers are the friend's and even ones the user's, so messages 1 and 3 come from the
    // friend and 2 from the user.
    m.author = i % 2 ? friend_ : user_;
    m.content = i % 2 ? "Oi, tudo bem?" : "Tudo ótimo!";
    m.created_at = now_utc();
    history_.push_back(m);
  }
  serve_pictures();
  serve_uploads();
  call_.id = fake_id(80);
  call_.channel_id = direct_.id;
  call_.caller = friend_;
  for (std::uint64_t i = 1; i <= channel_history; ++i) {
    records::Message m;
    // These ids start at 101, above the three direct messages, so history_ stays in rising id
    // order. page() and mark_server_read() depend on that order and do not sort.
    m.id = 100 + i;
    m.channel_id = text_channel_.id;
    m.author = i % 3 ? friend_ : user_;
    m.content = "Mensagem " + std::to_string(i);
    m.created_at = now_utc();
    history_.push_back(m);
  }

  service_.on("POST", "/api/auth/login", [this](const FakeRequest& r) {
    // A missing field stays nullopt and so never equals a configured credential. The two fixed
    // accounts are tried first, and only then are newcomers looked up, with an empty string for
    // whatever was missing.
    const auto given = std::pair{member(r.body, "email"), member(r.body, "password")};
    if (given == std::pair<std::optional<std::string>, std::optional<std::string>>{email, password}) {
      return session_answer(user_);
    }
    if (given == std::pair<std::optional<std::string>, std::optional<std::string>>{friend_email, friend_password}) {
      return session_answer(friend_);
    }
    if (const records::UserProfile* made = newcomer_signing_in(given.first.value_or(""), given.second.value_or("")))
      return session_answer(*made);
    return FakeResponse::json(401, R"({"error":"E-mail ou senha incorretos."})");
  });
  service_.on("POST", "/api/auth/refresh", [this](const FakeRequest& r) {
    auto token = member(r.body, "refresh_token");
    const auto known = token ? refresh_tokens_.find(*token) : refresh_tokens_.end();
    if (known == refresh_tokens_.end()) return refused();
    // The owner is copied out before the erase, which invalidates the iterator. A refresh token
    // works once: the answer carries a new pair, and a second use of the old one gets 401.
    const json::Uuid owner = known->second;
    refresh_tokens_.erase(known);
    return session_answer(account(owner));
  });
  service_.on("GET", "/api/guilds", [this](const FakeRequest& r) {
    return authorised(r, "[" + json::write(server_) + "," + json::write(second_server_) + "]");
  });
  // The channel lists become text once, now, so later changes to these channel records don't reach
  // the /channels answers. The guild list above is instead written anew for each request.
  const std::pair<const records::Guild*, std::string> places[] = {
      {&server_, "[" + json::write(text_channel_) + "," + json::write(voice_channel_) + "]"},
      {&second_server_, "[" + json::write(second_channel_) + "]"}};
  for (const auto& place : places) {
    const std::string channels = place.second;  // a variable, not a binding: the lambda captures it
    const std::string server_path = "/api/guilds/" + place.first->id.to_string();
    service_.on("GET", server_path + "/channels",
                [this, channels](const FakeRequest& r) { return authorised(r, channels); });
    service_.on("PUT", server_path + "/read",
                [this, id = place.first->id](const FakeRequest& r) { return mark_server_read(r, id); });
    // The owner's id is captured by value, so a change of owner_id after construction would not
    // alter who gets the full permissions here.
    service_.on("GET", server_path + "/permissions",
                [this, owner = place.first->owner_id](const FakeRequest& r) { return permissions_of(r, owner); });
    for (const char* none : {"/roles", "/member-profiles"})
      service_.on("GET", server_path + none, [this](const FakeRequest& r) { return authorised(r, "[]"); });
    const std::string members = members_of(*place.first, user_, friend_);
    service_.on("GET", server_path + "/members",
                [this, members](const FakeRequest& r) { return authorised(r, members); });
    for (const records::UserProfile* who : {&user_, &friend_}) {
      records::MemberProfile profile;
      profile.user = *who;
      profile.joined_at = place.first->created_at;
      profile.is_owner = who->id == place.first->owner_id;
      const std::string body = json::write(profile);
      service_.on("GET", server_path + "/members/" + who->id.to_string(),
                  [this, body](const FakeRequest& r) { return authorised(r, body); });
    }
  }
  // The handlers keep pointers to members of this object rather than copies, so they see later
  // changes to the channels. It also means the object must stay at the same address while the
  // routes exist.
  for (const records::Channel* channel : {&text_channel_, &second_channel_, &direct_}) {
    const std::string path = "/api/channels/" + channel->id.to_string();
    service_.on("GET", path + "/messages", [this, channel](const FakeRequest& r) { return page(r, *channel); });
    service_.on("POST", path + "/messages",
                [this, channel](const FakeRequest& r) { return post_message(r, *channel); });
    // The message id is the last part of the path, so the route is matched by its prefix and
    // edit_message() reads the id itself.
    service_.on_prefix("PATCH", path + "/messages/",
                       [this, channel](const FakeRequest& r) { return edit_message(r, *channel); });
    service_.on("PUT", path + "/read", [this, channel](const FakeRequest& r) { return mark_read(r, *channel); });
    service_.on("POST", path + "/typing", [this, channel](const FakeRequest& r) { return typed(r, *channel); });
    serve_pins(*channel);
  }
  service_.on("GET", "/api/users/@me/unread", [this](const FakeRequest& r) { return unread_of(r); });
  for (const char* path : {"/api/users/@me/read-receipts", "/api/users/@me/relationships", "/api/users/@me/blocks",
                           "/api/users/@me/calls"}) {
    service_.on("GET", path, [this](const FakeRequest& r) { return authorised(r, "[]"); });
  }
  service_.on("GET", "/api/users/@me", [this](const FakeRequest& r) {
    records::SelfProfile self;
    // Without a valid token the profile stays blank, and authorised() then discards it and answers
    // 401.
    if (const records::UserProfile* who = signed_in(r)) self.user = *who;
    return authorised(r, json::write(self));
  });
  // The art of every server the user is in: the fake's servers hold none.
  service_.on("GET", "/api/users/@me/emojis",
              [this](const FakeRequest& r) { return authorised(r, json::write(records::MyArt{})); });
  service_.on("GET", "/api/users/@me/profile-style",
              [this](const FakeRequest& r) { return authorised(r, R"({"profile_style":null})"); });
  service_.on("POST", "/api/users/@me/logout", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    // A status of 200 proves that the header exists and starts with the 7 characters of "Bearer ",
    // so it can be read without a check. Just the access token is forgotten: the refresh token and
    // any open gateway connection remain.
    if (answer.status == 200) access_tokens_.erase(r.header("Authorization")->substr(7));
    return answer;
  });
  serve_account_settings();
  serve_reactions();
  serve_mutes();
  service_.on("GET", "/_fake/record", [this](const FakeRequest&) { return record(); });
  service_.on("POST", "/_fake/unreachable", [this](const FakeRequest& r) {
    // Exactly "on" switches the fault on; any other body, an empty one included, switches it off.
    // The cut-sends order reads its body the same way.
    set_unreachable(r.body == "on");
    return ok("{}");
  });
  // The body names the request to refuse once: "POST /api/users/@me/groups".
  service_.on("POST", "/_fake/refuse", [this](const FakeRequest& r) {
    // Splits at the first space: "POST /api/users/@me/groups" becomes the method "POST" and the
    // path "/api/users/@me/groups". The interceptor compares both for equality, so the path must
    // be given without a query.
    const std::size_t space = r.body.find(' ');
    if (space == std::string::npos) return FakeResponse::json(400, R"({"error":"METHOD /path"})");
    refuse_next(r.body.substr(0, space), r.body.substr(space + 1));
    return ok("{}");
  });
  service_.on("POST", "/_fake/member-permissions", [this](const FakeRequest& r) {
    const auto bits = ordered_number(r.body, 15);
    if (!bits) return unreadable_order();
    set_member_permissions(static_cast<std::uint32_t>(*bits));
    return ok("{}");
  });
  // Every open session is sent an event as another client's change would
  // make it: {"t": name, "d": payload}.
  service_.on("POST", "/_fake/tell", [this](const FakeRequest& r) {
    const auto body = json::parse_value(r.body);
    // The pointer reaches into the parsed body, which outlives the call that turns it back into
    // text. An event needs both a "d" member and a non-empty name.
    const json::Value* d = body && body->as_object() ? body->as_object()->find("d") : nullptr;
    const auto name = body ? object_text(*body, "t") : std::nullopt;
    if (!d || !name || name->empty()) return unreadable_order();
    tell_everyone(*name, json::to_text(*d));
    return ok("{}");
  });
  service_.on("POST", "/_fake/cut-sends", [this](const FakeRequest& r) {
    cut_sends(r.body == "on");
    return ok("{}");
  });
  // Once this answer is out: the restart cuts the connection that asked.
  service_.on("POST", "/_fake/ring", [this](const FakeRequest&) {
    // ring() sends at once rather than from a timer, so open sessions are sent the call event
    // before this request gets its answer.
    ring();
    return ok("{}");
  });
  service_.on("POST", "/_fake/unbroken-message", [this](const FakeRequest& r) {
    const auto chars = ordered_number(r.body, 1u << 20);
    if (!chars) return unreadable_order();
    post_unbroken_message(static_cast<std::size_t>(*chars));
    return ok("{}");
  });
  service_.on("POST", "/api/calls/" + call_.id.to_string() + "/accept", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    if (answer.status != 200) return answer;
    // Accepting marks all participants as accepted, not just the asker, and raises the version.
    // The new state is returned in the answer alone, with no gateway event. Before ring() has run,
    // the participant list is empty and the loop does nothing.
    call_.state = "active";
    ++call_.version;
    for (records::CallPerson& p : call_.participants) p.state = "accepted";
    return ok(json::write(call_));
  });
  service_.on("POST", "/_fake/restart", [this](const FakeRequest&) {
    // The zero-length timer lets this handler return first, since restart() drops connections and
    // would otherwise do so while the request is still being handled.
    QTimer::singleShot(0, context_.get(), [this] { restart(); });
    return ok("{}");
  });
  // The handlers below capture this helper and the ready-made error answer by value, because they
  // outlive the constructor's locals.
  const auto number = [](const FakeRequest& r) { return ordered_number(r.body); };
  const FakeResponse unreadable = unreadable_order();
  service_.on("POST", "/_fake/gateway-close", [this, number, unreadable](const FakeRequest& r) {
    // An empty body means 1000, and text that isn't a number becomes 0, which the range test
    // rejects. The test comes before the narrowing to 16 bits, so 70000 is refused rather than
    // wrapped to 4464.
    const std::uint64_t code = r.body.empty() ? 1000 : number(r).value_or(0);
    if (code < 1000 || code > 4999) return unreadable;
    close_gateway(static_cast<std::uint16_t>(code));
    return ok("{}");
  });
  service_.on("POST", "/_fake/gateway-reset", [this](const FakeRequest&) {
    reset_gateway();
    return ok("{}");
  });
  service_.on("POST", "/_fake/gateway-malformed", [this, unreadable](const FakeRequest& r) {
    const auto kind = malformed_frame_named(r.body);
    if (!kind) return unreadable;
    send_malformed(*kind);
    return ok("{}");
  });
  // Once this answer is out: the outage cuts the connection that asked.
  service_.on("POST", "/_fake/outage", [this, number, unreadable](const FakeRequest& r) {
    const auto length = number(r);
    if (!length) return unreadable;
    QTimer::singleShot(0, context_.get(), [this, ms = *length] { outage(std::chrono::milliseconds(ms)); });
    return ok("{}");
  });
  service_.on("POST", "/_fake/slow", [this, number, unreadable](const FakeRequest& r) {
    const auto ms = number(r);
    if (!ms) return unreadable;
    // An order of 0 ends the slowness, since the amend hook then adds no delay and records no
    // fault.
    set_answer_delay(std::chrono::milliseconds(*ms));
    return ok("{}");
  });
  service_.on("POST", "/_fake/lose", [this, number, unreadable](const FakeRequest& r) {
    const auto percent = number(r);
    // 0 turns the fault off and 100 hits every answer that is drawn for. The server-errors order
    // has the same range.
    if (!percent || *percent > 100) return unreadable;
    set_lost_answers(static_cast<unsigned>(*percent));
    return ok("{}");
  });
  service_.on("POST", "/_fake/server-errors", [this, number, unreadable](const FakeRequest& r) {
    const auto percent = number(r);
    if (!percent || *percent > 100) return unreadable;
    set_server_errors(static_cast<unsigned>(*percent));
    return ok("{}");
  });
  service_.on("POST", "/_fake/expire-sessions", [this](const FakeRequest&) {
    expire_sessions();
    return ok("{}");
  });
  service_.on("POST", "/_fake/friend-writes", [this, unreadable](const FakeRequest& r) {
    const auto channel = member(r.body, "channel_id");
    const auto content = member(r.body, "content");
    const auto when = member(r.body, "created_at");
    // Without created_at the message is dated now, but a date that is given and doesn't parse
    // makes the whole order fail instead of falling back to the present.
    const auto at = when ? json::Time::parse(*when) : tl::expected<json::Time, std::string>(now_utc());
    json::Uuid id;
    // The order of these tests matters: Uuid::read() fills in the id that held_channel() then
    // looks up, and the optionals are tested before they are dereferenced.
    if (!channel || !content || !at || !json::Uuid::read(*channel, id) || !held_channel(id)) return unreadable;
    friend_writes(id, *content, *at);
    return ok("{}");
  });
  // Only the service's own routes are troubled; the record and the orders
  // above always answer.
  service_.intercept([this](const FakeRequest& r) -> std::optional<FakeResponse> {
    if (!r.path().starts_with("/api/")) return std::nullopt;
    // Being unreachable comes before the refusals, so a refusal that is waiting isn't used up by a
    // request that gets no answer at all.
    if (unreachable_) return FakeResponse{200, {}, {}, FakeResponse::Mode::drop};
    // A refusal is taken off the list when it matches, so the client's next try of the same
    // request can reach its route.
    const auto refused = std::find(refusals_.begin(), refusals_.end(), std::pair{r.method, r.path()});
    if (refused != refusals_.end()) {
      refusals_.erase(refused);
      return FakeResponse::json(422, R"({"error":")" + std::string(refusal_text) + R"("})");
    }
    // A nullopt lets the request go on to its route. The draw stands last, so random_ advances
    // only when errors are switched on and the request isn't a message send.
    if (error_percent_ == 0 || is_send(r) || !draw(error_percent_)) return std::nullopt;
    // The request is already in the log at this point, so its index is the size less one. record()
    // looks faults up by that index, which requires that the log is never trimmed or reordered.
    troubled_[service_.requests().size() - 1] = "server-error";
    // A fault of the service itself, or of a proxy before it.
    FakeResponse fault = FakeResponse::json(500, R"({"error":"Erro interno."})");
    // The three outcomes are a JSON error, an HTML page and an empty body, so a client cannot
    // count on parsing what comes with a 5xx status.
    switch (random_() % 3) {
      case 0: break;
      case 1:
        fault.status = 502;
        fault.headers = {{"Content-Type", "text/html"}};
        fault.body = "<html><body>Bad Gateway</body></html>";
        break;
      default:
        fault.status = 503;
        fault.headers.clear();
        fault.body.clear();
    }
    return fault;
  });
  service_.amend([this](const FakeRequest& r, FakeResponse& answer) {
    if (!r.path().starts_with("/api/")) return;
    // The route has already produced its answer and done its work, so a lost answer leaves the
    // change in place while the client hears nothing. A send repeated with the same idempotency
    // key then finds the stored message.
    if (lost_percent_ != 0 && draw(lost_percent_)) {
      answer.mode = FakeResponse::Mode::drop;
      troubled_[service_.requests().size() - 1] = "lost";
      return;
    }
    answer.delay = answer_delay_;
    if (answer_delay_.count() > 0) troubled_[service_.requests().size() - 1] = "slow";
  });
  gateway_.on_text([this](FakeGatewayConnection& c, const std::string& text) { on_gateway_text(c, text); });
  serve_servers();
  serve_sign_up();
  serve_people(*this);
  serve_profile_art(*this);
}

// Both URLs use the same port because the gateway is served through service_.
std::string FakeTegul::api_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::string FakeTegul::gateway_url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/gateway"; }

// Defined here, where QObject is a complete type, as destroying context_ needs it to be.
FakeTegul::~FakeTegul() = default;

std::string FakeTegul::issue_refresh_token() { return issue_refresh_token(user_.id); }

std::string FakeTegul::issue_refresh_token(const json::Uuid& owner) {
  // The counter is shared with the access tokens, so no number is used twice. If it stands at 0, a
  // sign-in hands out "acesso-1" and then "renovar-2". issued_tokens_ keeps tokens even after they
  // are revoked, so that record() can still list them.
  std::string token = "renovar-" + std::to_string(++issued_);
  refresh_tokens_.emplace(token, owner);
  issued_tokens_.push_back(token);
  return token;
}

// Returns copies, so a list taken before an edit or a deletion doesn't change with it.
std::vector<records::Message> FakeTegul::messages_in(const json::Uuid& channel) const {
  std::vector<records::Message> out;
  for (const auto& m : history_) {
    if (m.channel_id == channel) out.push_back(m);
  }
  return out;
}

void FakeTegul::expire_sessions() {
  // The tokens go before the connections are closed, so a client that reconnects with its old
  // token is refused with 4004 again and cannot renew either; it has to sign in anew.
  access_tokens_.clear();
  refresh_tokens_.clear();
  // connections() also counts those that have ended, hence the open() test here and in the other
  // loops over the gateway.
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    if (gateway_.connection(i).open()) gateway_.connection(i).close(4004);
  }
}

// Draws from 0 to 99 inclusive: 0 percent never holds, 100 always does, and 30 holds for the 30
// values from 0 to 29.
bool FakeTegul::draw(unsigned percent) { return std::uniform_int_distribution<unsigned>(0, 99)(random_) < percent; }

// Closes with a code of the caller's choice but leaves the tokens valid, so a client may come back
// and resume with the one it has.
void FakeTegul::close_gateway(std::uint16_t code) {
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    if (gateway_.connection(i).open()) gateway_.connection(i).close(code);
  }
}

// Differs from close_gateway() in using drop(), which takes no close code. Tokens remain valid
// here too.
void FakeTegul::reset_gateway() {
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    if (gateway_.connection(i).open()) gateway_.connection(i).drop();
  }
}

void FakeTegul::send_malformed(MalformedFrame kind) {
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    FakeGatewayConnection& c = gateway_.connection(i);
    if (!c.open()) continue;
    switch (kind) {
      case MalformedFrame::junk:
        // The texts run from broken JSON, through JSON of the wrong shape or with wrong field
        // types, to a well-formed event with an unknown name. A client has to get through them one
        // after the other, as the connection isn't closed in between.
        for (const char* text : {"{op:0,,", "[1,2,3]", R"({"op":"zero"})", R"({"op":99,"d":{}})",
                                 R"({"op":0,"t":"MESSAGE_CREATE","d":{"id":"x","content":5}})",
                                 R"({"op":0,"t":"READY","d":null})", R"({"op":0,"t":"NADA_DISSO","d":{}})"}) {
          c.send_text(text);
        }
        // The length is given because the first byte is zero; without it the string would end
        // there and be empty.
        c.send_binary(std::string("\x00\x01\xff", 3));
        break;
      // The filler alone is 1,048,576 letters, so the frame exceeds 1 MiB while its text is still
      // valid JSON.
      case MalformedFrame::oversize: c.send_text(R"({"op":0,"t":"MESSAGE_CREATE","d":")" + std::string(1 << 20, 'a') + "\"}"); break;
      // 0x81 is a final text frame, and none of these three payload bytes can occur in UTF-8. It
      // goes out raw because the frame is already built.
      case MalformedFrame::bad_utf8: c.send_raw(raw_frame(0x81, "\xff\xfe\xfd")); break;
      // 0xC1 is 0x81 with the first reserved bit (0x40) set, which WebSocket allows only when an
      // extension has been agreed. The payload itself is valid JSON, so the header is the sole
      // thing wrong.
      case MalformedFrame::reserved_bits: c.send_raw(raw_frame(0xC1, R"({"op":11})")); break;
    }
  }
}

// Unlike restart(), this keeps the tokens, so clients can resume their sessions once the service
// is back.
void FakeTegul::outage(std::chrono::milliseconds length) {
  reset_gateway();
  service_.set_down(true);
  QTimer::singleShot(length, context_.get(), [this] { service_.set_down(false); });
}

// Forgets the tokens and the troubles ordered so far, but keeps history_, sent_by_key_ and
// read_marks_. A message sent again after the restart with its old key is therefore still
// recognised. next_message_ isn't reset either, so ids go on rising.
void FakeTegul::restart() {
  access_tokens_.clear();
  refresh_tokens_.clear();
  unreachable_ = false;
  cut_sends_ = false;
  answer_delay_ = {};
  lost_percent_ = 0;
  error_percent_ = 0;
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    if (gateway_.connection(i).open()) gateway_.connection(i).drop();
  }
  service_.set_down(true);
  service_.set_down(false);
}

// Adds a session without ending earlier ones, so one person can hold several valid token pairs at
// once.
FakeResponse FakeTegul::session_answer(const records::UserProfile& owner) {
  records::AuthResponse answer;
  answer.access_token = "acesso-" + std::to_string(++issued_);
  answer.refresh_token = issue_refresh_token(owner.id);
  // This is only told to the client: authorised() checks whether the token is in access_tokens_,
  // not how old it is.
  answer.expires_in = 900;
  answer.user = owner;
  access_tokens_.emplace(answer.access_token, owner.id);
  issued_tokens_.push_back(answer.access_token);
  return ok(json::write(answer));
}

// The body is built by the caller before the token is checked and is thrown away on a refusal.
// Handlers that change state therefore call this first with an empty body and go on only if the
// status is 200.
FakeResponse FakeTegul::authorised(const FakeRequest& request, std::string body) const {
  auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ") || !access_tokens_.contains(header->substr(7))) return refused();
  return ok(std::move(body));
}

FakeResponse FakeTegul::permissions_of(const FakeRequest& r, const json::Uuid& owner, std::uint32_t granted) const {
  const records::UserProfile* who = signed_in(r);
  // The owner gets all four low bits. Others get the general member bits joined with those
  // granted, cut to four: 4 with 9 granted gives 13, and 16 with 1 gives 17, which is masked to 1.
  // A caller without a token also falls into this branch, but authorised() then refuses it.
  const std::uint32_t bits = who && who->id == owner ? 15 : (member_permissions_ | granted) & 15;
  return authorised(r, R"({"permissions":)" + std::to_string(bits) + "}");
}

// Makes the same tests as authorised(), so after a 200 from that method the result is not null and
// callers dereference it without checking.
const records::UserProfile* FakeTegul::signed_in(const FakeRequest& request) const {
  const auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ")) return nullptr;
  const auto found = access_tokens_.find(header->substr(7));
  return found == access_tokens_.end() ? nullptr : &account(found->second);
}

void FakeTegul::on_gateway_text(FakeGatewayConnection& connection, const std::string& text) {
  auto frame = json::parse_value(text);
  // A frame that is not a JSON object, has no numeric op or has an op that isn't handled below is
  // ignored, and the connection stays open.
  if (!frame || !frame->as_object()) return;
  const json::Value* op = frame->as_object()->find("op");
  if (!op || !op->as_u64()) return;
  // This op is answered before any token check, so it also works on a connection that hasn't
  // identified.
  if (*op->as_u64() == 1) {
    connection.send_text(R"({"op":5})");
    return;
  }
  // Identify (2) or resume (3): a token the service no longer knows is refused.
  if (*op->as_u64() != 2 && *op->as_u64() != 3) return;
  const json::Value* d = frame->as_object()->find("d");
  const json::Value* token = d && d->as_object() ? d->as_object()->find("token") : nullptr;
  // Finding the token also proves that "d" is present and an object, which the resume branch below
  // relies on.
  const auto owner = token && token->as_string() ? access_tokens_.find(*token->as_string()) : access_tokens_.end();
  if (owner == access_tokens_.end()) {
    connection.close(4004);
    return;
  }
  // Ties the connection to its person, by address. echo() and tell_after_answer() use this to
  // decide who hears an event, so it is set before anything is sent.
  session_owners_[&connection] = owner->second;
  if (*op->as_u64() == 3) {
    ++resumes_;
    // The messages written since the last event the session heard come
    // first, as a resumed session is owed them.
    const json::Value* sequence = d->as_object()->find("sequence");
    // A resume without a sequence counts as having heard everything, so nothing is sent again.
    const std::uint64_t heard = sequence && sequence->as_u64() ? *sequence->as_u64() : next_message_;
    // If the client heard 204 and messages 205 and 207 exist, those two are sent with their ids as
    // sequence numbers. A number used by another kind of event, such as 206 here, has no message
    // and isn't replayed.
    for (const records::Message& m : history_) {
      if (m.id > heard && sees(owner->second, m.channel_id))
        connection.send_text(dispatch("MESSAGE_CREATE", json::write(m), m.id));
    }
    connection.send_text(dispatch("RESUMED", "{}", next_message_));
    return;
  }
  records::ReadyPayload ready;
  ready.session_id = "sessao-" + std::to_string(++readies_);
  ready.user = account(owner->second);
  ready.guilds = servers_of(ready.user.id);
  if (!newcomer(ready.user.id)) ready.private_channels = {direct_};
  // The friend's side of the direct conversation names the user.
  if (ready.user.id == friend_.id) ready.private_channels.front().recipients = {user_};
  // And the conversations of someone new, with the other one in them.
  for (const auto& [id, pair] : newcomer_directs_) {
    if (pair.first != ready.user.id && pair.second != ready.user.id) continue;
    records::Channel c;
    c.id = id;
    c.channel_type = records::ChannelType::direct;
    // The recipient is whichever of the pair isn't the one signing in.
    c.recipients = {account(pair.first == ready.user.id ? pair.second : pair.first)};
    ready.private_channels.push_back(std::move(c));
  }
  // The mutes ride along in READY's payload.
  std::string payload = json::write(ready);
  // Inserted just before the closing brace, so {"a":1} would become {"a":1,"mutes":...}. The
  // leading comma requires that the object already has at least one member.
  payload.insert(payload.size() - 1, R"(,"mutes":)" + mutes_of(ready.user.id));
  // Sends the current number without advancing it, which gives the client its starting point for a
  // later resume.
  connection.send_text(dispatch("READY", payload, next_message_));
}

// The newest `limit` messages (at most 100) older than `before`, oldest first.
FakeResponse FakeTegul::page(const FakeRequest& request, const records::Channel& channel) const {
  // A missing or unreadable limit means 50, larger ones are cut to 100, and 0 gives an empty page.
  const std::uint64_t limit = std::min<std::uint64_t>(query_number(request.target, "limit").value_or(50), 100);
  const std::optional<std::uint64_t> before = query_number(request.target, "before");
  std::vector<const records::Message*> taken;
  // Walks back from the newest message and stops once the page is full. With 117 to 120 in the
  // channel, before=120 and limit=2 take 119 and then 118; the second loop reverses them, so the
  // answer reads 118, 119.
  for (auto m = history_.rbegin(); m != history_.rend() && taken.size() < limit; ++m) {
    if (m->channel_id == channel.id && (!before || m->id < *before)) taken.push_back(&*m);
  }
  // Each reaction's "me" is the asker's.
  const records::UserProfile* asker = signed_in(request);
  std::string body = "[";
  for (auto m = taken.rbegin(); m != taken.rend(); ++m) {
    if (body.size() > 1) body += ",";
    // Works on a copy, because "me" depends on who asks and must not be written into the shared
    // history.
    records::Message shown = **m;
    for (records::Reaction& r : shown.reactions) {
      const auto people = reactors_.find({shown.id, r.emoji});
      if (asker && people != reactors_.end()) r.me = people->second.contains(asker->id);
    }
    body += json::write(shown);
  }
  return authorised(request, body + "]");
}

// A message is stored once per idempotency key: a resend of the same key is
// answered with the stored message and echoed no more.
FakeResponse FakeTegul::post_message(const FakeRequest& request, const records::Channel& channel) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  const FakeResponse cut{200, {}, {}, FakeResponse::Mode::drop};
  // With sends cut, this chooses between two losses: here the message never arrives, while further
  // down it is stored and told to sessions but its sender gets no answer.
  if (cut_sends_ && !store_cut_sends_) return cut;
  const auto answer_with = [&](const records::Message& m) { return cut_sends_ ? cut : ok(json::write(m)); };
  const std::optional<std::string> key = request.header("Idempotency-Key");
  if (key) {
    if (auto known = sent_by_key_.find(*key); known != sent_by_key_.end()) {
      // The key leads to an id, and the message must still be in the history. If it has since been
      // deleted, the code falls through, stores the resend as a new message and points the key at
      // the new id.
      for (const auto& m : history_) {
        if (m.id == known->second) return answer_with(m);
      }
    }
  }
  records::Message m;
  // Message ids and event sequence numbers come from this one counter, so ids rise but may have
  // gaps.
  m.id = ++next_message_;
  m.channel_id = channel.id;
  // at() cannot throw, since authorised() has just found this token.
  m.author = account(access_tokens_.at(request.header("Authorization")->substr(7)));
  m.content = member(request.body, "content").value_or("");
  m.created_at = now_utc();
  // Looks through the history before the new message joins it, so a message cannot quote itself.
  m.reply_to = quoted_preview(request.body, channel.id, history_);
  m.attachments = uploaded(request.body);
  history_.push_back(m);
  // Reached only when a message is really stored, so a recognised resend adds no second entry and
  // a test can spot duplicates.
  stored_sends_.emplace_back(m.content, key);
  if (key) sent_by_key_[*key] = m.id;
  // The echo leaves after the answer, as a service that stores, answers and
  // then tells every session.
  QTimer::singleShot(0, context_.get(), [this, m] { echo(m); });
  return answer_with(m);
}

FakeResponse FakeTegul::edit_message(const FakeRequest& request, const records::Channel& channel) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  const std::string path = request.path();
  // Takes what follows the last slash, so ".../messages/105" gives "105". It is compared as text
  // below, so "0105" would not match.
  const std::string id_text = path.substr(path.rfind('/') + 1);
  const auto content = member(request.body, "content");
  const records::UserProfile* writer = signed_in(request);  // there is one: the request was authorised
  for (auto& m : history_) {
    if (m.channel_id != channel.id || std::to_string(m.id) != id_text) continue;
    // The author is checked before the text, so someone else's message gives 403 even when the
    // content is missing too.
    if (m.author.id != writer->id) return FakeResponse::json(403, R"({"error":"Só quem escreveu pode editar."})");
    if (!content) return FakeResponse::json(400, R"({"error":"Falta o texto."})");
    m.content = *content;
    m.edited_at = now_utc();
    QTimer::singleShot(0, context_.get(), [this, m] { echo(m, "MESSAGE_UPDATE"); });
    return ok(json::write(m));
  }
  return FakeResponse::json(404, R"({"error":"Mensagem não encontrada."})");
}

// What the service was asked, for a test in another process: each request's
// method, path, idempotency key, whether it carried a bearer token, the
// fault it met and its body (not for sign-ins and renewals), the sessions
// sent READY and those resumed, the gateway connections ever opened and
// those open now, how many sent messages it stored and each one's text and
// key, and the tokens handed out (so the test can look for them where they
// must not be).
FakeResponse FakeTegul::record() const {
  json::Value out;
  json::Object& o = out.make_object();
  json::Array requests;
  // Requests for the record are skipped, so polling does not show up in the result, yet they still
  // count in the index, which keeps the lookup in troubled_ aligned with the log.
  for (std::size_t i = 0; i < service_.requests().size(); ++i) {
    const FakeRequest& r = service_.requests()[i];
    if (r.path() == "/_fake/record") continue;
    json::Value entry;
    json::Object& e = entry.make_object();
    e.insert("method", r.method);
    e.insert("path", r.path());
    const auto key = r.header("Idempotency-Key");
    e.insert("idempotency_key", key ? json::Value(*key) : json::Value());
    const auto authorization = r.header("Authorization");
    // Says that a token was sent, not that it was valid: there must be something after the 7
    // characters of "Bearer ".
    e.insert("bearer", authorization.has_value() && authorization->starts_with("Bearer ") && authorization->size() > 7);
    const auto fault = troubled_.find(i);
    e.insert("fault", fault == troubled_.end() ? json::Value() : json::Value(fault->second));
    // The body, except where it carries a password or a token.
    if (!r.path().starts_with("/api/auth/")) e.insert("body", r.body);
    requests.push_back(std::move(entry));
  }
  o.insert("requests", std::move(requests));
  o.insert("readies", static_cast<std::uint64_t>(readies_));
  o.insert("resumes", static_cast<std::uint64_t>(resumes_));
  std::uint64_t open = 0;
  for (std::size_t i = 0; i < gateway_.connections(); ++i) open += gateway_.connection(i).open() ? 1 : 0;
  o.insert("open_gateways", open);
  o.insert("gateways", static_cast<std::uint64_t>(gateway_.connections()));
  // Counts distinct idempotency keys. A message sent without one is missing from this number but
  // appears in "messages", with a null key.
  o.insert("stored", static_cast<std::uint64_t>(sent_by_key_.size()));
  json::Array stored;
  for (const auto& [content, key] : stored_sends_) {
    json::Value entry;
    json::Object& e = entry.make_object();
    e.insert("content", content);
    e.insert("idempotency_key", key ? json::Value(*key) : json::Value());
    stored.push_back(std::move(entry));
  }
  o.insert("messages", std::move(stored));
  json::Array tokens;
  for (const auto& t : issued_tokens_) tokens.emplace_back(t);
  o.insert("tokens", std::move(tokens));
  return ok(json::write(out));
}

// The author's message leaves the history and every session is told, after
// the answer.
FakeResponse FakeTegul::delete_message(const FakeRequest& request, const records::Channel& channel, std::uint64_t id) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  const auto m = std::find_if(history_.begin(), history_.end(),
                              [&](const records::Message& h) { return h.id == id && h.channel_id == channel.id; });
  // An unknown message gives 404 before authorship is looked at, and the id has to belong to this
  // channel.
  if (m == history_.end()) return FakeResponse::json(404, R"({"error":"Mensagem não encontrada."})");
  if (m->author.id != signed_in(request)->id) return FakeResponse::json(403, R"({"error":"Só quem escreveu pode apagar."})");
  history_.erase(m);
  // Built from the arguments, because the erase has invalidated the iterator.
  const std::string payload = json::write(records::MessageDeletePayload{id, channel.id});
  tell_everyone_after_answer("MESSAGE_DELETE", payload);
  return answer;
}

// Can be called repeatedly: each call puts the participants back to one accepted and one invited,
// raises the version and sets the expiry 60 seconds ahead, on a whole second.
void FakeTegul::ring() {
  call_.state = "ringing";
  ++call_.version;
  call_.expires_at = json::Time{now_utc().seconds + 60, 0};
  call_.participants = {{friend_, "accepted"}, {user_, "invited"}};
  tell_everyone("CALL_UPDATE", json::write(call_));
}

void FakeTegul::post_unbroken_message(std::size_t chars) {
  records::Message m;
  m.id = ++next_message_;
  m.channel_id = text_channel_.id;
  m.author = friend_;
  // One letter repeated, so the text holds no space or line end at which it could be wrapped.
  m.content = std::string(chars, 'a');
  m.created_at = now_utc();
  history_.push_back(m);
  echo(m);
}

void FakeTegul::tell_everyone_after_answer(std::string event, std::string payload) {
  // The strings move into the timer's callback, so the caller's own may go. The payload is fixed
  // now, but the sequence number is taken when the event is sent.
  QTimer::singleShot(0, context_.get(), [this, event = std::move(event), payload = std::move(payload)] {
    tell_everyone(event, payload);
  });
}

void FakeTegul::tell_after_answer(const json::Uuid& person, std::string event, std::string payload, bool to_them) {
  QTimer::singleShot(0, context_.get(), [this, person, to_them, event = std::move(event), payload = std::move(payload)] {
    for (std::size_t i = 0; i < gateway_.connections(); ++i) {
      FakeGatewayConnection& c = gateway_.connection(i);
      const auto owner = session_owners_.find(&c);
      const bool theirs = owner != session_owners_.end() && owner->second == person;
      // With to_them set, the person's own sessions are told; without it, everyone else's are. A
      // connection that has not identified counts as someone else's.
      if (c.open() && theirs == to_them) c.send_text(dispatch(event, payload, ++next_message_));
    }
  });
}

void FakeTegul::tell_everyone(std::string_view event, const std::string& payload) {
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    FakeGatewayConnection& c = gateway_.connection(i);
    // The number advances for each connection: with two open and the counter at 205, they get 206
    // and 207, and the next message stored has id 208.
    if (c.open()) c.send_text(dispatch(event, payload, ++next_message_));
  }
}

// A past time changes just the date shown. The id is still the newest, so the message stands last
// in a page and counts as unread.
void FakeTegul::friend_writes(const json::Uuid& channel, std::string content, std::optional<json::Time> at) {
  records::Message m;
  m.id = ++next_message_;
  m.channel_id = channel;
  m.author = friend_;
  m.content = std::move(content);
  m.created_at = at.value_or(now_utc());
  history_.push_back(m);
  echo(m);
}

FakeResponse FakeTegul::mark_read(const FakeRequest& request, const records::Channel& channel) {
  FakeResponse answer = authorised(request, json::write(records::UnreadChannel{channel.id, channel.guild_id, 0}));
  if (answer.status != 200) return answer;
  const json::Uuid reader = signed_in(request)->id;
  auto message = json::parse_value(request.body);
  const json::Value* id = message && message->as_object() ? message->as_object()->find("message_id") : nullptr;
  if (id && id->as_u64()) {
    // A first mark starts at first_written, and the maximum keeps it from moving back: with the
    // mark at 210, a late request for 205 leaves it at 210. Without a readable message_id no mark
    // changes, though the answer is still 200 with a count of 0.
    std::uint64_t& mark = read_marks_.try_emplace({reader, channel.id}, first_written).first->second;
    mark = std::max(mark, *id->as_u64());
  }
  return answer;
}

// Every channel of the server read up to its newest message, for the asker.
FakeResponse FakeTegul::mark_server_read(const FakeRequest& request, const json::Uuid& server) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  const json::Uuid reader = signed_in(request)->id;
  std::map<json::Uuid, std::uint64_t> newest;
  for (const records::Message& m : history_) {
    const records::Channel* channel = held_channel(m.channel_id);
    // Later messages overwrite earlier ones, so what remains is the last in the history for that
    // channel. A channel without messages gets no entry and is missing from the answer.
    if (channel && channel->guild_id == server && sees(reader, m.channel_id)) newest[m.channel_id] = m.id;
  }
  std::vector<records::UnreadChannel> read;
  for (const auto& [channel, id] : newest) {
    std::uint64_t& mark = read_marks_.try_emplace({reader, channel}, first_written).first->second;
    mark = std::max(mark, id);
    read.push_back({channel, server, 0});
  }
  return ok(list_of(read));
}

FakeResponse FakeTegul::unread_of(const FakeRequest& request) const {
  const records::UserProfile* reader = signed_in(request);
  if (!reader) return authorised(request, {});
  std::map<json::Uuid, std::uint32_t> counts;
  for (const records::Message& m : history_) {
    // Messages up to first_written, the reader's own and those in channels the reader cannot see
    // don't count.
    if (m.id <= first_written || m.author.id == reader->id || !sees(reader->id, m.channel_id)) continue;
    const auto mark = read_marks_.find({reader->id, m.channel_id});
    // Without a mark, whatever passed the test above is unread. With the mark at 210, the friend's
    // messages 209, 211 and 212 give a count of 2. A channel with nothing unread is left out of
    // the answer.
    if (mark == read_marks_.end() || m.id > mark->second) ++counts[m.channel_id];
  }
  std::string body = "[";
  for (const auto& [id, count] : counts) {
    const records::Channel* channel = held_channel(id);
    if (!channel) continue;
    if (body.size() > 1) body += ",";
    body += json::write(records::UnreadChannel{id, channel->guild_id, count});
  }
  return authorised(request, body + "]");
}

// Told to the sessions of those in the conversation (and to any that has not
// said whose it is).
void FakeTegul::echo(const records::Message& message, const char* event) {
  for (std::size_t i = 0; i < gateway_.connections(); ++i) {
    FakeGatewayConnection& c = gateway_.connection(i);
    const auto owner = session_owners_.find(&c);
    if (owner != session_owners_.end() && !sees(owner->second, message.channel_id)) continue;
    // Carries the current sequence number without advancing it, unlike tell_everyone(), so all
    // sessions get the same one from this call.
    if (c.open()) c.send_text(dispatch(event, json::write(message), next_message_));
  }
}

}  // namespace tegul::testing
