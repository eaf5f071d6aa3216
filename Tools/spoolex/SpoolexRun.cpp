#include "Tools/spoolex/SpoolexRun.h"

#include <cstring>
#include <sstream>

#include <unistd.h>

#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/spoolex/DumpPaths.h"
#include "Tools/spoolex/SpoolexArguments.h"

namespace HVX::Spoolex {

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
    FormattedLineWriter lines(out.Fd(), log.GetRecordLength(), form);
    log.AddLinesTo(lines, 0, log.GetRecordCount());
    if (lines.BytesAdded() > 0) lines.AddBytes("\n", 1);
    lines.Flush();
    out.Failed(lines.Error());
}

template <class Logger>
void Clear(Logger& log, Output& out)
{
    // ClearLogging is also false for a log that is not attached, which is not reported.
    if (log.m_Logger.IsAttached() && !log.m_Logger.ClearLogging()) out.Say(BusyMessage);
}

} // namespace

int Run(std::span<const std::string_view> args, int outFd)
{
    Output out(outFd);
    std::ostringstream scanned;
    const Request request = ScanArguments(args, scanned);
    out.Say(scanned.view());

    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> remote;
    HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(remote);
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> main;
    OpenSharedMemLoggingForTavrin(main);

    if (request.print) {
        Print(main.m_Logger, out);
    } else if (request.dump) {
        const DumpPaths paths = MakeDumpPaths(request.dumpPath);
        main.m_Logger.WriteCurrentLogDataToFile(paths.mainFile.c_str());
        remote.m_Logger.WriteCurrentLogDataToFile(paths.remoteFile.c_str());
    }

    if (request.clear) {
        Clear(main, out);
        Clear(remote, out);
    }
    if (out.Error() != 0) {
        const std::string message = std::string("spoolex: cannot write to standard output: ") +
                                    std::strerror(out.Error()) + "\n";
        HVX::Logging::WriteAllToFd(STDERR_FILENO, message.data(), message.size());
        return 1;
    }
    return 0;
}

} // namespace HVX::Spoolex
