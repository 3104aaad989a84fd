#pragma once
// The decode gate: at most two picture and theme decodes of downloaded or
// picked files run at once in the whole process. A task waits for a permit
// without holding a thread and keeps it until its job's result is in.

#include "runtime/sync.hpp"

namespace tegul::tasks {

inline constexpr std::size_t decode_gate_permits = 2;

plat::rt::Semaphore& decode_gate();

}  // namespace tegul::tasks
