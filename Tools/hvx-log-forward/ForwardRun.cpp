#include "Tools/hvx-log-forward/ForwardRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <syslog.h>
#include <system_error>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/RingFollower/RingFollower.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/KeyRotation.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/hvx-log-forward/BatchMessage.h"
#include "Tools/hvx-log-forward/ForwardCounters.h"
#include "Tools/hvx-log-forward/ForwardReports.h"
#include "Tools/hvx-log-forward/ForwardSettings.h"
#include "Tools/hvx-log-forward/ForwardState.h"
#include "Tools/hvx-log-forward/RelpSender.h"
#include "Tools/hvx-log-forward/SyslogMessage.h"
#include "Util/Failure.h"
#include "Util/SystemLog.h"
#include "Util/ToolShell.h"

#ifndef HVX_VERSION
#define HVX_VERSION "unknown"
#endif

namespace HVX::Tools::LogForward {
namespace {

using Clock = std::chrono::steady_clock;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::FollowBatch;
using HVX::Logging::MemoryLogger;
using HVX::Logging::RingFollower;
using HVX::Logging::RingGap;
using HVX::Logging::RingPosition;
using HVX::Logging::SharedMemoryLogger;
using SourceKeys = HVX::Logging::Sources::KeyRotation; // the keys of one followed log

constexpr auto IdleClose = std::chrono::seconds(1);
constexpr auto SaveInterval = std::chrono::milliseconds(200);
constexpr auto ReopenInterval = std::chrono::seconds(2);
constexpr auto FirstBackoff = std::chrono::milliseconds(500);
constexpr auto MaxBackoff = std::chrono::seconds(30);
constexpr auto UnknownKeyReportInterval = std::chrono::seconds(10);
// One window in flight and one acknowledged but not yet kept: what the man page promises a
// kill resends at most.
constexpr std::uint64_t UnsavedLimit = std::uint64_t{2} * RelpSender::Window;

// Where messages for people go: standard error, and the system log while following.
class Reporter {
public:
    Reporter(std::ostream& err, bool toSystemLog) : m_Err(err), m_SystemLog(toSystemLog)
    {
        if (m_SystemLog) HVX::Util::OpenSystemLogAsService("hvx-log-forward");
    }
    ~Reporter()
    {
        if (m_SystemLog) HVX::Util::CloseSystemLogAsService();
    }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
    // priority: LOG_ERR, LOG_WARNING, LOG_NOTICE or LOG_INFO.
    void Say(int priority, const std::string& text)
    {
        m_Err << "hvx-log-forward: " << text << std::endl;
        if (m_SystemLog) HVX::Util::WriteSystemLog(text, PriorityOf(priority));
    }

private:
    static HVX::Util::SystemLogPriority PriorityOf(int priority)
    {
        using HVX::Util::SystemLogPriority;
        switch (priority) {
        case LOG_WARNING: return SystemLogPriority::Warning;
        case LOG_NOTICE: return SystemLogPriority::Notice;
        case LOG_INFO: return SystemLogPriority::Info;
        default: return SystemLogPriority::Error;
        }
    }

    std::ostream& m_Err;
    bool m_SystemLog;
};

// A log opened through its source's opening function, whatever its logger type.
class OpenLog {
public:
    virtual ~OpenLog() = default;
    virtual const MemoryLogger& Logger() const = 0;
    virtual bool IsStillUnderItsName() const = 0;
};

template <class T>
class OpenLogOf : public OpenLog {
public:
    const MemoryLogger& Logger() const override { return m_Log.m_Logger; }
    bool IsStillUnderItsName() const override { return m_Log.DataSegment().IsStillUnderItsName(); }
    SharedMemoryLogger<T> m_Log;
};

struct Opened {
    std::unique_ptr<OpenLog> log;
    std::string name;
    std::string why; // when log is null: why it is not followed, if more is known than "missing"
};

// 0 when the segment of that name can be opened for reading and writing, as a log is, else why
// not (ENOENT: it is not there).
int SegmentOpenError(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// The log of a source, once its writers have made it. A reader that made it would own it (the
// forwarder runs as root from boot), and the product's writers, who could not open it, would
// write into private logs that nobody reads; so a missing log is waited for. Nor is a private
// log followed: one the shared log cannot be opened for is not even made.
template <class T, class OpenFunction>
Opened OpenMadeLog(const std::string& name, OpenFunction open)
{
    const std::string data = "Global\\" + name;
    for (const std::string& segment : {data, data + "Lk"}) {
        const int error = SegmentOpenError(segment);
        if (error == ENOENT) return {nullptr, name, ""};
        if (error != 0)
            return {nullptr, name, "the log \"" + segment + "\" exists but cannot be opened (" + std::generic_category().message(error) + ")"};
    }
    auto log = std::make_unique<OpenLogOf<T>>();
    // Only read: the product's logs belong to its user, and the forwarder (root) reads them.
    log->m_Log.SetUse(HVX::Logging::SharedMemoryLogger<T>::Use::Read);
    open(log->m_Log); // whether it attached shows in the logger
    if (!log->m_Log.m_Logger.IsAttached()) {
        // Neither log could be had: what the system said is told once, with the waiting.
        std::string why;
        for (const HVX::Util::Failure& failure : log->m_Log.OpenFailures()) {
            if (!why.empty()) why += "; ";
            why += failure.Describe();
        }
        return {nullptr, name, why};
    }
    if (log->m_Log.DataSegment().GetName() != data) return {nullptr, name, log->m_Log.FallbackNotice()};
    return {std::move(log), name, ""};
}

Opened OpenSource(Source source)
{
    std::string name;
    std::uint32_t count = 0, length = 0;
    switch (source) {
    case Source::Main: {
        // Opened without its disk settings: the snapshot schedule lives in the log's header,
        // and the forwarder's home (root's, under systemd) would switch off the writers' one.
        return OpenMadeLog<MemoryLogger>(HVX::Logging::Sources::ReadMainSourceSettings().name,
                                         [](auto& log) { OpenSharedMemLoggingForTavrinReader(log); });
    }
    case Source::Remote:
        HVX::Logging::TavrinRemote::GetMemoryConstants(name, count, length);
        return OpenMadeLog<EncryptedMemoryLogger>(
            name, [](auto& log) { static_cast<void>(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(log)); });
    case Source::Utility:
        HVX::Logging::Utility::GetMemoryConstants(name, count, length);
        return OpenMadeLog<EncryptedMemoryLogger>(
            name, [](auto& log) { static_cast<void>(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(log)); });
    }
    return {};
}

// The keys of an enciphered source, as its settings file sets them now; none for the main log.
std::unique_ptr<SourceKeys> KeysOf(Source source)
{
    switch (source) {
    case Source::Main: break;
    case Source::Remote:
        return std::make_unique<SourceKeys>(HVX::Logging::TavrinRemote::SettingsFilePath(),
                                            &HVX::Logging::TavrinRemote::ReadCipherSettings);
    case Source::Utility:
        return std::make_unique<SourceKeys>(HVX::Logging::Utility::SettingsFilePath(),
                                            &HVX::Logging::Utility::ReadCipherSettings);
    }
    return nullptr;
}

std::int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "-";
    return HeaderField(name, 255);
}

// One followed log and its own RELP session.
struct Follow {
    Source source;
    std::string sourceName;
    std::string logName;
    MessageHead head;
    Opened opened;
    std::unique_ptr<RingFollower> follower;
    std::unique_ptr<RelpSender> sender;

    RingPosition committed;            // acknowledged: kept in the state file
    std::deque<RingPosition> inFlight; // after each message sent, oldest first
    RingPosition lastSent;
    bool rewind = true; // the follower must start again at committed
    // Messages sent after the position last kept in the state file: what a kill would send
    // again. Bounded by UnsavedLimit, so that a state file that cannot be written (a full
    // disk) costs at most that many resends, not everything forwarded since.
    std::uint64_t unsavedSends = 0;

    bool unreachable = false; // the outage has been reported
    Clock::duration backoff = FirstBackoff;
    Clock::time_point nextConnect{};
    Clock::time_point nextOpen{};
    Clock::time_point nextNameCheck{};
    Clock::time_point lastActivity = Clock::now();
    bool reportedUnreadable = false;
    bool reportedBusy = false;
    bool failedOnce = false;     // --once: the collector could not be reached
    bool waitingForSlot = false; // the last read stopped before a slot its writer has not filled yet

    std::unique_ptr<SourceKeys> keys; // enciphered logs: from the first opening on
    std::uint64_t unknownUnsaid = 0;  // entries of no known key not yet reported
    bool unknownSaid = false;
    Clock::time_point nextUnknownReport{};

    LogCounters counters; // for the heartbeats and the metrics file
};

class Forwarder {
public:
    Forwarder(const Settings& settings, Reporter& reporter, ForwardState& state, PositionMap kept)
        : m_Settings(settings), m_Reporter(reporter), m_State(state), m_Kept(std::move(kept)),
          m_Reports(
              settings, [this](const std::string& message) { return SendHeartbeat(message); },
              [this](int priority, const std::string& text) { m_Reporter.Say(priority, text); })
    {
        const std::string host = settings.station.empty() ? HostName() : HeaderField(settings.station, 255);
        m_Head.facility = settings.facility;
        m_Head.host = host;
        for (const Source source : settings.logs) {
            auto f = std::make_unique<Follow>();
            f->source = source;
            f->sourceName = SourceName(source);
            f->head.facility = settings.facility;
            f->head.host = host;
            f->head.msgId = f->sourceName;
            f->head.severities = settings.severities;
            f->counters.log = f->sourceName;
            RelpTarget target{settings.host, settings.port, settings.tls, settings.caFile,
                              settings.certFile, settings.keyFile, settings.peerName,
                              static_cast<unsigned>(settings.answerTimeout.count())};
            f->sender = std::make_unique<RelpSender>(target);
            m_Follows.push_back(std::move(f));
        }
    }

    // One pass over every log; true when some log has more to read at once.
    bool Pass()
    {
        bool more = false;
        for (auto& f : m_Follows) more = Step(*f) || more;
        SaveIfDue(false);
        m_Reports.Due(Counters(), m_Head);
        return more;
    }

    // Closes every session cleanly (everything sent is then acknowledged) and keeps the state.
    bool Finish()
    {
        for (auto& f : m_Follows) {
            CloseSession(*f);
            SayUnknownKeys(*f, true);
        }
        const bool saved = SaveIfDue(true);
        m_Reports.Final(Counters(), m_Head);
        return saved;
    }

    // A log whose reading waits for a writer to fill a slot it reserved (given up on after a while).
    bool AnyWaitingForSlot() const
    {
        return std::any_of(m_Follows.begin(), m_Follows.end(), [](const auto& f) { return f->waitingForSlot; });
    }
    bool AnyUnreachable() const
    {
        return std::any_of(m_Follows.begin(), m_Follows.end(), [](const auto& f) { return f->failedOnce; });
    }
    // A log that is there but could not be opened (not one that is not made yet).
    bool AnyRefused() const
    {
        return std::any_of(m_Follows.begin(), m_Follows.end(),
                           [](const auto& f) { return !f->opened.log && !f->opened.why.empty(); });
    }
    bool StateFailed() const { return m_StateFailed; }

private:
    std::vector<LogCounters> Counters() const
    {
        std::vector<LogCounters> all;
        for (const auto& f : m_Follows) {
            LogCounters c = f->counters;
            c.up = f->sender->IsConnected();
            // The log's write count runs on past the acknowledged entry's; at most one ring is there.
            if (f->opened.log && f->opened.log->Logger().IsAttached()) {
                const MemoryLogger& logger = f->opened.log->Logger();
                const std::uint32_t writes = logger.GetWriteCount();
                const std::uint64_t behind = f->committed.m_Known ? std::uint32_t(writes - f->committed.m_Sequence) : writes;
                c.backlog = std::min<std::uint64_t>(behind, logger.GetRecordCount());
            }
            all.push_back(c);
        }
        return all;
    }

    // A heartbeat goes on the first log's session, which is opened for it when idle.
    bool SendHeartbeat(const std::string& message)
    {
        if (m_Follows.empty()) return false;
        Follow& f = *m_Follows.front();
        if (!EnsureConnected(f)) return false;
        if (!f.sender->Send(message)) {
            Broken(f);
            return false;
        }
        f.lastActivity = Clock::now();
        Sent(f, f.lastSent);
        return true;
    }

    bool EnsureOpen(Follow& f)
    {
        if (f.opened.log && f.opened.log->Logger().IsAttached()) return true;
        const auto now = Clock::now();
        if (now < f.nextOpen) return false;
        f.nextOpen = now + ReopenInterval;
        f.opened = OpenSource(f.source);
        if (!f.opened.log || !f.opened.log->Logger().IsAttached()) {
            if (!f.reportedUnreadable)
                m_Reporter.Say(LOG_WARNING, "the " + f.sourceName + " log \"" + f.opened.name + "\" cannot be read (" +
                                                (f.opened.why.empty() ? "missing, foreign or broken segment" : f.opened.why) +
                                                "); waiting for it");
            f.reportedUnreadable = true;
            return false;
        }
        if (f.reportedUnreadable) m_Reporter.Say(LOG_NOTICE, "the " + f.sourceName + " log \"" + f.opened.name + "\" can be read again");
        f.reportedUnreadable = false;
        f.logName = f.opened.name;
        // Kept when the log is opened anew: its new entries may still carry an earlier key.
        if (!f.keys) f.keys = KeysOf(f.source);
        f.head.appName = HeaderField(f.logName, 48);
        // A kept position counts only for the log it was taken in.
        const auto kept = m_Kept.find(f.sourceName);
        if (kept != m_Kept.end() && kept->second.logName == HeaderField(f.logName, 255))
            f.committed = kept->second.position;
        else
            f.committed = {};
        f.rewind = true;
        f.unsavedSends = 0;
        return true;
    }

    bool EnsureConnected(Follow& f)
    {
        if (f.sender->IsConnected()) return true;
        const auto now = Clock::now();
        if (now < f.nextConnect) return false;
        if (!f.sender->Connect()) {
            if (!f.unreachable)
                m_Reporter.Say(LOG_WARNING, Waits(f, "; retrying (every " + std::to_string(MaxBackoff.count()) + " s at most)"));
            f.unreachable = true;
            f.failedOnce = true;
            f.nextConnect = now + f.backoff;
            f.backoff = std::min<Clock::duration>(f.backoff * 2, MaxBackoff);
            return false;
        }
        if (f.unreachable)
            m_Reporter.Say(LOG_NOTICE, "the collector " + m_Settings.host + ":" + m_Settings.port +
                                           " is reachable again; the " + f.sourceName + " log goes on");
        f.unreachable = false;
        f.backoff = FirstBackoff;
        return true;
    }

    // Once the old log is read to its end: when its name now leads elsewhere (the log was
    // removed, and the next writer makes it anew), the old one is let go, so that the one
    // writers now use is opened and followed from its start. Looked at every ReopenInterval.
    bool MadeAnew(Follow& f)
    {
        const auto now = Clock::now();
        if (now < f.nextNameCheck) return false;
        f.nextNameCheck = now + ReopenInterval;
        if (f.opened.log->IsStillUnderItsName()) return false;
        CloseSession(f);
        m_Reporter.Say(LOG_WARNING, "the " + f.sourceName + " log \"" + f.logName +
                                        "\" was removed and made anew, or is being; following the new one");
        f.follower.reset(); // it reads the old log
        f.opened = {};
        m_Kept.erase(f.sourceName); // the kept position was taken in the old log
        f.nextOpen = {};
        return true;
    }

    // Sent messages that were not acknowledged are sent again from the committed position.
    void Rewind(Follow& f)
    {
        f.follower = std::make_unique<RingFollower>(f.opened.log->Logger(), f.committed);
        f.unsavedSends -= std::min<std::uint64_t>(f.unsavedSends, f.inFlight.size()); // they go again
        f.inFlight.clear();
        f.lastSent = f.committed;
        f.rewind = false;
    }

    static bool Blocked(const Follow& f) { return f.unsavedSends + 2 > UnsavedLimit; }

    void Sent(Follow& f, const RingPosition& after)
    {
        ++f.unsavedSends;
        f.inFlight.push_back(after);
        f.lastSent = after;
        // Window messages after it have been sent: this one has its answer.
        while (f.inFlight.size() > static_cast<std::size_t>(RelpSender::Window)) {
            f.committed = f.inFlight.front();
            f.inFlight.pop_front();
            ++m_Unsaved;
            f.counters.lastContact = NowMicros() / 1000000;
        }
    }

    // Why a log's entries wait, and what comes next: --once does not retry, its run ends.
    std::string Waits(const Follow& f, const std::string& retrying) const
    {
        return "the " + f.sourceName + " log waits: " + f.sender->LastError() +
               (m_Settings.once ? "; --once does not retry: the run ends, the entries stay in the log for the next run"
                                : retrying);
    }

    // Entries of no known key: the first at once, then how many more, at most every
    // UnknownKeyReportInterval (and at the end).
    void SayUnknownKeys(Follow& f, bool now)
    {
        if (f.unknownUnsaid == 0) return;
        const auto t = Clock::now();
        if (!now && t < f.nextUnknownReport) return;
        const std::uint64_t n = f.unknownUnsaid;
        m_Reporter.Say(LOG_WARNING, "the " + f.sourceName + " log: " + std::to_string(n) + (f.unknownSaid ? " more" : "") +
                                        (n == 1 ? " entry" : " entries") +
                                        " could not be deciphered with any known key (neither the one \"" + f.keys->IniPath() +
                                        "\" sets, nor an earlier one, nor the built-in one); sent with a marker in place of " +
                                        (n == 1 ? "its text" : "their texts"));
        f.unknownSaid = true;
        f.unknownUnsaid = 0;
        f.nextUnknownReport = t + UnknownKeyReportInterval;
    }

    // The text to send for an entry of the log: deciphered with whichever known key fits.
    std::string EntryText(Follow& f, const MemoryLogger& logger, const MemoryLogger::recordHeader* record,
                          Clock::time_point now)
    {
        if (!f.keys) return HVX::Logging::RecordText(logger, record);
        std::string text;
        if (f.keys->Decipher(logger.GetRecordLength(), record, now, text) == SourceKeys::Outcome::Unknown)
            ++f.unknownUnsaid;
        if (f.keys->TakeKeyChange())
            m_Reporter.Say(LOG_NOTICE, "the key of the " + f.sourceName + " log changed in \"" + f.keys->IniPath() +
                                           "\"; its entries are deciphered with the new key, and with the earlier ones "
                                           "where those fit");
        return text;
    }

    void Broken(Follow& f)
    {
        if (!f.unreachable)
            m_Reporter.Say(LOG_WARNING, Waits(f, "; retrying"));
        f.unreachable = true;
        f.failedOnce = true;
        f.nextConnect = Clock::now() + f.backoff;
        f.rewind = true;
    }

    void CloseSession(Follow& f)
    {
        if (!f.sender->IsConnected()) return;
        if (f.sender->Close()) {
            f.counters.lastContact = NowMicros() / 1000000;
            if (!(f.committed == f.lastSent)) ++m_Unsaved;
            f.committed = f.lastSent;
            f.inFlight.clear();
        } else {
            f.rewind = true; // not sure what arrived: send the window again
        }
    }

    bool Step(Follow& f)
    {
        if (!EnsureOpen(f)) return false;
        if (f.rewind && !f.sender->IsConnected() && Clock::now() < f.nextConnect) return false;
        if (f.rewind) Rewind(f);

        // Not further ahead of the kept position than a kill may resend; the gap message that may
        // come first needs room too.
        if (Blocked(f)) {
            if (f.sender->IsConnected() && Clock::now() - f.lastActivity > IdleClose) CloseSession(f);
            return !m_StateFailed; // a save of this pass makes room
        }
        const RingPosition before = f.follower->Position();
        FollowBatch batch = f.follower->ReadNew(static_cast<std::size_t>(
            std::min<std::uint64_t>(RelpSender::Window, UnsavedLimit - 1 - f.unsavedSends)));
        if (batch.m_Detached) {
            f.opened = {};
            return false;
        }
        if (batch.m_Busy) {
            if (!f.reportedBusy)
                m_Reporter.Say(LOG_WARNING, "the " + f.sourceName + " log \"" + f.logName +
                                                "\" stays locked (a writer did not finish); waiting");
            f.reportedBusy = true;
            return false;
        }
        f.reportedBusy = false;
        f.waitingForSlot = batch.m_Waiting;
        if (batch.Size() == 0 && batch.m_Lost == 0) {
            if (MadeAnew(f)) return false;
            // Nothing new: an idle session is closed, which makes everything sent on it safe.
            if (f.sender->IsConnected() && Clock::now() - f.lastActivity > IdleClose) CloseSession(f);
            // Slots found empty (a clear) still move the position.
            if (f.inFlight.empty() && !f.sender->IsConnected() && !(f.follower->Position() == f.committed) &&
                f.follower->Position().m_Known && !f.rewind) {
                f.committed = f.lastSent = f.follower->Position();
                ++m_Unsaved;
            }
            return false;
        }
        if (!EnsureConnected(f)) {
            f.rewind = true; // read again from the committed position once connected
            return false;
        }
        f.lastActivity = Clock::now();
        if (batch.m_Lost > 0) {
            const std::string marker =
                FormatGapMessage(f.head, f.logName, f.sourceName, NowMicros(), batch.m_Lost,
                                 batch.m_Gap == RingGap::Cleared, batch.m_Exact, batch.m_Sequence.empty() ? before.m_Sequence : batch.m_Sequence.front());
            if (!f.sender->Send(marker)) {
                Broken(f);
                return false;
            }
            m_Reporter.Say(LOG_WARNING, marker.substr(marker.find("] ") + 2));
            f.counters.lost += batch.m_Lost;
            Sent(f, before);
        }
        const MemoryLogger& logger = f.opened.log->Logger();
        const auto now = Clock::now();
        BatchMessage packed(f.head, f.logName);
        std::size_t packedLast = 0; // the batch's index of the last entry in packed
        // Sends what packed holds; its entries are then in flight together.
        const auto sendPacked = [&] {
            if (packed.Count() == 0) return true;
            const bool sent = f.sender->Send(packed.Message());
            if (sent) {
                f.counters.sent += packed.Count();
                Sent(f, RingFollower::PositionAfter(batch, packedLast));
            }
            packed.Clear();
            return sent;
        };
        for (std::size_t i = 0; i < batch.Size(); ++i) {
            const auto headOf = batch.Head(i);
            const std::string text = EntryText(f, logger, batch.Record(i), now);
            const EntryFields entry{headOf.timeStamp, headOf.typeNumber, headOf.writerThreadId, headOf.indentLevel, text,
                                    batch.m_SlotIndex[i], batch.m_Sequence[i]};
            if (m_Settings.batchEntries > 1 && BatchMessage::Fits(entry)) {
                if (packed.Count() < m_Settings.batchEntries && packed.Add(entry)) {
                    packedLast = i;
                    if (packed.Count() > 1 || packed.WithinLimit()) continue;
                    packed.Clear(); // too long for a batch even alone: a message of its own
                } else {
                    if (!sendPacked()) {
                        Broken(f);
                        return false;
                    }
                    if (packed.Add(entry) && packed.WithinLimit()) {
                        packedLast = i;
                        continue;
                    }
                    packed.Clear();
                }
            } else if (!sendPacked()) { // the entries before it go first
                Broken(f);
                return false;
            }
            if (!f.sender->Send(FormatEntryMessage(f.head, f.logName, entry))) {
                Broken(f);
                return false;
            }
            ++f.counters.sent;
            Sent(f, RingFollower::PositionAfter(batch, i));
        }
        if (!sendPacked()) {
            Broken(f);
            return false;
        }
        SayUnknownKeys(f, false);
        if (!batch.m_More && batch.Size() == 0) f.lastSent = f.follower->Position();
        return batch.m_More;
    }

    bool SaveIfDue(bool now)
    {
        if (m_Unsaved == 0) return true;
        const auto t = Clock::now();
        const bool blocked = std::any_of(m_Follows.begin(), m_Follows.end(), [](const auto& f) { return Blocked(*f); });
        if (!now && !blocked && m_Unsaved < static_cast<std::uint64_t>(RelpSender::Window) && t - m_LastSave < SaveInterval)
            return true;
        PositionMap positions = m_Kept;
        for (const auto& f : m_Follows)
            if (f->committed.m_Known && !f->logName.empty())
                positions[f->sourceName] = {HeaderField(f->logName, 255), f->committed};
        std::string error;
        if (m_StateFailed && !now && t - m_LastSave < SaveInterval) return false; // retried, not hammered
        if (!m_State.Write(positions, error)) {
            if (!m_StateFailed)
                m_Reporter.Say(LOG_ERR, error + "; forwarding goes on at most " + std::to_string(UnsavedLimit) +
                                            " entries per log past the position kept, until it can be kept");
            m_StateFailed = true;
            m_LastSave = t;
            return false;
        }
        if (m_StateFailed) m_Reporter.Say(LOG_NOTICE, "the position is kept again in \"" + m_State.FilePath() + "\"");
        m_StateFailed = false;
        m_Kept = positions;
        for (const auto& f : m_Follows)
            if (f->committed.m_Known && !f->logName.empty()) f->unsavedSends = f->inFlight.size();
        m_Unsaved = 0;
        m_LastSave = t;
        return true;
    }

    const Settings& m_Settings;
    Reporter& m_Reporter;
    ForwardState& m_State;
    PositionMap m_Kept;
    std::vector<std::unique_ptr<Follow>> m_Follows;
    MessageHead m_Head; // of the heartbeats
    Reports m_Reports;
    std::uint64_t m_Unsaved = 0;
    Clock::time_point m_LastSave = Clock::now();
    bool m_StateFailed = false;
};

// Waits up to timeout for SIGTERM or SIGINT (blocked, so they wait here): true when one came.
bool WaitForStop(const sigset_t& stops, std::chrono::milliseconds timeout)
{
    const timespec ts{static_cast<time_t>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000) * 1000000};
    return ::sigtimedwait(&stops, nullptr, &ts) > 0;
}

} // namespace

int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const Parsed parsed = ParseCommandLine(args);
    const bool help = parsed.commandLine && parsed.commandLine->help;
    const bool version = parsed.commandLine && parsed.commandLine->version;
    if (const auto answer = HVX::Util::AnswerBeforeRunning({"hvx-log-forward", HVX_VERSION, UsageText}, parsed.error, help, version)) {
        out << answer->out;
        err << answer->err;
        return answer->status;
    }
    const CommandLine& line = *parsed.commandLine;
    const Loaded loaded = LoadSettings(line, std::getenv("STATE_DIRECTORY")); // NOLINT(concurrency-mt-unsafe): the environment is only changed in main before any thread starts
    if (!loaded.settings) {
        err << "hvx-log-forward: " << loaded.error << "\n";
        return 2;
    }
    const Settings& settings = *loaded.settings;

    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Reporter reporter(err, !settings.once);
    ForwardState state(settings.stateDir);
    std::string error;
    if (!state.Prepare(error)) {
        reporter.Say(LOG_ERR, error);
        return 1;
    }
    StateRead kept = state.Read();
    if (!kept.error.empty()) {
        // Starting from nothing would send every log whole again: refuse, say why.
        reporter.Say(LOG_ERR, kept.error + "; remove it to start from the oldest entries");
        return 1;
    }

    Forwarder forwarder(settings, reporter, state, std::move(kept.positions));
    if (settings.once) {
        // To the end of every log, waiting for slots still being written (or given up on).
        for (;;) {
            const bool more = forwarder.Pass();
            if (forwarder.AnyUnreachable() || (!more && !forwarder.AnyWaitingForSlot())) break;
            if (WaitForStop(stops, std::chrono::milliseconds(more ? 0 : 20))) break;
        }
        const bool saved = forwarder.Finish();
        if (forwarder.AnyUnreachable()) {
            reporter.Say(LOG_ERR, "the collector " + settings.host + ":" + settings.port +
                                      " could not be reached; the position stays where it was");
            return 1;
        }
        return saved && !forwarder.AnyRefused() ? 0 : 1;
    }

    reporter.Say(LOG_INFO, "forwarding to " + settings.host + ":" + settings.port + (settings.tls ? " (TLS)" : ""));
    for (;;) {
        const bool more = forwarder.Pass();
        if (WaitForStop(stops, more ? std::chrono::milliseconds(0) : settings.poll)) break;
    }
    const bool saved = forwarder.Finish();
    reporter.Say(LOG_INFO, "stopped");
    return saved ? 0 : 1;
}

} // namespace HVX::Tools::LogForward
