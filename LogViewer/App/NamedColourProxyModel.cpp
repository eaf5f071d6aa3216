#include "LogViewer/App/NamedColourProxyModel.h"

#include <QBrush>

#include <algorithm>
#include <cmath>

namespace HVX::LogViewer::App {

QColor NamedColourProxyModel::ColourOf(Model::LoggingTableViewController::NamedColour colour)
{
    using C = Model::LoggingTableViewController::NamedColour;
    switch (colour) {
    case C::Black: return QColor(0, 0, 0);
    case C::Gray: return QColor(0x6e, 0x6e, 0x6e);
    case C::LightGray: return QColor(0x3a, 0x3a, 0x3a); // on the light red of a search mark
    case C::Yellow: return QColor(255, 255, 0);
    case C::Red: return QColor(0xb0, 0x00, 0x00);
    }
    return {};
}

namespace {

double Luminance(const QColor& c)
{
    // The weights below apply to linear light, so the sRGB curve is undone for each channel first;
    // black gives 0 and white 1.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

QColor NamedColourProxyModel::BackgroundColourOf(Model::LoggingTableViewController::NamedColour colour)
{
    // Red as a background is the search mark: light, so that text on it stays readable.
    if (colour == Model::LoggingTableViewController::NamedColour::Red) return QColor(0xff, 0x8a, 0x8a);
    return ColourOf(colour);
}

double NamedColourProxyModel::Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The order of a and b does not matter, and the 0.05 keeps the divisor above zero: black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

QVariant Painted(const QVariant& value, int role)
{
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) &&
        value.canConvert<Model::LoggingTableViewController::NamedColour>() && value.isValid()) {
        const auto colour = value.value<Model::LoggingTableViewController::NamedColour>();
        return QBrush(role == Qt::BackgroundRole ? NamedColourProxyModel::BackgroundColourOf(colour)
                                                 : NamedColourProxyModel::ColourOf(colour));
    }
    return value;
}

} // namespace

QVariant NamedColourProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::AccessibleDescriptionRole) return MarkDescription(index);
    if (role == Qt::DecorationRole) return Decoration(index);
    if (role == Qt::DisplayRole) return LeftToRight(index, QIdentityProxyModel::data(index, role));
    return Highlighted(index, Painted(QIdentityProxyModel::data(index, role), role), role);
}

QColor NamedColourProxyModel::TextColourOn(const QColor& background)
{
    // Black or white, whichever stands out more; one of them always reaches 4.5:1.
    const QColor black(0, 0, 0), white(255, 255, 255);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

QVariant NamedColourProxyModel::Highlighted(const QModelIndex& index, const QVariant& painted, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole) return painted;
    const QVariant highlight = QIdentityProxyModel::data(index, Model::LoggingTableViewController::kHighlightRole);
    if (!highlight.isValid()) return painted;
    // The search mark stays on top: it is what the user looks for now.
    using C = Model::LoggingTableViewController::NamedColour;
    const QVariant background = QIdentityProxyModel::data(index, Qt::BackgroundRole);
    if (background.isValid() && background.value<C>() == C::Red) return painted;
    const QColor colour(highlight.toString());
    if (!colour.isValid()) return painted;
    return QBrush(role == Qt::BackgroundRole ? colour : TextColourOn(colour));
}

QVariant NamedColourProxyModel::Decoration(const QModelIndex& index) const
{
    // A marked entry: a blue swatch in front of its first cell, on each of its rows.
    if (index.column() == 0 && QIdentityProxyModel::data(index, Model::LoggingTableViewController::kMarkedRole).toBool())
        return MarkColour();
    return QVariant();
}

QVariant NamedColourProxyModel::MarkDescription(const QModelIndex& index) const
{
    // The search marks in words, for those who do not see the colours.
    QVariant search = SearchMarkDescription(index);
    if (!QIdentityProxyModel::data(index, Model::LoggingTableViewController::kMarkedRole).toBool()) return search;
    return search.isValid() ? QVariant(tr("marked, %1").arg(search.toString())) : QVariant(tr("marked"));
}

QVariant NamedColourProxyModel::SearchMarkDescription(const QModelIndex& index) const
{
    using C = Model::LoggingTableViewController::NamedColour;
    const QVariant background = QIdentityProxyModel::data(index, Qt::BackgroundRole);
    if (background.isValid() && background.value<C>() == C::Red) return tr("matches the search");
    const QVariant text = QIdentityProxyModel::data(index, Qt::ForegroundRole);
    if (text.isValid() && text.value<C>() == C::Red) return tr("thread matches the search");
    return QVariant();
}

QVariant NamedColourProxyModel::LeftToRight(const QModelIndex& index, const QVariant& value) const
{
    // Times, thread ids and numbers read left to right in Latin digits in every locale: numbers
    // as text (a view would write them in the locale's digits), the fields isolated as
    // left-to-right text (in a right-to-left window "date time" would read "time date").
    const int type = value.typeId();
    if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong || type == QMetaType::ULongLong)
        return QString(QChar(0x2066) + value.toString() + QChar(0x2069));
    if (type != QMetaType::QString) return value;
    const auto* controller = qobject_cast<const Model::LoggingTableViewController*>(sourceModel());
    if (controller == nullptr || index.column() >= controller->ColumnIdentifiers().size()) return value;
    const QString& id = controller->ColumnIdentifiers()[index.column()];
    if (id != QLatin1StringView(Model::LineOfLogging::kTime) && id != QLatin1StringView(Model::LineOfLogging::kThreadId)) return value;
    return QString(QChar(0x2066) + value.toString() + QChar(0x2069));
}

void NamedColourProxyModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    if (sourceModel() == nullptr || !index.isValid()) {
        for (QModelRoleData& roleData : roleDataSpan) roleData.clearData();
        return;
    }
    sourceModel()->multiData(mapToSource(index), roleDataSpan);
    for (QModelRoleData& roleData : roleDataSpan) {
        if (roleData.role() == Qt::AccessibleDescriptionRole) roleData.setData(MarkDescription(index));
        else if (roleData.role() == Qt::DisplayRole) roleData.setData(LeftToRight(index, roleData.data()));
        else if (roleData.role() == Qt::DecorationRole) roleData.setData(Decoration(index));
        else roleData.setData(Highlighted(index, Painted(roleData.data(), roleData.role()), roleData.role()));
    }
}

} // namespace HVX::LogViewer::App
