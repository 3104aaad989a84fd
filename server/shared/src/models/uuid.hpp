#pragma once
// Ids are the JSON layer's UUID: 16 bytes, written lower-case hyphenated.

#include "json/uuid.hpp"

namespace tegul::models {

using Uuid = json::Uuid;

}  // namespace tegul::models
