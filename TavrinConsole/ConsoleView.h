#pragma once

// What the console's controller needs from its window. The widget window implements it; tests
// use a plain fake, so the controller runs without a display.
//
// All calls are made on the main thread. The view keeps no pointer to the controller's data.

#include "TavrinConsole/ScannerButtons.h"

#include <QImage>
#include <QString>

namespace HVX::TavrinConsole {

enum class ImageSlot { FrontBitonal,
                       RearBitonal,
                       FrontGrayscale,
                       RearGrayscale,
                       FrontColor,
                       RearColor };
enum class FeedRadio { MainHopper,
                       ManualDrop,
                       CardScan };

class ConsoleView {
public:
    virtual ~ConsoleView() = default;

    virtual void SetButtonEnabled(StateButton button, bool enabled) = 0;
    virtual void SetStateText(const QString& text) = 0;
    virtual void SetMicrText(const QString& text) = 0;
    virtual void SetOcrText(const QString& text) = 0;
    virtual QString EndorseText() const = 0;
    virtual QString FeedCountText() const = 0;
    virtual void SetFeedCountText(const QString& text) = 0;
    virtual bool IsRadioOn(FeedRadio radio) const = 0;
    // Shows the image scaled proportionally up or down to fit; a null image empties the view.
    virtual void ShowImage(ImageSlot slot, const QImage& image) = 0;
    // A modal alert with one default button; returns when it is dismissed.
    virtual void ShowAlert(const QString& text) = 0;
    // The window's status line: the last failure, which stays until the next one replaces it.
    virtual void SetFailureText(const QString& text) = 0;
};

} // namespace HVX::TavrinConsole
