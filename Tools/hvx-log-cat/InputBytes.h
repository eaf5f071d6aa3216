#pragma once

// One input's bytes in memory: a regular file, standard input, a FIFO or a device, read to its
// end at once (Load) or piece by piece (Open, Fill, Consume), never more than a bound at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace HVX::Tools::LogCat {

class InputBytes {
public:
    static constexpr std::uint64_t DefaultLimit = std::uint64_t{4} << 30; // 4 GiB

    // The error text when memory runs out.
    static constexpr const char* kNoMemory = "not enough memory";

    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // path "-" is standard input. False with error set (the reason, not the path).
    bool Open(const std::string& path, std::string& error, std::uint64_t limit = DefaultLimit);
    // Reads from read instead of a file: it puts up to size bytes at into and returns how many
    // (0 at the end), or -1 with error set (an archive member's stream, say).
    using Reader = std::function<long(unsigned char* into, std::size_t size, std::string& error)>;
    void OpenReader(Reader read, std::uint64_t limit = DefaultLimit);
    // Reads until at least want bytes are held or the input ends; atMost: and no more than want
    // (else as much as fits).
    bool Fill(std::size_t want, std::string& error, bool atMost = false);
    // Reads to the end.
    bool FillAll(std::string& error) { return Fill(SIZE_MAX, error); }
    bool AtEnd() const { return m_AtEnd; }
    // Drops the first n bytes held; what follows moves to the front.
    void Consume(std::size_t n);
    // Hands out the first n bytes held without moving them: they stay valid until the second
    // TakeFront after this one, while what follows them (copied, as a rule short) is held in
    // another buffer that further reads go to. So two pieces can be worked on while the next is
    // read. False (error set, nothing changed) when that buffer cannot be had.
    bool TakeFront(std::size_t n, std::span<const unsigned char>& taken, std::string& error);

    // Open and FillAll.
    bool Load(const std::string& path, std::string& error, std::uint64_t limit = DefaultLimit);

    std::span<const unsigned char> Bytes() const { return {m_Data.get(), m_Size}; }
    std::size_t Size() const { return m_Size; }
    std::uint64_t Consumed() const { return m_Consumed; } // input offset of Bytes()[0]

private:
    bool Reserve(std::size_t capacity);

    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> m_Data;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
    // The buffers TakeFront handed out last; m_Taken[m_Older] the earlier one.
    std::unique_ptr<unsigned char, Free> m_Taken[2];
    std::size_t m_TakenCapacity[2] = {0, 0};
    unsigned m_Older = 0;
    std::uint64_t m_Consumed = 0;
    std::uint64_t m_Limit = DefaultLimit;
    Reader m_Reader;
    int m_Fd = -1;
    bool m_OwnFd = false;
    bool m_AtEnd = false;
};

} // namespace HVX::Tools::LogCat
