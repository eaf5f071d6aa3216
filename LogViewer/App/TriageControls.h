#pragma once

#include <QCoreApplication>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;
class QWidget;

namespace HVX::LogViewer::App {

// The window's triage controls beside the table: made, named and given their shortcuts, texts
// and menus by TriageControlsBuilder; the window wires and lays them out.
struct TriageControls {
    QComboBox* logSelector = nullptr;
    QLabel* logLabel = nullptr; // its buddy is the selector
    QAction* follow = nullptr;
    QToolButton* followButton = nullptr;
    QToolButton* searchModeButton = nullptr;
    QActionGroup* searchModes = nullptr; // plain, regular expression, terms
    QAction* plainMode = nullptr;
    QAction* regexMode = nullptr;
    QAction* termsMode = nullptr;
    QAction* matchCase = nullptr;
    QPushButton* previousButton = nullptr;
    QAction* filter = nullptr;
    QToolButton* filterButton = nullptr;
    QAction* exclude = nullptr;
    QLineEdit* jumpField = nullptr;  // hidden until asked for
    QShortcut* jumpGiveUp = nullptr; // Escape in the jump field
    QLabel* fileMessage = nullptr;   // hidden until there is one
    QLabel* legend = nullptr;
};

// Makes the triage controls as children of window, their actions the window's (so that their
// shortcuts work wherever the focus is). jumpHelp: how a time is written, for the jump field.
class TriageControlsBuilder {
    // The texts are the window's, translated where they have always been.
    Q_DECLARE_TR_FUNCTIONS(HVX::LogViewer::App::LoggingDisplayWindowController)

public:
    static TriageControls Build(QWidget& window, const QString& jumpHelp);

private:
    static void BuildSearchMode(QWidget& window, TriageControls& c);
    static void BuildFilter(QWidget& window, TriageControls& c);
    static void BuildJumpField(QWidget& window, const QString& jumpHelp, TriageControls& c);
    static QLabel* BuildLegend(QWidget& window);
};

} // namespace HVX::LogViewer::App
