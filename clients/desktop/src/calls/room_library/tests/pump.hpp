#pragma once
// Waiting on the event loop in tests and benchmarks of the room library.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>

namespace tegul::calls::testing {

// Runs the event loop until `done` holds; false after `limit` of wall time.
template <typename Done>
bool pump_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tegul::calls::testing
