#include "tasks/picture_kit.hpp"

#include <mutex>

namespace tegul::tasks {
namespace {

std::mutex kit_lock;
std::shared_ptr<PictureKit> registered;  // guarded by kit_lock

}  // namespace

std::shared_ptr<PictureKit> platform_picture_kit() {
  std::lock_guard guard(kit_lock);
  return registered;
}

void set_platform_picture_kit(std::shared_ptr<PictureKit> kit) {
  std::lock_guard guard(kit_lock);
  registered = std::move(kit);
}

}  // namespace tegul::tasks
