#pragma once
// The JSON codecs of the people records; their descriptions stay in
// profile_json.cpp. Include this where the records are read or written.

#include <string_view>

#include "json/declare.hpp"
#include "models/profile.hpp"

namespace tegul::models {

// The status's own text ("do_not_disturb"), as the service writes it.
std::string_view user_status_name(UserStatus s);

}  // namespace tegul::models

namespace tegul::json {
TEGUL_RECORD_CODEC(models::UserStatus);
TEGUL_RECORD_CODEC(models::UserProfile);
TEGUL_RECORD_CODEC(models::Role);
TEGUL_RECORD_CODEC(models::Member);
TEGUL_RECORD_CODEC(models::ServerProfile);
TEGUL_RECORD_CODEC(models::ServerProfileUpdate);
TEGUL_RECORD_CODEC(models::PublicProfile);
}  // namespace tegul::json
