#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Logging/LineLock/LockWord.h"
#include "Logging/LineLock/ProcessIdentity.h"

namespace HVX::Logging::LineLock {

// The registrations of the shares our own processes hold in one lock word, kept in a block
// of shared memory beside it (a segment of its own that other writers of the log ignore).
// With it, a waiter can tell a share whose process is gone (taken out at once) from one whose
// process is alive, running or stopped (never taken out), and from one nobody registered
// (a writer we do not build: judged by time alone).
//
// Block layout, 32-bit fields in host byte order (the block may sit at any 4-byte boundary):
//   header, 64 bytes: 0 layout (0 in a new block, then LayoutVersion)
//                     4, 8, 12 repair generation of the writer, reader and all-lock field
//   then up to MaxSlots slots of 64 bytes, the first at the first 64-byte boundary of the
//   address after the header (every process maps the block at the same offset in a page):
//     0 owner: 0 free, a thread id, ClaimMark | the id of a thread stamping the slot, or
//       ReapMark | pid of a process taking the slot apart
//     4 pid   8, 12 start time (low, high)   16, 20 pid namespace (low, high)
//     24 state: (sequence << 4) | the operation in progress (Op), 0 when none
//     28, 32, 36 shares held in the writer, reader and all-lock field
//     40 when a reaper marked the slot (milliseconds of CLOCK_MONOTONIC, low 32 bits)
// A block of zeros is an empty table. The block is untrusted: another process may write
// anything into it. Whatever it holds, nothing outside it is touched and nothing more than
// the word holds is ever taken out of the word.
//
// A slot belongs to one thread; only that thread writes it while its process lives (Begin,
// Commit, Abort). Others only read it, and take it apart once its process is gone.
class HolderTable {
public:
    static constexpr std::uint32_t LayoutVersion = 1;
    static constexpr std::size_t HeaderSize = 64;
    static constexpr std::size_t SlotSize = 64;
    static constexpr std::uint32_t MaxSlots = 512;
    static constexpr std::uint32_t ReapMark = 0x80000000u;
    static constexpr std::uint32_t ClaimMark = 0x40000000u; // thread ids stay below 2^22
    // The size of the block our processes make: the header, the slots and room to align them.
    static constexpr std::size_t BlockSize = HeaderSize + SlotSize + MaxSlots * SlotSize;

    enum class Op : std::uint32_t { None = 0,
                                    Enter = 1,
                                    Leave = 2 };

    // One thread's registration.
    class Slot {
    public:
        // Before the word changes: the operation and its field. After: Commit with the new
        // count of the field, or Abort when the word did not change.
        void Begin(Op op, Field field)
        {
            const std::uint32_t s = At(StateOffset).load(std::memory_order_relaxed);
            At(StateOffset).store((((s >> 4) + 1) << 4) | (static_cast<std::uint32_t>(op) << 2) | static_cast<std::uint32_t>(field), std::memory_order_relaxed);
        }
        void Commit(Field field, std::uint32_t count)
        {
            At(CountOffset + std::size_t{4} * static_cast<unsigned>(field)).store(count, std::memory_order_relaxed);
            Abort();
        }
        void Abort()
        {
            const std::uint32_t s = At(StateOffset).load(std::memory_order_relaxed);
            At(StateOffset).store(((s >> 4) + 1) << 4, std::memory_order_release);
        }
        std::uint32_t Count(Field field) const
        {
            return At(CountOffset + std::size_t{4} * static_cast<unsigned>(field)).load(std::memory_order_relaxed);
        }

    private:
        friend class HolderTable;
        static constexpr std::size_t OwnerOffset = 0, PidOffset = 4, StartOffset = 8, NamespaceOffset = 16,
                                     StateOffset = 24, CountOffset = 28, MarkedOffset = 40;
        std::atomic_ref<std::uint32_t> At(std::size_t offset) const
        {
            return std::atomic_ref<std::uint32_t>(
                *reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(m_Bytes) + offset));
        }
        alignas(4) unsigned char m_Bytes[SlotSize];
    };
    static_assert(sizeof(Slot) == SlotSize);

    // What the registrations explain of the word at one moment: the shares of processes
    // that are alive (or cannot be told gone), counting an operation in progress as done.
    struct Census {
        std::uint32_t word = 0;
        std::uint32_t live[FieldCount] = {};
    };

    HolderTable() = default;
    // False, leaving the table unbound, when the block is too small for one slot or holds
    // another layout. A new block (all zeros) is stamped with LayoutVersion.
    [[nodiscard]] bool Bind(void* block, std::size_t size);
    bool IsBound() const { return m_Header != nullptr; }
    std::uint32_t SlotCount() const { return m_SlotCount; }

    // A free slot for the calling thread, stamped with its process; null when none is free
    // (the thread's shares then go unregistered). Slots of gone processes that hold nothing
    // are freed on the way.
    Slot* Claim();
    // Frees a slot of the calling thread that holds no share.
    void Release(Slot* slot);

    // The repair generation of a field, raised by every repair by time, before it changes the
    // word: an unregistered holder of ours that finds it changed since it entered knows that
    // its share may have been taken out, and leaves the word alone.
    std::uint32_t Generation(Field field) const;

    // Takes the shares of slots whose processes are gone out of the word, each slot once
    // whoever else does the same at the time, and frees those slots. An operation that was in
    // progress when such a process died is left to the rule by time (the word may or may not
    // hold it). Sets what to what was taken out ("2 writers and 1 reader of process 4711,
    // which is gone"), empty when nothing was; returns the word's value after the last change
    // (before: the value before the first).
    std::uint32_t ReapGone(std::uint32_t* lock, std::string& what, std::uint32_t& before);

    // What the registrations explain of the word, read twice with the word around it so that
    // a holder entering or leaving meanwhile is seen; false when it kept changing.
    [[nodiscard]] bool TakeCensus(std::uint32_t* lock, Census& census) const;

    // Raises the generations of the fields of amount (a part of the word about to be taken out).
    void RaiseGenerations(std::uint32_t amount);

private:
    std::atomic_ref<std::uint32_t> HeaderAt(std::size_t offset) const
    {
        return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(m_Header + offset));
    }
    Slot& SlotAt(std::uint32_t i) const { return *reinterpret_cast<Slot*>(m_Slots + std::size_t{i} * SlotSize); }
    static ProcessIdentity IdentityOf(const Slot& slot);
    // Takes one gone slot apart; taken receives what it took out of each field.
    void Reap(std::uint32_t* lock, Slot& slot, std::uint32_t (&taken)[FieldCount], std::uint32_t& before,
              std::uint32_t& after);

    unsigned char* m_Header = nullptr;
    unsigned char* m_Slots = nullptr;
    std::uint32_t m_SlotCount = 0;
};

} // namespace HVX::Logging::LineLock
