/*
 * Passes source texts through one process-wide lookup, or returns a copy while none is installed.
 */
#include "config/translate.hpp"

#include <atomic>

namespace tegul::config {

namespace {
std::atomic<Translate> installed{nullptr};
}  // namespace

void set_translate(Translate lookup) { installed.store(lookup, std::memory_order_release); }

std::string translate(std::string_view source) {
  // Loaded once, so the null test and the call use the same pointer.
  const Translate lookup = installed.load(std::memory_order_acquire);
  return lookup ? lookup(source) : std::string(source);
}

}  // namespace tegul::config
