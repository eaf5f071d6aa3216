#pragma once

// The viewer's side of the fleet's store: the stations it knows, and a station's logs read into
// rows as files are (each log named with its station, which All shows in its source column).

#include "LogViewer/Model/LogFileReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace HVX::Logging::CollectedStore {
class QueryCanceller;
class StoreConnection;
} // namespace HVX::Logging::CollectedStore

namespace HVX::LogViewer::Model {

// What a read of the store on one thread shares with the thread that follows it: how far it
// got, and a way to stop it.
class StoreReadControl {
public:
    StoreReadControl();
    ~StoreReadControl();
    StoreReadControl(const StoreReadControl&) = delete;
    StoreReadControl& operator=(const StoreReadControl&) = delete;

    // Any thread, without waiting: the read stops at its next entry, and a statement the store
    // runs for it (the query of a large range, one waiting for a lock) is cancelled on the
    // server (the request goes from a thread of its own, being a connection of its own).
    void Cancel();
    bool Cancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    // Any thread: the entries read so far.
    std::uint64_t Entries() const { return m_Entries.load(std::memory_order_relaxed); }

    // The reader's side: connection (open) serves the read until Detach.
    void Attach(const HVX::Logging::CollectedStore::StoreConnection& connection);
    void Detach();
    void CountEntry() { m_Entries.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_Cancelled{false};
    std::atomic<std::uint64_t> m_Entries{0};
    std::mutex m_Mutex; // guards m_Canceller between the reader and Cancel
    std::shared_ptr<const HVX::Logging::CollectedStore::QueryCanceller> m_Canceller;
};

struct StationSeen {
    QString station;
    QDateTime lastSeen; // when the store last heard from it (an entry or a heartbeat); invalid: never
};

// The stations of the store at connection (a libpq connection string), by name. False with
// error set when the store cannot be read or control (may be null) was cancelled.
bool ListStoreStations(const QString& connection, std::vector<StationSeen>& out, QString& error,
                       StoreReadControl* control = nullptr);

struct StoreRequest {
    QString connection;
    QString station;
    QStringList logs;               // "main", "remote", "utility"
    std::optional<QDateTime> since; // inclusive
    std::optional<QDateTime> until; // inclusive
};

// Appends one log per requested log that has entries in the range (an empty one too, so that
// the choice shows). False with error set when the store cannot be read, or when control
// (may be null) was cancelled: then control->Cancelled() holds and out is to be dropped.
bool ReadStoreLogs(const StoreRequest& request, FileLogs& out, QString& error, StoreReadControl* control = nullptr);

} // namespace HVX::LogViewer::Model
