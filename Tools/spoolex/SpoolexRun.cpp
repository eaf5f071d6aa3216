#include "Tools/spoolex/SpoolexRun.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/spoolex/DumpPaths.h"
#include "Tools/spoolex/ParallelLinePrinter.h"
#include "Tools/spoolex/SpoolexArguments.h"
#include "Util/Failure.h"

namespace HVX::Tools::Spoolex {

namespace {

using HVX::Logging::FormattedLineWriter;
using HVX::Logging::TextForm;

// Everything the run says goes straight to the descriptor, so it is out before the next step
// (opening a log may wait on a busy segment); the first failed write is kept for the end.
class Output {
public:
    explicit Output(int fd) : m_Fd(fd) {}
    int Fd() const { return m_Fd; }
    void Say(std::string_view text)
    {
        if (m_Error == 0) m_Error = HVX::Logging::WriteAllToFd(m_Fd, text.data(), text.size());
    }
    void Failed(int error)
    {
        if (m_Error == 0) m_Error = error;
    }
    int Error() const { return m_Error; }

private:
    int m_Fd;
    int m_Error = 0;
};

// The main log, oldest first, and one line break after it unless it is empty. On a terminal the
// texts' control characters are shown escaped, so a log cannot drive the user's terminal.
void Print(HVX::Logging::MemoryLogger& log, Output& out)
{
    const TextForm form = ::isatty(out.Fd()) ? TextForm::TerminalSafe : TextForm::AsStored;
    const PrintResult printed = PrintLines(log, out.Fd(), form);
    out.Failed(printed.error);
    if (printed.error == 0 && printed.bytes > 0) out.Say("\n");
}

// A log another owner laid out is read, but not written by this process (see
// SegmentOwnership.h): it is named and not cleared.
template <class Logger>
bool Clear(Logger& log, Output& out, Output& err)
{
    if (!log.m_Logger.IsAttached()) return true;
    if (!log.NotOursToWrite().empty()) {
        err.Say("spoolex: " + log.NotOursToWrite() + "; it was not cleared\n");
        return false;
    }
    // ClearLogging is also false for a log that is not attached, which is not reported.
    if (!log.m_Logger.ClearLogging()) out.Say(BusyMessage);
    // Without its lock word the clear could not keep writers out: an entry written meanwhile
    // may have been cut.
    if (!log.LockNotice().empty()) {
        err.Say("spoolex: " + log.LockNotice() + "; the log \"" + log.DataSegment().GetName() +
                "\" was cleared without its lock, so an entry written meanwhile may have been cut\n");
        return false;
    }
    return true;
}

// A detached log writes nothing and is not reported; any other false names its file.
template <class Logger>
bool Dump(Logger& log, const std::string& path, Output& err)
{
    if (!log.m_Logger.IsAttached() || log.m_Logger.WriteCurrentLogDataToFile(path.c_str())) return true;
    const int error = errno;
    err.Say("spoolex: cannot write " + path + ": " + std::generic_category().message(error) + "\n");
    return false;
}

// A log that fell back from the shared log to the private one is worked on all the same (its
// entries were written for someone to read), and what was used instead of what is said.
template <class Logger>
bool IsTheSharedLog(const Logger& log, Output& err)
{
    if (log.FallbackNotice().empty()) return true;
    err.Say("spoolex: used the private log \"" + log.DataSegment().GetName() + "\", as " + log.FallbackNotice() + "\n");
    return false;
}

// A log that could not be had at all (a full /dev/shm, a geometry too large, neither the
// shared nor the private segment open to us) has nothing printed, dumped or cleared; the
// failures said at opening tell why, this says what was left undone.
template <class Logger>
bool WasOpened(const Logger& log, const char* what, const std::string& name, Output& err)
{
    if (log.m_Logger.IsAttached()) return true;
    err.Say(std::string("spoolex: cannot open the ") + what + " log \"" + name + "\"; it was left out\n");
    return false;
}

} // namespace

int Run(std::span<const std::string_view> args, int outFd, int errFd)
{
    Output out(outFd);
    Output err(errFd);
    std::ostringstream scanned;
    const Request request = ScanArguments(args, scanned);
    out.Say(scanned.view());

    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> remote;
    remote.SetUse(HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>::Use::Read);
    // Whether it attached shows in the logger (WasOpened).
    static_cast<void>(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(remote));
    err.Say(HVX::Util::DescribeEach(remote.OpenFailures()));
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> main;
    main.SetUse(HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>::Use::Read);
    OpenSharedMemLoggingForTavrinReader(main);
    err.Say(HVX::Util::DescribeEach(main.OpenFailures()));
    const bool remoteShared = IsTheSharedLog(remote, err);
    const bool mainShared = IsTheSharedLog(main, err);
    std::string remoteName;
    std::uint32_t remoteCount = 0, remoteLength = 0;
    HVX::Logging::TavrinRemote::GetMemoryConstants(remoteName, remoteCount, remoteLength);
    const bool remoteOpened = WasOpened(remote, "remote", remoteName, err);
    const bool mainOpened = WasOpened(main, "main", HVX::Logging::Sources::ReadMainSourceSettings().name, err);

    bool dumped = true;
    if (request.print) {
        Print(main.m_Logger, out);
    } else if (request.dump) {
        const DumpPaths paths = MakeDumpPaths(request.dumpPath);
        const bool mainWritten = Dump(main, paths.mainFile, err);
        dumped = Dump(remote, paths.remoteFile, err) && mainWritten;
    }

    bool cleared = true;
    if (request.clear && !dumped) {
        // The entries would be gone from the log and missing from the files.
        err.Say(ClearRefusedMessage);
    } else if (request.clear) {
        const bool mainCleared = Clear(main, out, err);
        cleared = Clear(remote, out, err) && mainCleared;
    }
    if (out.Error() != 0) {
        err.Say(std::string("spoolex: cannot write to standard output: ") + std::generic_category().message(out.Error()) + "\n");
        return 1;
    }
    return dumped && cleared && mainShared && remoteShared && mainOpened && remoteOpened ? 0 : 1;
}

} // namespace HVX::Tools::Spoolex
