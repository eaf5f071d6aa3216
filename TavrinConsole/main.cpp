#include "TavrinConsole/AppDelegate.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace {

// An unattended run, and one that only prints its help or version, needs no screen: without a
// display, use the off-screen platform.
void ChoosePlatformForAutoFeed(int argc, char** argv)
{
    bool autoFeed = false;
    for (int i = 1; i < argc; ++i)
        autoFeed = autoFeed || std::strncmp(argv[i], "--auto-feed", 11) == 0 || std::strcmp(argv[i], "--help") == 0 ||
                   std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--version") == 0 ||
                   std::strcmp(argv[i], "--help-all") == 0 || std::strcmp(argv[i], "-v") == 0;
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    if (autoFeed && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

int main(int argc, char** argv)
{
    ChoosePlatformForAutoFeed(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("TavrinConsole");
    QApplication::setApplicationVersion(HVX_VERSION);
    AppDelegate delegate;
    return delegate.Run(QApplication::arguments());
}
