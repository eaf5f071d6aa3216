#pragma once

#include <QLayout>
#include <QList>

namespace HVX::LogViewer::App {

// Lays its items out left to right (right to left in a right-to-left layout) and starts a new
// line where the next one would not fit, so that a row of commands fits a narrow window or
// large text. Owns its items, as every QLayout does.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_Items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures); returns the height they take.
    int Arrange(const QRect& rect, bool place) const;
    int ItemSpacing() const;

    QList<QLayoutItem*> m_Items;
    int m_Spacing;
};

} // namespace HVX::LogViewer::App
