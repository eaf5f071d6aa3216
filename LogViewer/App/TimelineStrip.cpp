#include "LogViewer/App/TimelineStrip.h"

#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace HVX::LogViewer {
namespace {

constexpr int kBucketWidth = 2;

} // namespace

TimelineStrip::TimelineStrip(LoggingTableViewController& controller, QWidget* parent)
    : QWidget(parent), m_Controller(controller)
{
    setMinimumHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Entries over time; click to jump there"));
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
    for (auto& c : m_Counts) c.assign(static_cast<std::size_t>(buckets), 0);
    m_Highest = 0;
    const int rows = m_Controller.rowCount();
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool any = false;
    for (int r = 0; r < rows; ++r) {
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
    for (int r = 0; r < rows; ++r) {
        const std::int64_t t = m_Controller.TimeOfRow(r);
        if (t <= 0) continue;
        const auto b = static_cast<std::size_t>(static_cast<double>(t - m_Start) / static_cast<double>(m_Span) * buckets);
        const std::size_t bucket = std::min<std::size_t>(b, static_cast<std::size_t>(buckets - 1));
        if (m_FirstRow[bucket] < 0) m_FirstRow[bucket] = r;
        const int type = m_Controller.TypeOfRow(r);
        const std::size_t cls = type == 1 ? 0 : type == 2 ? 1 : 2;
        m_Highest = std::max(m_Highest, m_Counts[0][bucket] + m_Counts[1][bucket] + m_Counts[2][bucket] + 1);
        ++m_Counts[cls][bucket];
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
    painter.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
    if (m_Highest == 0) return;
    using C = LoggingTableViewController::NamedColour;
    // Type 1 in its row yellow, type 2 black, the rest gray, as the rows are drawn.
    const QColor colours[3] = {NamedColourProxyModel::ColourOf(C::Yellow).darker(110),
                               NamedColourProxyModel::ColourOf(C::Black),
                               NamedColourProxyModel::ColourOf(C::Gray)};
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

} // namespace HVX::LogViewer
