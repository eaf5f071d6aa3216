/*
 * Carries out one run of hvx-log-write, from the command line to the exit status. Run answers
 * help, version and errors first, looks at the settings file, then opens the chosen log and hands
 * it to WriteInto. That writes through WriteTexts on the calling thread or WriteLoad on several,
 * and turns the Tally they return into the summary, the messages and the status. One StopOnSignal,
 * created before any writer starts, is asked before each entry whether it may still be written.
 */
#include "Tools/hvx-log-write/LogWriteRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/hvx-log-write/LogWriteOptions.h"
#include "Tools/hvx-log-write/StopOnSignal.h"
#include "Util/Failure.h"
#include "Util/ToolShell.h"

namespace HVX::Tools::LogWrite {

namespace {

using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

// The log's stamps count whole microseconds, so any finer part of the system clock is dropped.
HVX::Logging::TimePoint Now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// stored below wanted, or a failure text, makes the run exit with 1. An entry refused after a stop
// signal counts as wanted but not stored.
struct Tally {
    std::uint64_t wanted = 0;
    std::uint64_t stored = 0;
    std::string failure; // an error that stopped writing
};

// The most characters of a text an entry keeps: L - 1, and for an enciphered log one less than
// the ciphertext room, L - 2 rounded down to a multiple of 8.
std::size_t KeptTextLength(const Options& options, std::uint32_t recordLength)
{
    // Without this check, recordLength - 1 would wrap to a huge number and no text would ever be
    // reported as cut.
    if (recordLength == 0) return 0;
    if (options.source == Source::Main) return recordLength - 1;
    // With a record length of 256, 254 rounds down to 248 and 247 characters are kept, against 255
    // in the main log. A length of 9 leaves 7, which rounds down to 0, so nothing is kept.
    const std::uint32_t room = recordLength < 2 ? 0 : (recordLength - 2) / 8 * 8;
    return room == 0 ? 0 : room - 1;
}

// Reading a settings file creates it when it is missing, so this looks before the source is opened.
void WarnIfSettingsUnreadable(const Options& options, std::ostream& err)
{
    std::string path;
    if (options.source == Source::Main) {
        const auto home = HVX::Logging::Sources::HomeFolder();
        if (!home) {
            err << "hvx-log-write: warning: no home folder, so no Tavrin.ini; using the default settings\n";
            return;
        }
        path = *home + "/Halvex/Logging/Tavrin/Tavrin.ini";
    } else {
        path = HVX::Logging::Sources::FixedPath(options.source == Source::Remote
                                                    ? "/Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini"
                                                    : "/Halvex/Logging/Default.ini");
    }
    // Looked at, not opened: opening a FIFO would wait for a writer.
    struct stat st {};
    const char* why = nullptr;
    // A missing file fails stat and is reported as unreadable. The access check applies to regular
    // files only, so that a directory or FIFO gets the other message whatever its permissions.
    if (::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) != 0)) why = "cannot read";
    else if (!S_ISREG(st.st_mode)) why = "not a regular file:";
    if (why != nullptr) err << "hvx-log-write: warning: " << why << " " << path << "; using the default settings\n";
}

// Writes each text, or each input line, as one entry from the calling thread. An exception ends
// the writing but not the run: the counts so far go back with its message.
Tally WriteTexts(MemoryLogger& logger, const Options& options, std::istream& in, StopOnSignal& stop,
                 std::ostream& err)
{
    Tally tally;
    const std::uint64_t threadId = HVX::Logging::CurrentThreadId();
    const std::size_t kept = KeptTextLength(options, logger.GetRecordLength());
    auto write = [&](const std::string& text) {
        if (text.size() > kept)
            err << "hvx-log-write: warning: a text of " << text.size() << " bytes is cut to the " << kept
                << " that the log's records keep\n";
        // Counted before the attempt, so an entry that is refused, not stored or ended by an
        // exception shows up as a shortfall.
        ++tally.wanted;
        // Lives until the lambda returns and so spans the LogStr call; it must stay a named object
        // declared before the write.
        const StopOnSignal::Entry entry(stop);
        if (entry.MayWrite() && logger.LogStr(Now(), options.typeNumber, threadId, options.indentLevel, text.c_str())) ++tally.stored;
    };
    try {
        if (!options.texts.empty()) {
            for (const auto& text : options.texts) write(text);
        } else {
            std::string line;
            while (std::getline(in, line)) {
                // Lines ending in CR LF lose the CR, one at most. An empty line is still written,
                // as an entry without text.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                write(line);
            }
        }
    } catch (const std::exception& e) {
        tally.failure = e.what();
    }
    return tally;
}

// Starts options.threads writers that each store options.count entries, and returns when all of
// them have ended. The first failure anywhere makes the others stop before their next entry.
Tally WriteLoad(MemoryLogger& logger, const Options& options, StopOnSignal& stop)
{
    const std::uint64_t pid = static_cast<std::uint64_t>(::getpid());
    std::atomic<std::uint64_t> stored{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::vector<std::thread> threads;
    threads.reserve(options.threads);
    std::mutex failureMutex;
    // Only the first failure is kept; later ones find failed already set. The text is read after
    // the joins, when no writer can change it any more.
    const auto fail = [&](const char* what) {
        std::lock_guard<std::mutex> hold(failureMutex);
        if (!failed.exchange(true)) failure = what;
    };
    const auto writeEntries = [&](std::uint32_t t) {
        // Taken inside the new thread, because the entry must carry the id of the thread that
        // writes it, both in its field and in its text.
        const std::uint64_t threadId = HVX::Logging::CurrentThreadId();
        // Each thread counts for itself and adds to the shared total once, after the catch, so
        // entries stored before an exception are counted too.
        std::uint64_t mine = 0;
        try {
            for (std::uint32_t n = 1; n <= options.count && !failed.load(std::memory_order_relaxed); ++n) {
                const std::string text = LoadEntryText(pid, t, n, threadId);
                const StopOnSignal::Entry entry(stop);
                if (!entry.MayWrite()) break;
                if (logger.LogStr(Now(), options.typeNumber, threadId, options.indentLevel, text.c_str())) ++mine;
                // At n = 4294967295 the increment would give 0, which is again <= count, and the
                // loop would never end.
                if (n == options.count) break; // count may be the largest 32-bit value
            }
        } catch (const std::exception& e) {
            fail(e.what());
        }
        stored += mine;
    };
    for (std::uint32_t t = 1; t <= options.threads && !failed.load(); ++t) {
        // A thread that cannot be started (a process or thread limit) ends the load: the
        // threads already running stop and are joined, and the run reports the shortfall.
        try {
            threads.emplace_back(writeEntries, t);
        } catch (const std::system_error& e) {
            fail(e.what());
        }
    }
    // The writers hold references to this function's local variables, so every one of them has to
    // end before it returns.
    for (auto& thread : threads) thread.join();
    Tally tally;
    // Widened before multiplying, as 4294967295 entries on 1024 threads do not fit in 32 bits.
    // This is the full load asked for, even if some threads never started.
    tally.wanted = static_cast<std::uint64_t>(options.count) * options.threads;
    tally.stored = stored;
    tally.failure = failure;
    return tally;
}

// Expects log to have been through its opening function already. A template because the main log
// and the two enciphered ones use different logger types.
template <class T>
int WriteInto(SharedMemoryLogger<T>& log, const std::string& logName, const Options& options, std::istream& in,
              std::ostream& out, std::ostream& err, StopOnSignal& stop)
{
    // A notice means that the entries go to a private log, so the messages name the segment really
    // in use instead of logName.
    const bool fellBack = !log.FallbackNotice().empty();
    const std::string what = std::string("the ") + (fellBack ? "private " : "") + SourceName(options.source) +
                             " log \"" + (fellBack ? log.DataSegment().GetName() : logName) + "\"";
    // Leaves before any input is read and without a summary line.
    if (!log.m_Logger.IsAttached()) {
        err << HVX::Util::DescribeEach(log.OpenFailures()) << "hvx-log-write: cannot open " << what << '\n';
        return 1;
    }
    const Tally tally =
        options.count > 0 ? WriteLoad(log.m_Logger, options, stop) : WriteTexts(log.m_Logger, options, in, stop, err);
    // Two threads with 100 entries each, two of them not stored, give "wrote 198 of 200 entries to
    // ...", ending in ", 2 threads x 100)". The "of" part appears only when the numbers differ.
    out << "hvx-log-write: wrote " << tally.stored;
    if (tally.stored != tally.wanted) out << " of " << tally.wanted;
    out << (tally.wanted == 1 ? " entry" : " entries") << " to " << what << " ("
        << log.m_Logger.GetRecordCount() << " x " << log.m_Logger.GetRecordLength();
    if (options.count > 0)
        out << ", " << options.threads << (options.threads == 1 ? " thread x " : " threads x ") << options.count;
    out << ")\n";
    const bool one = tally.wanted == 1;
    if (fellBack)
        err << "hvx-log-write: " << log.FallbackNotice() << (one ? "; this entry went" : "; these entries went")
            << " to the private log \"" << log.DataSegment().GetName() << "\", which other programs do not read\n";
    if (!log.LockNotice().empty())
        err << "hvx-log-write: " << log.LockNotice() << (one ? "; this entry was" : "; these entries were")
            << " stored without the log's lock, so a clear or a snapshot may have cut one\n";
    if (!tally.failure.empty()) err << "hvx-log-write: writing stopped: " << tally.failure << '\n';
    // Comes before the test for the private log and the missing lock: when entries are missing as
    // well, the status is 1, not FellBackStatus.
    if (tally.stored != tally.wanted || !tally.failure.empty()) return 1;
    // Written, but where nobody looks or unguarded: the run did not do what was asked.
    if (fellBack || !log.LockNotice().empty()) return FellBackStatus;
    return 0;
}

} // namespace

int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err)
{
    const ParseResult parsed = ParseOptions(args);
    const bool help = parsed.options && parsed.options->help;
    const bool version = parsed.options && parsed.options->version;
    // Nothing has been opened or written to a log at this point. The dereference of parsed.options
    // below relies on a wrong command line being answered here, since options is empty then.
    if (const auto answer = HVX::Util::AnswerBeforeRunning({"hvx-log-write", HVX_VERSION, UsageText}, parsed.error, help, version)) {
        out << answer->out;
        err << answer->err;
        return answer->status;
    }
    const Options& options = *parsed.options;
    WarnIfSettingsUnreadable(options, err);

    // Before any writer thread starts: a stop signal never kills a writer inside an entry.
    StopOnSignal stop;
    std::string name;
    // GetMemoryConstants fills these along with name, but only name is used: the summary takes
    // both sizes from the opened logger.
    std::uint32_t count = 0, length = 0;
    switch (options.source) {
    case Source::Main: {
        // Declared inside the case, so the log stays open until WriteInto has returned its status.
        SharedMemoryLogger<MemoryLogger> log;
        OpenSharedMemLoggingForTavrin(log);
        return WriteInto(log, HVX::Logging::Sources::ReadMainSourceSettings().name, options, in, out, err, stop);
    }
    case Source::Remote: {
        SharedMemoryLogger<EncryptedMemoryLogger> log;
        // Whether it attached shows in the logger, which WriteInto looks at.
        static_cast<void>(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(log));
        HVX::Logging::TavrinRemote::GetMemoryConstants(name, count, length);
        return WriteInto(log, name, options, in, out, err, stop);
    }
    case Source::Utility: {
        SharedMemoryLogger<EncryptedMemoryLogger> log;
        static_cast<void>(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(log));
        HVX::Logging::Utility::GetMemoryConstants(name, count, length);
        return WriteInto(log, name, options, in, out, err, stop);
    }
    }
    // ParseOptions sets only the three sources above, each of which returns, so this is reached
    // only if a source is added without a case.
    return 2;
}

} // namespace HVX::Tools::LogWrite
