#include "TavrinConsole/ZeraWindow.h"

#include "TavrinConsole/ZeraWindowController.h"
#include "ui_ZeraWindow.h"

#include <QScreen>
#include <QTimer>

#include <QAccessible>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

namespace HVX::TavrinConsole {

namespace {

// A scanner's usual road: start, enable the options, feed, stop, change options, shut down.
constexpr StateButton kFlowOrder[] = {StateButton::StartUp, StateButton::EnableOptions,
                                      StateButton::StartFeeding, StateButton::StopFeeding,
                                      StateButton::PrepareToChangeOptions, StateButton::ShutDown};

} // namespace

ZeraWindow::ZeraWindow(QWidget* parent) : QMainWindow(parent), m_Ui(std::make_unique<Ui::ZeraWindow>())
{
    m_Ui->setupUi(this);
    // The last failure, for as long as nothing newer failed. Not a Tab stop: it is read, not
    // worked; screen readers find it by its name.
    m_Failure = new QLabel(this);
    m_Failure->setObjectName(QStringLiteral("FailureStatus"));
    m_Failure->setAccessibleName(tr("Last failure"));
    m_Failure->setWordWrap(true);
    statusBar()->addWidget(m_Failure, 1);
    // Never larger than the screen (large text makes a small one).
    if (const QScreen* shown = screen()) resize(size().boundedTo(shown->availableGeometry().size()));
}

// Defaulted here, where Ui::ZeraWindow is a complete type; the unique_ptr could not delete it from
// the header's forward declaration.
ZeraWindow::~ZeraWindow() = default;

// Each call adds its connections to those already there, so attaching the same controller twice
// would run each action twice per click.
void ZeraWindow::Attach(ZeraWindowController* controller)
{
    m_Controller = controller;
    connect(m_Ui->StartUpBtn, &QPushButton::clicked, controller, &ZeraWindowController::StartUpTavrin);
    connect(m_Ui->ShutDownBtn, &QPushButton::clicked, controller, &ZeraWindowController::ShutDownTavrin);
    connect(m_Ui->EnableOptionsBtn, &QPushButton::clicked, controller, &ZeraWindowController::EnableOptionsTavrin);
    connect(m_Ui->StartFeedingBtn, &QPushButton::clicked, controller, &ZeraWindowController::StartFeedingTavrin);
    connect(m_Ui->StopFeeding, &QPushButton::clicked, controller, &ZeraWindowController::StopFeedingTavrin);
    connect(m_Ui->PrepareToChangeOptionsBtn, &QPushButton::clicked, controller, &ZeraWindowController::PrepareToChangeOptions);
    // clicked reports user clicks and not setChecked, so a radio selected by code does not reach
    // FeedType.
    for (QRadioButton* radio : {m_Ui->MainHopperBtn, m_Ui->ManualDropBtn, m_Ui->CardScanBtn})
        connect(radio, &QRadioButton::clicked, controller, &ZeraWindowController::FeedType);
}

QAbstractButton* ZeraWindow::Button(StateButton button) const
{
    switch (button) {
    case StateButton::StartUp: return m_Ui->StartUpBtn;
    case StateButton::ShutDown: return m_Ui->ShutDownBtn;
    case StateButton::EnableOptions: return m_Ui->EnableOptionsBtn;
    case StateButton::StartFeeding: return m_Ui->StartFeedingBtn;
    case StateButton::StopFeeding: return m_Ui->StopFeeding;
    case StateButton::PrepareToChangeOptions: return m_Ui->PrepareToChangeOptionsBtn;
    }
    // Reached only by a value outside the cases above. SetButtonEnabled dereferences the result
    // unchecked, so a new StateButton needs its own case.
    return nullptr;
}

void ZeraWindow::SetButtonEnabled(StateButton button, bool enabled)
{
    QAbstractButton* b = Button(button);
    if (!m_FocusCheckPending) {
        // The first change of a state update: once all of them are made, the focus goes on to
        // the next useful button, if it was with the state buttons.
        m_FocusCheckPending = true;
        QTimer::singleShot(0, this, &ZeraWindow::KeepFocusUseful);
    }
    if (!enabled && b->hasFocus()) {
        // Held by the state display meanwhile, rather than by the widget after the button.
        m_FocusWithButtons = true;
        m_Ui->TavrinStateDisplay->setFocus(Qt::OtherFocusReason);
    }
    b->setEnabled(enabled);
}

void ZeraWindow::KeepFocusUseful()
{
    m_FocusCheckPending = false;
    QWidget* focus = focusWidget();
    bool onButtons = false;
    for (StateButton button : kFlowOrder)
        if (focus == Button(button)) onButtons = true;
    if (onButtons) return; // still on a button that is there to press
    if (!m_FocusWithButtons || focus != m_Ui->TavrinStateDisplay) {
        m_FocusWithButtons = false;
        return; // the user went elsewhere
    }
    // The next step of the usual order that is offered now; with none, the state display keeps
    // it (and the next update moves it on).
    for (StateButton button : kFlowOrder)
        if (QAbstractButton* b = Button(button); b->isEnabled()) {
            b->setFocus(Qt::OtherFocusReason);
            m_FocusWithButtons = false;
            return;
        }
}
void ZeraWindow::SetStateText(const QString& text) { m_Ui->TavrinStateDisplay->setText(text); }
void ZeraWindow::SetMicrText(const QString& text) { m_Ui->TavrinMicrDisplay->setText(text); }
void ZeraWindow::SetOcrText(const QString& text) { m_Ui->TavrinOcrDisplay->setText(text); }
QString ZeraWindow::EndorseText() const { return m_Ui->TavrinEndorseText->text(); }
QString ZeraWindow::FeedCountText() const { return m_Ui->FeedCount->text(); }
void ZeraWindow::SetFeedCountText(const QString& text) { m_Ui->FeedCount->setText(text); }

bool ZeraWindow::IsRadioOn(FeedRadio radio) const
{
    switch (radio) {
    case FeedRadio::MainHopper: return m_Ui->MainHopperBtn->isChecked();
    case FeedRadio::ManualDrop: return m_Ui->ManualDropBtn->isChecked();
    case FeedRadio::CardScan: return m_Ui->CardScanBtn->isChecked();
    }
    return false;
}

void ZeraWindow::ShowImage(ImageSlot slot, const QImage& image)
{
    // Indexed by the slot's numeric value, so the order must match ImageSlot and the values must
    // stay within 0 to 5.
    ScaledImageView* views[] = {m_Ui->ImageFrontBitonal, m_Ui->ImageRearBitonal, m_Ui->ImageFrontGrayscale,
                                m_Ui->ImageRearGrayscale, m_Ui->ImageFrontColor, m_Ui->ImageRearColor};
    views[static_cast<int>(slot)]->SetImage(image);
}

void ZeraWindow::ShowAlert(const QString& text)
{
    // exec runs a nested event loop and returns once the box is dismissed, so other events can be
    // handled while the caller waits.
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void ZeraWindow::SetFailureText(const QString& text)
{
    m_Failure->setText(text);
    m_Failure->setToolTip(text);
    QAccessibleEvent changed(m_Failure, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// Without a controller the window just closes. Closed comes last, so its receivers find the
// binding already destroyed.
void ZeraWindow::closeEvent(QCloseEvent* event)
{
    if (m_Controller != nullptr && !m_Controller->WindowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_Controller != nullptr) m_Controller->WindowWillClose();
    emit Closed();
}

} // namespace HVX::TavrinConsole
