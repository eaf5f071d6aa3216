#include "SharedMemory/Posix/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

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

// True when the segment changed (was created, sized or given pages) within the grace. A
// change time ahead of the clock counts as recent: the clock may have been set back.
bool ChangedWithin(const struct stat& info, std::chrono::milliseconds grace)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - info.st_ctim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - info.st_ctim.tv_nsec);
    return age <= grace;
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
    bool m_CreatorMayBeAtWork = false;
    // The system call that failed in this opening, and why; success when none did.
    HVX::Util::Status m_Failure;
    bool m_ExistsButCannotBeOpened = false;
    // Why a segment found under the name was not attached although the system let us open
    // it: it holds no envelope this system writes. Empty otherwise.
    std::string m_ForeignReason;
    uid_t m_OwnerUser = 0;
    gid_t m_OwnerGroup = 0;

    Impl() = default;
    Impl(const char* name, unsigned long dataSize);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

private:
    bool Create(unsigned long dataSize);
    bool Attach();
    bool GiveMissingPages(const struct stat& info);
    void Fail(const char* operation, int error, bool existing = false);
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
            // Refused by permission: the segment is there; other errors say nothing of it.
            Fail("open", errno, errno == EACCES || errno == EPERM);
            return;
        }
        m_Descriptor = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, Permissions);
        if (m_Descriptor >= 0) {
            Create(dataSize);
            return;
        }
        if (errno != EEXIST) {
            Fail("create", errno);
            return;
        }
    }
    Fail("create", EEXIST);
}

void SharedMemory::Impl::Fail(const char* operation, int error, bool existing)
{
    m_Failure = HVX::Util::Failure::OfSystem(m_Name + ": " + operation, error);
    m_ExistsButCannotBeOpened = existing;
}

bool SharedMemory::Impl::Create(unsigned long dataSize)
{
    // The envelope stores the data size in 32 bits.
    if (dataSize > MaximumDataSize) {
        ::shm_unlink(m_Name.c_str());
        CloseDescriptor();
        m_Failure = HVX::Util::Failure::Because(m_Name + ": create", "a data size of " + std::to_string(dataSize) +
                                                                         " bytes is over the limit of " +
                                                                         std::to_string(MaximumDataSize));
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(dataSize) + DataOffset;
    // The pages are taken now, so that a full /dev/shm fails here and not as a SIGBUS at the
    // first write into a page the system cannot give.
    void* base = MAP_FAILED;
    if (::ftruncate(m_Descriptor, static_cast<off_t>(length)) != 0) {
        Fail("size", errno);
    } else if (const int error = ::posix_fallocate(m_Descriptor, 0, static_cast<off_t>(length)); error != 0) {
        Fail("allocate", error);
    } else {
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
        if (base == MAP_FAILED) Fail("map", errno);
    }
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
    struct stat made {};
    if (::fstat(m_Descriptor, &made) == 0) {
        m_OwnerUser = made.st_uid;
        m_OwnerGroup = made.st_gid;
    } else {
        m_OwnerUser = ::geteuid();
        m_OwnerGroup = ::getegid();
    }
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
    // segment still of size 0 or with version 0 is given the creator grace to get there,
    // unless it has not changed for longer than that (its creator is gone).
    const auto grace = GetCreatorGrace();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    struct stat info {};
    const auto stillBeingMade = [&] {
        if (std::chrono::steady_clock::now() >= deadline || !ChangedWithin(info, grace)) return false;
        ::usleep(1000);
        return true;
    };
    void* base = MAP_FAILED;
    std::size_t length = 0;
    for (;;) {
        if (::fstat(m_Descriptor, &info) != 0) {
            Fail("stat", errno, true);
            break;
        }
        if (info.st_size == 0 && stillBeingMade()) continue;
        if (info.st_size < static_cast<off_t>(DataOffset)) {
            m_ForeignReason = "it holds " + std::to_string(info.st_size) + " bytes, fewer than the " +
                              std::to_string(DataOffset) + " of a segment header";
            break;
        }
        length = static_cast<std::size_t>(info.st_size);
        base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
        if (base == MAP_FAILED) {
            Fail("map", errno, true);
            break;
        }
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
    const bool sound = ReadWord(bytes, 0) == EnvelopeVersion && ReadWord(bytes, 8) == DataOffset &&
                       dataSize + DataOffset <= length;
    if (!sound)
        m_ForeignReason = "its segment header is not one this system writes (version " +
                          std::to_string(ReadWord(bytes, 0)) + ", data offset " + std::to_string(ReadWord(bytes, 8)) +
                          ", data size " + std::to_string(dataSize) + " in a segment of " + std::to_string(length) +
                          " bytes)";
    if (!sound || !GiveMissingPages(info)) {
        ::munmap(base, length);
        CloseDescriptor();
        return false;
    }
    m_Base = bytes;
    m_MappedLength = length;
    m_DataSize = static_cast<std::uint32_t>(dataSize);
    m_CreatorMayBeAtWork = ChangedWithin(info, grace);
    m_OwnerUser = info.st_uid;
    m_OwnerGroup = info.st_gid;
    return true;
}

bool SharedMemory::Impl::GiveMissingPages(const struct stat& info)
{
    // A segment made without its pages (by an older writer, or a copy with holes) would fault
    // with SIGBUS at the first write into a page a full /dev/shm cannot give. Allocating only
    // when blocks are missing leaves a whole segment, and its change time, untouched.
    if (static_cast<std::uint64_t>(info.st_blocks) * 512 >= static_cast<std::uint64_t>(info.st_size)) return true;
    const int error = ::posix_fallocate(m_Descriptor, 0, info.st_size);
    if (error == 0) return true;
    Fail("allocate", error, true);
    return false;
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

bool SharedMemory::IsStillUnderItsName() const
{
    if (m_Impl->m_Base == nullptr || m_Impl->m_Descriptor < 0) return false;
    struct stat mapped {};
    if (::fstat(m_Impl->m_Descriptor, &mapped) != 0) return true;
    const int named = ::shm_open(m_Impl->m_Name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (named < 0) return errno != ENOENT;
    struct stat now {};
    const bool same = ::fstat(named, &now) != 0 || (now.st_dev == mapped.st_dev && now.st_ino == mapped.st_ino);
    ::close(named);
    return same;
}

HVX::Util::Status SharedMemory::OpenStatus() const
{
    return m_Impl->m_Failure;
}

std::string SharedMemory::GetForeignReason() const
{
    return m_Impl->m_ForeignReason;
}

unsigned SharedMemory::GetOwnerUser() const
{
    return m_Impl->m_Base != nullptr ? static_cast<unsigned>(m_Impl->m_OwnerUser) : 0u;
}

unsigned SharedMemory::GetOwnerGroup() const
{
    return m_Impl->m_Base != nullptr ? static_cast<unsigned>(m_Impl->m_OwnerGroup) : 0u;
}

bool SharedMemory::ExistsButCannotBeOpened() const
{
    return m_Impl->m_ExistsButCannotBeOpened;
}

bool SharedMemory::CreatorMayBeAtWork() const
{
    return m_Impl->m_Base != nullptr && !m_Impl->m_Created && m_Impl->m_CreatorMayBeAtWork;
}

} // namespace HVX::SharedMemory
