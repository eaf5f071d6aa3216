/*
 * Streams the selected rows out of a cursor inside a read-only transaction and turns them into
 * entries, one for each call. The first Next opens the transaction and declares the cursor; after
 * that Fetch replaces m_Batch whenever its rows are used up, puts m_Order right and picks the size
 * of the next batch. Reading stops once m_Done is set; a failed command or fetch also fills
 * m_Failure. Finish, called by Next after that or by the destructor, frees the batch and rolls
 * back.
 */
#include "Logging/CollectedStore/StoreEntries.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Logging/CollectedStore/BinaryField.h"
#include "Logging/LogFiles/EntryLine.h"

namespace HVX::Logging::CollectedStore {

namespace {

// A batch of about this many bytes of text: rows of a few hundred bytes come some thousands
// at a time, 64 KiB texts a few dozen.
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;
constexpr int kMinRows = 16;
constexpr int kMaxRows = 20000;
constexpr int kColumns = 8;      // the last, seq, may be NULL
constexpr int kEntryColumns = 7; // each NULL in these makes the row no entry
constexpr std::int64_t kHalfCount = std::int64_t{1} << 31;
constexpr std::uint64_t kFirstMarkers = 10;

} // namespace

StoreEntries::StoreEntries(StoreConnection& connection, StoreSelection selection)
    : m_Connection(connection), m_Selection(std::move(selection))
{
}

StoreEntries::~StoreEntries()
{
    Finish();
}

void StoreEntries::Fail(const std::string& what)
{
    // The first failure is kept: once a transaction is aborted, later commands fail with a message
    // that hides the cause.
    if (m_Failure.empty()) m_Failure = "the store: " + what + ": " + m_Connection.LastError();
    m_Done = true;
}

bool StoreEntries::Command(const char* sql)
{
    PGresult* result = PQexec(m_Connection.Native(), sql);
    const bool ok = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        if (result != nullptr && m_Failure.empty()) {
            std::string message = PQresultErrorMessage(result);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            m_Failure = "the store: " + std::string(sql) + ": " + message;
            m_Done = true;
        } else {
            Fail(sql);
        }
    }
    PQclear(result);
    return ok;
}

void StoreEntries::Finish()
{
    // PQclear accepts null and both members are reset here, so Next and the destructor can each
    // call this again.
    PQclear(m_Batch);
    m_Batch = nullptr;
    if (m_Open && m_Connection.Native() != nullptr) {
        // Read only: ending it any way loses nothing.
        PGresult* result = PQexec(m_Connection.Native(), "ROLLBACK");
        PQclear(result);
    }
    m_Open = false;
}

bool StoreEntries::Start()
{
    m_Started = true;
    if (m_Connection.Native() == nullptr) {
        m_Failure = "the store: not connected";
        m_Done = true;
        return false;
    }
    if (!Command("BEGIN TRANSACTION READ ONLY")) return false;
    // Set before the cursor is declared, so that Finish also rolls back when DECLARE fails. The
    // cursor exists only within this transaction.
    m_Open = true;
    const StoreQuery query = EntryQuery(m_Selection);
    const std::string declare = "DECLARE hvx_read NO SCROLL CURSOR FOR " + query.sql;
    std::vector<const char*> values;
    // These pointers lead into query.params, which must stay unchanged until PQexecParams returns.
    for (const std::string& param : query.params) values.push_back(param.c_str());
    PGresult* result = PQexecParams(m_Connection.Native(), declare.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const bool ok = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        std::string message = result != nullptr ? PQresultErrorMessage(result) : m_Connection.LastError();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        m_Failure = "the store: cannot select the entries: " + message;
        m_Done = true;
    }
    PQclear(result);
    return ok;
}

bool StoreEntries::Fetch()
{
    PQclear(m_Batch);
    m_Batch = nullptr;
    const std::string fetch = "FETCH FORWARD " + std::to_string(m_FetchRows) + " FROM hvx_read";
    // The final 1 asks for binary results, the form the Read functions in Next and the byte
    // comparison in SameMicrosecond work on.
    m_Batch = PQexecParams(m_Connection.Native(), fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
    if (m_Batch == nullptr || PQresultStatus(m_Batch) != PGRES_TUPLES_OK) {
        std::string message = m_Batch != nullptr ? PQresultErrorMessage(m_Batch) : m_Connection.LastError();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        if (m_Failure.empty()) m_Failure = "the store: cannot read the entries: " + message;
        m_Done = true;
        return false;
    }
    m_Rows = PQntuples(m_Batch);
    m_Row = 0;
    // An empty batch is the cursor's end: m_Done is set and m_Failure stays empty.
    if (m_Rows == 0 || PQnfields(m_Batch) != kColumns) {
        m_Done = true;
        return false;
    }
    PutWrappedCountsInOrder();
    // The next batch sized by this one's bytes.
    std::size_t bytes = 0;
    for (int r = 0; r < m_Rows; ++r) bytes += static_cast<std::size_t>(PQgetlength(m_Batch, r, 6)) + 64;
    const std::size_t perRow = std::max<std::size_t>(bytes / static_cast<std::size_t>(m_Rows), 1);
    // Texts of 300 bytes give 364 a row and 4194304 / 364 = 11522 rows; texts of 100 bytes would
    // give 25575 and are held to 20000. Texts of 1 MiB would give 3 and are raised to 16, so such
    // a batch exceeds kBatchBytes.
    m_FetchRows = static_cast<int>(std::clamp<std::size_t>(kBatchBytes / perRow, kMinRows, kMaxRows));
    return true;
}

bool StoreEntries::SameMicrosecond(int a, int b) const
{
    // Raw bytes suffice, as equal binary stamps are the same microsecond. A NULL has length 0 and
    // so equals an empty value.
    for (int c = 0; c < 3; ++c) { // station, log, stamp
        const int length = PQgetlength(m_Batch, a, c);
        if (length != PQgetlength(m_Batch, b, c) || std::memcmp(PQgetvalue(m_Batch, a, c), PQgetvalue(m_Batch, b, c),
                                                                static_cast<std::size_t>(length)) != 0)
            return false;
    }
    return true;
}

void StoreEntries::PutWrappedCountsInOrder()
{
    m_Order.resize(static_cast<std::size_t>(m_Rows));
    for (int r = 0; r < m_Rows; ++r) m_Order[static_cast<std::size_t>(r)] = r;
    const auto count = [this](int r, std::int64_t& value) {
        return !PQgetisnull(m_Batch, r, 7) && ReadInt8(PQgetvalue(m_Batch, r, 7), PQgetlength(m_Batch, r, 7), value);
    };
    // The server sorts a microsecond's counts as numbers: when they straddle the wrap, the
    // small ones (written after it) come first, a jump of more than half the count before the
    // large ones. Those go first; rows without a count stay last.
    for (int first = 0; first < m_Rows;) {
        int end = first + 1;
        while (end < m_Rows && SameMicrosecond(first, end)) ++end;
        std::int64_t previous = 0, value = 0;
        int counted = first, split = -1;
        // Stops at the first row without a count; the server sorts NULLs last, so counted ends the
        // part that may be rotated.
        for (; counted < end && count(counted, value); ++counted) {
            // The first row has no predecessor: measured against the initial 0, a lone count of
            // 4294967295 would look like a jump.
            if (counted > first && value - previous > kHalfCount && split < 0) split = counted;
            previous = value;
        }
        // Counts 2, 3, 4294967294, 4294967295 split at the third row, and the rotation hands them
        // out as 4294967294, 4294967295, 2, 3. Only m_Order changes; the batch itself stays as
        // fetched.
        if (split > first)
            std::rotate(m_Order.begin() + first, m_Order.begin() + split, m_Order.begin() + counted);
        first = end;
    }
}

bool StoreEntries::Next(HVX::Logging::LogFiles::Entry& entry)
{
    if (!m_Started && !Start()) return false;
    for (;;) {
        if (m_Done) {
            Finish();
            return false;
        }
        // A Fetch that brings nothing has set m_Done, so going round again ends in the branch
        // above.
        if (m_Row >= m_Rows && !Fetch()) continue;
        const int r = m_Order[static_cast<std::size_t>(m_Row++)];
        const auto value = [this, r](int column) { return PQgetvalue(m_Batch, r, column); };
        const auto length = [this, r](int column) { return PQgetlength(m_Batch, r, column); };
        const auto isNull = [this, r](int column) { return PQgetisnull(m_Batch, r, column) != 0; };
        // Must come before the NULL check below, which would count a marker among the bad rows.
        // The count goes on after the first ten, but their texts are no longer kept.
        if (isNull(4) && isNull(5) && !isNull(0) && !isNull(1) && !isNull(6)) {
            if (m_LostMarkers++ < kFirstMarkers)
                m_FirstLostMarkers.push_back(std::string(value(0), static_cast<std::size_t>(length(0))) + " " +
                                             std::string(value(1), static_cast<std::size_t>(length(1))) + ": " +
                                             std::string(value(6), static_cast<std::size_t>(length(6))));
            continue;
        }
        bool nulls = false;
        for (int c = 0; c < kEntryColumns; ++c) nulls = nulls || isNull(c);
        std::int64_t stamp = 0, thread = 0;
        std::int32_t type = 0, indent = 0;
        if (nulls || !ReadTimestamp(value(2), length(2), stamp) || !ReadInt4(value(3), length(3), type) ||
            !ReadInt8(value(4), length(4), thread) || !ReadInt4(value(5), length(5), indent)) {
            ++m_BadRows;
            continue;
        }
        const std::string_view text(value(6), static_cast<std::size_t>(length(6)));
        m_Line.clear();
        const std::size_t textAt = HVX::Logging::LogFiles::AppendEntryLine(
            m_Line, stamp, static_cast<std::uint32_t>(type), static_cast<std::uint64_t>(thread),
            indent < 0 ? 0u : static_cast<std::uint32_t>(indent), text);
        // These views point into m_Batch (source only when the log has no display name of its
        // own), which the next Fetch frees.
        entry.station = std::string_view(value(0), static_cast<std::size_t>(length(0)));
        entry.source = LogDisplayName(std::string_view(value(1), static_cast<std::size_t>(length(1))));
        entry.timeStamp = stamp;
        entry.type = static_cast<std::uint32_t>(type);
        entry.thread = static_cast<std::uint64_t>(thread);
        // Clamped because the field has 16 bits: -1 becomes 0 and 70000 becomes 65535, while the
        // formatted line was given 70000.
        entry.indent = static_cast<std::uint16_t>(std::clamp<std::int32_t>(indent, 0, 65535));
        entry.lines = m_Line;
        // Taken only after m_Line is complete, since appending may move its buffer. The next entry
        // overwrites it.
        entry.text = std::string_view(m_Line).substr(textAt, text.size());
        // The entry's ordinal in this read, from 0; markers and bad rows take no number.
        entry.offset = m_Entries;
        ++m_Entries;
        return true;
    }
}

} // namespace HVX::Logging::CollectedStore
