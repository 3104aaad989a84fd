#pragma once
// A small Tegul service on one loopback port: REST and the gateway, with one
// account that can sign in, two servers with a text channel each (the first
// one's holds 130 messages, read in pages), one direct conversation with a
// friend, sent messages that are answered and then echoed on the gateway,
// files uploaded to a conversation (pictures and videos, told by their
// first bytes; anything else refused) attached to the message that names
// them, reactions, pins, typing notices and deletes by the author on the
// messages it holds, each told to every session as the doing of whoever
// signed in for it; servers the user creates get channels,
// invitations (their uses counted, out of date on "/_fake/expire-invites"),
// members who join by them, a new name, and what their owner does to them
// (fake_admin.cpp), each told to the people in them. Its people (friends, requests, profiles, blocks,
// groups) are fake_people.hpp's.
// Tests use it in process; the standalone program serves it to a real client,
// tells the test what it was asked through GET "/_fake/record" and takes its
// orders through POST "/_fake/unreachable", "/_fake/cut-sends" (a body of "on"
// or "off"), "/_fake/restart", "/_fake/ring" (the friend calls in the
// direct conversation), "/_fake/unbroken-message" (a length: the friend
// writes that long a word in the server's channel), and the faults of a
// service in trouble:
// "/_fake/gateway-close" (a close code, 1000 when none), "/_fake/gateway-reset",
// "/_fake/gateway-malformed" (a kind of `MalformedFrame`), "/_fake/outage"
// (milliseconds), "/_fake/slow" (milliseconds, 0 off), "/_fake/lose" and
// "/_fake/server-errors" (a percentage, 0 off), "/_fake/expire-sessions" and
// "/_fake/servers" (a number: that many more servers the user is in, each
// with its "geral" channel, told at the next READY);
// "/_fake/friend-writes" ({"channel_id", "content"}, and "created_at" for a
// message stamped at another time) makes the friend write.
// Anyone may sign up (fake_sign_up.cpp) and starts with nothing.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_service.hpp"
#include "net/records/call.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

class QObject;

namespace tegul::testing {

// Gateway messages a client must survive: "junk" is text that is no frame
// (not JSON, JSON of the wrong shape, an unknown op, an event whose payload
// does not read) and a binary message, which a client reads past; the others
// break the connection's rules, so a client drops it: a message over 1 MiB,
// a text message that is not UTF-8, and a frame with reserved bits set.
enum class MalformedFrame : std::uint8_t { junk, oversize, bad_utf8, reserved_bits };
std::optional<MalformedFrame> malformed_frame_named(std::string_view name);

class FakeTegul {
 public:
  FakeTegul();
  ~FakeTegul();
  FakeTegul(const FakeTegul&) = delete;
  FakeTegul& operator=(const FakeTegul&) = delete;

  std::uint16_t port() const { return service_.port(); }
  std::string api_url() const;      // "http://127.0.0.1:{port}"
  std::string gateway_url() const;  // "ws://127.0.0.1:{port}/gateway"

  // The account that signs in, and the other people and places it sees.
  static constexpr const char* email = "ana@exemplo.com";
  static constexpr const char* password = "senha-de-teste";
  // The friend signs in too, as a second client would.
  static constexpr const char* friend_email = "bruno@exemplo.com";
  static constexpr const char* friend_password = "outra-senha-de-teste";
  const records::UserProfile& user() const { return user_; }
  const records::UserProfile& friend_user() const { return friend_; }
  const records::Guild& server() const { return server_; }
  const records::Channel& text_channel() const { return text_channel_; }
  const records::Guild& second_server() const { return second_server_; }
  const records::Channel& second_channel() const { return second_channel_; }
  // The first server's voice room; nobody is in it, and joining its call is
  // refused unless a media room serves it (fake_voice.hpp).
  const records::Channel& voice_channel() const { return voice_channel_; }
  // How many messages the first server's channel holds before anyone writes.
  static constexpr std::uint64_t channel_history = 130;
  const records::Channel& direct() const { return direct_; }
  // The id of the n-th server or channel the user creates, counted from 100
  // across both: the same in every fake asked the same things.
  static json::Uuid created_id(std::uint8_t n);
  // More servers the user is in, "Servidor 1", "Servidor 2"…, owned by the
  // friend, each with a "geral" channel; ids counted as created ones are.
  // READY tells of them, so add them before the user signs in.
  void add_servers(std::size_t count);

  // A refresh token the service accepts, as a stored session would hold.
  std::string issue_refresh_token();
  // The account whose access token the request carries, if any.
  const records::UserProfile* signed_in(const FakeRequest& request) const;
  // An account made by signing up: it starts in no server, with no
  // conversation and nobody it knows.
  bool newcomer(const json::Uuid& id) const;
  // Every open gateway session is sent the event.
  void tell_everyone(std::string_view event, const std::string& payload);
  // The same once the answer in hand has gone out, so the client hears of
  // its own change after the reply to it.
  void tell_everyone_after_answer(std::string event, std::string payload);
  // Every session ends: tokens are refused on REST, at refresh and on the
  // gateway, so the client's sign-in can no longer be renewed.
  void expire_sessions();
  // The service stops answering, or comes back.
  void set_down(bool down) { service_.set_down(down); }
  // While on, the service is out of the client's reach: every request to
  // "/api/" is cut without an answer. Other paths (the record, the controls
  // below, a probe of the site) still answer.
  void set_unreachable(bool on) { unreachable_ = on; }
  // The next request of that method to that path is refused without being
  // handled: 422 with the error text `refusal_text`.
  void refuse_next(std::string method, std::string path) { refusals_.emplace_back(std::move(method), std::move(path)); }
  static constexpr std::string_view refusal_text = "O serviço recusou o pedido.";
  // The permission bits a member who does not own a server holds there (all
  // four at first); the owner always holds them all.
  void set_member_permissions(std::uint32_t bits) { member_permissions_ = bits; }
  // The service starts again knowing nothing of any session: every
  // connection is cut, every token forgotten and every switch above off.
  void restart();
  // Faults of a service in trouble, each a switch a test turns on and off.
  // Every open gateway connection is closed with the code, or cut without a
  // close message.
  void close_gateway(std::uint16_t code);
  void reset_gateway();
  // Every open gateway connection is sent the malformed message.
  void send_malformed(MalformedFrame kind);
  // Down for a while (connections cut, new ones refused), then back.
  void outage(std::chrono::milliseconds length);
  // Every answer to "/api/" leaves this long after its request (0: at once).
  void set_answer_delay(std::chrono::milliseconds delay) { answer_delay_ = delay; }
  // That share of requests to "/api/" (a percentage) is handled, its answer
  // lost: the connection closes before it.
  void set_lost_answers(unsigned percent) { lost_percent_ = percent; }
  // That share of requests to "/api/" is answered 500, 502 or 503 without
  // being handled. Message sends are left out: a send the service refuses
  // is one the user retries by hand, not one the client retries.
  void set_server_errors(unsigned percent) { error_percent_ = percent; }
  // The random draws of the two above.
  void seed(std::uint32_t value) { random_.seed(value); }

  // How many gateway sessions were sent READY.
  std::size_t readies() const { return readies_; }
  // While on, message sends are cut: the connection closes before an answer,
  // with the message stored and echoed (`after_storing`) or not.
  void cut_sends(bool on, bool after_storing = false) {
    cut_sends_ = on;
    store_cut_sends_ = after_storing;
  }
  // The friend calls the user in the direct conversation: every session is
  // sent the call's record, ringing, with the user invited. The user may
  // accept it (POST "/api/calls/{id}/accept"), which makes it active.
  void ring();
  const records::CallSession& call() const { return call_; }
  // The friend writes in one of the channels it serves: the message is
  // stored and every session is told. What is written from now on counts as
  // unread for the others until they mark it read. The message carries the
  // given time, or now.
  void friend_writes(const json::Uuid& channel, std::string content, std::optional<json::Time> at = std::nullopt);
  // The friend writes a message of that many characters without a single
  // break ("a" after "a") in the first server's channel: stored, and sent to
  // every session.
  void post_unbroken_message(std::size_t chars);
  // The messages the service holds for a conversation, oldest first.
  std::vector<records::Message> messages_in(const json::Uuid& channel) const;
  // The access and refresh tokens handed out so far.
  std::vector<std::string> issued_tokens() const { return issued_tokens_; }

  // Bruno's animated banner (fake_profile_art.hpp), off at the start.
  void set_animated_art(bool on) { animated_art_ = on; }
  bool animated_art() const { return animated_art_; }

  FakeService& service() { return service_; }
  FakeGateway& gateway() { return gateway_; }

 private:
  friend void serve_people(FakeTegul& fake);
  FakeResponse session_answer(const records::UserProfile& account);
  std::string issue_refresh_token(const json::Uuid& account);
  // The account of that id (Ana's when there is none)...
  const records::UserProfile& account(const json::Uuid& id) const;
  records::UserProfile& account(const json::Uuid& id);
  // ...and the one of that id or user name, if any, the new ones among them.
  const records::UserProfile* find_account(const json::Uuid& id) const;
  const records::UserProfile* find_account(const std::string& username) const;
  // Accounts made by signing up (fake_sign_up.cpp).
  struct Newcomer {
    records::UserProfile user;
    std::string email;  // lower case
    std::string password;
  };
  std::deque<Newcomer> newcomers_;  // a deque: accounts are handed out by reference
  void serve_sign_up();
  const records::UserProfile* newcomer_signing_in(const std::string& email, const std::string& password) const;
  bool username_taken(const std::string& name) const;
  FakeResponse authorised(const FakeRequest& request, std::string body) const;
  void on_gateway_text(FakeGatewayConnection& connection, const std::string& text);
  FakeResponse page(const FakeRequest& request, const records::Channel& channel) const;
  FakeResponse post_message(const FakeRequest& request, const records::Channel& channel);
  // PATCH of a stored message's text by its author; the sessions hear of it.
  FakeResponse edit_message(const FakeRequest& request, const records::Channel& channel);
  FakeResponse delete_message(const FakeRequest& request, const records::Channel& channel, std::uint64_t id);
  // Reactions, each message's by emoji and person, and deletes by the
  // author (fake_reactions.cpp).
  void serve_reactions();
  void serve_reactions_in(const records::Channel& channel);
  FakeResponse react(const FakeRequest& request, const records::Channel& channel, std::string_view rest, bool add);
  std::map<std::pair<std::uint64_t, std::string>, std::set<json::Uuid>> reactors_;
  // What one account does in a conversation that the other sees at once:
  // typing and pins, told to every session (fake_live.cpp).
  FakeResponse typed(const FakeRequest& request, const records::Channel& channel);
  void serve_pins(const records::Channel& channel);
  void echo(const records::Message& message, const char* event = "MESSAGE_CREATE");
  // Unread counts: each account's read mark per channel; every message
  // stored before the first write of the run is read.
  FakeResponse mark_read(const FakeRequest& request, const records::Channel& channel);
  FakeResponse mark_server_read(const FakeRequest& request, const json::Uuid& server);
  const records::Channel* held_channel(const json::Uuid& id) const;
  // Whether the person is in the conversation: a member of the server made
  // here that holds it, one of the two in a conversation of someone who
  // signed up, or, in the fake's own places, anyone but the new accounts.
  bool sees(const json::Uuid& person, const json::Uuid& channel) const;
  std::map<json::Uuid, std::pair<json::Uuid, json::Uuid>> newcomer_directs_;  // conversation -> its two people
  FakeResponse unread_of(const FakeRequest& request) const;
  // Each account's mutes of channels, conversations and servers (fake_mutes.cpp).
  void serve_mutes();
  std::string mutes_of(const json::Uuid& person) const;  // those still running, as a JSON array
  std::map<std::pair<json::Uuid, json::Uuid>, records::Mute> mutes_;  // (account, target) -> its mute
  FakeResponse record() const;
  // The own status, the password change and the signed-in sessions, as the
  // settings screen reaches them.
  void serve_account_settings();
  bool draw(unsigned percent);  // true that share of the time
  // A picture sent in the direct conversation, and its file (fake_media.cpp).
  void serve_pictures();
  // Files uploaded to a conversation, served back; those a send names.
  void serve_uploads();
  std::vector<records::Attachment> uploaded(std::string_view body) const;
  std::map<json::Uuid, records::Attachment> uploads_;
  std::uint64_t uploaded_ = 0;
  // The servers the user creates, their channels and invitations (fake_servers.cpp).
  struct CreatedPlaces;
  void serve_servers();
  // The servers the person is in, as READY and the server list tell them:
  // the two at start, those added and those made or joined here.
  std::vector<records::Guild> servers_of(const json::Uuid& user) const;
  records::Guild* created_server(const json::Uuid& server) const;
  records::Member member_record(const records::UserProfile& who, bool owner) const;
  void join(const records::UserProfile& who, const json::Uuid& server);
  // What the owner of a server made here does to it (fake_admin.cpp).
  void serve_administration(const json::Uuid& server);
  FakeResponse owner_of_created(const FakeRequest& r, const json::Uuid& server) const;
  FakeResponse rename_created_channel(const FakeRequest& r, const json::Uuid& server, const std::string& path);
  FakeResponse delete_created_channel(const FakeRequest& r, const json::Uuid& server, const std::string& path);
  FakeResponse create_role(const FakeRequest& r, const json::Uuid& server);
  FakeResponse edit_role(const FakeRequest& r, const json::Uuid& server, const std::string& path);
  FakeResponse give_role(const FakeRequest& r, const json::Uuid& server, const std::string& path, bool give);
  FakeResponse remove_member(const FakeRequest& r, const json::Uuid& server, const std::string& path);
  FakeResponse transfer(const FakeRequest& r, const json::Uuid& server);
  FakeResponse delete_created_server(const FakeRequest& r, const json::Uuid& server);
  // Once the answer in hand is out, the event goes to the person's own
  // sessions (`to_them`) or to every other one.
  void tell_after_answer(const json::Uuid& person, std::string event, std::string payload, bool to_them);
  std::map<const FakeGatewayConnection*, json::Uuid> session_owners_;  // who identified on each connection
  void serve_created_server(const json::Uuid& server);
  // The own permissions in a server owned by `owner`, as the asker holds
  // them, with what their roles there grant.
  FakeResponse permissions_of(const FakeRequest& r, const json::Uuid& owner, std::uint32_t granted = 0) const;
  records::Channel add_created_channel(const json::Uuid& server, std::string name, records::ChannelType kind);
  void serve_created_channel(const records::Channel& channel);
  std::shared_ptr<CreatedPlaces> created_;

  FakeService service_;
  FakeGateway gateway_;
  records::UserProfile user_;
  records::UserProfile friend_;
  records::Guild server_;
  records::Channel text_channel_;
  records::Channel direct_;
  records::Guild second_server_;
  records::Channel second_channel_;
  records::Channel voice_channel_;
  records::CallSession call_;
  std::vector<records::Message> history_;
  std::map<std::string, std::uint64_t> sent_by_key_;  // idempotency key -> message id
  // The text of each message stored by a send, in order, with the
  // idempotency key it came with.
  std::vector<std::pair<std::string, std::optional<std::string>>> stored_sends_;
  // The fault each troubled request met ("lost", "slow", "server-error"), by
  // its place among the requests.
  std::map<std::size_t, std::string> troubled_;
  std::vector<std::string> issued_tokens_;
  std::unique_ptr<QObject> context_;  // owns the deferred echoes
  bool unreachable_ = false;
  std::uint32_t member_permissions_ = 15;
  std::vector<std::pair<std::string, std::string>> refusals_;  // method, path
  bool animated_art_ = false;
  std::chrono::milliseconds answer_delay_{0};
  unsigned lost_percent_ = 0;
  unsigned error_percent_ = 0;
  std::mt19937 random_{1};
  bool cut_sends_ = false;
  bool store_cut_sends_ = false;
  // Tokens, each with the account it was handed to.
  std::map<std::string, json::Uuid> access_tokens_;
  std::map<std::string, json::Uuid> refresh_tokens_;
  std::uint64_t issued_ = 0;
  static constexpr std::uint64_t first_written = 1000;
  std::uint64_t next_message_ = first_written;
  std::map<std::pair<json::Uuid, json::Uuid>, std::uint64_t> read_marks_;  // (account, channel) -> message id
  std::size_t readies_ = 0;
  std::size_t resumes_ = 0;
};

}  // namespace tegul::testing
