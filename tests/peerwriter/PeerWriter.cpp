// hvx_peer_writer: a second, independent writer of the shared log layout, for the tests. It is
// written from the layout and the lock protocol alone and links nothing of the log store, so
// that readers of live logs are tried against entries that our own writer did not make (as the
// scanner library and its remote component make them in the field).
//
//   hvx_peer_writer [options] SEGMENT
//
// SEGMENT is the data segment's name as the system opens it ("Global\Tavrin_123_0" for a
// global log, "Tavrin_123_0" for a local one). The lock segment is "Global\" + the log name +
// "Lk" (the log name is SEGMENT without a leading "Global\"), unless --lock names another.
//
// A missing data segment is created with the envelope (version 1, data size, offset 12) and a
// new log header (version 2, L, N clamped to 1000..1000000, slot-0 offset 32, current index
// N - 1, next-to-disk 0xFFFFFFFF, the word at 24 = 1, encrypted flag 0); a missing lock segment
// with a 4-byte lock word. An existing segment is used with the geometry its header gives,
// after checking that the envelope and the header describe a ring inside the segment.
//
// Each entry: take the WriteLineLock (wait while the word is above 0xFFFF, then
// compare-and-swap it to one more), reserve a slot by compare-and-swap of the current index
// (c + 1, or 0 when c + 1 reaches N), build the entry in a zeroed buffer (text cut to L - 1
// characters; enciphered as below), copy time stamp, type, thread, indent and the L text bytes
// into the slot (bytes 22 and 23 are left alone), subtract 1 from the lock word. The word at
// offset 24 and the next-to-disk index are never written, and no snapshot is taken.
//
// Options:
//   --records N       ring size for a new log (default 1000)
//   --length L        text area length for a new log (default 256)
//   --count K         entries to write (default 1)
//   --text T          the text of each entry (default "peer %n"); "%n" becomes the entry's
//                     number, "%%" a percent sign
//   --first N         number of the first entry, for "%n" (default 1)
//   --type T          type number (default 0)
//   --thread ID       writer thread id, decimal or 0x-hex (default: this thread's handle)
//   --indent I        indent level (default 0)
//   --stamp MODE      time stamps: "now" (default, the system clock in microseconds), or
//                     "START[:STEP]" in microseconds, STEP (default 1) may be 0 or negative for
//                     equal or decreasing stamps; "0:0" writes stamp 0 (slots that read empty)
//   --encrypt A B     encipher each text as the encrypted logger keeps it: 16-bit length, then
//                     the NUL-terminated text zero-padded to 8 bytes, Blowfish ECB, with the key
//                     byte i = A[i] AND B[i] (a zero byte becomes 0x01); A and B 8 characters
//   --delay US        pause between entries, in microseconds (default 0)
//   --half MODE       leave the last entry half written and end without leaving the lock, as a
//                     writer killed inside its entry: "reserved" (slot reserved, nothing
//                     written), "stamp" (time stamp only), "head" (head written, text not)
//   --no-lock         write without any lock word (as a writer that could not open it)
//   --lock NAME       the lock segment's name
//   --lock-wait MS    give up when the WriteLineLock is not had within MS (default 30000; 0:
//                     wait for ever, as the protocol itself does)
//   --no-create       use an existing data segment only
//   --print           print "slot S" for each entry written, in order
//
// Exit status: 0 all entries written; 2 bad command line; 3 a segment cannot be opened,
// created or used (named on stderr with the reason); 4 the lock was not had in time.

// Low-level Blowfish is deprecated in OpenSSL 3 but present; it is the cipher of the layout.
#include <openssl/blowfish.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t EnvelopeSize = 12;
constexpr std::uint32_t HeaderSize = 32;
constexpr std::uint32_t HeadSize = 24;

struct Options {
    std::string segment;
    std::string lock;
    std::uint32_t records = 1000;
    std::uint32_t length = 256;
    std::uint64_t count = 1;
    std::string text = "peer %n";
    std::uint64_t first = 1;
    std::uint32_t type = 0;
    std::uint64_t thread = 0;
    bool threadGiven = false;
    std::uint16_t indent = 0;
    bool stampNow = true;
    std::int64_t stampStart = 0;
    std::int64_t stampStep = 1;
    bool encrypt = false;
    std::string keyA, keyB;
    std::uint64_t delayUs = 0;
    std::string half;
    bool noLock = false;
    std::uint64_t lockWaitMs = 30000;
    bool create = true;
    bool print = false;
};

[[noreturn]] void Usage(const std::string& why)
{
    std::fprintf(stderr, "hvx_peer_writer: %s\n", why.c_str());
    std::exit(2);
}

[[noreturn]] void Fail(const std::string& what, int code = 3)
{
    std::fprintf(stderr, "hvx_peer_writer: %s\n", what.c_str());
    std::exit(code);
}

std::string SystemError(const std::string& name, const char* operation, int error)
{
    return name + ": " + operation + ": " + std::strerror(error);
}

std::uint64_t Unsigned(const std::string& option, const char* value, std::uint64_t max)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(value, &end, 0);
    if (errno != 0 || end == value || *end != '\0' || value[0] == '-' || v > max)
        Usage(option + ": not a number in range: " + value);
    return v;
}

std::int64_t Signed(const std::string& option, std::string_view value)
{
    const std::string s(value);
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str() || *end != '\0') Usage(option + ": not a number: " + s);
    return v;
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](int n = 1) -> const char* {
            if (i + n >= argc) Usage(arg + " needs a value");
            i += n;
            return argv[i - n + 1];
        };
        if (arg == "--records") o.records = static_cast<std::uint32_t>(Unsigned(arg, value(), 0xFFFFFFFFu));
        else if (arg == "--length") o.length = static_cast<std::uint32_t>(Unsigned(arg, value(), 0xFFFFu));
        else if (arg == "--count") o.count = Unsigned(arg, value(), UINT64_MAX);
        else if (arg == "--text") o.text = value();
        else if (arg == "--first") o.first = Unsigned(arg, value(), UINT64_MAX);
        else if (arg == "--type") o.type = static_cast<std::uint32_t>(Unsigned(arg, value(), 0xFFFFFFFFu));
        else if (arg == "--thread") {
            o.thread = Unsigned(arg, value(), UINT64_MAX);
            o.threadGiven = true;
        } else if (arg == "--indent") o.indent = static_cast<std::uint16_t>(Unsigned(arg, value(), 0xFFFFu));
        else if (arg == "--stamp") {
            const std::string_view mode = value();
            if (mode == "now") continue;
            o.stampNow = false;
            const auto colon = mode.find(':');
            o.stampStart = Signed(arg, mode.substr(0, colon));
            o.stampStep = colon == std::string_view::npos ? 1 : Signed(arg, mode.substr(colon + 1));
        } else if (arg == "--encrypt") {
            o.encrypt = true;
            o.keyA = value();
            o.keyB = value();
            if (o.keyA.size() != 8 || o.keyB.size() != 8) Usage("--encrypt: each key half is 8 characters");
        } else if (arg == "--delay") o.delayUs = Unsigned(arg, value(), UINT64_MAX / 2);
        else if (arg == "--half") {
            o.half = value();
            if (o.half != "reserved" && o.half != "stamp" && o.half != "head")
                Usage("--half: reserved, stamp or head, not " + o.half);
        } else if (arg == "--no-lock") o.noLock = true;
        else if (arg == "--lock") o.lock = value();
        else if (arg == "--lock-wait") o.lockWaitMs = Unsigned(arg, value(), UINT64_MAX / 2);
        else if (arg == "--no-create") o.create = false;
        else if (arg == "--print") o.print = true;
        else if (!arg.empty() && arg[0] == '-') Usage("unknown option " + arg);
        else if (o.segment.empty()) o.segment = arg;
        else Usage("one segment only, not also " + arg);
    }
    if (o.segment.empty()) Usage("no segment named");
    if (o.lock.empty()) {
        const std::string_view prefix = "Global\\";
        std::string logName = o.segment;
        if (logName.rfind(prefix, 0) == 0) logName.erase(0, prefix.size());
        o.lock = std::string(prefix) + logName + "Lk";
    }
    if (o.records < 1000) o.records = 1000;
    if (o.records > 1000000) o.records = 1000000;
    if (o.length == 0) o.length = 1;
    if (o.encrypt && o.length < 10) Usage("--encrypt needs a record length of at least 10");
    return o;
}

std::uint32_t Word(const unsigned char* p, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

void PutWord(unsigned char* p, std::size_t offset, std::uint32_t v)
{
    std::memcpy(p + offset, &v, sizeof v);
}

std::atomic_ref<std::uint32_t> AtomicWord(unsigned char* p, std::size_t offset)
{
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(p + offset));
}

// One mapped segment: the data region starts EnvelopeSize bytes in.
struct Segment {
    unsigned char* base = nullptr;
    std::size_t length = 0;
    bool created = false;
    unsigned char* Data() const { return base + EnvelopeSize; }
    std::uint32_t DataSize() const { return Word(base, 4); }
};

// Opens name, or creates it with dataSize bytes of data region (the envelope stamped after
// initialise has filled the data region, so that an opener never sees a sound envelope over a
// half-made log). An existing segment must hold a sound envelope.
Segment OpenSegment(const std::string& name, std::uint64_t dataSize, bool mayCreate,
                    const std::function<void(unsigned char*)>& initialise)
{
    Segment s;
    int fd = ::shm_open(name.c_str(), O_RDWR, 0666);
    if (fd < 0 && errno == ENOENT && mayCreate) {
        fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) fd = ::shm_open(name.c_str(), O_RDWR, 0666);
        else if (fd >= 0) s.created = true;
    }
    if (fd < 0) Fail(SystemError(name, "open", errno));
    if (s.created) {
        s.length = static_cast<std::size_t>(dataSize + EnvelopeSize);
        if (::ftruncate(fd, static_cast<off_t>(s.length)) != 0) Fail(SystemError(name, "size", errno));
    } else {
        // A creator may still be at work: give it a moment to size and stamp the segment.
        for (int round = 0;; ++round) {
            struct stat info {};
            if (::fstat(fd, &info) != 0) Fail(SystemError(name, "stat", errno));
            s.length = static_cast<std::size_t>(info.st_size);
            if (s.length >= EnvelopeSize || round == 100) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (s.length < EnvelopeSize + 4) Fail(name + ": too short for a segment (" + std::to_string(s.length) + " bytes)");
    }
    void* p = ::mmap(nullptr, s.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int mapError = errno;
    ::close(fd);
    if (p == MAP_FAILED) Fail(SystemError(name, "map", mapError));
    s.base = static_cast<unsigned char*>(p);
    if (s.created) {
        initialise(s.Data());
        PutWord(s.base, 4, static_cast<std::uint32_t>(dataSize));
        PutWord(s.base, 8, EnvelopeSize);
        AtomicWord(s.base, 0).store(1);
        return s;
    }
    for (int round = 0; AtomicWord(s.base, 0).load() == 0 && round < 100; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Word(s.base, 0) != 1 || Word(s.base, 8) != EnvelopeSize || s.DataSize() > s.length - EnvelopeSize)
        Fail(name + ": no sound segment envelope");
    return s;
}

// The log's geometry, as read once and checked against the segment.
struct Ring {
    unsigned char* block = nullptr;
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    std::uint64_t SlotSize() const { return std::uint64_t{length} + HeadSize; }
    unsigned char* Slot(std::uint32_t i) const { return block + HeaderSize + i * SlotSize(); }
};

void InitialiseLog(unsigned char* block, std::uint32_t records, std::uint32_t length)
{
    PutWord(block, 4, length);
    PutWord(block, 8, records);
    PutWord(block, 12, HeaderSize);
    PutWord(block, 16, records - 1);
    PutWord(block, 20, 0xFFFFFFFFu);
    PutWord(block, 24, 1);
    block[28] = 0;
    AtomicWord(block, 0).store(2);
}

void InitialiseLock(unsigned char* word)
{
    PutWord(word, 0, 0);
}

Ring AttachLog(const Segment& s, const std::string& name)
{
    Ring r;
    r.block = s.Data();
    for (int round = 0; AtomicWord(r.block, 0).load() == 0 && round < 100; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r.length = Word(r.block, 4);
    r.count = Word(r.block, 8);
    const std::uint64_t need = HeaderSize + std::uint64_t{r.count} * r.SlotSize();
    if (Word(r.block, 0) != 2 || r.count < 1000 || r.count > 1000000 || r.length == 0 ||
        Word(r.block, 12) != HeaderSize || need > s.DataSize())
        Fail(name + ": the segment holds no sound log header");
    return r;
}

class WriteLineLock {
public:
    WriteLineLock(std::uint32_t* word, std::uint64_t waitMs) : m_Word(word)
    {
        if (m_Word == nullptr) return;
        std::atomic_ref<std::uint32_t> w(*m_Word);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (std::uint64_t spins = 0;; ++spins) {
            std::uint32_t v = w.load();
            if (v <= 0xFFFFu && w.compare_exchange_strong(v, v + 1)) return;
            if (waitMs != 0 && (spins & 0xFFFu) == 0 && std::chrono::steady_clock::now() > deadline) {
                char text[64];
                std::snprintf(text, sizeof text, "lock word stayed 0x%08x for %llu ms", v,
                              static_cast<unsigned long long>(waitMs));
                Fail(text, 4);
            }
        }
    }
    ~WriteLineLock()
    {
        if (m_Word != nullptr && !m_Kept) std::atomic_ref<std::uint32_t>(*m_Word).fetch_sub(1);
    }
    WriteLineLock(const WriteLineLock&) = delete;
    WriteLineLock& operator=(const WriteLineLock&) = delete;
    // For a writer that ends inside its entry: its count stays in the word.
    void Keep() { m_Kept = true; }

private:
    std::uint32_t* m_Word;
    bool m_Kept = false;
};

std::uint32_t Reserve(const Ring& r)
{
    auto current = AtomicWord(r.block, 16);
    std::uint32_t c = current.load();
    for (;;) {
        // An index at or past N (rewritten by someone) goes back to slot 0, never outside the ring.
        const std::uint32_t n = c + 1 >= r.count ? 0 : c + 1;
        if (current.compare_exchange_weak(c, n)) return n;
    }
}

std::string Text(const Options& o, std::uint64_t number)
{
    std::string out;
    for (std::size_t i = 0; i < o.text.size(); ++i) {
        if (o.text[i] == '%' && i + 1 < o.text.size() && o.text[i + 1] == 'n') {
            out += std::to_string(number);
            ++i;
        } else if (o.text[i] == '%' && i + 1 < o.text.size() && o.text[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += o.text[i];
        }
    }
    return out;
}

// The text area of an entry: the clear text cut to L - 1 characters, or its enciphered form.
std::vector<unsigned char> TextArea(const std::string& text, std::uint32_t length, const BF_KEY* key)
{
    std::vector<unsigned char> area(length, 0);
    const std::size_t n = std::min<std::size_t>(text.size() + 1, length - 1);
    std::memcpy(area.data(), text.data(), std::min(text.size(), n));
    if (key == nullptr) return area;
    const std::size_t room = (length - 2) & ~std::size_t{7};
    std::size_t take = std::strlen(reinterpret_cast<const char*>(area.data())) + 1;
    if (take >= room) {
        area[room - 1] = 0;
        take = room;
    }
    const std::size_t padded = (take + 7) & ~std::size_t{7};
    std::vector<unsigned char> clear(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(take));
    clear.resize(padded, 0);
    std::vector<unsigned char> out(length, 0);
    const auto c = static_cast<std::uint16_t>(padded);
    std::memcpy(out.data(), &c, sizeof c);
    for (std::size_t b = 0; b < padded; b += 8) BF_ecb_encrypt(clear.data() + b, out.data() + 2 + b, key, BF_ENCRYPT);
    return out;
}

std::int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    const std::uint64_t dataSize = HeaderSize + std::uint64_t{o.records} * (std::uint64_t{o.length} + HeadSize);
    if (dataSize > 0xFFFFFFFFull - EnvelopeSize) Usage("--records and --length make a segment over 4 GiB");

    const Segment data = OpenSegment(o.segment, dataSize, o.create,
                                     [&](unsigned char* block) { InitialiseLog(block, o.records, o.length); });
    const Ring ring = AttachLog(data, o.segment);
    std::uint32_t* lockWord = nullptr;
    if (!o.noLock) {
        const Segment lock = OpenSegment(o.lock, 4, true, InitialiseLock);
        lockWord = reinterpret_cast<std::uint32_t*>(lock.Data());
    }

    BF_KEY key;
    if (o.encrypt) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) {
            const auto b = static_cast<unsigned char>(o.keyA[static_cast<std::size_t>(i)] & o.keyB[static_cast<std::size_t>(i)]);
            bytes[i] = b == 0 ? 1 : b;
        }
        BF_set_key(&key, 8, bytes);
    }
    const std::uint64_t thread = o.threadGiven ? o.thread : static_cast<std::uint64_t>(::pthread_self());

    for (std::uint64_t k = 0; k < o.count; ++k) {
        if (k != 0 && o.delayUs != 0) std::this_thread::sleep_for(std::chrono::microseconds(o.delayUs));
        const bool last = k + 1 == o.count;
        const std::int64_t stamp =
            o.stampNow ? NowMicroseconds() : o.stampStart + static_cast<std::int64_t>(k) * o.stampStep;
        const std::vector<unsigned char> area = TextArea(Text(o, o.first + k), ring.length, o.encrypt ? &key : nullptr);

        WriteLineLock guard(lockWord, o.lockWaitMs);
        const std::uint32_t slotIndex = Reserve(ring);
        unsigned char* slot = ring.Slot(slotIndex);
        if (o.print) std::printf("slot %u\n", slotIndex);
        if (last && o.half == "reserved") guard.Keep();
        else {
            std::memcpy(slot + 0, &stamp, 8);
            if (last && o.half == "stamp") guard.Keep();
            else {
                std::memcpy(slot + 8, &o.type, 4);
                std::memcpy(slot + 12, &thread, 8);
                std::memcpy(slot + 20, &o.indent, 2);
                if (last && o.half == "head") guard.Keep();
                else std::memcpy(slot + HeadSize, area.data(), area.size());
            }
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail(std::string("standard output: ") + std::strerror(errno));
    return 0;
}
