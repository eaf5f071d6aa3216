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

HVX::Util::Result<std::vector<StationStatus>> ReadStationStatus(StoreConnection& connection,
                                                                const std::vector<std::string>& stations)
{
    if (connection.Native() == nullptr) return HVX::Util::Failure::Because("the store", "not connected");
    // Walked station by station along the indexes (the store's table may hold billions of
    // rows): the names by skipping from one to the next, each one's newest entry of each log by
    // its (station, log, stamp) index, its last heartbeat by (station, received).
    std::string named;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        named += i == 0 ? "" : ", ";
        named += '$';
        named += std::to_string(i + 1);
        values.push_back(stations[i].c_str());
    }
    std::string sql;
    if (stations.empty()) {
        sql = "WITH RECURSIVE walk(station) AS ((SELECT station FROM hvx_entries ORDER BY station LIMIT 1) UNION ALL "
              "SELECT (SELECT e.station FROM hvx_entries e WHERE e.station > walk.station ORDER BY e.station LIMIT 1) "
              "FROM walk WHERE walk.station IS NOT NULL), "
              "beats(station) AS ((SELECT station FROM hvx_heartbeats ORDER BY station LIMIT 1) UNION ALL "
              "SELECT (SELECT h.station FROM hvx_heartbeats h WHERE h.station > beats.station ORDER BY h.station "
              "LIMIT 1) FROM beats WHERE beats.station IS NOT NULL), "
              "names AS (SELECT station FROM walk WHERE station IS NOT NULL "
              "UNION SELECT station FROM beats WHERE station IS NOT NULL) ";
    } else {
        sql = "WITH names AS (SELECT DISTINCT station FROM unnest(ARRAY[" + named + "]::text[]) AS v(station)) ";
    }
    // Each log's newest entry is looked for among the last day's partitions first: the index of
    // every day's partition would be searched for it otherwise, and a store kept for a month
    // has thirty of them. Only a log with nothing in the last day is searched in all; what the
    // first search finds is the newest there is, as every other stamp is older than a day.
    std::string newest;
    for (const char* log : {"main", "remote", "utility"}) {
        std::string of = "FROM hvx_entries e WHERE e.station = n.station AND e.log = '";
        of.append(log).append("'");
        if (!newest.empty()) newest += " UNION ALL ";
        newest.append("(SELECT stamp, received FROM ((SELECT stamp, received ").append(of);
        newest.append(" AND e.stamp >= now() - interval '1 day' ORDER BY stamp DESC LIMIT 1) UNION ALL (SELECT stamp, received ");
        newest.append(of).append(" ORDER BY stamp DESC LIMIT 1)) AS either LIMIT 1)");
    }
    sql += "SELECT n.station, last.stamp, last.received, beat.sent, beat.received, beat.entries_sent, beat.entries_lost, "
           "beat.backlog, now() FROM names n "
           "LEFT JOIN LATERAL (SELECT max(stamp) AS stamp, max(received) AS received FROM (" +
           newest + ") AS newest) AS last ON true "
                    "LEFT JOIN LATERAL (SELECT sent, received, entries_sent, entries_lost, backlog FROM hvx_heartbeats h "
                    "WHERE h.station = n.station ORDER BY received DESC LIMIT 1) AS beat ON true "
                    "WHERE last.stamp IS NOT NULL OR beat.received IS NOT NULL ORDER BY n.station";
    PGresult* result = PQexecParams(connection.Native(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 1);
    if (result == nullptr || PQresultStatus(result) != PGRES_TUPLES_OK || PQnfields(result) != 9) {
        std::string message = result != nullptr ? PQresultErrorMessage(result) : connection.LastError();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        PQclear(result);
        return HVX::Util::Failure::Because("the store: cannot read the stations", message);
    }
    std::vector<StationStatus> out;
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
    return out;
}

} // namespace HVX::Logging::CollectedStore
