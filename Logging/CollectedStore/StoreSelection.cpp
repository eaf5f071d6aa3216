#include "Logging/CollectedStore/StoreSelection.h"

namespace HVX::Logging::CollectedStore {

namespace {

// "$n", the n-th parameter.
std::string Placeholder(std::size_t n)
{
    std::string text = std::to_string(n);
    text.insert(text.begin(), '$');
    return text;
}

// "column IN ($k, ...)" for values, each one a parameter.
void InList(StoreQuery& query, std::string_view column, const std::vector<std::string>& values, std::string& where)
{
    where += where.empty() ? " WHERE " : " AND ";
    where += column;
    where += " IN (";
    for (std::size_t i = 0; i < values.size(); ++i) {
        query.params.push_back(values[i]);
        if (i != 0) where += ", ";
        where += Placeholder(query.params.size());
    }
    where += ")";
}

void Bound(StoreQuery& query, std::string_view comparison, std::int64_t micros, std::string& where)
{
    query.params.push_back(std::to_string(micros));
    where += where.empty() ? " WHERE " : " AND ";
    where += "stamp ";
    where += comparison;
    where += " timestamptz 'epoch' + ";
    where += Placeholder(query.params.size());
    where += "::bigint * interval '1 microsecond'";
}

} // namespace

StoreQuery EntryQuery(const StoreSelection& selection)
{
    StoreQuery query;
    std::string where;
    if (!selection.stations.empty()) InList(query, "station", selection.stations, where);
    if (!selection.logs.empty()) InList(query, "log", selection.logs, where);
    if (selection.since) Bound(query, ">=", *selection.since, where);
    if (selection.until) Bound(query, "<=", *selection.until, where);
    if (!selection.types.empty()) {
        std::vector<std::string> types;
        for (const std::uint32_t type : selection.types) types.push_back(std::to_string(type));
        // The column is a signed integer: a type number above 2^31 is kept as its bit pattern.
        InList(query, "(type::bigint & 4294967295)", types, where);
    }
    // Entries of one log in one microsecond go by their place in the log's writes (seq; rows
    // sent without one after them, by arrival). That count wraps at 2^32: the reader puts a
    // microsecond whose counts straddle the wrap back in order (StoreEntries).
    query.sql = "SELECT station, log, stamp, type, thread, indent, text, seq FROM hvx_entries" + where +
                " ORDER BY stamp, station, log, seq, received, entry_id";
    return query;
}

bool IsStoreLogName(std::string_view name)
{
    return name == "main" || name == "remote" || name == "utility";
}

std::string_view LogDisplayName(std::string_view storeLog)
{
    if (storeLog == "main") return "Tavrin";
    if (storeLog == "remote") return "TavrinRemote";
    if (storeLog == "utility") return "Utility";
    return storeLog;
}

} // namespace HVX::Logging::CollectedStore
