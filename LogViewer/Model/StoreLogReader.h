#pragma once

#include "LogViewer/Model/BackgroundWork.h"
#include "LogViewer/Model/StoreLogReading.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace HVX::LogViewer::Model {

// Reads a station's logs from the store (ReadStoreLogs) on a thread of its own, so that the
// window stays responsive however long the store takes; Cancel stops the read, the store
// ending the statement it runs. Made and used on one thread, whose event loop hears finished.
class StoreLogReader : public QObject {
    Q_OBJECT

public:
    explicit StoreLogReader(QObject* parent = nullptr);
    // Cancels a read still running and waits a moment for it (see BackgroundWork).
    ~StoreLogReader() override;

    // Starts reading request; false when a read runs already.
    bool Start(StoreRequest request);
    // Stops the read; finished follows with cancelled set (or with what was read, when the read
    // ended first).
    void Cancel();
    bool IsRunning() const { return m_Work.IsRunning(); }
    const StoreRequest& Request() const { return m_Request; }
    // The entries read so far by the running read.
    std::uint64_t EntriesRead() const;
    // After finished: what was read (empty after a failure or a cancel).
    FileLogs TakeLogs();

signals:
    // ok false: error says why; cancelled: the read was stopped by Cancel.
    void finished(bool ok, bool cancelled, const QString& error);

private:
    struct Read; // what the thread shares with this object
    void Finish();

    StoreRequest m_Request;
    std::shared_ptr<Read> m_Read;
    // A cancel that reaches the server before the statement it meant has begun is lost there:
    // it is sent again until the read ends.
    QTimer m_CancelAgain;
    FileLogs m_Logs;
    BackgroundWork m_Work{*this}; // last: it goes first, while the rest is still there
};

} // namespace HVX::LogViewer::Model
