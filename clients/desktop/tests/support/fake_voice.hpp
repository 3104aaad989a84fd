#pragma once
// The fake service's first voice room with a media room behind it, for tests
// that run real calls: a join is answered with the room's address on the
// service's own port, where "/rtc" is passed on to the media server, and
// with a token that server accepts; who is in the room is told on the
// gateway (VOICE_STATE_UPDATE) and in the server's voice state.

#include <cstdint>
#include <functional>
#include <string>

#include "fake_tegul.hpp"
#include "net/records/call.hpp"

namespace tegul::testing {

class FakeVoiceRoom {
 public:
  // A token admitting the identity (the user id text) by that name.
  using TokenFor = std::function<std::string(const std::string& identity, const std::string& name)>;
  FakeVoiceRoom(FakeTegul& fake, std::uint16_t media_port, TokenFor token_for);

  const records::VoiceRoom& room() const { return room_; }
  // The person is in the room, as if they had joined from elsewhere.
  void enter(const records::UserProfile& person);

 private:
  FakeResponse join(const FakeRequest& request);
  FakeResponse leave(const FakeRequest& request);
  FakeResponse report(const FakeRequest& request);
  void tell();

  FakeTegul& fake_;
  TokenFor token_for_;
  records::VoiceRoom room_;
};

}  // namespace tegul::testing
