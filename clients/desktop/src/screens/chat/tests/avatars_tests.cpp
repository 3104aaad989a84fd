/*
 * Checks the loop that fills the avatar cache: avatars_to_fetch looks through a ChatState and
 * returns pairs of cache key and address, and apply_avatar_loaded reports the outcome of a
 * download back. The two share the wanted, in-flight and failure records in the state, plus a
 * cache that lives outside it. Planning is also what notices a changed or removed address, so
 * tests plan again after editing a picture. Time is passed in, so no test waits.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "models/profile.hpp"
#include "screens/chat/people/avatars.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::direct;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

UserProfile pictured(std::uint8_t n, std::string url) {
  UserProfile u = user(n);
  u.avatar_url = std::move(url);
  return u;
}

themes::AvatarPictures pictures() {
  auto image = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  return {image, image};
}

std::vector<std::string> urls(const std::vector<AvatarFetch>& fetches) {
  std::vector<std::string> out;
  for (const auto& f : fetches) out.push_back(f.second);
  return out;
}

// The cache is not part of ChatState and outlives a test, so it is emptied on both sides; a
// picture left behind would keep a later test from planning its fetch.
class Avatars : public ::testing::Test {
 protected:
  void SetUp() override { themes::avatar_cache_clear(); }
  void TearDown() override { themes::avatar_cache_clear(); }
  Instant t0{};
};

// The state offers nine distinct keys: the own user and persons 2 to 9, with person 2 listed
// twice. The first plan stops at six, own plus 2 to 6; one finished load frees one place, which
// goes to person 7.
TEST_F(Avatars, PlansEachShownKeyOnceInOrderWithAtMostSixRunning) {
  ChatState s = signed_in(0);
  s.own_user.avatar_url = "/a/own";
  for (std::uint8_t n = 2; n <= 9; ++n) s.conversations.push_back(direct(10 + n, pictured(n, "/a/" + std::to_string(n))));
  s.conversations.push_back(direct(30, pictured(2, "/a/2")));  // the same person again
  auto first = avatars_to_fetch(s, t0);
  EXPECT_EQ(urls(first), (std::vector<std::string>{"/a/own", "/a/2", "/a/3", "/a/4", "/a/5", "/a/6"}));
  EXPECT_TRUE(avatars_to_fetch(s, t0).empty()) << "six running: nothing more, nothing twice";

  apply_avatar_loaded(s, first[0].first, first[0].second, pictures(), t0);
  EXPECT_EQ(themes::avatar_cache_url(first[0].first), "/a/own");
  EXPECT_EQ(urls(avatars_to_fetch(s, t0)), (std::vector<std::string>{"/a/7"})) << "a cached picture is not fetched";
}

// A plain address is keyed by the person's id bytes, a server-specific one by a key derived from
// the address. With a shared key the two pictures of person 2 would replace each other.
TEST_F(Avatars, AServerPictureIsKeptApartFromThePlainOne) {
  Id guild = id(40);
  Id person = id(2);
  std::string server_url = "/api/guilds/" + guild.to_string() + "/members/" + person.to_string() + "/profile/avatar";
  EXPECT_EQ(avatar_key_for(pictured(2, "/a/2")), person.bytes);
  AvatarKey member = avatar_key_for(pictured(2, server_url));
  EXPECT_EQ(member, models::member_avatar_key(server_url)->bytes);
  EXPECT_NE(member, person.bytes);
}

TEST_F(Avatars, MessageAuthorsWithoutPictureAreSkippedAndAPictureRemovedIsEvicted) {
  ChatState s = signed_in(1);
  s.own_user.avatar_url = "/a/own";
  Id c = *s.open_conversation;
  s.messages[c][1] = message(c, 1, pictured(5, "/a/5"));
  s.messages[c][2] = message(c, 2, user(6));
  auto fetches = avatars_to_fetch(s, t0);
  EXPECT_EQ(urls(fetches), (std::vector<std::string>{"/a/own", "/a/5"}));
  apply_avatar_loaded(s, fetches[0].first, "/a/own", pictures(), t0);
  ASSERT_TRUE(themes::avatar_cache_get(s.own_user.id.bytes));

  s.own_user.avatar_url.reset();
  // Called for its side effect: planning finds the own user without an address and drops the key
  // from the wanted entries and the cache.
  avatars_to_fetch(s, t0);
  EXPECT_FALSE(s.avatar_wanted.contains(s.own_user.id.bytes));
  EXPECT_FALSE(themes::avatar_cache_get(s.own_user.id.bytes));
}

TEST_F(Avatars, APictureThatArrivesAfterTheKeyChangedIsDropped) {
  ChatState s = signed_in(0);
  s.own_user.avatar_url = "/a/old";
  auto fetches = avatars_to_fetch(s, t0);
  s.own_user.avatar_url = "/a/new";
  avatars_to_fetch(s, t0);
  // The key now wants /a/new, so the late answer is not cached, yet its address must still leave
  // the in-flight set or it would go on holding one of the six places.
  apply_avatar_loaded(s, fetches[0].first, "/a/old", pictures(), t0);
  EXPECT_FALSE(themes::avatar_cache_get(s.own_user.id.bytes));
  EXPECT_FALSE(s.avatar_in_flight.contains("/a/old"));
}

TEST_F(Avatars, FailuresBackOffFifteenThenTwoHundredThenSixHundredSecondsThenStop) {
  ChatState s = signed_in(0);
  s.own_user.avatar_url = "/a/own";
  const AvatarKey key = s.own_user.id.bytes;
  Instant now = t0;
  // Failures fall 0, 15, 135 and 735 seconds after t0. A plan 1 ms before a wait ends must be
  // empty, and the plan at exactly its end must hold the address again.
  for (auto wait : {15s, 120s, 600s}) {
    ASSERT_EQ(avatars_to_fetch(s, now).size(), 1u);
    apply_avatar_loaded(s, key, "/a/own", std::nullopt, now);
    EXPECT_TRUE(avatars_to_fetch(s, now + wait - 1ms).empty());
    now += wait;
  }
  ASSERT_EQ(avatars_to_fetch(s, now).size(), 1u);
  apply_avatar_loaded(s, key, "/a/own", std::nullopt, now);
  EXPECT_TRUE(avatars_to_fetch(s, now + 24h).empty()) << "after the fourth failure the address is not tried again";
  EXPECT_EQ(s.avatar_failures["/a/own"].failures, 4u);
}

TEST_F(Avatars, VoiceRoomsAndTheShownCallComeRightAfterTheOwnUser) {
  ChatState s = signed_in(0);
  s.own_user.avatar_url = "/a/own";
  s.conversations.push_back(direct(20, pictured(2, "/a/2")));
  // Room 31 with person 4 is stored before room 30 with person 3, yet 3 is expected ahead of 4, so
  // the plan must not follow the order of insertion.
  for (std::uint8_t room : {31, 30}) {
    records::VoiceRoom r;
    r.channel_id = id(room);
    r.participants.push_back({.user = pictured(room - 27, "/a/" + std::to_string(room - 27))});
    s.voice_rooms[r.channel_id] = r;
  }
  s.call_ui = CallUi{};
  records::CallSession call;
  call.participants.push_back({.user = pictured(5, "/a/5")});
  call.participants.push_back({.user = pictured(3, "/a/3")});  // also in a room: listed once
  s.call_ui->call = call;
  EXPECT_EQ(urls(avatars_to_fetch(s, t0)), (std::vector<std::string>{"/a/own", "/a/3", "/a/4", "/a/5", "/a/2"}));
}

}  // namespace
}  // namespace tegul::chat
