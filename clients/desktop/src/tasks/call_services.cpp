#include "tasks/call_services.hpp"

#include <mutex>

namespace tegul::tasks {
namespace {

std::mutex services_lock;
std::shared_ptr<CallServices> registered;  // guarded by services_lock

}  // namespace

std::shared_ptr<CallServices> platform_call_services() {
  std::lock_guard guard(services_lock);
  return registered;
}

void set_platform_call_services(std::shared_ptr<CallServices> services) {
  std::lock_guard guard(services_lock);
  registered = std::move(services);
}

}  // namespace tegul::tasks
