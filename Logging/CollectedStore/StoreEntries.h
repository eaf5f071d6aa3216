#pragma once

// The entries a selection takes from the store, read through a server-side cursor a batch at a
// time (memory stays at about a batch however many rows match), each handed out with its
// formatted line(s) exactly as the station's read-out writes them (local time of this process),
// its station and its log's name. A row without thread and indent is the forwarder's marker of
// entries lost on the station: it is no entry, and is handed over as a lost-entries report.
// Any other row that is not an entry (a NULL, a value of the wrong type) is counted and skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Logging/CollectedStore/StoreConnection.h"
#include "Logging/CollectedStore/StoreSelection.h"
#include "Logging/LogFiles/EntryCursor.h"

struct pg_result;

namespace HVX::Logging::CollectedStore {

class StoreEntries : public HVX::Logging::LogFiles::EntrySource {
public:
    // connection must stay open and outlive this reader, and serve no other query meanwhile.
    StoreEntries(StoreConnection& connection, StoreSelection selection);
    ~StoreEntries() override; // ends the read's transaction
    StoreEntries(const StoreEntries&) = delete;
    StoreEntries& operator=(const StoreEntries&) = delete;

    // The next entry, false at the end or on a failure (see Failure). Its views stay valid
    // until the next call.
    bool Next(HVX::Logging::LogFiles::Entry& entry) override;

    // Empty unless the query or the connection failed ("the store: ...").
    const std::string& Failure() const { return m_Failure; }
    std::uint64_t Entries() const { return m_Entries; }
    std::uint64_t BadRows() const { return m_BadRows; }
    // The markers of lost entries met so far: how many, and the first few as
    // "STATION LOG: TEXT" (the text as the station's forwarder wrote it).
    std::uint64_t LostMarkers() const { return m_LostMarkers; }
    const std::vector<std::string>& FirstLostMarkers() const { return m_FirstLostMarkers; }

private:
    [[nodiscard]] bool Start();
    [[nodiscard]] bool Fetch();
    [[nodiscard]] bool Command(const char* sql);
    void Fail(const std::string& what);
    void Finish();
    // Whether rows a and b of the batch are of one log's one microsecond.
    bool SameMicrosecond(int a, int b) const;
    // The order the batch's rows are handed out in: the server's, but for a microsecond whose
    // write counts straddle their wrap (one that runs past the batch's end is taken as it is).
    void PutWrappedCountsInOrder();

    StoreConnection& m_Connection;
    StoreSelection m_Selection;
    bool m_Started = false;
    bool m_Open = false; // the transaction and its cursor
    bool m_Done = false;
    pg_result* m_Batch = nullptr;
    int m_Row = 0;
    int m_Rows = 0;
    int m_FetchRows = 1000;
    std::vector<int> m_Order;
    std::string m_Line;
    std::string m_Failure;
    std::uint64_t m_Entries = 0;
    std::uint64_t m_BadRows = 0;
    std::uint64_t m_LostMarkers = 0;
    std::vector<std::string> m_FirstLostMarkers;
};

} // namespace HVX::Logging::CollectedStore
