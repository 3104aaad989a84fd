#pragma once
// The call engine's answers to what the device, share-picker and capture
// tasks ask: the sound server's microphones and outputs, the cameras, the
// screens and windows of the desktop and their previews.

#include <memory>

#include "tasks/call_services.hpp"

namespace tegul::tasks {

std::shared_ptr<CallServices> call_engine_services();

}  // namespace tegul::tasks
