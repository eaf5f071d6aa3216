#include "LogViewer/App/NamedColourProxyModel.h"

#include <QBrush>

namespace HVX::LogViewer {

QColor NamedColourProxyModel::ColourOf(LoggingTableViewController::NamedColour colour)
{
    using C = LoggingTableViewController::NamedColour;
    switch (colour) {
    case C::Black: return QColor::fromRgbF(0, 0, 0);
    case C::Gray: return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    case C::LightGray: return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
    case C::Yellow: return QColor::fromRgbF(1, 1, 0);
    case C::Red: return QColor::fromRgbF(1, 0, 0);
    }
    return {};
}

QVariant NamedColourProxyModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) &&
        value.canConvert<LoggingTableViewController::NamedColour>() && value.isValid())
        return QBrush(ColourOf(value.value<LoggingTableViewController::NamedColour>()));
    return value;
}

} // namespace HVX::LogViewer
