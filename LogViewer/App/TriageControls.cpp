/*
 * Builds the controls around the log table and returns them as a struct of plain pointers. Build
 * makes some itself and passes the same struct through helpers that fill in their parts, while the
 * legend comes back as a return value. Qt's parent links own the objects, through the window, a
 * button, a menu or the jump field, so the struct must not be used once the window is gone. Only
 * starting states are set here; no signal is connected.
 */
#include "LogViewer/App/TriageControls.h"

#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace HVX::LogViewer::App {
namespace {

// Returns one coloured sample as an HTML span. The label is escaped because a translation may hold
// & or <, which would otherwise be read as markup.
QString Swatch(const QColor& background, const QColor& text, const QString& label)
{
    // One arg call with three strings replaces the markers in a single pass, so a label that
    // itself contains %1 is left as it is.
    return QStringLiteral("<span style=\"background-color:%1; color:%2;\">&nbsp;%3&nbsp;</span>")
        .arg(background.name(), text.name(), label.toHtmlEscaped());
}

} // namespace

void TriageControlsBuilder::BuildSearchMode(QWidget& window, TriageControls& c)
{
    c.searchModeButton = new QToolButton(&window);
    c.searchModeButton->setObjectName(QStringLiteral("searchModeButton"));
    c.searchModeButton->setText(QStringLiteral("Aa"));
    c.searchModeButton->setToolTip(tr("Search mode"));
    // The button's face is a symbol: its name and description say what it is and what it is set to.
    c.searchModeButton->setAccessibleName(tr("Search mode"));
    // Has to agree with the mode checked at the start, further down.
    c.searchModeButton->setAccessibleDescription(tr("Plain text"));
    // The button has no action of its own, so a plain click opens the menu.
    c.searchModeButton->setPopupMode(QToolButton::InstantPopup);
    auto* modeMenu = new QMenu(c.searchModeButton);
    c.searchModes = new QActionGroup(modeMenu);
    c.plainMode = modeMenu->addAction(tr("Plain text"));
    c.regexMode = modeMenu->addAction(tr("Regular expression"));
    c.termsMode = modeMenu->addAction(tr("Terms (AND, OR, NOT)"));
    c.termsMode->setObjectName(QStringLiteral("termsMode"));
    // An action group is exclusive by default: checking one of these three unchecks the other two.
    for (QAction* a : {c.plainMode, c.regexMode, c.termsMode}) {
        a->setCheckable(true);
        c.searchModes->addAction(a);
    }
    c.plainMode->setChecked(true);
    modeMenu->addSeparator();
    // Kept out of the group, so it combines with whichever mode is checked.
    c.matchCase = modeMenu->addAction(tr("Match case"));
    c.matchCase->setCheckable(true);
    c.searchModeButton->setMenu(modeMenu);
}

void TriageControlsBuilder::BuildFilter(QWidget& window, TriageControls& c)
{
    c.filter = new QAction(tr("F&ilter"), &window);
    c.filter->setObjectName(QStringLiteral("actionFilter"));
    c.filter->setCheckable(true);
    c.filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // Names the same context that tr() uses in this class, so both find their translations in one
    // place.
    c.filter->setToolTip(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                     "Show only the rows that match the search (Ctrl+L)"));
    // Having the window as parent does not activate a shortcut; the action must also be added to a
    // widget.
    window.addAction(c.filter);
    c.filterButton = new QToolButton(&window);
    c.filterButton->setObjectName(QStringLiteral("filterButton"));
    // The button takes its text, tool tip and checked state from the action, so button and
    // shortcut cannot disagree.
    c.filterButton->setDefaultAction(c.filter);
    c.exclude = new QAction(tr("E&xclude Matches"), &window);
    c.exclude->setObjectName(QStringLiteral("actionExclude"));
    c.exclude->setCheckable(true);
    c.exclude->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    c.exclude->setToolTip(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                      "Filter shows all but the entries that match (Ctrl+Shift+L)"));
    window.addAction(c.exclude);
    auto* filterMenu = new QMenu(c.filterButton);
    filterMenu->addAction(c.exclude);
    c.filterButton->setMenu(filterMenu);
    // Splits the button: its face toggles the filter, its arrow opens the menu with the exclude
    // choice.
    c.filterButton->setPopupMode(QToolButton::MenuButtonPopup);
}

void TriageControlsBuilder::BuildJumpField(QWidget& window, const QString& jumpHelp, TriageControls& c)
{
    c.jumpField = new QLineEdit(&window);
    c.jumpField->setObjectName(QStringLiteral("jumpField"));
    c.jumpField->setPlaceholderText(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                                "14:05, 2026/12/20 14:05:13.4"));
    c.jumpField->setToolTip(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                        "Jump to the first entry at or after this time (Return): ") +
                            jumpHelp);
    c.jumpField->setAccessibleName(tr("Jump to time"));
    // Reuses the finished tool tip, jumpHelp included, so the tool tip has to be set first.
    c.jumpField->setAccessibleDescription(c.jumpField->toolTip());
    // Measured from the placeholder in the field's own font, so it must follow setPlaceholderText:
    // a text 180 pixels wide gives a minimum of 204.
    c.jumpField->setMinimumWidth(c.jumpField->fontMetrics().horizontalAdvance(c.jumpField->placeholderText()) + 24);
    // An explicit hide keeps a child hidden when its window is shown.
    c.jumpField->hide();
    // Only a jump that succeeds closes the field; Escape gives up on it.
    c.jumpGiveUp = new QShortcut(QKeySequence(Qt::Key_Escape), c.jumpField, nullptr, nullptr, Qt::WidgetShortcut);
}

// The colours are asked of NamedColourProxyModel instead of being written here, so a change there
// reaches the legend too.
QLabel* TriageControlsBuilder::BuildLegend(QWidget& window)
{
    using C = Model::LoggingTableViewController::NamedColour;
    using P = NamedColourProxyModel;
    auto* legend = new QLabel(&window);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setTextFormat(Qt::RichText);
    legend->setText(Swatch(P::BackgroundColourOf(C::Yellow), P::ColourOf(C::Black), tr("type 1")) + u' ' +
                    Swatch(P::Base(), P::ColourOf(C::Black), tr("type 2")) + u' ' +
                    Swatch(P::Base(), P::ColourOf(C::Gray), tr("other types")) + u' ' +
                    Swatch(P::BackgroundColourOf(C::Red), P::ColourOf(C::Black), tr("message matches")) + u' ' +
                    Swatch(P::Base(), P::ColourOf(C::Red), tr("thread matches")));
    legend->setAccessibleName(tr("Colours"));
    return legend;
}

// Qt's default Tab order follows the order in which widgets are made, so moving these steps can
// change it.
TriageControls TriageControlsBuilder::Build(QWidget& window, const QString& jumpHelp)
{
    TriageControls c;
    c.logSelector = new QComboBox(&window);
    c.logSelector->setObjectName(QStringLiteral("logSelector"));
    c.logSelector->setToolTip(tr("The log shown"));
    // Lets the box grow when a longer log name is added later.
    c.logSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    c.follow = new QAction(tr("&Follow"), &window);
    c.follow->setObjectName(QStringLiteral("actionFollow"));
    c.follow->setCheckable(true);
    c.follow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    c.follow->setToolTip(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                     "Show new entries as they are written (Ctrl+End)"));
    window.addAction(c.follow);
    c.followButton = new QToolButton(&window);
    c.followButton->setObjectName(QStringLiteral("followButton"));
    c.followButton->setDefaultAction(c.follow);

    BuildSearchMode(window, c);

    c.previousButton = new QPushButton(tr("Previous"), &window);
    c.previousButton->setObjectName(QStringLiteral("previousButton"));
    c.previousButton->setToolTip(QCoreApplication::translate("HVX::LogViewer::App::LoggingDisplayWindowController",
                                                             "Select the previous matching row (Shift+F3)"));

    BuildFilter(window, c);
    BuildJumpField(window, jumpHelp, c);

    c.fileMessage = new QLabel(&window);
    c.fileMessage->setObjectName(QStringLiteral("fileMessage"));
    c.fileMessage->setWordWrap(true);
    // Shows the message literally, so a < or & in it is not taken for markup.
    c.fileMessage->setTextFormat(Qt::PlainText);
    c.fileMessage->setStyleSheet(QStringLiteral("QLabel { color: #8b0000; background: #fff0f0; padding: 4px; }"));
    c.fileMessage->hide();

    c.logLabel = new QLabel(tr("&Log:"), &window);
    // The mnemonic in the label moves the focus to its buddy, so the selector must exist by now.
    c.logLabel->setBuddy(c.logSelector);
    // Named by its label, not by the log it shows (which is its value).
    c.logSelector->setAccessibleName(tr("Log"));

    c.legend = BuildLegend(window);
    return c;
}

} // namespace HVX::LogViewer::App
