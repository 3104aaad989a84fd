#pragma once
#include <QApplication>

#include "runtime/tests/support.hpp"

namespace plat::desktop::testing {

// The services need the program's QApplication; tests use the offscreen one,
// made before the first test so that no plainer one comes first.
inline QApplication &gui_app() { return rt::testing::app<QApplication>(); }
inline ::testing::Environment *const gui_app_first =
    ::testing::AddGlobalTestEnvironment(new rt::testing::ApplicationFirst<QApplication>);

} // namespace plat::desktop::testing
