#pragma once

// A pattern compiled for the vectorised scanner library (block mode), and the per-thread scratch
// it scans with. The library runs only on processors it supports; ProcessorSupported says so at
// run time, and callers take the portable path otherwise.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

struct hs_database;
struct hs_scratch;

namespace HVX::Logging::LogSearch {

class HyperscanDatabase {
public:
    static bool ProcessorSupported();

    // literal: the pattern's bytes stand for themselves; else a regular expression compiled to
    // report at least every match of the Perl-compatible reading (a superset: the caller
    // confirms), with "." matching line feeds and "$" before every line feed. Null, with error
    // set, when the library refuses it (then the caller confirms every entry).
    static std::unique_ptr<HyperscanDatabase> Compile(std::string_view pattern, bool literal, bool ignoreCase,
                                                      std::string& error);
    ~HyperscanDatabase();
    HyperscanDatabase(const HyperscanDatabase&) = delete;
    HyperscanDatabase& operator=(const HyperscanDatabase&) = delete;

    hs_database* Get() const { return m_Database; }

private:
    explicit HyperscanDatabase(hs_database* database) : m_Database(database) {}
    hs_database* m_Database;
};

// Scratch space for one thread's scans of one database.
class HyperscanScratch {
public:
    // Throws std::bad_alloc when the library cannot allocate it.
    explicit HyperscanScratch(const HyperscanDatabase& database);
    ~HyperscanScratch();
    HyperscanScratch(const HyperscanScratch&) = delete;
    HyperscanScratch& operator=(const HyperscanScratch&) = delete;

    // Calls onEnd(end) for the end offset of every match in data, in increasing order, until it
    // returns false. data must be shorter than 2^31 bytes (std::length_error). A failure of the
    // library throws std::runtime_error: a scan is never cut short quietly.
    template <class OnEnd>
    void Scan(std::string_view data, OnEnd&& onEnd);

private:
    using Callback = int (*)(unsigned int, unsigned long long, unsigned long long, unsigned int, void*);
    void ScanPiece(const char* data, std::size_t size, Callback callback, void* context);

    const HyperscanDatabase& m_Database;
    hs_scratch* m_Scratch = nullptr;
};

template <class OnEnd>
void HyperscanScratch::Scan(std::string_view data, OnEnd&& onEnd)
{
    const Callback callback = [](unsigned int, unsigned long long, unsigned long long to, unsigned int, void* c) {
        return (*static_cast<std::remove_reference_t<OnEnd>*>(c))(static_cast<std::size_t>(to)) ? 0 : 1;
    };
    ScanPiece(data.data(), data.size(), callback, &onEnd);
}

} // namespace HVX::Logging::LogSearch
