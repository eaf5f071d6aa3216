/*
 * Wraps items into lines, with Arrange doing the work for both measuring and placing.
 * heightForWidth runs it without moving anything and setGeometry runs it for real, so the height
 * promised and the one used agree. Items that are empty, such as hidden widgets, take no room and
 * no spacing.
 */
#include "LogViewer/App/FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace HVX::LogViewer::App {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_Spacing(spacing) {}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_Items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_Items.size() ? m_Items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_Items.size() ? m_Items.takeAt(index) : nullptr;
}

int FlowLayout::ItemSpacing() const
{
    if (m_Spacing >= 0) return m_Spacing;
    const QWidget* parent = parentWidget();
    return parent != nullptr ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent) : 6;
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: every other one can go to a line of its own.
    QSize size;
    for (const QLayoutItem* item : m_Items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_Items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    width += std::max(0, shown - 1) * ItemSpacing();
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int spacing = ItemSpacing();
    const bool rightToLeft = parentWidget() != nullptr && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_Items) {
        if (item->isEmpty()) continue;
        // An item wider than the area is cut to its width, but not below its own minimum.
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), item->sizeHint().height())).expandedTo(item->minimumSize());
        // The first item of a line is placed even when too wide, or an empty line would come
        // before it. With width 200, spacing 6 and items of 90, the second spans 96 to 186 and the
        // third, ending at 282, wraps.
        if (x > area.x() && x + hint.width() > area.x() + area.width()) {
            x = area.x();
            y += lineHeight + spacing;
            lineHeight = 0;
        }
        if (place) {
            QRect at(QPoint(x, y), hint);
            // Mirrors the place within the area: at width 200, x 96 and item width 90 the left
            // edge becomes 200 - 96 - 90 = 14.
            if (rightToLeft) at.moveLeft(area.x() + area.width() - (x - area.x()) - hint.width());
            item->setGeometry(at);
        }
        x += hint.width() + spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The top margin is already counted, because y started below it.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace HVX::LogViewer::App
