#include "LogViewer/App/CutTextToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace HVX::LogViewer::App {
namespace {

// The tip as rich text, so that it wraps instead of running off the screen; a long run
// without blanks (a path, a hex dump) gets a break opportunity every so often too.
QString WrappingTip(const QString& text)
{
    constexpr int kLongestRun = 64;
    QString broken;
    broken.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestRun) {
            broken += QChar(0x200B); // zero-width space
            run = 1;
        }
        broken += c;
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + broken.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

CutTextToolTip::CutTextToolTip(QAbstractItemView& view) : QObject(&view), m_View(view)
{
    m_View.viewport()->installEventFilter(this);
}

bool CutTextToolTip::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the view is being destroyed its viewport still sends events here,
    // and the view must not be asked anything then.
    if (event->type() != QEvent::ToolTip || watched != m_View.viewport()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_View.indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    const QRect cell = m_View.visualRect(index);
    // The room the cell's delegate leaves for the text, inside its margins.
    const int margin = m_View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_View) + 1;
    if (text.isEmpty() || m_View.fontMetrics().horizontalAdvance(text) <= cell.width() - 2 * margin) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(help->globalPos(), WrappingTip(text), m_View.viewport(), cell);
    return true;
}

} // namespace HVX::LogViewer::App
