#pragma once
// One process-wide place for a service that start-up registers and tasks
// read from any thread; empty until registered.

#include <memory>
#include <mutex>

namespace tegul::tasks {

template <class T>
class ServiceSlot {
 public:
  std::shared_ptr<T> get() const {
    std::lock_guard guard(lock_);
    return service_;
  }
  void set(std::shared_ptr<T> service) {
    std::lock_guard guard(lock_);
    service_ = std::move(service);
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<T> service_;  // guarded by lock_
};

}  // namespace tegul::tasks
