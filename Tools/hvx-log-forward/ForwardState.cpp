#include "Tools/hvx-log-forward/ForwardState.h"

#include "Util/AtomicFileWriter.h"

#include <dirent.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace HVX::Tools::LogForward {
namespace {

constexpr const char* Magic = "hvx-log-forward-position 2";
// Files of the first format have no digest and no count flag on their lines; they still read.
constexpr const char* FirstMagic = "hvx-log-forward-position 1";
constexpr const char* TempPrefix = "position.";
// A few short lines, one per log; anything much larger is not a file this program wrote.
constexpr std::streamoff MaxFileBytes = std::streamoff{64} * 1024;

// Built by appending: some compilers warn wrongly about "\"" + s + "\"".
std::string Quoted(const std::string& text)
{
    std::string q;
    q.reserve(text.size() + 2);
    q.append(1, '"').append(text).append(1, '"');
    return q;
}

std::string Reason()
{
    return std::generic_category().message(errno);
}

} // namespace

// Trailing slashes go, so "/a/b//" becomes "/a/b", but a lone "/" stays.
ForwardState::ForwardState(std::string folder) : m_Folder(std::move(folder))
{
    while (m_Folder.size() > 1 && m_Folder.back() == '/') m_Folder.pop_back();
}

bool ForwardState::Prepare(std::string& error)
{
    if (::mkdir(m_Folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the state folder \"" + m_Folder + "\": " + Reason();
        return false;
    }
    struct stat st {};
    if (::stat(m_Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the state folder \"" + m_Folder + "\" is not a folder";
        return false;
    }
    if (DIR* dir = ::opendir(m_Folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) // NOLINT(concurrency-mt-unsafe): this DIR stream is ours alone
            if (std::strncmp(entry->d_name, TempPrefix, std::strlen(TempPrefix)) == 0 && Util::AtomicFileWriter::WriterOfTemporary(entry->d_name) != 0)
                ::unlink((m_Folder + "/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    return true;
}

StateRead ForwardState::Read() const
{
    StateRead result;
    // Looked at before it is opened: opening a FIFO would wait for a writer, and the forwarder
    // would never start.
    struct stat st {};
    if (::stat(FilePath().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.error = Quoted(FilePath()) + " is not a position file of this program (not a regular file)";
        return result;
    }
    std::ifstream in(FilePath());
    if (!in) {
        if (errno != ENOENT) result.error = "cannot read \"" + FilePath() + "\": " + Reason();
        return result;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || size > MaxFileBytes) {
        result.error = Quoted(FilePath()) + " is not a position file of this program (too large)";
        return result;
    }
    std::string line;
    if (!std::getline(in, line) || (line != Magic && line != FirstMagic)) {
        result.error = Quoted(FilePath()) + " is not a position file of this program";
        return result;
    }
    const bool first = line == FirstMagic;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, rest;
        KeptPosition kept;
        auto& p = kept.position;
        int unreliable = 0;
        const bool read = (fields >> source >> kept.logName >> p.m_TimeStamp >> p.m_ThreadId >> p.m_Slot >> p.m_Sequence) &&
                          (first || (fields >> p.m_Digest >> unreliable && (unreliable == 0 || unreliable == 1))) &&
                          !(fields >> rest);
        p.m_CountUnreliable = unreliable == 1;
        if (!read) {
            result.error = Quoted(FilePath()) + " holds a broken line: " + Quoted(line.substr(0, 80));
            result.positions.clear();
            return result;
        }
        p.m_Known = true;
        result.positions[source] = kept;
    }
    // A read that failed part way is not the end of the file: the logs after it would start over.
    if (in.bad()) {
        result.error = "cannot read \"" + FilePath() + "\": " + Reason();
        result.positions.clear();
    }
    return result;
}

bool ForwardState::Write(const PositionMap& positions, std::string& error) const
{
    std::ostringstream text;
    text << Magic << '\n';
    for (const auto& [source, kept] : positions) {
        if (!kept.position.m_Known) continue;
        const auto& p = kept.position;
        text << source << ' ' << kept.logName << ' ' << p.m_TimeStamp << ' ' << p.m_ThreadId << ' ' << p.m_Slot
             << ' ' << p.m_Sequence << ' ' << p.m_Digest << ' ' << (p.m_CountUnreliable ? 1 : 0) << '\n';
    }
    const std::string bytes = text.str();
    Util::AtomicFileWriter file;
    if (file.Open(FilePath(), 0600) && file.Write(bytes.data(), bytes.size()) && file.Commit(true)) return true;
    error = "cannot write " + Quoted(FilePath()) + ": " + file.ErrorText();
    return false;
}

} // namespace HVX::Tools::LogForward
