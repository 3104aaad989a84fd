#pragma once
// The people of the fake Tegul service: the friends of the account (Bruno,
// Carla and Davi), a request received from Eva and one sent to Fábio, the
// public profiles of everyone, friend requests sent by username (Gustavo
// can be found; anybody else is not), accepting and removing relationships,
// blocking and unblocking, and new groups of friends (the first one made
// takes the id the fake keeps for it, with its messages and pins), and the
// direct conversation with anyone (Bruno's holds the fake's history, the
// others start empty). Someone who signed up and an account that signs in
// ask each other by username, accept and undo, each side holding and being
// told its own, and talk in a direct conversation of their own. Every
// request to these routes is kept with its body, and GET "/_fake/people"
// tells them as a list of {"method", "path", "body"}.

#include <cstdint>
#include <string>

#include "json/uuid.hpp"
#include "net/records/user.hpp"

namespace tegul::testing {

class FakeTegul;

// The fixture's people, by the last byte of their ids.
inline constexpr std::uint8_t carla_id = 20, davi_id = 21, eva_id = 22, fabio_id = 23, gustavo_id = 24;
// The id every group the fake makes is given.
inline constexpr std::uint8_t new_group_id = 90;
// A direct conversation made on asking: this plus the person's last byte.
inline constexpr std::uint8_t new_direct_base = 100;

// The ids of the fake, as it makes them: the last byte given.
json::Uuid fake_id(std::uint8_t n);
// Someone of the fake, online.
records::UserProfile fake_person(std::uint8_t n, std::string username, std::string display);

// Puts the routes above into the fake's service.
void serve_people(FakeTegul& fake);

}  // namespace tegul::testing
