#include "Tools/spoolex/SpoolexRun.h"

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <string>

#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/spoolex/DumpPaths.h"
#include "Tools/spoolex/SpoolexArguments.h"

namespace HVX::Spoolex {

namespace {

// Passes everything through to another buffer and counts it, so the log can be streamed
// to the output while still knowing whether it was empty (an empty log prints nothing).
class CountingBuffer : public std::streambuf {
public:
    explicit CountingBuffer(std::streambuf* target) : m_Target(target) {}
    std::streamsize Count() const { return m_Count; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        ++m_Count;
        return m_Target->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_Count += n;
        return m_Target->sputn(s, n);
    }

private:
    std::streambuf* m_Target;
    std::streamsize m_Count = 0;
};

template <class Logger>
void Clear(Logger& log, std::ostream& out)
{
    // ClearLogging is also false for a log that is not attached, which is not reported.
    if (log.m_Logger.IsAttached() && !log.m_Logger.ClearLogging()) out << BusyMessage;
}

// A detached log writes nothing and is not reported; any other false names its file.
template <class Logger>
bool Dump(Logger& log, const std::string& path, std::ostream& err)
{
    if (!log.m_Logger.IsAttached() || log.m_Logger.WriteCurrentLogDataToFile(path.c_str())) return true;
    const int error = errno;
    err << "spoolex: cannot write " << path << ": " << std::strerror(error) << '\n';
    return false;
}

// A log that fell back from a shared log it cannot open to the private one is not the log
// the user means: it is named and left alone.
template <class Logger>
bool IsTheSharedLog(const Logger& log, std::ostream& out)
{
    if (log.FallbackNotice().empty()) return true;
    out << "spoolex: " << log.FallbackNotice() << "; the private log \"" << log.DataSegment().GetName()
        << "\", which other programs do not read, was left alone\n";
    return false;
}

} // namespace

int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const Request request = ScanArguments(args, out);

    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> remote;
    HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(remote);
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> main;
    OpenSharedMemLoggingForTavrin(main);
    const bool remoteShared = IsTheSharedLog(remote, out);
    const bool mainShared = IsTheSharedLog(main, out);

    bool dumped = true;
    if (request.print) {
        CountingBuffer counting(out.rdbuf());
        std::ostream counted(&counting);
        if (mainShared) main.m_Logger.OutputLoggingToStream(counted);
        if (counting.Count() > 0) out << '\n';
    } else if (request.dump) {
        const DumpPaths paths = MakeDumpPaths(request.dumpPath);
        const bool mainWritten = !mainShared || Dump(main, paths.mainFile, err);
        dumped = (!remoteShared || Dump(remote, paths.remoteFile, err)) && mainWritten;
    }

    if (request.clear && !dumped) {
        // The entries would be gone from the log and missing from the files.
        err << ClearRefusedMessage;
    } else if (request.clear) {
        if (mainShared) Clear(main, out);
        if (remoteShared) Clear(remote, out);
    }
    out.flush();
    err.flush();
    return dumped && mainShared && remoteShared ? 0 : 1;
}

} // namespace HVX::Spoolex
