#include "LogViewer/App/TimelineStrip.h"

#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace HVX::LogViewer::App {
namespace {

constexpr int kBucketWidth = 2;

} // namespace

TimelineStrip::TimelineStrip(Model::LoggingTableViewController& controller, QWidget* parent)
    : QWidget(parent), m_Controller(controller)
{
    setMinimumHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(tr("Entries over time; click to jump there"));
    setAccessibleName(tr("Timeline"));
    setAccessibleDescription(tr("Entries over time: Left and Right choose a time, Return shows its first entry"));
}

QColor TimelineStrip::BarColour(int typeClass)
{
    // Type 1 a dark gold (the rows' yellow is too light to see on the strip), type 2 black, the
    // rest gray, as the rows are drawn.
    switch (typeClass) {
    case 0: return QColor(0x8a, 0x6d, 0x00);
    case 1: return NamedColourProxyModel::ColourOf(Model::LoggingTableViewController::NamedColour::Black);
    default: return NamedColourProxyModel::ColourOf(Model::LoggingTableViewController::NamedColour::Gray);
    }
}

QString TimelineStrip::BucketText(int bucket) const
{
    if (bucket < 0 || bucket >= BucketCount()) return QString();
    const auto b = static_cast<std::size_t>(bucket);
    const double share = static_cast<double>(m_Span) / BucketCount();
    const auto from = m_Start + static_cast<std::int64_t>(share * bucket);
    const auto to = m_Start + static_cast<std::int64_t>(share * (bucket + 1));
    // The stamps as the table shows them, so that the text reads like the rows it leads to.
    const auto stamp = [](std::int64_t micros) {
        return QDateTime::fromMSecsSinceEpoch(micros / 1000).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    };
    const int total = static_cast<int>(m_Counts[0][b] + m_Counts[1][b] + m_Counts[2][b]);
    const QString counts = total == 1 ? tr("%n entry", nullptr, total) : tr("%n entries", nullptr, total);
    return tr("%1 to %2: %3 (type 1: %4, type 2: %5, other types: %6)")
        .arg(stamp(from), stamp(to), counts)
        .arg(m_Counts[0][b])
        .arg(m_Counts[1][b])
        .arg(m_Counts[2][b]);
}

int TimelineStrip::BucketWithEntries(int bucket, int step) const
{
    for (int b = bucket; b >= 0 && b < BucketCount(); b += step)
        if (m_FirstRow[static_cast<std::size_t>(b)] >= 0) return b;
    return -1;
}

void TimelineStrip::SetCurrent(int bucket)
{
    if (bucket < 0) return;
    m_Current = bucket;
    const QString text = BucketText(bucket);
    setAccessibleDescription(text); // tells assistive technology, which reads it out
    setToolTip(text);
    update();
}

void TimelineStrip::keyPressEvent(QKeyEvent* event)
{
    const int current = m_Current >= 0 ? m_Current : BucketWithEntries(0, 1);
    switch (event->key()) {
    case Qt::Key_Left: SetCurrent(BucketWithEntries(current - 1, -1)); return;
    case Qt::Key_Right: SetCurrent(BucketWithEntries(current + 1, 1)); return;
    case Qt::Key_Home: SetCurrent(BucketWithEntries(0, 1)); return;
    case Qt::Key_End: SetCurrent(BucketWithEntries(BucketCount() - 1, -1)); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const int row = FirstRowOfBucket(current); row >= 0) emit rowChosen(row);
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void TimelineStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Start where the table is.
    if (m_Current < 0 || m_Current >= BucketCount()) {
        int start = -1;
        for (int b = 0; b < BucketCount() && m_VisibleFirst >= 0; ++b)
            if (m_FirstRow[static_cast<std::size_t>(b)] >= 0 && m_FirstRow[static_cast<std::size_t>(b)] <= m_VisibleFirst) start = b;
        SetCurrent(start >= 0 ? start : BucketWithEntries(0, 1));
    }
    update();
}

void TimelineStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool TimelineStrip::event(QEvent* event)
{
    // The pointer's bucket as the tool tip: the same text the keyboard gets.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = BucketText(BucketAt(help->pos().x()));
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void TimelineStrip::ScheduleRecount()
{
    if (m_RecountScheduled) return;
    m_RecountScheduled = true;
    // While following, rows change every step: counting a large log at most once a second
    // keeps the table smooth.
    constexpr qint64 kLeastGapMs = 1000;
    const qint64 since = m_LastCount.isValid() ? m_LastCount.elapsed() : kLeastGapMs;
    const int delay = m_Controller.rowCount() < 100000 ? 0 : static_cast<int>(std::max<qint64>(0, kLeastGapMs - since));
    QTimer::singleShot(delay, this, [this] {
        if (m_RecountScheduled) Recount();
    });
}

void TimelineStrip::Recount()
{
    m_RecountScheduled = false;
    m_LastCount.start();
    const int buckets = std::max(1, width() / kBucketWidth);
    m_FirstRow.assign(static_cast<std::size_t>(buckets), -1);
    if (m_Current >= buckets) m_Current = -1;
    for (auto& c : m_Counts) c.assign(static_cast<std::size_t>(buckets), 0);
    m_Highest = 0;
    const int rows = m_Controller.rowCount();
    // Rows read from their file cost a read each: a large file is counted from an even sample
    // (each counting for the rows up to the next), so that the strip never holds up the window.
    constexpr int kMostSampled = 20000;
    const int step = m_Controller.RowsReadFromFile() && rows > kMostSampled ? rows / kMostSampled : 1;
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool any = false;
    for (int r = 0; r < rows; r += step) {
        const std::int64_t t = m_Controller.TimeOfRow(r);
        if (t <= 0) continue;
        low = any ? std::min(low, t) : t;
        high = any ? std::max(high, t) : t;
        any = true;
    }
    if (!any) {
        update();
        return;
    }
    m_Start = low;
    // The newest entry falls past the end and is clamped into the last bucket; a span one
    // longer would leave it short of the end by a share that grows as the entries close up.
    m_Span = std::max<std::int64_t>(high - low, 1);
    for (int r = 0; r < rows; r += step) {
        // Entries are counted, not lines: an entry's further lines have its stamp and type.
        if (!m_Controller.RowStartsEntry(r)) continue;
        const std::int64_t t = m_Controller.TimeOfRow(r);
        if (t <= 0) continue;
        const auto b = static_cast<std::size_t>(static_cast<double>(t - m_Start) / static_cast<double>(m_Span) * buckets);
        const std::size_t bucket = std::min<std::size_t>(b, static_cast<std::size_t>(buckets - 1));
        if (m_FirstRow[bucket] < 0) m_FirstRow[bucket] = r;
        const int type = m_Controller.TypeOfRow(r);
        const std::size_t cls = type == 1 ? 0 : type == 2 ? 1
                                                          : 2;
        const auto weight = static_cast<std::uint32_t>(std::min(step, rows - r));
        m_Highest = std::max(m_Highest, m_Counts[0][bucket] + m_Counts[1][bucket] + m_Counts[2][bucket] + weight);
        m_Counts[cls][bucket] += weight;
    }
    update();
}

void TimelineStrip::SetVisibleRows(int first, int last)
{
    if (first == m_VisibleFirst && last == m_VisibleLast) return;
    m_VisibleFirst = first;
    m_VisibleLast = last;
    update();
}

int TimelineStrip::FirstRowOfBucket(int bucket) const
{
    if (bucket < 0 || bucket >= BucketCount()) return -1;
    // An empty bucket leads to the next one that has rows.
    for (int b = bucket; b < BucketCount(); ++b)
        if (m_FirstRow[static_cast<std::size_t>(b)] >= 0) return m_FirstRow[static_cast<std::size_t>(b)];
    return -1;
}

int TimelineStrip::BucketAt(int x) const
{
    if (BucketCount() == 0) return -1;
    return std::clamp(x / kBucketWidth, 0, BucketCount() - 1);
}

void TimelineStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background());
    if (m_Highest == 0) return;
    const QColor colours[3] = {BarColour(0), BarColour(1), BarColour(2)};
    // The outline of what the table shows goes underneath, so that it neither hides nor tints
    // the entries in its first and last buckets.
    int firstVisibleBucket = -1;
    int lastVisibleBucket = -1;
    for (int b = 0; b < BucketCount(); ++b) {
        const int first = m_FirstRow[static_cast<std::size_t>(b)];
        if (first >= 0 && m_VisibleFirst >= 0 && first <= m_VisibleLast) {
            if (firstVisibleBucket < 0 || first <= m_VisibleFirst) firstVisibleBucket = b;
            lastVisibleBucket = b;
        }
    }
    if (firstVisibleBucket >= 0) {
        const QRect shown(firstVisibleBucket * kBucketWidth, 0, (lastVisibleBucket - firstVisibleBucket + 1) * kBucketWidth,
                          height() - 1);
        painter.fillRect(shown, QColor(0x1a, 0x5f, 0xb4, 40));
        painter.setPen(QPen(QColor(0x1a, 0x5f, 0xb4), 1));
        painter.drawRect(shown);
    }
    const int h = height() - 2;
    for (int b = 0; b < BucketCount(); ++b) {
        int y = height() - 1;
        for (int cls = 2; cls >= 0; --cls) {
            const std::uint32_t n = m_Counts[cls][static_cast<std::size_t>(b)];
            if (n == 0) continue;
            const int bar = std::max(1, static_cast<int>(static_cast<double>(n) / m_Highest * h));
            painter.fillRect(b * kBucketWidth, y - bar, kBucketWidth, bar, colours[cls]);
            y -= bar;
        }
    }
    // The keyboard's bucket: a mark under the strip, where the bars never reach.
    if (hasFocus() && m_Current >= 0) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRect(m_Current * kBucketWidth - 2, 1, kBucketWidth + 4, height() - 2));
    }
}

void TimelineStrip::mousePressEvent(QMouseEvent* event)
{
    const int row = FirstRowOfBucket(BucketAt(static_cast<int>(event->position().x())));
    if (row >= 0) emit rowChosen(row);
}

void TimelineStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ScheduleRecount();
}

} // namespace HVX::LogViewer::App
