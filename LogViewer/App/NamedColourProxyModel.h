#pragma once

#include <QColor>
#include <QIdentityProxyModel>

#include "LogViewer/Model/LoggingTableViewController.h"

namespace HVX::LogViewer::App {

// Shows the table controller's rows with real colours: the named colours of its background
// and foreground roles become colours chosen so that every text and background pair a row
// can have is readable (a contrast of at least 4.5:1): yellow and black as named, gray a
// darker gray, the search mark a light red with black or dark gray ("light gray") text, and
// red text a dark red. Rows without a background are drawn on kBase. Everything else passes
// through unchanged, except that a cell's accessible description tells its search mark in words
// and that times, thread ids and numbers are shown left to right in Latin digits.
class NamedColourProxyModel final : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The colour of a named text colour, and of a named background.
    static QColor ColourOf(Model::LoggingTableViewController::NamedColour colour);
    static QColor BackgroundColourOf(Model::LoggingTableViewController::NamedColour colour);
    // The table's own background, under rows that draw none.
    static QColor Base() { return QColor(255, 255, 255); }
    // The swatch of a marked entry.
    static QColor MarkColour() { return QColor(0x1f, 0x4e, 0xc8); }
    // The text colour on a highlight rule's background: black or white, by contrast.
    static QColor TextColourOn(const QColor& background);
    // The contrast ratio of two colours (WCAG 2: relative luminances, lighter + 0.05 over
    // darker + 0.05).
    static double Contrast(const QColor& a, const QColor& b);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Passes the whole request on, so that the controller answers a cell's roles in one go.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

private:
    QVariant MarkDescription(const QModelIndex& index) const;
    QVariant SearchMarkDescription(const QModelIndex& index) const;
    QVariant Decoration(const QModelIndex& index) const;
    // A user's highlight over the colours painted for the row, where one applies.
    QVariant Highlighted(const QModelIndex& index, const QVariant& painted, int role) const;
    QVariant LeftToRight(const QModelIndex& index, const QVariant& value) const;
};

} // namespace HVX::LogViewer::App
