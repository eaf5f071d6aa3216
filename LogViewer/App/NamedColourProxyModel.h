#pragma once

#include <QColor>
#include <QIdentityProxyModel>

#include "LogViewer/Model/LoggingTableViewController.h"

namespace HVX::LogViewer {

// Shows the table controller's rows with real colours: the named colours of its background
// and foreground roles become the platform's colours (gray is white level 0.5, light gray
// 2/3). Everything else passes through unchanged.
class NamedColourProxyModel final : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static QColor ColourOf(LoggingTableViewController::NamedColour colour);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace HVX::LogViewer
