#pragma once

// The entries of one input file read in pieces of a few MiB: memory stays small whatever the
// file's size, and a stream (a FIFO, standard input) is read as it comes. kind is Plain, Units
// or Collected.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"
#include "Tools/hvx-log-cat/InputBytes.h"

namespace HVX::Tools::LogCat {

class StreamedEntries : public HVX::Logging::LogFiles::EntrySource {
public:
    static constexpr std::size_t PieceSize = std::size_t{4} << 20;

    // file is open and holds its first piece; kind is Plain or Units. beforeRefill, when set, runs
    // before the bytes held are replaced (entries handed out so far then point nowhere).
    // pieceSize: how much is read at a time (more only for an entry that is longer).
    StreamedEntries(InputBytes& file, HVX::Logging::LogFiles::FileKind kind, std::string source,
                    std::vector<HVX::Logging::Sources::KeyCandidate> keys, HVX::Logging::LogFiles::EntryCursor::Fields fields,
                    std::function<void()> beforeRefill = {}, std::size_t pieceSize = PieceSize);

    bool Next(HVX::Logging::LogFiles::Entry& entry) override;

    // Final once Next has returned false; offsets are the file's.
    const HVX::Logging::LogFiles::ReadReport& Report() const { return m_Report; }
    const std::string& ReadError() const { return m_ReadError; } // empty unless reading failed

private:
    InputBytes& m_File;
    HVX::Logging::LogFiles::FileKind m_Kind;
    std::string m_Source;
    std::vector<HVX::Logging::Sources::KeyCandidate> m_Keys;
    HVX::Logging::LogFiles::EntryCursor::Fields m_Fields;
    std::function<void()> m_BeforeRefill;
    std::size_t m_PieceSize;
    std::unique_ptr<HVX::Logging::LogFiles::EntryCursor> m_Cursor;
    // Collected: what the cursors of the pieces share (entries view its station names).
    std::shared_ptr<HVX::Logging::LogFiles::CollectedState> m_Collected;
    std::size_t m_Whole = 0;
    bool m_First = true;
    bool m_Done = false;
    HVX::Logging::LogFiles::ReadReport m_Report;
    std::string m_ReadError;
};

// Adds the report of a piece that started at input offset base to the whole input's.
void AddReport(HVX::Logging::LogFiles::ReadReport& total, const HVX::Logging::LogFiles::ReadReport& piece,
               std::uint64_t base);

} // namespace HVX::Tools::LogCat
