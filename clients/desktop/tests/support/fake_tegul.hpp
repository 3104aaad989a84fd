#pragma once
// A small Tegul service on one loopback port: REST and the gateway, with one
// account that can sign in, one server with a text channel, one direct
// conversation with a friend, and messages that come back as gateway echoes.
// Tests use it in process; the standalone program serves it to a real client.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_service.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

namespace tegul::testing {

class FakeTegul {
 public:
  FakeTegul();
  FakeTegul(const FakeTegul&) = delete;
  FakeTegul& operator=(const FakeTegul&) = delete;

  std::uint16_t port() const { return service_.port(); }
  std::string api_url() const;      // "http://127.0.0.1:{port}"
  std::string gateway_url() const;  // "ws://127.0.0.1:{port}/gateway"

  // The account that signs in, and the other people and places it sees.
  static constexpr const char* email = "ana@exemplo.com";
  static constexpr const char* password = "senha-de-teste";
  const records::UserProfile& user() const { return user_; }
  const records::UserProfile& friend_user() const { return friend_; }
  const records::Guild& server() const { return server_; }
  const records::Channel& text_channel() const { return text_channel_; }
  const records::Channel& direct() const { return direct_; }

  // A refresh token the service accepts, as a stored session would hold.
  std::string issue_refresh_token();
  // Every session ends: tokens are refused on REST, at refresh and on the
  // gateway, so the client's sign-in can no longer be renewed.
  void expire_sessions();
  // The service stops answering, or comes back.
  void set_down(bool down) { service_.set_down(down); }
  // How many gateway sessions were sent READY.
  std::size_t readies() const { return readies_; }

  FakeService& service() { return service_; }
  FakeGateway& gateway() { return gateway_; }

 private:
  FakeResponse session_answer();
  FakeResponse authorised(const FakeRequest& request, std::string body);
  void on_gateway_text(FakeGatewayConnection& connection, const std::string& text);
  void post_message(const FakeRequest& request, const records::Channel& channel);
  void echo(const records::Message& message);

  FakeService service_;
  FakeGateway gateway_;
  records::UserProfile user_;
  records::UserProfile friend_;
  records::Guild server_;
  records::Channel text_channel_;
  records::Channel direct_;
  std::vector<records::Message> history_;
  std::set<std::string> access_tokens_;
  std::set<std::string> refresh_tokens_;
  std::uint64_t issued_ = 0;
  std::uint64_t next_message_ = 1000;
  std::size_t readies_ = 0;
};

}  // namespace tegul::testing
