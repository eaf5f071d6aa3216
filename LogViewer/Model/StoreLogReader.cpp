/*
 * Runs ReadStoreLogs through m_Work and passes on its outcome. Both sides share one Read object:
 * the work fills logs, error and ok, which Finish looks at afterwards, while control serves both
 * during the read. TakeLogs belongs between finished and the next Start, which drops logs not yet
 * taken.
 */
#include "LogViewer/Model/StoreLogReader.h"

namespace HVX::LogViewer::Model {

namespace {

// A copy whose texts share nothing with the request's, for the reading thread.
StoreRequest Unshared(const StoreRequest& request)
{
    // QString shares its buffer between plain copies; building from characters and length
    // allocates a new one.
    const auto copy = [](const QString& text) { return QString(text.constData(), text.size()); };
    StoreRequest own;
    own.connection = copy(request.connection);
    own.station = copy(request.station);
    for (const QString& log : request.logs) own.logs << copy(log);
    own.since = request.since;
    own.until = request.until;
    return own;
}

} // namespace

struct StoreLogReader::Read {
    StoreReadControl control;
    FileLogs logs;
    QString error;
    bool ok = false;
};

StoreLogReader::StoreLogReader(QObject* parent) : QObject(parent)
{
    // After Cancel the request is repeated every half second until Finish stops the timer.
    m_CancelAgain.setInterval(500);
    connect(&m_CancelAgain, &QTimer::timeout, this, [this] {
        if (m_Read) m_Read->control.Cancel();
    });
}

StoreLogReader::~StoreLogReader()
{
    if (m_Read) m_Read->control.Cancel();
}

bool StoreLogReader::Start(StoreRequest request)
{
    if (m_Work.IsRunning()) return false;
    m_Request = std::move(request);
    m_Logs = FileLogs{};
    auto read = std::make_shared<Read>();
    // The work owns what it touches: it may outlive this object (see BackgroundWork).
    const bool started = m_Work.Start(
        [read, request = Unshared(m_Request)] {
            read->ok = ReadStoreLogs(request, read->logs, read->error, &read->control);
        },
        [this] { Finish(); });
    if (!started) return false;
    m_Read = std::move(read);
    return true;
}

void StoreLogReader::Cancel()
{
    if (!m_Work.IsRunning() || !m_Read) return;
    m_Read->control.Cancel();
    m_CancelAgain.start();
}

std::uint64_t StoreLogReader::EntriesRead() const
{
    return m_Read ? m_Read->control.Entries() : 0;
}

FileLogs StoreLogReader::TakeLogs()
{
    return std::move(m_Logs);
}

void StoreLogReader::Finish()
{
    m_CancelAgain.stop();
    // A read that completed despite a late cancel counts as a success, and its logs are kept.
    const bool cancelled = m_Read->control.Cancelled() && !m_Read->ok;
    if (m_Read->ok) m_Logs = std::move(m_Read->logs);
    // A copy, so the text stays valid if a slot causes m_Read to be replaced during the signal.
    const QString error = m_Read->error;
    emit finished(m_Read->ok, cancelled, error);
}

} // namespace HVX::LogViewer::Model
