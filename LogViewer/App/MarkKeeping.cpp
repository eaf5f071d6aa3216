/*
 * Moves one log's marks between the controller and the settings: Show selects the log and loads
 * its list, and Toggle writes the changed list back under the same key, so Show has to come first.
 */
#include "LogViewer/App/MarkKeeping.h"

#include "LogViewer/Model/LoggingTableViewController.h"

#include <QCryptographicHash>
#include <QSettings>

namespace HVX::LogViewer::App {

MarkKeeping::MarkKeeping(Model::LoggingTableViewController& controller, QSettings& settings)
    : m_Controller(controller), m_Settings(settings)
{
}

QString MarkKeeping::Key() const
{
    // Paths hold the settings' group separator and can be long: a digest names the list.
    return QStringLiteral("marks/") +
           QString::fromLatin1(QCryptographicHash::hash(m_Identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void MarkKeeping::Show(const QString& identity)
{
    // Set before Key() is called, which hashes it.
    m_Identity = identity;
    m_Controller.SetMarks(m_Settings.value(Key()).toStringList());
}

bool MarkKeeping::Toggle(int row)
{
    const bool marked = m_Controller.ToggleMark(row);
    if (m_Controller.HasMarks())
        m_Settings.setValue(Key(), m_Controller.Marks());
    else
        m_Settings.remove(Key());
    // Writes to the file now, so that the status read next covers this change.
    m_Settings.sync();
    m_Saved = m_Settings.status() == QSettings::NoError;
    return marked;
}

} // namespace HVX::LogViewer::App
