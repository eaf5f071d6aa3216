#include "LogViewer/Model/LogRows.h"

#include "LogViewer/Model/RunOnThreads.h"

#include "LogViewer/FileIndex/FileLineIndex.h"
#include "Logging/LogFiles/LogLine.h"

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/MemoryLogger/OutputUnit.h"
#include "StringFormat/Common/HvxFormat_formatter.h"
#include "StringFormat/Common/HvxTimeStamp.h"

#include <QLatin1StringView>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace HVX::LogViewer::Model {
namespace {

constexpr unsigned kOffsetBits = 38;
constexpr unsigned kLengthBits = 23;
constexpr std::uint64_t kExternalBit = std::uint64_t{1} << 61;
constexpr std::uint16_t kNoFields = 0xFFFF;
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << kLengthBits) - 1;
// 256 KiB blocks: each thread that reads parts of a log at once may leave a block of it
// partly used.
constexpr unsigned kBlockBits = 18;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (kOffsetBits - kBlockBits);
constexpr std::size_t kLongText = kBlockSize / 4; // longer texts get a block of their own

// The entries of one part of a large log, read by one thread at a time; small enough that
// the threads finish together, large enough that taking a part costs nothing.
constexpr std::uint32_t kPartEntries = 1u << 14;
// Fewer entries than this in all are read on the calling thread alone.
constexpr std::uint32_t kThreadedEntries = 1u << 15;

using Block = std::unique_ptr<char[]>;

// Time stamps whose formatted date is plain digits (year 1 to 9999 in any time zone); others
// are kept as their formatted line.
constexpr std::int64_t kLatestPlainTime = 253402214400000000; // 9999-12-31 00:00 UTC

} // namespace

// The text of all rows in blocks of 256 KiB; a text never spans two blocks, so an offset is
// the block's number and the position in it. Blocks stay from one fill to the next.
class LogRows::TextStore {
public:
    // Where one of several threads filling the store at once puts its texts: a block of the
    // store's that only this thread writes.
    struct Cursor {
        char* block = nullptr;
        std::uint64_t base = 0; // the block's offset
        std::size_t used = kBlockSize;
    };

    // The offset of a copy of bytes; bytes is at most kMaxLength long.
    std::uint64_t Store(std::string_view bytes)
    {
        if (bytes.size() > kLongText) {
            // A long text gets a block of its own, sized to fit, at the end.
            m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
            m_Sizes.push_back(bytes.size());
            std::memcpy(m_Blocks.back().get(), bytes.data(), bytes.size());
            return static_cast<std::uint64_t>(m_Blocks.size() - 1) << kBlockBits;
        }
        const bool fits = m_Current < m_Blocks.size() && m_Sizes[m_Current] == kBlockSize &&
                          m_Used + bytes.size() <= kBlockSize;
        if (!fits) {
            // The next standard block, past any long-text block; a new one at the end.
            std::size_t next = m_Used > 0 ? m_Current + 1 : m_Current;
            while (next < m_Blocks.size() && m_Sizes[next] != kBlockSize) ++next;
            if (next == m_Blocks.size()) {
                m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
                m_Sizes.push_back(kBlockSize);
            }
            m_Current = next;
            m_Used = 0;
        }
        const std::uint64_t offset = (static_cast<std::uint64_t>(m_Current) << kBlockBits) | m_Used;
        std::memcpy(m_Blocks[m_Current].get() + m_Used, bytes.data(), bytes.size());
        m_Used += bytes.size();
        return offset;
    }

    bool HasRoom() const { return m_Blocks.size() + 1 < kMaxBlocks; }

    // Adds a block, standard or sized to a long text; the caller writes into it. The offset
    // of its start.
    std::uint64_t AddBlock(Block block, std::size_t size)
    {
        m_Blocks.push_back(std::move(block));
        m_Sizes.push_back(size);
        return static_cast<std::uint64_t>(m_Blocks.size() - 1) << kBlockBits;
    }

    // Moves every standard block into spare; the store must hold no text.
    void GiveBlocks(std::vector<Block>& spare)
    {
        for (std::size_t i = 0; i < m_Blocks.size(); ++i)
            if (m_Sizes[i] == kBlockSize) spare.push_back(std::move(m_Blocks[i]));
        m_Blocks.clear();
        m_Sizes.clear();
        m_Current = m_Used = 0;
    }

    // After blocks were added: the next text starts a fresh block.
    void EndAdding()
    {
        m_Current = m_Blocks.size();
        m_Used = 0;
    }

    std::string_view At(std::uint64_t offset, std::size_t length) const
    {
        return {m_Blocks[offset >> kBlockBits].get() + (offset & (kBlockSize - 1)), length};
    }

    void Reset()
    {
        // Long-text blocks are not reused; the standard blocks are.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_Blocks.size(); ++i)
            if (m_Sizes[i] == kBlockSize) {
                m_Blocks[kept] = std::move(m_Blocks[i]);
                m_Sizes[kept++] = kBlockSize;
            }
        m_Blocks.resize(kept);
        m_Sizes.resize(kept);
        m_Current = 0;
        m_Used = 0;
    }

    void ReleaseUnused()
    {
        // Only standard blocks at the end that hold nothing go, so no offset changes.
        while (!m_Blocks.empty() && m_Sizes.back() == kBlockSize &&
               (m_Blocks.size() - 1 > m_Current || (m_Blocks.size() - 1 == m_Current && m_Used == 0))) {
            m_Blocks.pop_back();
            m_Sizes.pop_back();
        }
    }

    std::size_t BytesHeld() const
    {
        std::size_t n = 0;
        for (std::size_t s : m_Sizes) n += s;
        return n;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_Blocks;
    std::vector<std::size_t> m_Sizes;
    std::size_t m_Current = 0;
    std::size_t m_Used = 0;
};

// One part of a log: its entries from to to (indexes from the oldest). Its rows go straight
// into the log's rows, at the place of its entries (slot); the rows beyond one for each entry
// (the further lines of entries) wait in spill until the parts are joined.
struct LogRows::Part {
    std::size_t source = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::size_t slot = 0; // the index of its first row in the log's rows
    std::size_t written = 0;
    std::vector<Row> spill;
};

// What the parts of one log read by one thread share with the log itself: its text store and
// thread table (guarded by a mutex common to all the logs read at once, which also guards the
// spare blocks and the open blocks), the block of that store the part in hand writes, and
// what this thread already knows of the thread table.
struct LogRows::Sharing {
    LogRows* target = nullptr;
    std::mutex* mutex = nullptr;
    std::vector<Block>* spare = nullptr;
    // Blocks of the target's with room left, from parts done: the next part goes on in one.
    std::vector<TextStore::Cursor>* open = nullptr;
    TextStore::Cursor cursor;
    std::unordered_map<std::uint64_t, std::uint16_t> threads;
    // The part in hand, whose counts are kept here (not in the parts' list, which the other
    // threads write too) until it is done.
    Part* part = nullptr;
    Row* slot = nullptr;
    std::size_t room = 0;
    std::size_t written = 0;
    std::vector<Row> spill;

    // The fields come in registers and go straight to the row: a row built on the stack and
    // copied would wait for the stores before it, which miss the cache.
    void AddRow(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent, std::uint64_t packed)
    {
        if (written >= room) {
            spill.emplace_back(time, type, thread, indent, packed);
            return;
        }
        Row& row = slot[written++];
        row.time = time;
        row.type = type;
        row.thread = thread;
        row.indent = indent;
        row.packed = packed;
    }

    void BeginPart(Part& begun)
    {
        part = &begun;
        slot = target->m_Rows.data() + begun.slot;
        room = begun.to - begun.from;
        written = 0;
        spill.clear();
        const std::lock_guard lock(*mutex);
        cursor = TextStore::Cursor();
        if (open->empty()) return;
        cursor = open->back();
        open->pop_back();
    }

    void EndPart()
    {
        part->written = written;
        part->spill = std::move(spill);
        spill = {};
        part = nullptr;
        if (cursor.block == nullptr || cursor.used == kBlockSize) return;
        const std::lock_guard lock(*mutex);
        open->push_back(cursor);
    }

    // As TextStore::Store, into the target's store; false when it is full.
    bool Store(std::string_view bytes, std::uint64_t& offset)
    {
        if (bytes.size() > kLongText) {
            auto block = std::make_unique_for_overwrite<char[]>(bytes.size());
            std::memcpy(block.get(), bytes.data(), bytes.size());
            const std::lock_guard lock(*mutex);
            if (!target->m_Text->HasRoom()) return false;
            offset = target->m_Text->AddBlock(std::move(block), bytes.size());
            return true;
        }
        if (cursor.used + bytes.size() > kBlockSize) {
            const std::lock_guard lock(*mutex);
            if (!target->m_Text->HasRoom()) return false;
            Block block;
            if (spare->empty()) {
                block = std::make_unique_for_overwrite<char[]>(kBlockSize);
            } else {
                block = std::move(spare->back());
                spare->pop_back();
            }
            cursor.block = block.get();
            cursor.base = target->m_Text->AddBlock(std::move(block), kBlockSize);
            cursor.used = 0;
        }
        std::memcpy(cursor.block + cursor.used, bytes.data(), bytes.size());
        offset = cursor.base | cursor.used;
        cursor.used += bytes.size();
        return true;
    }

    // As LogRows::ThreadIndex, in the target's thread table.
    bool ThreadIndex(std::uint64_t threadId, std::uint16_t& index)
    {
        if (const auto found = threads.find(threadId); found != threads.end()) {
            index = found->second;
            return true;
        }
        {
            const std::lock_guard lock(*mutex);
            if (!target->ThreadIndex(threadId, index)) return false;
        }
        threads.emplace(threadId, index);
        return true;
    }
};

bool LogRows::RecentThreads::Find(std::uint64_t id, std::uint16_t& index) const
{
    const std::size_t slot = static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 60);
    if (indexes[slot] == 0 || ids[slot] != id) return false;
    index = static_cast<std::uint16_t>(indexes[slot] - 1);
    return true;
}

void LogRows::RecentThreads::Note(std::uint64_t id, std::uint16_t index)
{
    const std::size_t slot = static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 60);
    ids[slot] = id;
    indexes[slot] = std::uint32_t{index} + 1;
}

LogRows::LogRows() : m_Text(std::make_unique<TextStore>()) {}
LogRows::~LogRows() = default;
LogRows::LogRows(LogRows&&) noexcept = default;
LogRows& LogRows::operator=(LogRows&&) noexcept = default;

void LogRows::Clear()
{
    m_Rows.clear();
    m_Text->Reset();
    m_Threads.clear();
    m_ThreadIndex.clear();
    m_Recent = {};
    m_ExternalOwner.reset();
    m_External = {};
    m_ExternalCipher = nullptr;
    m_Indexed.reset();
    m_IndexedLines = 0;
    m_IndexedLastEnd = 0;
}

void LogRows::Shrink()
{
    m_Text->ReleaseUnused();
    if (m_Rows.capacity() > m_Rows.size() + m_Rows.size() / 4 + 1024) m_Rows.shrink_to_fit();
}

void LogRows::Reserve(std::size_t rows) { m_Rows.reserve(rows); }

std::size_t LogRows::DropOldest(std::size_t rows)
{
    rows = std::min(rows, m_Rows.size());
    while (rows < m_Rows.size() && !StartsEntry(rows)) ++rows;
    if (rows == 0) return 0;
    auto text = std::make_unique<TextStore>();
    std::vector<Row> kept;
    kept.reserve(m_Rows.size() - rows);
    constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
    for (std::size_t i = rows; i < m_Rows.size(); ++i) {
        Row row = m_Rows[i];
        const std::uint64_t length = (row.packed >> kOffsetBits) & kMaxLength;
        if ((row.packed & kExternalBit) == 0 && length != 0)
            row.packed = (row.packed & ~kOffsetMask) | text->Store(m_Text->At(row.packed & kOffsetMask, length));
        kept.push_back(row);
    }
    m_Rows = std::move(kept);
    m_Text = std::move(text);
    return rows;
}

void LogRows::UseIndexedFile(std::shared_ptr<const FileLineIndex> index)
{
    Clear();
    Shrink();
    m_Rows.shrink_to_fit();
    m_Indexed = std::move(index);
    m_IndexedLines = 0;
    m_IndexedLastEnd = 0;
    TakeIndexedLines();
}

bool LogRows::TakeIndexedLines()
{
    if (!m_Indexed) return false;
    const FileLineIndex::Snapshot now = m_Indexed->Take();
    if (now.lines == m_IndexedLines && now.lastEnd == m_IndexedLastEnd) return false;
    m_IndexedLines = now.lines;
    m_IndexedLastEnd = now.lastEnd;
    return true;
}

std::string_view LogRows::IndexedLine(std::size_t row, std::size_t limit) const
{
    bool truncated = false;
    const std::string_view line = m_Indexed->ReadLine({m_IndexedLines, m_IndexedLastEnd}, row, limit, truncated);
    return line.substr(0, std::min(line.find('\0'), line.size()));
}

bool LogRows::IndexedStartsEntry(std::size_t row) const { return !m_Indexed->Continues(row); }

std::int64_t LogRows::IndexedTime(std::size_t row) const
{
    // Every line of an entry has its head's time; a line before the first head has none.
    constexpr std::size_t kLookBack = 100000;
    for (std::size_t n = 0; row > 0 && m_Indexed->Continues(row) && n < kLookBack; ++n) --row;
    thread_local HVX::Logging::LogFiles::LocalTimeConverter converter;
    HVX::Logging::LogFiles::LineHead head;
    if (!HVX::Logging::LogFiles::ParseLineTime(IndexedLine(row, FileLineIndex::kHeadBytes), head)) return 0;
    return converter.Micros(head);
}

std::size_t LogRows::BytesHeld() const
{
    if (m_Indexed) return static_cast<std::size_t>(m_Indexed->BytesHeld());
    return m_Rows.capacity() * sizeof(Row) + m_Text->BytesHeld() + m_Threads.capacity() * sizeof(std::uint64_t);
}

void LogRows::Push(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent, Kind kind,
                   std::string_view text)
{
    text = text.substr(0, std::min<std::size_t>(text.size(), kMaxLength));
    std::uint64_t offset = 0;
    if (m_Sharing != nullptr) {
        if (!text.empty() && !m_Sharing->Store(text, offset)) return;
    } else {
        if (!m_Text->HasRoom()) return; // 256 GiB of text: nothing more is kept
        if (!text.empty()) offset = m_Text->Store(text);
    }
    AddRow(time, type, thread, indent,
           offset | (static_cast<std::uint64_t>(text.size()) << kOffsetBits) | (static_cast<std::uint64_t>(kind) << 62));
}

void LogRows::AddRow(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent,
                     std::uint64_t packed)
{
    if (m_Sharing != nullptr) m_Sharing->AddRow(time, type, thread, indent, packed);
    else m_Rows.emplace_back(time, type, thread, indent, packed);
}

bool LogRows::ThreadIndex(std::uint64_t threadId, std::uint16_t& index)
{
    if (m_Recent.Find(threadId, index)) return true;
    if (m_Sharing != nullptr) {
        if (!m_Sharing->ThreadIndex(threadId, index)) return false;
    } else if (const auto found = m_ThreadIndex.find(threadId); found != m_ThreadIndex.end()) {
        index = found->second;
    } else {
        if (m_Threads.size() > std::numeric_limits<std::uint16_t>::max()) return false;
        index = static_cast<std::uint16_t>(m_Threads.size());
        m_Threads.push_back(threadId);
        m_ThreadIndex.emplace(threadId, index);
    }
    m_Recent.Note(threadId, index);
    return true;
}

void LogRows::AppendEntry(const Head& head, std::string_view text)
{
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::size_t feed = text.find('\n');
    const std::string_view first = text.substr(0, std::min(feed, text.size()));

    std::uint16_t thread = 0;
    const bool plain = head.time > 0 && head.time <= kLatestPlainTime && (head.indent > 0 || !first.empty()) &&
                       IsPlainAsciiWithoutTerminators(first) && ThreadIndex(head.threadId, thread);
    if (plain) {
        Push(head.time, head.type, thread, head.indent, kHead, first);
    } else {
        std::string line = HeadPrefix(head.time, head.type, head.threadId);
        line.append(2 * std::size_t{head.indent}, ' ');
        line.append(first);
        AppendLine(line, head.time);
    }
    // The further lines of a multi-line text.
    std::size_t from = feed;
    while (from < text.size()) {
        const std::size_t next = text.find('\n', from + 1);
        AppendLine(text.substr(from + 1, std::min(next, text.size()) - from - 1), head.time, true);
        from = next;
    }
}

void LogRows::AppendLine(std::string_view line, std::int64_t time, bool continuation)
{
    PushLine(line, time, continuation ? kContinuation : kBytes, false, 0);
}

void LogRows::UseExternalBytes(std::shared_ptr<const void> owner, std::string_view bytes)
{
    m_ExternalOwner = std::move(owner);
    m_External = bytes;
    m_ExternalCipher = nullptr;
}

void LogRows::AppendExternalLine(std::size_t offset, std::size_t length, std::int64_t time, bool continuation)
{
    if (offset > m_External.size() || length > m_External.size() - offset) return;
    PushLine(m_External.substr(offset, length), time, continuation ? kContinuation : kBytes, true, offset);
}

void LogRows::AppendEncipheredLine(std::size_t offset, std::string_view line, std::int64_t time,
                                   const HVX::BlowFish::CBlowFish& cipher)
{
    if (offset >= m_External.size() || (m_ExternalCipher != nullptr && m_ExternalCipher != &cipher)) return;
    m_ExternalCipher = &cipher;
    PushLine(line, time, kEnciphered, true, offset);
}

std::string_view LogRows::DecipheredLine(std::uint64_t offset, std::size_t length) const
{
    thread_local std::vector<unsigned char> clear;
    if (m_ExternalCipher == nullptr) return {};
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(m_External.data()), m_External.size());
    const std::string_view line = HVX::Logging::DecipherUnitPrefix(bytes, offset, length, *m_ExternalCipher, clear);
    return line.substr(0, std::min({line.find('\n'), line.size(), length}));
}

void LogRows::PushLine(std::string_view line, std::int64_t time, Kind kind, bool external, std::uint64_t offset)
{
    line = line.substr(0, std::min(line.find('\0'), line.size()));
    int type = 0;
    int threadBegin = 0;
    int messageBegin = 0;
    std::uint16_t threadHint = 0;
    std::uint16_t messageHint = kNoFields;
    if (LineOfLogging::ScanFields(line, type, threadBegin, messageBegin) && messageBegin < kNoFields) {
        threadHint = static_cast<std::uint16_t>(threadBegin);
        messageHint = static_cast<std::uint16_t>(messageBegin);
    } else {
        type = LineOfLogging::FromBytes(line).typeOfLogging();
    }
    // Past 256 GiB of a file the offset has no room in the row: such a line is kept as a copy.
    if (!external || offset >> kOffsetBits != 0) {
        Push(time, static_cast<std::uint32_t>(type), threadHint, messageHint, kind, line);
        return;
    }
    const std::uint64_t length = std::min<std::uint64_t>(line.size(), kMaxLength);
    AddRow(time, static_cast<std::uint32_t>(type), threadHint, messageHint,
           offset | (length << kOffsetBits) | kExternalBit | (static_cast<std::uint64_t>(kind) << 62));
}

bool LogRows::ScannedFields(const Row& row, std::string_view& thread, std::string_view& message) const
{
    if (row.indent == kNoFields) return false;
    const std::string_view line = TextOf(row);
    if (row.indent > line.size() || row.thread >= row.indent) return false;
    message = line.substr(row.indent);
    thread = line.substr(row.thread, row.indent - 1u - row.thread);
    return true;
}

void LogRows::FillFrom(const HVX::Logging::MemoryLogger& logger)
{
    const Source source{this, &logger};
    FillAll({&source, 1});
}

void LogRows::FillAll(std::span<const Source> sources, unsigned threads)
{
    std::vector<std::uint32_t> counts(sources.size(), 0);
    std::vector<const HVX::BlowFish::CBlowFish*> ciphers(sources.size(), nullptr);
    std::uint64_t total = 0;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (const auto* encrypted = dynamic_cast<const HVX::Logging::EncryptedMemoryLogger*>(sources[s].logger))
            ciphers[s] = &encrypted->Encrypter();
        if (sources[s].logger->IsAttached()) counts[s] = sources[s].logger->GetRecordCount();
        total += counts[s];
    }
    const unsigned cores = threads > 0 ? threads : CoreCount();
    if (total < kThreadedEntries || cores < 2) {
        for (std::size_t s = 0; s < sources.size(); ++s) {
            if (counts[s] == 0) continue;
            sources[s].rows->Reserve(sources[s].rows->Size() + counts[s]);
            sources[s].rows->FillRange(*sources[s].logger, ciphers[s], 0, counts[s]);
        }
        return;
    }

    // The parts, the enciphered logs' first: they cost the most, and the cheaper parts of the
    // plain log then fill the gaps at the end. Each log's rows get room for one row an entry.
    std::vector<Part> parts;
    std::vector<std::size_t> firstRows(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        std::vector<Row>& rows = sources[s].rows->m_Rows;
        firstRows[s] = rows.size();
        rows.reserve(rows.size() + counts[s] + counts[s] / 8); // some further lines join without moving
        rows.resize(rows.size() + counts[s]);
    }
    for (const bool enciphered : {true, false}) {
        for (std::size_t s = 0; s < sources.size(); ++s) {
            if ((ciphers[s] != nullptr) != enciphered) continue;
            for (std::uint32_t from = 0; from < counts[s]; from += std::min(kPartEntries, counts[s] - from)) {
                Part& part = parts.emplace_back();
                part.source = s;
                part.from = from;
                part.to = from + std::min(kPartEntries, counts[s] - from);
                part.slot = firstRows[s] + from;
            }
        }
    }
    // Rows that hold nothing give their blocks to all the readers, so that a refill mostly
    // writes into memory it already has.
    std::mutex mutex;
    std::vector<Block> spare;
    std::vector<std::vector<TextStore::Cursor>> open(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s)
        if (firstRows[s] == 0) {
            sources[s].rows->m_Text->Reset();
            sources[s].rows->m_Text->GiveBlocks(spare);
        }

    std::atomic<std::size_t> next{0};
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(cores, parts.size())), [&] {
        std::vector<Sharing> sharing(sources.size());
        for (std::size_t s = 0; s < sources.size(); ++s) {
            sharing[s].target = sources[s].rows;
            sharing[s].mutex = &mutex;
            sharing[s].spare = &spare;
            sharing[s].open = &open[s];
        }
        // A reader for each log: what one knows of its log's thread table is no use for another.
        std::vector<LogRows> readers(sources.size());
        for (std::size_t s = 0; s < sources.size(); ++s) readers[s].m_Sharing = &sharing[s];
        for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts.size();) {
            Part& part = parts[p];
            const Source& source = sources[part.source];
            sharing[part.source].BeginPart(part);
            readers[part.source].FillRange(*source.logger, ciphers[part.source], part.from, part.to);
            sharing[part.source].EndPart();
        }
        for (LogRows& reader : readers) reader.m_Sharing = nullptr;
    });
    spare.clear();
    for (std::size_t s = 0; s < sources.size(); ++s) sources[s].rows->m_Text->EndAdding();
    JoinParts(sources, firstRows, parts);
}

void LogRows::JoinParts(std::span<const Source> sources, const std::vector<std::size_t>& firstRows, std::vector<Part>& parts)
{
    // Where each part's rows end up: after the rows of the parts before it.
    std::vector<std::vector<Part*>> ofSource(sources.size());
    for (Part& part : parts) ofSource[part.source].push_back(&part);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        std::vector<Row>& rows = sources[s].rows->m_Rows;
        std::vector<std::size_t> finals;
        std::size_t end = firstRows[s];
        for (const Part* part : ofSource[s]) {
            finals.push_back(end);
            end += part->written + part->spill.size();
        }
        const auto move = [&](std::size_t i) {
            const Part& part = *ofSource[s][i];
            if (finals[i] != part.slot && part.written > 0)
                std::memmove(rows.data() + finals[i], rows.data() + part.slot, part.written * sizeof(Row));
        };
        if (end > rows.capacity()) {
            // Too many further lines for the room: gathered into new rows.
            std::vector<Row> joined;
            joined.reserve(end);
            joined.insert(joined.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(firstRows[s]));
            for (const Part* part : ofSource[s]) {
                const auto slot = rows.begin() + static_cast<std::ptrdiff_t>(part->slot);
                joined.insert(joined.end(), slot, slot + static_cast<std::ptrdiff_t>(part->written));
                joined.insert(joined.end(), part->spill.begin(), part->spill.end());
            }
            rows = std::move(joined);
            continue;
        }
        if (end > rows.size()) rows.resize(end);
        // Parts that move towards the front go first, in order, then those that move towards
        // the back, last first, so that no part is overwritten before it moved; the further
        // lines follow once every part is in place.
        for (std::size_t i = 0; i < finals.size(); ++i)
            if (finals[i] <= ofSource[s][i]->slot) move(i);
        for (std::size_t i = finals.size(); i-- > 0;)
            if (finals[i] > ofSource[s][i]->slot) move(i);
        for (std::size_t i = 0; i < finals.size(); ++i) {
            const Part& part = *ofSource[s][i];
            std::copy(part.spill.begin(), part.spill.end(), rows.begin() + static_cast<std::ptrdiff_t>(finals[i] + part.written));
        }
        rows.resize(end);
    }
}

void LogRows::FillRange(const HVX::Logging::MemoryLogger& logger, const HVX::BlowFish::CBlowFish* cipher,
                        std::uint32_t from, std::uint32_t to)
{
    using Record = HVX::Logging::MemoryLogger::recordHeader;
    if (!logger.IsAttached()) return;
    const std::uint32_t count = std::min(to, logger.GetRecordCount());
    const std::uint32_t length = logger.GetRecordLength();
    const bool enciphered = cipher != nullptr;

    // Enciphered entries are taken a batch at a time: their ciphertexts side by side and
    // deciphered in one call, so that the cipher works on long runs of blocks (ECB blocks are
    // independent) instead of a short tail per entry.
    constexpr std::size_t kBatchEntries = 64;
    struct Pending {
        Head head;
        std::size_t at = 0;       // where its ciphertext starts in the batch
        std::uint32_t stored = 0; // 0: not deciphered, shown as the encryption error
    };
    std::vector<Pending> pending;
    std::vector<unsigned char> batch;
    if (enciphered) {
        pending.reserve(kBatchEntries);
        batch.reserve(kBatchEntries * length);
    }
    const auto flush = [&] {
        if (!batch.empty()) cipher->Decrypt(batch.data(), batch.size(), HVX::BlowFish::CBlowFish::ECB);
        for (const Pending& e : pending) {
            if (e.stored == 0) {
                const std::string_view error(HVX::Logging::EncryptedMemoryLogger::EncryptionErrorText);
                AppendEntry(e.head, error.substr(0, std::min<std::size_t>(error.size(), length > 0 ? length - 1 : 0)));
                continue;
            }
            const char* text = reinterpret_cast<const char*>(batch.data() + e.at);
            AppendEntry(e.head, std::string_view(text, std::min<std::size_t>(::strnlen(text, e.stored), length - 1)));
        }
        pending.clear();
        batch.clear();
    };
    for (std::uint32_t p = from; p < count; ++p) {
        const Record* record = logger.GetEntryPtrByIndexFromOldest(static_cast<std::int32_t>(p));
        if (record == nullptr) break;
        Record raw;
        std::memcpy(&raw, record, sizeof raw);
        if (raw.timeStamp == 0) continue;
        const Head head{raw.timeStamp, raw.typeNumber, raw.writerThreadId, raw.indentLevel};
        const char* area = reinterpret_cast<const char*>(record) + sizeof(Record);
        if (!enciphered) {
            AppendEntry(head, std::string_view(area, ::strnlen(area, length)));
            continue;
        }
        // The stored form: a 16-bit ciphertext length, then whole cipher blocks.
        using HVX::Logging::EncryptedMemoryLogger;
        const auto* storedForm = reinterpret_cast<const unsigned char*>(area);
        const std::uint32_t stored = EncryptedMemoryLogger::StoredCipherBytes(storedForm, length);
        pending.push_back({head, batch.size(), stored});
        const auto* cipherText = storedForm + EncryptedMemoryLogger::StoredLengthBytes;
        batch.insert(batch.end(), cipherText, cipherText + stored);
        if (pending.size() == kBatchEntries) flush();
    }
    flush();
}

std::string_view LogRows::TextOf(const Row& row) const
{
    const std::uint64_t length = (row.packed >> kOffsetBits) & kMaxLength;
    if (length == 0) return {};
    const std::uint64_t offset = row.packed & ((std::uint64_t{1} << kOffsetBits) - 1);
    if ((row.packed & kExternalBit) != 0)
        return (row.packed >> 62) == kEnciphered ? DecipheredLine(offset, length) : m_External.substr(offset, length);
    return m_Text->At(offset, length);
}

std::string LogRows::HeadPrefix(const Row& row) const
{
    return HeadPrefix(row.time, row.type, row.thread < m_Threads.size() ? m_Threads[row.thread] : 0);
}

std::string LogRows::HeadLine(const Row& row) const
{
    std::string line = HeadPrefix(row);
    line.append(2 * std::size_t{row.indent}, ' ');
    line.append(TextOf(row));
    return line;
}

std::string LogRows::HeadPrefix(std::int64_t time, std::uint32_t type, std::uint64_t threadId)
{
    char prefix[HVX::StringFormat::MaxDateTimeMSLength + 1 + 20 + 1 + HVX::StringFormat::ThreadIdentifierLength + 1];
    std::size_t n = HVX::StringFormat::WriteFormattedDateTimeMS(
        prefix, HVX::StringFormat::TimePoint(std::chrono::microseconds(time)));
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteZeroPaddedDecimal(prefix + n, type, 10);
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteThreadIdentifier(prefix + n, threadId);
    prefix[n++] = ' ';
    return std::string(prefix, n);
}

int LogRows::TypeOfLogging(std::size_t row) const
{
    if (m_Indexed) return Line(row).typeOfLogging();
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return static_cast<int>(r.type);
    return static_cast<int>(std::min<std::uint32_t>(r.type, std::numeric_limits<int>::max()));
}

LineOfLogging LogRows::Line(std::size_t row) const
{
    if (m_Indexed) return LineOfLogging::FromBytes(IndexedLine(row));
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return LineOfLogging::FromBytes(TextOf(r));
    return LineOfLogging::FromBytes(HeadLine(r));
}

QString LogRows::FormattedLine(std::size_t row) const
{
    if (m_Indexed) return LineOfLogging::FromBytes(IndexedLine(row, kCopiedLineBytes)).Raw();
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return Line(row).Raw();
    const std::string line = HeadLine(r);
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

QString LogRows::TimeText(std::size_t row) const
{
    if (m_Indexed) return Line(row).time();
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return Line(row).time();
    char text[HVX::StringFormat::MaxDateTimeMSLength];
    const std::size_t n =
        HVX::StringFormat::WriteFormattedDateTimeMS(text, HVX::StringFormat::TimePoint(std::chrono::microseconds(r.time)));
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

QString LogRows::ThreadIdText(std::size_t row) const
{
    if (m_Indexed) return Line(row).threadId();
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QString::fromLatin1(thread.data(), static_cast<qsizetype>(thread.size()));
    if (KindOf(r) == kBytes) return Line(row).threadId();
    char text[HVX::StringFormat::ThreadIdentifierLength];
    const std::size_t n = HVX::StringFormat::WriteThreadIdentifier(text, m_Threads[r.thread]);
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

QString LogRows::Message(std::size_t row) const
{
    QString text;
    MessageInto(row, text);
    return text;
}

void LogRows::MessageInto(std::size_t row, QString& buffer) const
{
    if (m_Indexed) {
        buffer = Line(row).logging();
        return;
    }
    const Row& r = m_Rows[row];
    std::string_view thread, text;
    qsizetype indent = 0;
    if (KindOf(r) == kBytes) {
        if (!ScannedFields(r, thread, text)) {
            buffer = Line(row).logging();
            return;
        }
    } else {
        text = TextOf(r);
        indent = 2 * qsizetype{r.indent};
    }
    buffer.resize(indent + static_cast<qsizetype>(text.size()));
    QChar* out = buffer.data();
    for (qsizetype i = 0; i < indent; ++i) out[i] = u' ';
    for (std::size_t i = 0; i < text.size(); ++i) out[indent + static_cast<qsizetype>(i)] = QChar(static_cast<uchar>(text[i]));
}

bool LogRows::MessageContains(std::size_t row, const QString& needle, Qt::CaseSensitivity cs) const
{
    if (m_Indexed) {
        const LineOfLogging line = Line(row);
        return cs == Qt::CaseInsensitive ? line.LoggingContains(needle) : line.logging().contains(needle, cs);
    }
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QLatin1StringView(message.data(), static_cast<qsizetype>(message.size())).contains(needle, cs);
    if (KindOf(r) == kBytes) {
        if (cs == Qt::CaseInsensitive) return Line(row).LoggingContains(needle);
        return Line(row).logging().contains(needle, cs);
    }
    // A needle that starts with a blank may reach into the indentation.
    if (r.indent > 0 && !needle.isEmpty() && needle.front() == u' ') return Message(row).contains(needle, cs);
    const std::string_view text = TextOf(r);
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())).contains(needle, cs);
}

bool LogRows::ThreadIdContains(std::size_t row, const QString& needle) const
{
    if (m_Indexed) return Line(row).ThreadIdContains(needle);
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QLatin1StringView(thread.data(), static_cast<qsizetype>(thread.size())).contains(needle, Qt::CaseInsensitive);
    if (KindOf(r) == kBytes) return Line(row).ThreadIdContains(needle);
    char text[HVX::StringFormat::ThreadIdentifierLength];
    const std::size_t n = HVX::StringFormat::WriteThreadIdentifier(text, m_Threads[r.thread]);
    return QLatin1StringView(text, static_cast<qsizetype>(n)).contains(needle, Qt::CaseInsensitive);
}

QVariant LogRows::Value(std::size_t row, QStringView key) const
{
    if (m_Indexed) return Line(row).Value(key);
    if (KindOf(m_Rows[row]) == kBytes) return Line(row).Value(key);
    if (key == QLatin1StringView(LineOfLogging::kTime)) return TimeText(row);
    if (key == QLatin1StringView(LineOfLogging::kTypeOfLogging)) return TypeOfLogging(row);
    if (key == QLatin1StringView(LineOfLogging::kThreadId)) return ThreadIdText(row);
    if (key == QLatin1StringView(LineOfLogging::kLogging)) return Message(row);
    if (key == QLatin1StringView(LineOfLogging::kRaw)) return FormattedLine(row);
    return {};
}

} // namespace HVX::LogViewer::Model
