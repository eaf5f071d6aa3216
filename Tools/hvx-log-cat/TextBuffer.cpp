/*
 * Grows the buffer with realloc, which carries over the bytes already written.
 */
#include "Tools/hvx-log-cat/TextBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace HVX::Tools::LogCat {

void TextBuffer::Grow(std::size_t n)
{
    // At least doubles, so many small appends cause few moves: a full 4096 becomes 8192 for one
    // more byte.
    const std::size_t capacity = std::max({m_Size + n, m_Capacity * 2, std::size_t{4096}});
    auto* grown = static_cast<char*>(std::realloc(m_Data.get(), capacity));
    // On failure realloc leaves the old block alone and m_Data still owns it. After success the
    // old pointer must be released, not freed, before the new one is stored.
    if (grown == nullptr) throw std::bad_alloc();
    (void)m_Data.release();
    m_Data.reset(grown);
    m_Capacity = capacity;
}

void TextBuffer::Append(std::string_view text)
{
    if (text.empty()) return;
    std::memcpy(Reserve(text.size()), text.data(), text.size());
    Commit(text.size());
}

} // namespace HVX::Tools::LogCat
