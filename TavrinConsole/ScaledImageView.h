#pragma once

// An image view that scales its image proportionally up or down to fit, centred.

#include <QImage>
#include <QWidget>

namespace HVX::TavrinConsole {

class ScaledImageView : public QWidget {
    Q_OBJECT

public:
    explicit ScaledImageView(QWidget* parent = nullptr);

    // A null image empties the view.
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_Image; }
    QSize sizeHint() const override { return {300, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Image;
};

} // namespace HVX::TavrinConsole
