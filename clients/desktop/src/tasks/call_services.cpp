/*
 * Holds the one process-wide slot through which the registered call services are set and read.
 */
#include "tasks/call_services.hpp"

#include "tasks/service_slot.hpp"

namespace tegul::tasks {
namespace {

ServiceSlot<CallServices> registered;

}  // namespace

std::shared_ptr<CallServices> platform_call_services() { return registered.get(); }

void set_platform_call_services(std::shared_ptr<CallServices> services) { registered.set(std::move(services)); }

}  // namespace tegul::tasks
