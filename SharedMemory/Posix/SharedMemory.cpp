#include "SharedMemory/Posix/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace HVX::SharedMemory {
namespace {

constexpr mode_t Permissions = 0666;
constexpr std::uint32_t DataOffset = SharedMemory::EnvelopeSize;

std::uint32_t ReadWord(const unsigned char* base, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

void WriteWord(unsigned char* base, std::size_t offset, std::uint32_t v)
{
    std::memcpy(base + offset, &v, sizeof v);
}

std::atomic<std::int64_t> g_CreatorGraceMs{SharedMemory::DefaultCreatorGrace.count()};

void ReportError(int error)
{
    std::fprintf(stderr, "%s\n", std::strerror(error));
}

} // namespace

std::chrono::milliseconds SharedMemory::GetCreatorGrace()
{
    return std::chrono::milliseconds(g_CreatorGraceMs.load());
}

void SharedMemory::SetCreatorGrace(std::chrono::milliseconds grace)
{
    g_CreatorGraceMs.store(grace.count());
}

struct SharedMemory::Impl {
    std::string m_Name;
    int m_Descriptor = -1;
    unsigned char* m_Base = nullptr;
    std::size_t m_MappedLength = 0;
    // The data size checked against the mapping when attaching; the header itself may be
    // rewritten by any process later.
    std::uint32_t m_DataSize = 0;
    bool m_Created = true;

    Impl() = default;
    Impl(const char* name, unsigned long dataSize);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

private:
    bool Create(unsigned long dataSize);
    bool Attach();
    void CloseDescriptor();
};

SharedMemory::Impl::Impl(const char* name, unsigned long dataSize) : m_Name(name != nullptr ? name : "")
{
    if (name == nullptr) return;
    // Creation is exclusive, so exactly one opener initialises a segment; an opener that loses
    // the race to create simply attaches. A few rounds cover a segment removed in between.
    for (int round = 0; round < 3; ++round) {
        m_Descriptor = ::shm_open(name, O_RDWR, Permissions);
        if (m_Descriptor >= 0) {
            m_Created = false;
            if (!Attach()) m_Created = true;
            return;
        }
        if (errno != ENOENT) {
            ReportError(errno);
            return;
        }
        m_Descriptor = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, Permissions);
        if (m_Descriptor >= 0) {
            Create(dataSize);
            return;
        }
        if (errno != EEXIST) {
            ReportError(errno);
            return;
        }
    }
    ReportError(EEXIST);
}

bool SharedMemory::Impl::Create(unsigned long dataSize)
{
    // The envelope stores the data size in 32 bits.
    if (dataSize > std::numeric_limits<std::uint32_t>::max() - DataOffset) {
        ::shm_unlink(m_Name.c_str());
        CloseDescriptor();
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(dataSize) + DataOffset;
    void* base = MAP_FAILED;
    if (::ftruncate(m_Descriptor, static_cast<off_t>(length)) == 0)
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
    if (base == MAP_FAILED) {
        // A segment this object made but could not size or map would block the name for
        // every later opener; it holds nothing yet, so it goes.
        ::shm_unlink(m_Name.c_str());
        CloseDescriptor();
        return false;
    }
    m_Base = static_cast<unsigned char*>(base);
    m_MappedLength = length;
    m_DataSize = static_cast<std::uint32_t>(dataSize);
    WriteWord(m_Base, 4, static_cast<std::uint32_t>(dataSize));
    WriteWord(m_Base, 8, DataOffset);
    // Last, so that an opener attaching meanwhile sees version 0 until the envelope is whole.
    std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(m_Base)).store(EnvelopeVersion, std::memory_order_release);
    return true;
}

bool SharedMemory::Impl::Attach()
{
    // Map what the segment really holds, whatever size this opener asked for, and hand out
    // the data region only when the envelope says it lies inside. A creator in another
    // process sizes and stamps the segment just after creating it, the version word last: a
    // segment still of size 0 or with version 0 is given the creator grace to get there.
    const auto deadline = std::chrono::steady_clock::now() + GetCreatorGrace();
    const auto stillBeingMade = [&] {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(1000);
        return true;
    };
    struct stat info {};
    void* base = MAP_FAILED;
    std::size_t length = 0;
    for (;;) {
        if (::fstat(m_Descriptor, &info) != 0) break;
        if (info.st_size == 0 && stillBeingMade()) continue;
        if (info.st_size < static_cast<off_t>(DataOffset)) break;
        length = static_cast<std::size_t>(info.st_size);
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
        if (base == MAP_FAILED) break;
        const bool stamped =
            std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(base)).load(std::memory_order_acquire) != 0;
        if (stamped || !stillBeingMade()) break;
        ::munmap(base, length);
        base = MAP_FAILED;
    }
    if (base == MAP_FAILED) {
        CloseDescriptor();
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(base);
    const std::uint64_t dataSize = ReadWord(bytes, 4);
    if (ReadWord(bytes, 0) != EnvelopeVersion || ReadWord(bytes, 8) != DataOffset ||
        dataSize + DataOffset > length) {
        ::munmap(base, length);
        CloseDescriptor();
        return false;
    }
    m_Base = bytes;
    m_MappedLength = length;
    m_DataSize = static_cast<std::uint32_t>(dataSize);
    return true;
}

void SharedMemory::Impl::CloseDescriptor()
{
    if (m_Descriptor >= 0) ::close(m_Descriptor);
    m_Descriptor = -1;
}

SharedMemory::Impl::~Impl()
{
    if (m_Base != nullptr) ::munmap(m_Base, m_MappedLength);
    m_Base = nullptr;
    CloseDescriptor();
}

void SharedMemory::DeleteImpl(Impl* impl)
{
    delete impl;
}

SharedMemory::SharedMemory() : m_Impl(new Impl(), &SharedMemory::DeleteImpl) {}

SharedMemory::~SharedMemory() = default;

void SharedMemory::Open(const char* name, unsigned long dataSize)
{
    // The new mapping is made before the old one goes.
    std::unique_ptr<Impl, void (*)(Impl*)> next(new Impl(name, dataSize), &SharedMemory::DeleteImpl);
    m_Impl.swap(next);
}

const void* SharedMemory::GetAddress() const
{
    return m_Impl->m_Base != nullptr ? m_Impl->m_Base + DataOffset : nullptr;
}

void* SharedMemory::GetAddress()
{
    return m_Impl->m_Base != nullptr ? m_Impl->m_Base + DataOffset : nullptr;
}

unsigned long SharedMemory::GetSize() const
{
    return m_Impl->m_Base != nullptr ? m_Impl->m_DataSize : 0;
}

std::uint32_t SharedMemory::GetVersion() const
{
    return m_Impl->m_Base != nullptr ? ReadWord(m_Impl->m_Base, 0) : 0;
}

std::string SharedMemory::GetName() const
{
    return m_Impl->m_Name;
}

bool SharedMemory::SegmentCreatedByThisObject() const
{
    return m_Impl->m_Created;
}

} // namespace HVX::SharedMemory
