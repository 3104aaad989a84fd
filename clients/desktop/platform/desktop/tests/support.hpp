#pragma once
#include <QApplication>

#include "runtime/tests/support.hpp"

namespace plat::desktop::testing {

// The services need the program's QApplication; tests use the offscreen one.
inline QApplication &gui_app() { return rt::testing::app<QApplication>(); }

} // namespace plat::desktop::testing
