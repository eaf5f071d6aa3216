#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace HVX::LogViewer::Model {
class LoggingTableViewController;
}

namespace HVX::LogViewer::App {

// A strip above the table: the entries shown (not their lines) counted per time bucket (as many buckets as fit the
// width, at least 2 pixels each), stacked by type in the rows' colours, with the range the
// table shows outlined. A click asks to show the first row of its bucket. From the keyboard,
// Left and Right (Home, End) move between the buckets that hold entries and Return (or Space)
// asks for the chosen one; the chosen bucket's time range and counts by type are its text (the
// accessible description and the tool tip). controller is not owned and must outlive the strip.
class TimelineStrip final : public QWidget {
    Q_OBJECT

public:
    explicit TimelineStrip(Model::LoggingTableViewController& controller, QWidget* parent = nullptr);

    // Counts the rows again (after the rows changed).
    void Recount();
    // Recount once the events waiting now are handled, so that the table is drawn first.
    void ScheduleRecount();
    // The rows the table shows, for the outline.
    void SetVisibleRows(int first, int last);
    int VisibleFirst() const { return m_VisibleFirst; }
    int VisibleLast() const { return m_VisibleLast; }
    // The buckets: first row of each (-1 when empty), and the entries' counts by type class
    // (type 1, type 2, others).
    int BucketCount() const { return static_cast<int>(m_FirstRow.size()); }
    int FirstRowOfBucket(int bucket) const;
    int BucketAt(int x) const;
    // The bucket the keyboard is on (-1: none yet), and its text: time range and counts by type.
    int CurrentBucket() const { return m_Current; }
    QString BucketText(int bucket) const;
    // The bars' colours by type class, and the strip's background; each bar reaches 3:1 against it.
    static QColor BarColour(int typeClass);
    static QColor Background() { return QColor(0xf4, 0xf4, 0xf4); }

    QSize sizeHint() const override { return {400, 28}; }

signals:
    void rowChosen(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    Model::LoggingTableViewController& m_Controller;
    std::int64_t m_Start = 0;
    std::int64_t m_Span = 1;
    std::vector<int> m_FirstRow;
    std::vector<std::uint32_t> m_Counts[3];
    std::uint32_t m_Highest = 0;
    int m_VisibleFirst = -1;
    int m_VisibleLast = -1;
    bool m_RecountScheduled = false;
    int m_Current = -1;
    void SetCurrent(int bucket);
    // The nearest bucket with entries from bucket on in direction step (+1, -1); -1 when none.
    int BucketWithEntries(int bucket, int step) const;
    QElapsedTimer m_LastCount;
};

} // namespace HVX::LogViewer::App
