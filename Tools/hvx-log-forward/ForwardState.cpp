#include "Tools/hvx-log-forward/ForwardState.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace HVX::Forward {
namespace {

constexpr const char* Magic = "hvx-log-forward-position 1";
constexpr const char* TempPrefix = "position.tmp.";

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
    return std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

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
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, TempPrefix, std::strlen(TempPrefix)) == 0)
                ::unlink((m_Folder + "/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    return true;
}

StateRead ForwardState::Read() const
{
    StateRead result;
    std::ifstream in(FilePath());
    if (!in) {
        if (errno != ENOENT) result.error = "cannot read \"" + FilePath() + "\": " + Reason();
        return result;
    }
    std::string line;
    if (!std::getline(in, line) || line != Magic) {
        result.error = Quoted(FilePath()) + " is not a position file of this program";
        return result;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source;
        KeptPosition kept;
        auto& p = kept.position;
        if (!(fields >> source >> kept.logName >> p.m_TimeStamp >> p.m_ThreadId >> p.m_Slot >> p.m_Sequence)) {
            result.error = Quoted(FilePath()) + " holds a broken line: " + Quoted(line.substr(0, 80));
            result.positions.clear();
            return result;
        }
        p.m_Known = true;
        result.positions[source] = kept;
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
             << ' ' << p.m_Sequence << '\n';
    }
    const std::string temp = m_Folder + "/" + TempPrefix + std::to_string(::getpid());
    const auto fail = [&](const std::string& what, const std::string& path) {
        error = "cannot " + what + " \"" + path + "\": " + Reason();
        ::unlink(temp.c_str());
        return false;
    };
    ::unlink(temp.c_str()); // ours, from an earlier write that failed half way
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("create", temp);
    if (!WriteAll(fd, text.str()) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("write", temp);
    }
    if (::close(fd) != 0) return fail("write", temp);
    if (::rename(temp.c_str(), FilePath().c_str()) != 0) return fail("replace", FilePath());
    const int dir = ::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail("open the folder", m_Folder);
    const bool synced = ::fsync(dir) == 0;
    const int saved = errno;
    ::close(dir);
    errno = saved;
    if (!synced) return fail("flush the folder", m_Folder);
    return true;
}

} // namespace HVX::Forward
