// The widget tests need an application object before any widget is made, and a home of
// their own: Qt's file dialog keeps its state in the user's configuration folder.
#include <QApplication>

#include <gtest/gtest.h>

#include "TestSegments.h"

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    const hvxtest::TempDir home;
    for (const char* sub : {"config", "data", "cache", "runtime"}) std::filesystem::create_directories(home.Path() / sub);
    std::filesystem::permissions(home.Path() / "runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", home.Str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.Path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.Path() / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home.Path() / "runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // also when the test list is read at build time

    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
