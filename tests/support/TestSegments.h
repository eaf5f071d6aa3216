#pragma once

// Segment names and temporary folders for tests: every name carries the test process's id,
// and every segment a test makes is unlinked when the test ends, so tests never touch a log
// they did not create.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hvxtest {

// A log name unique to this process and call: "<stem>_<pid>_<n>".
inline std::string UniqueLogName(const std::string& stem)
{
    static std::atomic<unsigned> counter{0};
    return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// Unlinks the named POSIX shared-memory segments on destruction.
class SegmentRemover {
public:
    SegmentRemover() = default;
    explicit SegmentRemover(std::vector<std::string> names) : m_Names(std::move(names)) {}
    SegmentRemover(const SegmentRemover&) = delete;
    SegmentRemover& operator=(const SegmentRemover&) = delete;
    ~SegmentRemover()
    {
        for (const auto& n : m_Names) ::shm_unlink(n.c_str());
    }
    void Add(const std::string& name) { m_Names.push_back(name); }

    // The segments a log called logName may leave behind.
    void AddLog(const std::string& logName)
    {
        Add("Global\\" + logName);
        Add(logName);
        Add("Global\\" + logName + "Lk");
        Add("Global\\" + logName + "LkHolders");
    }

private:
    std::vector<std::string> m_Names;
};

// A fresh directory under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hvxtest-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        m_Path = tmpl;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& Path() const { return m_Path; }
    std::string Str() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

// The whole content of a file (empty when it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace hvxtest
