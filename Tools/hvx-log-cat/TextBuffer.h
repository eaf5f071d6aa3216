#pragma once

// A growable buffer of output text that is written into in place: Reserve gives room for the
// most a piece of output can come to, Commit keeps what was used. Unlike a string it never
// fills the room it gives before it is written, and Clear keeps its memory for the next use.
// Throws std::bad_alloc when it cannot grow.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace HVX::Tools::LogCat {

class TextBuffer {
public:
    // Room for n more bytes, valid until the next Reserve.
    char* Reserve(std::size_t n)
    {
        if (m_Capacity - m_Size < n) Grow(n);
        return m_Data.get() + m_Size;
    }
    void Commit(std::size_t used) { m_Size += used; }
    void Append(std::string_view text);
    void Clear() { m_Size = 0; }

    std::string_view View() const { return {m_Data.get(), m_Size}; }
    std::size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    char Back() const { return m_Data.get()[m_Size - 1]; }

private:
    void Grow(std::size_t n);

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> m_Data;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};

} // namespace HVX::Tools::LogCat
