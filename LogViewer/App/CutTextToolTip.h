#pragma once

#include <QObject>

class QAbstractItemView;

namespace HVX::LogViewer::App {

// Shows the whole text of a cell whose column is too narrow for it, when the pointer rests on
// it (a long entry is otherwise cut off at the edge of the table). Cells whose text fits show
// no tip. Installs itself on the view's viewport; view is not owned and must outlive it.
class CutTextToolTip final : public QObject {
public:
    explicit CutTextToolTip(QAbstractItemView& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& m_View;
};

} // namespace HVX::LogViewer::App
