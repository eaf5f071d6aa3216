#pragma once

// One QApplication for the whole test binary (tests run with QT_QPA_PLATFORM=offscreen).

#include <QApplication>

namespace consoletest {

inline void EnsureQtApp()
{
    static int argc = 1;
    static char name[] = "console_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

} // namespace consoletest
