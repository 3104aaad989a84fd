#pragma once
// What the fake holds of the servers made on it and of those added before
// the user signs in (fake_servers.cpp, fake_admin.cpp).

#include <cstdint>
#include <map>
#include <vector>

#include "fake_tegul.hpp"
#include "net/records/account.hpp"

namespace tegul::testing {

struct FakeTegul::CreatedPlaces {
  std::vector<records::Guild> seeded;  // more servers the user is in from the start
  std::vector<records::Guild> servers;
  std::map<json::Uuid, std::vector<records::Channel>> channels;
  std::map<json::Uuid, std::vector<records::InviteResponse>> invites;
  std::map<json::Uuid, std::vector<records::Member>> members;
  std::map<json::Uuid, std::vector<records::Role>> roles;
  std::uint8_t next_id = 100;
  std::uint32_t next_code = 0;
};

}  // namespace tegul::testing
