/*
 * Creates the decode semaphore on first call and shares it afterwards.
 */
#include "tasks/gate.hpp"

namespace tegul::tasks {

plat::rt::Semaphore& decode_gate() {
  static plat::rt::Semaphore gate(decode_gate_permits);
  return gate;
}

}  // namespace tegul::tasks
