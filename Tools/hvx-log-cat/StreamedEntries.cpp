/*
 * Reads an input through a window of bytes that InputBytes holds, and puts a fresh EntryCursor
 * over the complete entries in each window. When a cursor runs out, its report is merged into the
 * total, the bytes it covered are consumed, and the unfinished tail becomes the start of the next
 * window. Entries therefore stay usable only until the next refill.
 */
#include "Tools/hvx-log-cat/StreamedEntries.h"

namespace HVX::Tools::LogCat {

using namespace HVX::Logging::LogFiles;
using HVX::Logging::Sources::KeyCandidate;

// Pieces must be added in input order: a first offset is taken only while the total has none of
// its kind, which is why these tests come before the counts are summed. With base 4194304, a bad
// unit at 100 in the piece is reported at 4194404.
void AddReport(ReadReport& total, const ReadReport& piece, std::uint64_t base)
{
    if (total.badUnits == 0 && piece.badUnits > 0) total.firstBadOffset = base + piece.firstBadOffset;
    if (total.strayLines == 0 && piece.strayLines > 0) total.firstStrayOffset = base + piece.firstStrayOffset;
    if (!total.framingLost && piece.framingLost) {
        total.framingLost = true;
        total.framingOffset = base + piece.framingOffset;
        total.framingError = piece.framingError;
    }
    total.entries += piece.entries;
    total.units += piece.units;
    total.badUnits += piece.badUnits;
    total.strayLines += piece.strayLines;
    // This test too must stay ahead of its own sum on the next line.
    if (total.foreignMessages == 0 && piece.foreignMessages > 0) total.firstForeignOffset = base + piece.firstForeignOffset;
    total.foreignMessages += piece.foreignMessages;
    total.duplicates += piece.duplicates;
    total.gaps += piece.gaps;
    total.lostOnStation += piece.lostOnStation;
    if (total.keyName.empty()) total.keyName = piece.keyName;
}

StreamedEntries::StreamedEntries(InputBytes& file, FileKind kind, std::string source, std::vector<KeyCandidate> keys,
                                 EntryCursor::Fields fields, std::function<void()> beforeRefill, std::size_t pieceSize)
    : m_File(file), m_Kind(kind), m_Source(std::move(source)), m_Keys(std::move(keys)), m_Fields(fields),
      m_BeforeRefill(std::move(beforeRefill)), m_PieceSize(pieceSize)
{
    // Outlives the single cursors, so what one piece established still holds in the next.
    if (m_Kind == FileKind::Collected) m_Collected = std::make_shared<CollectedState>();
}

bool StreamedEntries::Next(Entry& entry)
{
    for (;;) {
        if (m_Cursor) {
            if (m_Cursor->Next(entry)) return true;
            // Must come before Consume, while Consumed() still gives the offset at which this
            // piece began.
            AddReport(m_Report, m_Cursor->Report(), m_File.Consumed());
            const bool framingLost = m_Cursor->Report().framingLost;
            m_Cursor.reset();
            if (framingLost) m_Done = true; // where the next unit starts is unknown
            if (m_Done) return false;
            if (m_BeforeRefill) m_BeforeRefill();
            // Drops only the complete entries; the tail behind them stays held. The cursor, which
            // reads these bytes, is gone by now.
            m_File.Consume(m_Whole);
            // Asks for a piece on top of the tail: with 100 bytes left over, 100 plus m_PieceSize.
            // Nothing left at the end, or a failed read, ends the run.
            if ((m_File.AtEnd() && m_File.Size() == 0) || !m_File.Fill(m_File.Size() + m_PieceSize, m_ReadError, true)) m_Done = true;
        }
        if (m_Done) return false;
        const auto bytes = m_File.Bytes();
        const std::size_t whole = WholeEntriesPrefix(bytes, m_Kind, m_File.AtEnd());
        if (whole == 0 && !m_File.AtEnd()) {
            // One entry longer than what is held: hold more.
            if (!m_File.Fill(m_File.Size() * 2, m_ReadError)) {
                m_Done = true;
                return false;
            }
            continue;
        }
        m_Cursor = std::make_unique<EntryCursor>(bytes.first(whole), m_Kind, m_Source, m_Keys);
        m_Cursor->SetFields(m_Fields);
        if (m_Collected) m_Cursor->SetCollectedState(m_Collected);
        // Later pieces use the key the first one settled on, instead of choosing again from all
        // candidates.
        if (m_First && m_Kind == FileKind::Units && m_Keys.size() > 1) m_Keys = {m_Keys[m_Cursor->ChosenKey()]};
        m_First = false;
        // Remembered for the Consume that follows once this cursor is used up.
        m_Whole = whole;
    }
}

} // namespace HVX::Tools::LogCat
