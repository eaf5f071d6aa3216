#pragma once

#include "LogViewer/Model/GivenKeys.h"

#include <QString>

#include <map>
#include <optional>

class QSettings;

namespace HVX::LogViewer::App {

// Which keys a file was opened with, so that opening it again (Open, Open Recent, a drop, a
// later run) reads it with them. A settings file is remembered in the viewer's settings by its
// path; typed key halves are kept in this object only, for this run: written to the settings
// they would lie in a file in the clear, and the settings file that holds a site's key is
// the place for keeping it. settings is not owned and must outlive this object. Main thread
// only.
class FileKeyMemory {
public:
    explicit FileKeyMemory(QSettings& settings);

    // The keys remembered for the file at path (made absolute), if any.
    std::optional<Model::GivenKeys> For(const QString& path) const;
    // Remembers keys for path; false when the settings file could not be written (the keys
    // then hold for this run only).
    bool Remember(const QString& path, const Model::GivenKeys& keys);

private:
    QSettings& m_Settings;
    std::map<QString, Model::GivenKeys> m_ThisRun;
};

} // namespace HVX::LogViewer::App
