#include "TavrinConsole/AppDelegate.h"

#include "TavrinConsole/AutoFeed.h"
#include "TavrinConsole/ZeraWindow.h"
#include "TavrinConsole/ZeraWindowController.h"

#include <QApplication>
#include <QCommandLineParser>

#include <iostream>

namespace HVX::TavrinConsole {

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The driver and the controller refer to the window; the controller unloads the library.
    m_AutoFeed.reset();
    m_Controller.reset();
    _window.reset();
}

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::applicationWillTerminate() {}

int AppDelegate::Run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Drives a check scanner through the scanner library.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption autoFeed("auto-feed", "Start up, enable options, feed N items, shut down and quit.", "N");
    parser.addOption(autoFeed);
    parser.process(arguments);

    int items = 0;
    if (parser.isSet(autoFeed)) {
        bool ok = false;
        items = parser.value(autoFeed).toInt(&ok);
        if (!ok || items <= 0) {
            std::cerr << "TavrinConsole: --auto-feed needs a positive number of items" << std::endl;
            return 64;
        }
    }

    _window = std::make_unique<ZeraWindow>();
    m_Controller = std::make_unique<ZeraWindowController>(*_window, std::make_unique<TavrinDllClass>(std::cout));
    _window->Attach(m_Controller.get());
    m_Controller->AwakeFromNib();
    QObject::connect(_window.get(), &ZeraWindow::Closed, qApp, [] {
        if (applicationShouldTerminateAfterLastWindowClosed()) QCoreApplication::quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
    _window->show();
    applicationDidFinishLaunching();

    if (items > 0) {
        m_AutoFeed = std::make_unique<HVX::TavrinConsole::AutoFeed>(*m_Controller, *_window, items, [this] { _window->close(); });
        QObject::connect(m_AutoFeed.get(), &HVX::TavrinConsole::AutoFeed::Finished, qApp, [](int code) {
            if (code != 0) QCoreApplication::exit(code);
        });
        m_AutoFeed->Start();
    }
    return QApplication::exec();
}

} // namespace HVX::TavrinConsole
