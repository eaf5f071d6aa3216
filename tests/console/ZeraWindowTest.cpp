/*
 * Checks the real window: first that its widgets can be found by name, then that clicks travel
 * through the controller to the scripted library. The second test also closes the window twice,
 * once while the scanner is still in use and once after it is shut down. It runs without a person,
 * so it has to answer the alert by itself.
 */
#include "TavrinConsole/ZeraWindow.h"
#include "TavrinConsole/ZeraWindowController.h"

#include "QtTestApp.h"
#include "TestLibrary.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

using consoletest::LibraryDir;

// findChild matches class and name together, so changing either one makes the check fail.
TEST(ZeraWindowTest, EveryOutletIsThereUnderItsName)
{
    consoletest::EnsureQtApp();
    ZeraWindow window;
    for (const char* name : {"TavrinStateDisplay", "TavrinMicrDisplay", "TavrinOcrDisplay", "TavrinEndorseText", "FeedCount"})
        EXPECT_NE(window.findChild<QLineEdit*>(name), nullptr) << name;
    // The image views are looked up as plain QWidget, which leaves their exact class open.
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
    ZeraWindowController controller(window, std::make_unique<TavrinDllClass>(LibraryDir("scripted").c_str(), log));
    // Connects the window's clicks and its close request to the controller, so it must come before
    // the steps below.
    window.Attach(&controller);
    controller.AwakeFromNib();
    window.show();

    auto* startUp = window.findChild<QPushButton*>("StartUpBtn");
    EXPECT_TRUE(startUp->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("ShutDownBtn")->isEnabled());
    window.findChild<QRadioButton*>("CardScanBtn")->click();
    // Clicking the radio button is enough to update the feed type; 3 is card scan.
    EXPECT_EQ(controller.FeedTypeValue(), 3);
    startUp->click();
    EXPECT_NE(std::string(lib.Get<const char* (*)()>("Script_Calls")()).find("StartUp\n"), std::string::npos);

    lib.Get<void (*)(long, const char*)>("Script_SetState")(4, "OptionsEnabled");
    QString alert;
    // Queued before close(), which does not return while the alert is open. The alert's own event
    // loop runs this, reads the text and closes the box; without it the test would hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            // qt_msgbox_label is the name Qt gives to the text label inside a QMessageBox.
            alert = box->findChild<QLabel*>("qt_msgbox_label")->text();
            box->close();
        }
    });
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(alert.contains("[OptionsEnabled]")) << alert.toStdString();

    // No event is raised, so the second close must ask for the state again.
    lib.Get<void (*)(long, const char*)>("Script_SetState")(0, "ShutDown");
    EXPECT_TRUE(window.close());
    // An accepted close also gives up the binding.
    EXPECT_EQ(controller.Tavrin(), nullptr);
}
