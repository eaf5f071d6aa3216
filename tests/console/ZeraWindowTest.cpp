/*
 * Tests the real Qt window, partly by itself and partly joined to a ZeraWindowController that
 * talks to the scripted scanner library. Widgets are reached by object name, so those names are
 * part of what is tested. Joined tests follow one order: reset the script, build window and
 * controller, attach them, call AwakeFromNib, then show the window. User actions go in as clicks,
 * keys and close requests, and scanner activity as scripted states and events. Results are read
 * from focus, texts, accessible names, the library's call log and the binding's log.
 */
#include "TavrinConsole/ZeraWindow.h"
#include "QtSupport/Translations.h"
#include "TavrinConsole/ZeraWindowController.h"

#include "QtTestApp.h"
#include "TestLibrary.h"
#include "TestSegments.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using HVX::TavrinConsole::TavrinDllClass;
using HVX::TavrinConsole::ZeraWindow;
using HVX::TavrinConsole::ZeraWindowController;

using consoletest::LibraryDir;

// findChild searches the whole widget tree and needs both the type and the object name to match,
// so a renamed or retyped outlet gives null. The images are looked up only as plain QWidget, which
// leaves their class open.
TEST(ZeraWindowTest, EveryOutletIsThereUnderItsName)
{
    consoletest::EnsureQtApp();
    ZeraWindow window;
    for (const char* name : {"TavrinStateDisplay", "TavrinMicrDisplay", "TavrinOcrDisplay", "TavrinEndorseText", "FeedCount"})
        EXPECT_NE(window.findChild<QLineEdit*>(name), nullptr) << name;
    for (const char* name : {"ImageFrontBitonal", "ImageRearBitonal", "ImageFrontColor", "ImageRearColor",
                             "ImageFrontGrayscale", "ImageRearGrayscale"})
        EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
    for (const char* name : {"StartUpBtn", "ShutDownBtn", "EnableOptionsBtn", "StartFeedingBtn", "StopFeeding",
                             "PrepareToChangeOptionsBtn"})
        EXPECT_NE(window.findChild<QPushButton*>(name), nullptr) << name;
    for (const char* name : {"CardScanBtn", "MainHopperBtn", "ManualDropBtn"})
        EXPECT_NE(window.findChild<QRadioButton*>(name), nullptr) << name;
}

TEST(ZeraWindowTest, ButtonsReachTheLibraryAndClosingWaitsForShutDown)
{
    consoletest::EnsureQtApp();
    consoletest::TestLibrary lib("scripted");
    lib.Get<void (*)()>("Script_Reset")();
    std::ostringstream log;
    ZeraWindow window;
    // Declared after the window and the log it uses, so it is destroyed before them. The library
    // path is the one opened above, which makes the script and call log common to both.
    ZeraWindowController controller(window, std::make_unique<TavrinDllClass>(LibraryDir("scripted").c_str(), log));
    window.Attach(&controller);
    controller.AwakeFromNib();
    window.show();

    auto* startUp = window.findChild<QPushButton*>("StartUpBtn");
    EXPECT_TRUE(startUp->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("ShutDownBtn")->isEnabled());
    // The click has to travel through the window to the controller, whose feed type then reads 3.
    window.findChild<QRadioButton*>("CardScanBtn")->click();
    EXPECT_EQ(controller.FeedTypeValue(), 3);
    startUp->click();
    EXPECT_NE(std::string(lib.Get<const char* (*)()>("Script_Calls")()).find("StartUp\n"), std::string::npos);

    lib.Get<void (*)(long, const char*)>("Script_SetState")(4, "OptionsEnabled");
    QString alert;
    // Closing opens a modal alert that runs its own event loop, so close() would not return until
    // somebody dismissed it. The timer is queued beforehand and fires inside that loop, where it
    // copies the text and closes the box. The label is found by the object name Qt gives the text
    // of a message box.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            alert = box->findChild<QLabel*>("qt_msgbox_label")->text();
            box->close();
        }
    });
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(alert.contains("[OptionsEnabled]")) << alert.toStdString();

    // State 0 permits closing, and no timer is waiting this time: an alert shown here would block
    // the test. The controller has let go of its binding once the window has closed.
    lib.Get<void (*)(long, const char*)>("Script_SetState")(0, "ShutDown");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(controller.Tavrin(), nullptr);
}

namespace {

// The shown controls below iface that take focus or act, without a name of their own (their
// group box's title does not count), and the names of every control and image.
void WalkNames(QAccessibleInterface* iface, QStringList& missing, QStringList& names)
{
    // An invisible element ends the walk for its whole subtree, so the window has to be shown
    // before names are collected.
    if (iface == nullptr || iface->state().invisible) return;
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString object = iface->object() != nullptr ? iface->object()->objectName() : QString();
    // Images are picked out by class name because they need a name even when they cannot take
    // focus. An interface may have no QObject behind it, hence the null checks.
    const bool image = iface->object() != nullptr && iface->object()->inherits("HVX::TavrinConsole::ScaledImageView");
    if (iface->state().focusable || image) {
        // An unnamed element is reported by its object name, so that the failure message leads to
        // the widget.
        if (name.isEmpty()) missing << object;
        else names << name;
    }
    for (int i = 0; i < iface->childCount(); ++i) WalkNames(iface->child(i), missing, names);
}

} // namespace

TEST(ZeraWindowTest, EveryControlAndImageHasANameOfItsOwn)
{
    consoletest::EnsureQtApp();
    ZeraWindow window;
    window.show();
    QStringList missing, names;
    WalkNames(QAccessible::queryAccessibleInterface(&window), missing, names);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
    // Lists each shared name once, however often it occurs: the names A, B, A, A give just A.
    QStringList repeated;
    for (const QString& n : names)
        if (names.count(n) > 1 && !repeated.contains(n)) repeated << n;
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(u", ").toStdString();
    // The checks above would accept any distinct names, so a few are compared word for word.
    const struct {
        const char* object;
        const char* name;
    } cases[] = {{"FeedCount", "Items to feed"}, {"TavrinEndorseText", "Endorsement"}, {"TavrinMicrDisplay", "Code line"}, {"TavrinOcrDisplay", "OCR"}, {"TavrinStateDisplay", "State"}, {"ImageRearColor", "Rear image, colour"}};
    for (const auto& c : cases) {
        QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(c.object));
        ASSERT_NE(w, nullptr) << c.object;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), QString::fromLatin1(c.name)) << c.object;
    }
    // The labels are linked to their fields.
    const struct {
        const char* label;
        const char* field;
    } buddies[] = {{"stateLabel", "TavrinStateDisplay"}, {"countLabel", "FeedCount"}, {"endorseLabel", "TavrinEndorseText"}, {"micrLabel", "TavrinMicrDisplay"}, {"ocrLabel", "TavrinOcrDisplay"}};
    for (const auto& b : buddies)
        EXPECT_EQ(window.findChild<QLabel*>(b.label)->buddy(), window.findChild<QWidget*>(b.field)) << b.label;
}

// A button that gets disabled cannot keep the focus, so a keyboard user would lose their place at
// each state change. The test walks through a feeding session and checks where the focus lands.
// States 2 and 4 come up twice, because they are entered from different states and thus from
// different widgets.
TEST(ZeraWindowTest, FocusGoesOnToTheNextUsefulButtonAfterEachStateChange)
{
    consoletest::EnsureQtApp();
    consoletest::TestLibrary lib("scripted");
    lib.Get<void (*)()>("Script_Reset")();
    const auto setState = lib.Get<void (*)(long, const char*)>("Script_SetState");
    std::ostringstream log;
    ZeraWindow window;
    ZeraWindowController controller(window, std::make_unique<TavrinDllClass>(LibraryDir("scripted").c_str(), log));
    window.Attach(&controller);
    controller.AwakeFromNib();
    window.show();
    window.activateWindow();
    // Focus takes effect only in an active window, and activation is up to the window system, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QPushButton*>("StartUpBtn")->setFocus();
    // Each state, and the button that has the focus once the buttons are updated (a state
    // that offers none leaves it on the state display, from where the next one moves it).
    const struct {
        long state;
        const char* focus;
    } road[] = {{1, "TavrinStateDisplay"}, {2, "EnableOptionsBtn"}, {3, "TavrinStateDisplay"}, {4, "StartFeedingBtn"}, {5, "StopFeeding"}, {4, "StartFeedingBtn"}, {2, "EnableOptionsBtn"}, {0, "StartUpBtn"}};
    for (const auto& step : road) {
        SCOPED_TRACE(step.state);
        setState(step.state, "state");
        // The callback is called directly; the controller then reads the new state from the
        // script, which therefore has to be set first.
        controller.CBTavrinNewState(0);
        QApplication::processEvents();
        // The window's own focus widget is asked for, not the application's, so the check does not
        // depend on the window staying active.
        ASSERT_NE(window.focusWidget(), nullptr);
        EXPECT_EQ(window.focusWidget()->objectName(), QString::fromLatin1(step.focus));
    }
    // Focus the user put elsewhere stays there.
    window.findChild<QLineEdit*>("FeedCount")->setFocus();
    // State 2 moved the focus to EnableOptionsBtn during the walk above; now that the user is in
    // the count field it must not.
    setState(2, "state");
    controller.CBTavrinNewState(0);
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget()->objectName(), QStringLiteral("FeedCount"));
    setState(0, "state");
    controller.CBTavrinNewState(0);
}

TEST(ZeraWindowTest, GermanChrome)
{
    consoletest::EnsureQtApp();
    // Created before the window because Qt looks a text up when the widget asks for it; a window
    // built earlier would already have its English texts. It also has to live as long as those
    // texts are being checked.
    const HVX::QtSupport::Translations german(QStringLiteral("TavrinConsole"), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(german.HaveOwn());
    ZeraWindow window;
    EXPECT_EQ(window.findChild<QPushButton*>("StartUpBtn")->text(), QStringLiteral("Starten"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("ImageFrontBitonal"))->text(QAccessible::Name),
              QStringLiteral("Vorderseite, schwarzweiß"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("FailureStatus"))->text(QAccessible::Name),
              QStringLiteral("Letzter Fehler"));
}

TEST(ZeraWindowTest, TabFollowsTheScreen)
{
    consoletest::EnsureQtApp();
    ZeraWindow window;
    // Tab skips disabled widgets. No controller is attached here, so nothing disables the buttons
    // again.
    for (QPushButton* b : window.findChildren<QPushButton*>()) b->setEnabled(true); // every state button a stop
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Down the left column, row by row, left to right; the feed source is one stop (its checked
    // button; the arrows choose another).
    const QStringList order = {QStringLiteral("TavrinStateDisplay"), QStringLiteral("StartUpBtn"),
                               QStringLiteral("ShutDownBtn"), QStringLiteral("EnableOptionsBtn"),
                               QStringLiteral("PrepareToChangeOptionsBtn"), QStringLiteral("StartFeedingBtn"),
                               QStringLiteral("StopFeeding"), QStringLiteral("MainHopperBtn"),
                               QStringLiteral("FeedCount"), QStringLiteral("TavrinEndorseText"),
                               QStringLiteral("TavrinMicrDisplay"), QStringLiteral("TavrinOcrDisplay")};
    window.findChild<QWidget*>(order.first())->setFocus(Qt::TabFocusReason);
    QStringList seen{QApplication::focusWidget()->objectName()};
    // Twelve stops need twelve key presses. The last one has to lead back to the first stop, which
    // shows that no further widget takes the focus after the OCR field.
    for (int i = 1; i < order.size() + 1; ++i) {
        // Each key goes to whichever widget has the focus by then, so a wrong stop also shifts
        // those after it; the joined list in the message shows where the order broke.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, order + QStringList{order.first()}) << seen.join(u' ').toStdString();
}

namespace {

// Tells a line that is shown but empty from one that is absent or hidden: only the first gives an
// empty string. A label counts as visible only once its window is shown, so call this after
// show().
QString FailureShown(const ZeraWindow& window)
{
    const auto* status = window.findChild<QLabel*>("FailureStatus");
    return status != nullptr && status->isVisible() ? status->text() : QStringLiteral("(no status line shown)");
}

} // namespace

// Without the library, or without the entry point, the window's status line says so when it
// opens and when Start Up is pressed; the call log is written as before.
TEST(ZeraWindowTest, TheStatusLineNamesALibraryThatCannotBeLoaded)
{
    consoletest::EnsureQtApp();
    // With no file to load, the failure is known at once and shown on opening. A library without
    // entry points loads normally, so its line stays empty until Start Up needs one of them.
    const struct {
        std::string directory;
        QString opened;  // the status line once the window is up
        QString pressed; // after Start Up
        const char* logged;
    } cases[] = {
        {"/nonexistent",
         QStringLiteral("The scanner library libTavrin.so could not be loaded: /nonexistent/libTavrin.so: cannot open "
                        "shared object file: No such file or directory"),
         QStringLiteral("Start Up failed: the scanner library libTavrin.so could not be loaded: /nonexistent/libTavrin.so: "
                        "cannot open shared object file: No such file or directory"),
         "Error: StartUp[Dll not loaded.]"},
        {LibraryDir("empty"), QString(), QStringLiteral("Start Up failed: the scanner library has no entry point Tavrin_StartUp"),
         "Error: StartUp[Method not loaded.]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        std::ostringstream log;
        ZeraWindow window;
        ZeraWindowController controller(window, std::make_unique<TavrinDllClass>(c.directory.c_str(), log));
        window.Attach(&controller);
        controller.AwakeFromNib();
        window.show();
        EXPECT_EQ(FailureShown(window), c.opened);
        // click() has no effect on a disabled button. It works here because loading leaves Start
        // Up enabled even when no library was found.
        window.findChild<QPushButton*>("StartUpBtn")->click();
        EXPECT_EQ(FailureShown(window), c.pressed);
        EXPECT_NE(log.str().find(c.logged), std::string::npos);
        // A label's accessible name is by default its text, which changes with each failure; the
        // fixed name tells a screen reader what the line is for.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("FailureStatus"))->text(QAccessible::Name),
                  QStringLiteral("Last failure"));
    }
}

// A save the library refuses names the file and the library's answer, and why the image folder
// is missing when it is; images the library does not have are not counted as lost.
TEST(ZeraWindowTest, TheStatusLineNamesAFailedImageSaveAndWhy)
{
    consoletest::EnsureQtApp();
    // Eight bytes with a JPEG start are enough for the file to be named jpg; the image need not be
    // decodable for this test.
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
    // DIR stands for the image folder, whose path is known only once the temporary home exists; it
    // is filled in before comparing.
    const struct {
        bool folderIsAFile;
        const char* folderPart;
    } cases[] = {{false, ""}, {true, " (its folder DIR cannot be made: File exists)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderIsAFile);
        consoletest::TestLibrary lib("scripted");
        lib.Get<void (*)()>("Script_Reset")();
        // The refusal applies to every save of the item. Only the rear bitonal slot is given bytes
        // below, so it is the one image whose loss is reported.
        lib.Get<void (*)(long)>("Script_SetSaveStatus")(6);
        lib.Get<void (*)(long, long, const unsigned char*, long)>("Script_SetImage")(1, 0, jpeg, sizeof jpeg);
        hvxtest::TempDir home;
        const std::string dir = home.Str() + "/ZeraImages/";
        // A plain file already has the folder's name, so creating the folder fails with "File
        // exists". The unnamed stream is closed at the end of the statement, which puts the file
        // in place before the controller starts.
        if (c.folderIsAFile) std::ofstream(home.Path() / "ZeraImages") << "not a folder";
        std::ostringstream log;
        ZeraWindow window;
        ZeraWindowController controller(window, std::make_unique<TavrinDllClass>(LibraryDir("scripted").c_str(), log));
        controller.SetHomeDirectory(home.Str());
        window.Attach(&controller);
        controller.AwakeFromNib();
        window.show();
        // In the second round the folder is already blocked, yet the line stays empty: the folder
        // is mentioned only when an image is lost through it.
        EXPECT_EQ(FailureShown(window), QString());

        // Event 14 with data 3 makes the controller save the item, which gives the file name
        // RearBitonal3.jpg.
        lib.Get<void (*)(long long, unsigned long long)>("Script_Raise")(14, 3);
        QString folderPart = QString::fromLatin1(c.folderPart);
        folderPart.replace(QStringLiteral("DIR"), QString::fromStdString(dir));
        EXPECT_EQ(FailureShown(window), QString::fromStdString("The image " + dir + "RearBitonal3.jpg could not be saved") +
                                            folderPart +
                                            QStringLiteral(": the scanner library answered 6 (File could not be written)"));
        // The inner search finds the return of the first save, and the outer one looks for the
        // question only after it. If the save was never logged, the outer search starts past the
        // end and fails as well.
        EXPECT_NE(log.str().find("->ReturnValueToString called", log.str().find("<-SaveImageToFile returned")), std::string::npos)
            << "the library's words come from the library";
    }
}
