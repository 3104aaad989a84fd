#pragma once
// Ids as the chat screen keys its maps: 16-byte UUIDs for servers, channels,
// conversations and users, 64-bit numbers for messages. Maps and sets of ids
// hash with a seed drawn per map, so ids chosen by others cannot pile into
// one bucket.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "json/uuid.hpp"

namespace tegul::chat {

using Id = json::Uuid;
using MessageId = std::uint64_t;

struct IdHash {
  IdHash();  // draws a fresh seed
  std::size_t operator()(const Id& id) const noexcept;
  std::uint64_t seed;
};

template <class V>
using IdMap = std::unordered_map<Id, V, IdHash>;
using IdSet = std::unordered_set<Id, IdHash>;

// A fresh random version-4 UUID.
Id random_uuid_v4();

}  // namespace tegul::chat
