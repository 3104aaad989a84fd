#pragma once
#include <QApplication>

#include "runtime/tests/support.hpp"

namespace plat::desktop::testing {

// The services need the program's QApplication; tests use the offscreen one.
inline QApplication &gui_app() {
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return *existing;
    }
    static int argc = 1;
    static char name[] = "platform_desktop_tests";
    static char *argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

} // namespace plat::desktop::testing
