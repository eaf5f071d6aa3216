#pragma once

#include "LogViewer/FileIndex/LineStarts.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace HVX::LogViewer::FileIndex {

// The lines of an opened file, found by a thread of its own that reads the file in large
// blocks while the lines already found can be read: a few bytes a line (LineStarts), never the
// file's text. A line that starts with a formatted head starts an entry; the lines after it
// that do not continue it (lines before the first head stand alone). Line feeds end lines
// (a final one ends the last line; a last line without one still counts); a carriage return
// before a feed is not part of the line.
//
// Once the end is reached the file is followed: what is appended to it is indexed as it comes,
// like tail -f. A file that becomes shorter or is replaced by another under its name stops the
// index with State Shrunk or Replaced (the lines found stay readable from the file as opened);
// the owner opens it again to read the new content.
//
// Any thread may call the const members; Take and the destructor belong to the owner's
// thread. The destructor stops the thread at once and never waits for the file.
class FileLineIndex {
public:
    enum class State { Indexing,
                       Following,
                       Shrunk,
                       Replaced,
                       Failed,
                       Full };

    // What the owner took from the index: lines [0, lines) are readable, the last of them
    // ending at lastEnd (its line feed, or the end of the file indexed so far).
    struct Snapshot {
        std::uint64_t lines = 0;
        std::uint64_t lastEnd = 0;
        bool operator==(const Snapshot&) const = default;
    };

    struct Progress {
        State state = State::Indexing;
        std::uint64_t bytes = 0;    // indexed so far
        std::uint64_t fileSize = 0; // as last seen
        std::uint64_t lines = 0;
        double seconds = 0; // spent on the first pass (until the end was first reached)
        std::string error;  // State Failed: what failed (with the system's reason)
    };

    // Opens path and starts indexing (once per object); false with error ("PATH: reason") when
    // it cannot be opened as a regular file or no thread can be started. follow: keep reading
    // what is appended once the end is reached.
    bool Open(const std::string& path, std::string& error, bool follow = true);
    FileLineIndex();
    ~FileLineIndex();
    FileLineIndex(const FileLineIndex&) = delete;
    FileLineIndex& operator=(const FileLineIndex&) = delete;

    // The lines found so far, for the owner to read from; a later snapshot only ever adds lines
    // or lengthens the last one.
    Snapshot Take() const;
    Progress CurrentProgress() const;
    // Waits until the first pass is over (or the index stopped); for tests and tools.
    void WaitUntilCaughtUp() const;
    // Waits at most timeout until lines lines are found (or the first pass is over).
    void WaitForLines(std::uint64_t lines, std::chrono::milliseconds timeout) const;

    // Line line's bytes (without its line feed and carriage return) as of snapshot, at most
    // maxBytes of them; truncated tells whether more were left out. The view lives until this
    // thread's next ReadLine of any index. A file that shrank gives what is still there.
    std::string_view ReadLine(const Snapshot& snapshot, std::uint64_t line, std::size_t maxBytes,
                              bool& truncated) const;
    // The line's length in the file (without its feed), as of snapshot.
    std::uint64_t LineLength(const Snapshot& snapshot, std::uint64_t line) const;
    bool Continues(std::uint64_t line) const { return m_Starts.Continues(line); }
    std::uint64_t LineStart(std::uint64_t line) const { return m_Starts.Start(line); }
    const std::string& Path() const { return m_Path; }
    // The file as opened, for reads of its own (never closed by the caller).
    int Descriptor() const { return m_Fd; }

    // Memory the index holds of its own: the line starts and the read block.
    std::uint64_t BytesHeld() const;

    // The block read at a time, and the most of a line looked at to tell a head.
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    static constexpr std::size_t kHeadBytes = 200;

private:
    void Run();
    // Indexes from m_Scanned to size; false when it must stop.
    bool IndexTo(std::uint64_t size, char* block);
    void Publish(bool caughtUp);
    void Stop(State state, std::string error = {});
    bool StopRequested() const { return m_StopRequested.load(std::memory_order_relaxed); }
    // Sleeps until the next look at the file (a quarter of a second), or until stopped; false
    // when stopped.
    bool Pause();
    // Whether the name now leads to another file, or the file became shorter.
    bool Changed(std::uint64_t& size);

    std::string m_Path;
    int m_Fd = -1;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    bool m_Follow = true;
    bool m_DropBehind = false;      // the file is large beside memory: the page cache keeps none of it
    std::uint64_t m_Generation = 0; // tells one index's cached blocks from another's
    LineStarts m_Starts;

    // Indexer thread only.
    std::uint64_t m_Scanned = 0;   // bytes looked at
    std::uint64_t m_OpenStart = 0; // where the line not yet ended starts
    bool m_LineOpen = false;       // a line started at m_OpenStart and has no feed yet
    bool m_StartCounted = false;   // the open line is in m_Starts
    bool m_SeenHead = false;
    std::uint64_t m_LastFeed = 0; // where the last line feed was

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    Snapshot m_Published;
    Progress m_Progress;
    bool m_CaughtUp = false;
    std::chrono::steady_clock::time_point m_Began;
    std::atomic<bool> m_StopRequested{false};
    std::thread m_Thread;
};

} // namespace HVX::LogViewer::FileIndex
