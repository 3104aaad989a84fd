#pragma once
// The profile pictures the chat screen shows: which ones to download now,
// and what a finished download changes. The decoded pictures live in the
// process-wide avatar cache; the state only remembers which picture each key
// should show, the downloads running and the addresses that failed.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

using AvatarFetch = std::pair<AvatarKey, std::string>;

// The key a profile's picture is cached under: the member key of a
// server-specific picture address, else the user id.
AvatarKey avatar_key_for(const UserProfile& profile);

// Appends (key, the profile's avatar address) unless that key is already listed.
void avatar_fetch_key(std::vector<std::pair<AvatarKey, std::optional<std::string>>>& list,
                      const UserProfile& profile);

// The downloads to start now, at most six running at once; marks them as
// running and stamps every shown key as just used in the avatar cache.
std::vector<AvatarFetch> avatars_to_fetch(ChatState& state, Instant now);

// A finished download: the decoded pictures, or none when it failed.
void apply_avatar_loaded(ChatState& state, const AvatarKey& key, const std::string& url,
                         std::optional<themes::AvatarPictures> result, Instant now);

}  // namespace tegul::chat
