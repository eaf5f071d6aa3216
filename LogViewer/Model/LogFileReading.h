#pragma once

#include "LogViewer/Model/LogRows.h"
#include "Logging/SegmentHeaders/KeyRing.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace HVX::LogViewer::Model {

// The logs read from files, each with the name the log selector shows, and what was wrong
// with what could still be read.
struct FileLogs {
    std::vector<LogRows> logs;
    QStringList names;
    QStringList stations; // each log's station where it was collected from one; may end early
    QStringList problems;
};

// Reads one log file, recognised by its content as hvx-log-cat does: formatted lines (a dump,
// a snapshot), enciphered output units (deciphered with the first known key that fits), or a
// zip archive, whose members become logs of their own. A file of formatted lines is indexed
// on a thread of its own (FileLineIndex) and its rows are read from it when shown: the rows
// start with what the first block held and grow with IndexStep of the table, also as the file
// grows; a unit file's rows point at its units,
// which are deciphered again whenever their text is read (searching such a view deciphers
// it). An archive member is held decompressed, and its rows point into it the same way. Appends to out; false, with error naming
// the file and the reason, when the file gives no log at all. Never changes the file.
bool ReadLogFile(const QString& path, FileLogs& out, QString& error);
// The same, trying keys (in their order) before the known ones for enciphered files and
// members.
bool ReadLogFile(const QString& path, const std::vector<HVX::Logging::Sources::KeyCandidate>& keys, FileLogs& out,
                 QString& error);

} // namespace HVX::LogViewer::Model
