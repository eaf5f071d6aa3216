#include "QtSupport/Translations.h"
#include "TavrinConsole/AppDelegate.h"

#include <QApplication>

#include <cstdlib>
#include <string_view>

namespace {

// An unattended run, and one that only prints its help or version, needs no screen: without a
// display, use the off-screen platform.
void ChoosePlatformForAutoFeed(int argc, char** argv)
{
    bool screenless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        screenless = screenless || arg.starts_with("--auto-feed") || arg == "--help" || arg == "-h" ||
                     arg == "--help-all" || arg == "--version" || arg == "-v";
    }
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name); // NOLINT(concurrency-mt-unsafe): the environment is only changed in main before any thread starts
        return v == nullptr || *v == '\0';
    };
    if (screenless && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // NOLINT(concurrency-mt-unsafe): runs first in main, before Qt starts any thread
}

} // namespace

int main(int argc, char** argv)
{
    ChoosePlatformForAutoFeed(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("TavrinConsole");
    QApplication::setApplicationVersion(HVX_VERSION);
    const HVX::QtSupport::Translations translations(QStringLiteral("TavrinConsole")); // the system's language
    HVX::TavrinConsole::AppDelegate delegate;
    return delegate.Run(QApplication::arguments());
}
