#include "LogViewer/Model/StoreLogReading.h"

#include "Logging/CollectedStore/StationStatus.h"
#include "Logging/CollectedStore/StoreConnection.h"
#include "Logging/CollectedStore/StoreEntries.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace HVX::LogViewer {

namespace {

namespace store = HVX::Logging::CollectedStore;

std::int64_t Micros(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

} // namespace

bool ListStoreStations(const QString& connection, std::vector<StationSeen>& out, QString& error)
{
    out.clear();
    store::StoreConnection conn;
    if (const HVX::Util::Status opened = conn.Open(connection.toStdString()); !opened) {
        error = QString::fromStdString(opened.Describe());
        return false;
    }
    const HVX::Util::Result<std::vector<store::StationStatus>> stations = store::ReadStationStatus(conn, {});
    if (!stations) {
        error = QString::fromStdString(stations.GetFailure().Describe());
        return false;
    }
    for (const store::StationStatus& s : *stations) {
        StationSeen seen;
        seen.station = QString::fromStdString(s.station);
        const std::int64_t heard = std::max(s.lastEntryReceived.value_or(INT64_MIN), s.heartbeatReceived.value_or(INT64_MIN));
        if (heard != INT64_MIN) seen.lastSeen = QDateTime::fromMSecsSinceEpoch(heard / 1000);
        out.push_back(std::move(seen));
    }
    return true;
}

bool ReadStoreLogs(const StoreRequest& request, FileLogs& out, QString& error)
{
    store::StoreConnection conn;
    if (const HVX::Util::Status opened = conn.Open(request.connection.toStdString()); !opened) {
        error = QString::fromStdString(opened.Describe());
        return false;
    }
    for (const QString& log : request.logs) {
        store::StoreSelection selection;
        selection.stations = {request.station.toStdString()};
        selection.logs = {log.toStdString()};
        if (request.since) selection.since = Micros(*request.since);
        if (request.until) selection.until = Micros(*request.until) + 999;
        store::StoreEntries entries(conn, selection);
        LogRows rows;
        for (HVX::Logging::LogFiles::Entry entry; entries.Next(entry);) {
            // Each line of the entry a row; the further ones go with the first.
            std::size_t from = 0;
            bool first = true;
            while (from < entry.lines.size()) {
                std::size_t feed = entry.lines.find('\n', from);
                if (feed == std::string_view::npos) feed = entry.lines.size();
                rows.AppendLine(entry.lines.substr(from, feed - from), entry.timeStamp, !first);
                first = false;
                from = feed + 1;
            }
        }
        if (!entries.Failure().empty()) {
            error = QString::fromStdString(entries.Failure());
            return false;
        }
        const QString name =
            request.station + u' ' + QString::fromUtf8(std::string(store::LogDisplayName(log.toStdString())).c_str());
        if (entries.BadRows() > 0)
            out.problems << name + QStringLiteral(": %1 rows that are no entries left out").arg(entries.BadRows());
        for (const std::string& marker : entries.FirstLostMarkers())
            out.problems << QStringLiteral("lost on the station: ") + QString::fromStdString(marker);
        rows.Shrink();
        out.logs.push_back(std::move(rows));
        while (out.stations.size() < out.names.size()) out.stations << QString();
        out.stations << request.station;
        out.names << name;
    }
    return true;
}

} // namespace HVX::LogViewer
