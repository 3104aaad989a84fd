/*
 * Keeps the registered media kit in one file-local slot, which the setter fills and the getter
 * reads.
 */
#include "tasks/picture_kit.hpp"

#include "tasks/service_slot.hpp"

namespace tegul::tasks {
namespace {

ServiceSlot<PictureKit> registered;

}  // namespace

std::shared_ptr<PictureKit> platform_picture_kit() { return registered.get(); }

void set_platform_picture_kit(std::shared_ptr<PictureKit> kit) { registered.set(std::move(kit)); }

}  // namespace tegul::tasks
