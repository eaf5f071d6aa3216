/*
 * Copies texts end to end into 4 MiB blocks, filling one after another from m_Current and m_Used,
 * which Reset rewinds so that the same blocks are filled again.
 */
#include "LogViewer/Model/TextArena.h"

#include <cstring>

namespace HVX::LogViewer::Model {

const char* TextArena::Store(std::string_view bytes)
{
    // Texts over 262144 bytes get their own allocation, so moving to a new block leaves less than
    // that unused.
    if (bytes.size() > kBlockSize / 16) {
        m_Large.push_back(std::make_unique_for_overwrite<char[]>(bytes.size() + 1));
        std::memcpy(m_Large.back().get(), bytes.data(), bytes.size());
        return m_Large.back().get();
    }
    // A text is never split between blocks.
    if (m_Blocks.empty() || m_Used + bytes.size() > kBlockSize) {
        if (!m_Blocks.empty()) ++m_Current;
        m_Used = 0;
        if (m_Current == m_Blocks.size()) m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    }
    char* out = m_Blocks[m_Current].get() + m_Used;
    std::memcpy(out, bytes.data(), bytes.size());
    m_Used += bytes.size();
    return out;
}

void TextArena::Reset()
{
    m_Large.clear();
    m_Current = 0;
    m_Used = 0;
}

void TextArena::ReleaseUnused()
{
    const std::size_t inUse = m_Blocks.empty() ? 0 : (m_Used == 0 && m_Current == 0 ? 0 : m_Current + 1);
    m_Blocks.resize(inUse);
    if (inUse == 0) m_Used = 0;
}

} // namespace HVX::LogViewer::Model
