#include "TavrinConsole/ScaledImageView.h"

#include <QPainter>

namespace HVX::TavrinConsole {

ScaledImageView::ScaledImageView(QWidget* parent) : QWidget(parent)
{
    // Small enough that the window fits a small screen with large text; the image scales.
    setMinimumSize(48, 24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScaledImageView::SetImage(const QImage& image)
{
    m_Image = image;
    // Only queues a repaint; images set in quick succession may be painted once.
    update();
}

void ScaledImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_Image.isNull()) return;
    // A 200x100 image in a 300x300 widget becomes 300x150, drawn from y = 75.
    const QSize size = m_Image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_Image);
}

} // namespace HVX::TavrinConsole
