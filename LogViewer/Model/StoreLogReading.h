#pragma once

// The viewer's side of the fleet's store: the stations it knows, and a station's logs read into
// rows as files are (each log named with its station, which All shows in its source column).

#include "LogViewer/Model/LogFileReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace HVX::LogViewer {

struct StationSeen {
    QString station;
    QDateTime lastSeen; // when the store last heard from it (an entry or a heartbeat); invalid: never
};

// The stations of the store at connection (a libpq connection string), by name. False with
// error set when the store cannot be read.
bool ListStoreStations(const QString& connection, std::vector<StationSeen>& out, QString& error);

struct StoreRequest {
    QString connection;
    QString station;
    QStringList logs;              // "main", "remote", "utility"
    std::optional<QDateTime> since; // inclusive
    std::optional<QDateTime> until; // inclusive
};

// Appends one log per requested log that has entries in the range (an empty one too, so that
// the choice shows). False with error set when the store cannot be read.
bool ReadStoreLogs(const StoreRequest& request, FileLogs& out, QString& error);

} // namespace HVX::LogViewer
