/*
 * Lists the stations a store has heard from and reads one station's logs into rows, each over a
 * connection opened for that call. A cancel works in two ways: a flag checked between entries and
 * logs, and a request to the server through the canceller that Attached keeps in the control while
 * statements may run. Cancel can come from another thread, so m_Mutex guards the canceller
 * pointer. Failures are checked against the flag first, so that a cancelled read reports
 * kCancelled and not the store's error.
 */
#include "LogViewer/Model/StoreLogReading.h"

#include "Logging/CollectedStore/QueryCanceller.h"
#include "Logging/CollectedStore/StationStatus.h"
#include "Logging/CollectedStore/StoreConnection.h"
#include "Logging/CollectedStore/StoreEntries.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace HVX::LogViewer::Model {

namespace {

namespace store = HVX::Logging::CollectedStore;

std::int64_t Micros(const QDateTime& time)
{
    // The store's times are in microseconds, QDateTime's in milliseconds.
    return time.toMSecsSinceEpoch() * 1000;
}

const QString kCancelled = QStringLiteral("reading the store was cancelled");

// Detaches the control from the connection whichever way the read ends.
class Attached {
public:
    // The control is optional; without one there is nothing to attach and the read cannot be
    // cancelled.
    Attached(StoreReadControl* control, const store::StoreConnection& connection) : m_Control(control)
    {
        if (m_Control != nullptr) m_Control->Attach(connection);
    }
    ~Attached()
    {
        if (m_Control != nullptr) m_Control->Detach();
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    StoreReadControl* m_Control;
};

} // namespace

StoreReadControl::StoreReadControl() = default;
StoreReadControl::~StoreReadControl() = default;

void StoreReadControl::Cancel()
{
    // Set before the canceller is looked for, so a cancel that comes before Attach still ends the
    // read at its next check.
    m_Cancelled.store(true, std::memory_order_release);
    std::shared_ptr<const store::QueryCanceller> canceller;
    {
        const std::lock_guard<std::mutex> hold(m_Mutex);
        // Taking a reference under the lock and sending after it lets Detach run meanwhile without
        // destroying the canceller in use.
        canceller = m_Canceller;
    }
    if (!canceller) return;
    // A request that cannot be sent leaves the flag, which ends the read at its next entry.
    const auto send = [canceller] {
        std::string error;
        (void)canceller->Cancel(error);
    };
    try {
        // Sent from a thread of its own so that the caller does not wait for the server. The
        // lambda holds its own reference, so it may outlive this control. If no thread can be had,
        // the caller sends it and waits.
        std::thread(send).detach();
    } catch (const std::system_error&) {
        send();
    }
}

void StoreReadControl::Attach(const store::StoreConnection& connection)
{
    // Built before the lock is taken, which keeps a concurrent Cancel from waiting on it.
    auto canceller = std::make_shared<const store::QueryCanceller>(connection);
    const std::lock_guard<std::mutex> hold(m_Mutex);
    m_Canceller = std::move(canceller);
}

void StoreReadControl::Detach()
{
    const std::lock_guard<std::mutex> hold(m_Mutex);
    m_Canceller.reset();
}

bool ListStoreStations(const QString& connection, std::vector<StationSeen>& out, QString& error,
                       StoreReadControl* control)
{
    out.clear();
    store::StoreConnection conn;
    HVX::Util::Status opened = conn.Open(connection.toStdString());
    std::optional<HVX::Util::Result<std::vector<store::StationStatus>>> stations;
    if (opened) {
        // Attached only around the query; the block's end detaches before the outcome is judged.
        const Attached attached(control, conn);
        stations.emplace(store::ReadStationStatus(conn, {}));
    }
    // Comes first, so a cancel wins even over a list that arrived whole. The check of opened must
    // precede the use of stations, which is empty when the connection failed.
    if (control != nullptr && control->Cancelled()) {
        error = kCancelled;
        return false;
    }
    if (!opened) {
        error = QString::fromStdString(opened.Describe());
        return false;
    }
    if (!*stations) {
        error = QString::fromStdString(stations->GetFailure().Describe());
        return false;
    }
    for (const store::StationStatus& s : **stations) {
        StationSeen seen;
        seen.station = QString::fromStdString(s.station);
        // The later of the two times, with INT64_MIN standing for a missing one. With no entry and
        // a heartbeat at 5000000 microseconds, lastSeen becomes 5000 milliseconds; with neither,
        // it is not set.
        const std::int64_t heard = std::max(s.lastEntryReceived.value_or(INT64_MIN), s.heartbeatReceived.value_or(INT64_MIN));
        if (heard != INT64_MIN) seen.lastSeen = QDateTime::fromMSecsSinceEpoch(heard / 1000);
        out.push_back(std::move(seen));
    }
    return true;
}

// Adds to out without clearing it, and a failure at the third log leaves the first two there.
// Callers should keep out only on true, as StoreLogReader does.
bool ReadStoreLogs(const StoreRequest& request, FileLogs& out, QString& error, StoreReadControl* control)
{
    const auto cancelled = [control, &error] {
        if (control == nullptr || !control->Cancelled()) return false;
        error = kCancelled;
        return true;
    };
    store::StoreConnection conn;
    if (const HVX::Util::Status opened = conn.Open(request.connection.toStdString()); !opened) {
        if (!cancelled()) error = QString::fromStdString(opened.Describe());
        return false;
    }
    // Declared after conn, so it is destroyed first and the control lets go of the canceller
    // before the connection goes.
    const Attached attached(control, conn);
    for (const QString& log : request.logs) {
        if (cancelled()) return false;
        store::StoreSelection selection;
        selection.stations = {request.station.toStdString()};
        selection.logs = {log.toStdString()};
        if (request.since) selection.since = Micros(*request.since);
        // Reaches to the last microsecond of the given millisecond: an until of 12 milliseconds
        // becomes 12999 microseconds.
        if (request.until) selection.until = Micros(*request.until) + 999;
        store::StoreEntries entries(conn, selection);
        LogRows rows;
        for (HVX::Logging::LogFiles::Entry entry; entries.Next(entry);) {
            if (control != nullptr) {
                // Only leaves the loop; the check after it sets the error and returns.
                if (control->Cancelled()) break;
                control->CountEntry();
            }
            // Each line of the entry a row; the further ones go with the first.
            std::size_t from = 0;
            bool first = true;
            // "a\nb" gives the rows a and b, the second marked as a continuation. A feed at the
            // very end adds no empty row, a blank line in the middle does, and an entry without
            // text gives no row at all.
            while (from < entry.lines.size()) {
                std::size_t feed = entry.lines.find('\n', from);
                if (feed == std::string_view::npos) feed = entry.lines.size();
                rows.AppendLine(entry.lines.substr(from, feed - from), entry.timeStamp, !first);
                first = false;
                from = feed + 1;
            }
        }
        // A cancelled statement fails; that is the cancel, not a fault of the store.
        if (cancelled()) return false;
        // Next returns false both at the end and on a failure; this tells them apart.
        if (!entries.Failure().empty()) {
            error = QString::fromStdString(entries.Failure());
            return false;
        }
        const QString name =
            request.station + u' ' + QString::fromUtf8(std::string(store::LogDisplayName(log.toStdString())).c_str());
        // Bad rows do not fail the read; they are reported beside the logs that were read.
        if (entries.BadRows() > 0)
            out.problems << name + QStringLiteral(": %1 rows that are no entries left out").arg(entries.BadRows());
        for (const std::string& marker : entries.FirstLostMarkers())
            out.problems << QStringLiteral("lost on the station: ") + QString::fromStdString(marker);
        rows.Shrink();
        out.logs.push_back(std::move(rows));
        while (out.stations.size() < out.names.size()) out.stations << QString();
        // Stations and names are matched by index. The padding before this gives earlier names
        // without a station an empty one: with two names and no stations, two blanks go in and
        // this station lands at index 2, beside its name.
        out.stations << request.station;
        out.names << name;
    }
    return true;
}

} // namespace HVX::LogViewer::Model
