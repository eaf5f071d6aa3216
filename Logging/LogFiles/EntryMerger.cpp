/*
 * Merges several inputs by holding the current entry of each in m_Current. Next goes one of two
 * ways by the number of inputs: up to kScanInputs it scans them, above that it keeps a min-heap of
 * their time stamps. Either way an input is advanced only on the call after its entry was handed
 * out, as advancing ends the life of that entry's views. m_Last carries that input from call to
 * call.
 */
#include "Logging/LogFiles/EntryMerger.h"

#include <utility>

namespace HVX::Logging::LogFiles {

EntryMerger::EntryMerger(const std::vector<EntryCursor*>& cursors)
    : EntryMerger(FromSources{}, std::vector<EntrySource*>(cursors.begin(), cursors.end()))
{
}

EntryMerger EntryMerger::OfSources(std::vector<EntrySource*> sources)
{
    return EntryMerger(FromSources{}, std::move(sources));
}

// m_Cursors is declared before m_Current, so its size is already right when m_Current is made.
EntryMerger::EntryMerger(FromSources, std::vector<EntrySource*> sources)
    : m_Cursors(std::move(sources)), m_Current(m_Cursors.size())
{
    m_Heap.reserve(m_Cursors.size());
}

// A few inputs: looking at each current entry is cheaper than keeping a heap, and the input
// whose turn it is goes on without a look at the others while its heads keep their place.
bool EntryMerger::NextByScan(Entry& entry, std::size_t& input)
{
    if (!m_Started) {
        m_Started = true;
        m_Live.assign(m_Cursors.size(), 0);
        for (std::size_t i = 0; i < m_Cursors.size(); ++i) m_Live[i] = m_Cursors[i]->Next(m_Current[i]) ? 1 : 0;
    } else {
        m_Live[m_Last] = m_Cursors[m_Last]->Next(m_Current[m_Last]) ? 1 : 0;
    }
    // m_HaveTurn is tested first because m_Turn is not set before the first scan, then m_Live
    // because an ended input has no current entry to compare.
    const bool goesOn = m_HaveTurn && m_Live[m_Last] != 0 && m_Turn.GoesOn(m_Current[m_Last].timeStamp);
    if (!goesOn) {
        m_HaveTurn = NextMergeTurn(
            m_Cursors.size(),
            [this](std::size_t i, std::int64_t& stamp) {
                if (m_Live[i] == 0) return false;
                stamp = m_Current[i].timeStamp;
                return true;
            },
            m_Turn);
        if (!m_HaveTurn) return false;
        m_Last = m_Turn.input;
    }
    entry = m_Current[m_Last];
    input = m_Last;
    return true;
}

// Only fills the heap at the start; an input without entries never gets in. The new head goes last
// and rises while it is earlier than its parent, for example from index 5 to 2 to 0.
void EntryMerger::Push(std::size_t input)
{
    if (!m_Cursors[input]->Next(m_Current[input])) return;
    m_Heap.push_back({m_Current[input].timeStamp, input});
    std::size_t at = m_Heap.size() - 1;
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (!(m_Heap[at] < m_Heap[parent])) break;
        std::swap(m_Heap[at], m_Heap[parent]);
        at = parent;
    }
}

void EntryMerger::SiftDown(std::size_t at)
{
    const std::size_t n = m_Heap.size();
    for (;;) {
        std::size_t smallest = at;
        const std::size_t left = 2 * at + 1, right = left + 1;
        if (left < n && m_Heap[left] < m_Heap[smallest]) smallest = left;
        if (right < n && m_Heap[right] < m_Heap[smallest]) smallest = right;
        if (smallest == at) return;
        std::swap(m_Heap[at], m_Heap[smallest]);
        at = smallest;
    }
}

bool EntryMerger::Next(Entry& entry, std::size_t& input)
{
    if (m_Cursors.size() <= kScanInputs) return NextByScan(entry, input);
    if (!m_Started) {
        m_Started = true;
        for (std::size_t i = 0; i < m_Cursors.size(); ++i) Push(i);
    } else {
        // The entry handed out last is done with: advance its cursor in place of the top.
        const std::size_t last = m_Last;
        // m_Heap[0] still belongs to m_Last, as nothing has touched the heap since, so one
        // overwrite and one sinking replace a pop and a push.
        if (m_Cursors[last]->Next(m_Current[last])) {
            m_Heap[0] = {m_Current[last].timeStamp, last};
        } else {
            // If this was the only head left, the pop empties the heap, hence the test before
            // SiftDown.
            m_Heap[0] = m_Heap.back();
            m_Heap.pop_back();
        }
        if (!m_Heap.empty()) SiftDown(0);
    }
    if (m_Heap.empty()) return false;
    m_Last = m_Heap[0].input;
    entry = m_Current[m_Last];
    input = m_Last;
    return true;
}

} // namespace HVX::Logging::LogFiles
