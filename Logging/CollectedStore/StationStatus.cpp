#include "Logging/CollectedStore/StationStatus.h"

#include <libpq-fe.h>

#include <algorithm>

#include "Logging/CollectedStore/BinaryField.h"

namespace HVX::Logging::CollectedStore {

std::int64_t StationStatus::SilentFor() const
{
    const std::int64_t heard = std::max(lastEntryReceived.value_or(INT64_MIN), heartbeatReceived.value_or(INT64_MIN));
    if (heard == INT64_MIN) return INT64_MAX;
    return now > heard ? now - heard : 0;
}

bool ReadStationStatus(StoreConnection& connection, const std::vector<std::string>& stations,
                       std::vector<StationStatus>& out, std::string& error)
{
    out.clear();
    if (connection.Native() == nullptr) {
        error = "the store: not connected";
        return false;
    }
    std::string filter;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        filter += i == 0 ? " WHERE station IN (" : ", ";
        filter += '$';
        filter += std::to_string(i + 1);
        values.push_back(stations[i].c_str());
    }
    if (!filter.empty()) filter += ")";
    const std::string sql =
        "WITH e AS (SELECT station, max(stamp) AS last_stamp, max(received) AS last_received FROM hvx_entries" + filter +
        " GROUP BY station), h AS (SELECT DISTINCT ON (station) station, sent, received, entries_sent, entries_lost, "
        "backlog FROM hvx_heartbeats" + filter +
        " ORDER BY station, received DESC) SELECT coalesce(e.station, h.station), e.last_stamp, e.last_received, "
        "h.sent, h.received, h.entries_sent, h.entries_lost, h.backlog, now() FROM e FULL JOIN h ON e.station = "
        "h.station ORDER BY 1";
    PGresult* result = PQexecParams(connection.Native(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 1);
    if (result == nullptr || PQresultStatus(result) != PGRES_TUPLES_OK || PQnfields(result) != 9) {
        std::string message = result != nullptr ? PQresultErrorMessage(result) : connection.LastError();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        error = "the store: cannot read the stations: " + message;
        PQclear(result);
        return false;
    }
    const int rows = PQntuples(result);
    for (int r = 0; r < rows; ++r) {
        StationStatus s;
        if (PQgetisnull(result, r, 0) != 0) continue;
        s.station.assign(PQgetvalue(result, r, 0), static_cast<std::size_t>(PQgetlength(result, r, 0)));
        const auto stamp = [&](int column, std::optional<std::int64_t>& value) {
            std::int64_t v = 0;
            if (PQgetisnull(result, r, column) == 0 && ReadTimestamp(PQgetvalue(result, r, column), PQgetlength(result, r, column), v))
                value = v;
        };
        const auto count = [&](int column, std::int64_t& value) {
            if (PQgetisnull(result, r, column) == 0) ReadInt8(PQgetvalue(result, r, column), PQgetlength(result, r, column), value);
        };
        stamp(1, s.lastEntry);
        stamp(2, s.lastEntryReceived);
        stamp(3, s.heartbeatSent);
        stamp(4, s.heartbeatReceived);
        count(5, s.entriesSent);
        count(6, s.entriesLost);
        count(7, s.backlog);
        std::optional<std::int64_t> now;
        stamp(8, now);
        s.now = now.value_or(0);
        out.push_back(std::move(s));
    }
    PQclear(result);
    return true;
}

} // namespace HVX::Logging::CollectedStore
