#pragma once

#include "LogViewer/FileIndex/FileLineIndex.h"
#include "LogViewer/Model/LineOfLogging.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace HVX::BlowFish {
class CBlowFish;
}
namespace HVX::Logging {
class MemoryLogger;
}

namespace HVX::LogViewer::Model {

using FileIndex::FileLineIndex;

// The rows of one log, one per text line, kept compact: the entry's head fields and an offset
// into one text store, 24 bytes a row beside the text itself. The table's cell texts (time,
// type, thread id, message) are formatted only when asked for, so a million rows are read in
// without formatting a million time stamps.
//
// A row is one of two kinds. The first line of an entry whose text is plain ASCII is kept as
// the entry's fields and that line of its text. Every other line (a continuation line of a
// multi-line entry, a line with other bytes, a line of a file) is kept as its bytes and split
// by LineOfLogging when asked for, exactly as the formatted line would be. Either way a row
// reads as the LineOfLogging of its formatted line. Not thread-safe; immutable while read.
class LogRows {
public:
    // The head of an entry, as the log store keeps it.
    struct Head {
        std::int64_t time = 0; // microseconds since 1970 UTC
        std::uint32_t type = 0;
        std::uint64_t threadId = 0;
        std::uint16_t indent = 0;
    };

    LogRows();
    ~LogRows();
    LogRows(LogRows&&) noexcept;
    LogRows& operator=(LogRows&&) noexcept;

    // Forgets every row; the text store keeps its blocks for the next fill.
    void Clear();
    // Gives back text blocks and row capacity no row uses.
    void Shrink();
    // Room for rows without regrowing the row list.
    void Reserve(std::size_t rows);
    // Forgets at least the oldest rows rows (and the further lines of an entry it cuts into),
    // giving back what they held: the rows left are copied into a fresh text store. The number
    // of rows forgotten.
    std::size_t DropOldest(std::size_t rows);

    // One entry: its first text line and one row for each further line (the text up to its
    // first NUL, split at line feeds as the formatted line would be).
    void AppendEntry(const Head& head, std::string_view text);
    // One line of formatted text (without its line feed), split when shown; time gives the
    // entry's time stamp for ordering (0 when unknown); continuation marks a further line of
    // the entry before it.
    void AppendLine(std::string_view line, std::int64_t time = 0, bool continuation = false);

    // Lines kept as offsets into bytes owned by owner (a mapped file, say) instead of copies;
    // owner is kept alive with the rows. Replaces earlier external bytes: call before the
    // first AppendExternalLine of a fill.
    void UseExternalBytes(std::shared_ptr<const void> owner, std::string_view bytes);
    // One line of the external bytes, as AppendLine.
    void AppendExternalLine(std::size_t offset, std::size_t length, std::int64_t time, bool continuation);
    // The first line of the enciphered output unit at offset of the external bytes (a 16-bit
    // ciphertext length, then the ciphertext), kept as the unit and deciphered with cipher
    // again whenever its text is needed; line is its text as deciphered now. cipher must
    // outlive the rows; every such line of a fill uses the same one.
    void AppendEncipheredLine(std::size_t offset, std::string_view line, std::int64_t time,
                              const HVX::BlowFish::CBlowFish& cipher);

    // Rows that are the lines of an indexed file instead (replacing any rows held): nothing is
    // kept of a line but what the index keeps; its text is read from the file whenever it is
    // asked for, a long line cut at kShownLineBytes (kCopiedLineBytes for FormattedLine).
    // The rows are the lines the index had found at the last TakeIndexedLines.
    void UseIndexedFile(std::shared_ptr<const FileLineIndex> index);
    // Takes the lines the index found since the last call: true when the rows changed (more of
    // them, or a longer last line). Only between reads of the rows, on the thread that owns them.
    bool TakeIndexedLines();
    const FileLineIndex* IndexedFile() const { return m_Indexed.get(); }
    // The index's lines as the rows have them (IndexedFile only).
    FileLineIndex::Snapshot IndexedSnapshot() const { return {m_IndexedLines, m_IndexedLastEnd}; }
    static constexpr std::size_t kShownLineBytes = std::size_t{64} << 10;
    static constexpr std::size_t kCopiedLineBytes = std::size_t{64} << 20;

    // Reads every entry of a log, oldest first, after the rows already held. An
    // EncryptedMemoryLogger's texts are deciphered with its own cipher (each source has its
    // key). A detached logger gives no rows. A large log is read in parts by several threads.
    void FillFrom(const HVX::Logging::MemoryLogger& logger);

    // One log for FillAll.
    struct Source {
        LogRows* rows;
        const HVX::Logging::MemoryLogger* logger;
    };
    // FillFrom for each source (each with rows of its own), all of them on one set of threads
    // sized to the machine: the logs are cut into parts that the threads take in turn, the
    // enciphered ones (deciphering is the costly part) first. Rows that are empty give their
    // text blocks to the readers. threads: at most that many (0: one for each core).
    static void FillAll(std::span<const Source> sources, unsigned threads = 0);

    std::size_t Size() const { return m_Indexed ? m_IndexedLines : m_Rows.size(); }
    bool Empty() const { return Size() == 0; }

    std::int64_t Time(std::size_t row) const { return m_Indexed ? IndexedTime(row) : m_Rows[row].time; }
    int TypeOfLogging(std::size_t row) const;
    // The row as the viewer's line model, built on demand.
    LineOfLogging Line(std::size_t row) const;
    // The property named key of the row's line (as LineOfLogging::Value), without building
    // the line where the row keeps the fields.
    QVariant Value(std::size_t row, QStringView key) const;
    // The whole formatted line, as it was read out (without its line feed).
    QString FormattedLine(std::size_t row) const;
    QString Message(std::size_t row) const;
    QString ThreadIdText(std::size_t row) const;
    QString TimeText(std::size_t row) const;
    // True when the row is the first line of an entry; the further lines of an entry follow
    // it directly.
    bool StartsEntry(std::size_t row) const
    {
        return m_Indexed ? IndexedStartsEntry(row) : (m_Rows[row].packed >> 62) != kContinuation;
    }

    // Substring tests of the message and the thread id (as LineOfLogging's, with a choice of
    // case), without building the texts where the row keeps the fields.
    bool MessageContains(std::size_t row, const QString& needle, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    bool ThreadIdContains(std::size_t row, const QString& needle) const;
    // The message into buffer (reused to avoid allocating per row).
    void MessageInto(std::size_t row, QString& buffer) const;

    // Bytes held: rows, text blocks and the thread table.
    std::size_t BytesHeld() const;

private:
    // Bit 0: kept as bytes; bit 1: a further line of its entry. kEnciphered: kept as bytes
    // that are the enciphered unit at the offset into the external bytes.
    enum Kind : std::uint64_t { kHead = 0,
                                kBytes = 1,
                                kEnciphered = 2,
                                kContinuation = 3 };
    struct Row {
        // Left unset, so that making room for rows that are then copied in costs nothing.
        Row() {}
        Row(std::int64_t time_, std::uint32_t type_, std::uint16_t thread_, std::uint16_t indent_, std::uint64_t packed_)
            : time(time_), type(type_), thread(thread_), indent(indent_), packed(packed_)
        {
        }
        std::int64_t time;
        std::uint32_t type;   // kBytes: the line's typeOfLogging as int
        std::uint16_t thread; // index into m_Threads; kBytes: where the thread id begins
        std::uint16_t indent; // kBytes: where the message begins, kNoFields when not scanned
        std::uint64_t packed; // text offset (38 bits), length (23 bits), external (1), kind (2)
    };
    static_assert(sizeof(Row) == 24);

    class TextStore;
    struct Sharing;
    struct Part;
    // The thread ids seen last, each at a place given by its low bits: most logs have a
    // handful of threads, which then never reach the hash table.
    struct RecentThreads {
        static constexpr std::size_t kSlots = 16;
        std::uint64_t ids[kSlots] = {};
        std::uint32_t indexes[kSlots] = {}; // index + 1; 0 for an empty slot
        bool Find(std::uint64_t id, std::uint16_t& index) const;
        void Note(std::uint64_t id, std::uint16_t index);
    };

    // cipher: the log's, or null for a plain log.
    void FillRange(const HVX::Logging::MemoryLogger& logger, const HVX::BlowFish::CBlowFish* cipher, std::uint32_t from,
                   std::uint32_t to);
    // The rows of parts read by FillAll into their logs' rows, in order.
    static void JoinParts(std::span<const Source> sources, const std::vector<std::size_t>& firstRows,
                          std::vector<Part>& parts);
    void AddRow(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent, std::uint64_t packed);
    std::string_view TextOf(const Row& row) const;
    // The first line of the unit at offset, deciphered into a buffer of this thread's (valid
    // until its next call on this thread), at most length bytes; empty when it is not there.
    std::string_view DecipheredLine(std::uint64_t offset, std::size_t length) const;
    Kind KindOf(const Row& row) const { return (row.packed >> 62) == kHead ? kHead : kBytes; }
    void Push(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent, Kind kind,
              std::string_view text);
    void PushLine(std::string_view line, std::int64_t time, Kind kind, bool external, std::uint64_t offset);
    // A kBytes row whose line scanned as formatted: its message and thread id text.
    bool ScannedFields(const Row& row, std::string_view& thread, std::string_view& message) const;
    // The index of a thread id in the table; false when the table is full.
    bool ThreadIndex(std::uint64_t threadId, std::uint16_t& index);
    std::string HeadPrefix(const Row& row) const;
    // A head row as the formatted line it stands for: head, indentation, text.
    std::string HeadLine(const Row& row) const;
    static std::string HeadPrefix(std::int64_t time, std::uint32_t type, std::uint64_t threadId);

    std::int64_t IndexedTime(std::size_t row) const;
    bool IndexedStartsEntry(std::size_t row) const;
    // The line's bytes, at most limit of them (valid until this thread's next read of a line).
    std::string_view IndexedLine(std::size_t row, std::size_t limit = kShownLineBytes) const;

    std::vector<Row> m_Rows;
    std::unique_ptr<TextStore> m_Text;
    std::vector<std::uint64_t> m_Threads;
    std::unordered_map<std::uint64_t, std::uint16_t> m_ThreadIndex;
    RecentThreads m_Recent;
    // Set while this reads a part of another LogRows's log: the rows, texts and thread ids go
    // into that one's.
    Sharing* m_Sharing = nullptr;
    std::shared_ptr<const void> m_ExternalOwner;
    std::string_view m_External;
    const HVX::BlowFish::CBlowFish* m_ExternalCipher = nullptr;
    std::shared_ptr<const FileLineIndex> m_Indexed;
    std::uint64_t m_IndexedLines = 0; // as of the last TakeIndexedLines
    std::uint64_t m_IndexedLastEnd = 0;
};

} // namespace HVX::LogViewer::Model
