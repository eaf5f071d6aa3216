/*
 * Wraps the Hyperscan library's handles in owning objects and turns its error codes into C++
 * results. Compile builds a database or reports why it cannot; a HyperscanScratch then scans
 * blocks against it through ScanPiece, which the Scan template supplies with a callback. The
 * database must outlive the scratch, which keeps a reference to it.
 */
#include "Logging/LogSearch/HyperscanDatabase.h"

#include <hs.h>

#include <new>
#include <stdexcept>
#include <string>

namespace HVX::Logging::LogSearch {

bool HyperscanDatabase::ProcessorSupported()
{
    static const bool supported = hs_valid_platform() == HS_SUCCESS;
    return supported;
}

std::unique_ptr<HyperscanDatabase> HyperscanDatabase::Compile(std::string_view pattern, bool literal, bool ignoreCase,
                                                              std::string& error)
{
    if (!ProcessorSupported()) {
        error = "the processor lacks the instructions the scanner needs";
        return nullptr;
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* failure = nullptr;
    const unsigned caseless = ignoreCase ? HS_FLAG_CASELESS : 0;
    hs_error_t rc = HS_SUCCESS;
    if (literal) {
        // The length is passed along, so a literal may hold NUL bytes.
        rc = hs_compile_lit(pattern.data(), caseless, pattern.size(), HS_MODE_BLOCK, nullptr, &database, &failure);
    } else {
        // The regular-expression compiler reads a NUL-terminated string.
        const std::string text(pattern);
        if (text.find('\0') != std::string::npos) {
            error = "the pattern holds a NUL byte";
            return nullptr;
        }
        // An entry's text can end in the middle of a block, so without multi-line mode a pattern
        // such as end$ would match only at the block's end and be missed. Prefilter mode lets the
        // library approximate constructs it does not support exactly.
        const unsigned flags = caseless | HS_FLAG_PREFILTER | HS_FLAG_DOTALL | HS_FLAG_MULTILINE;
        rc = hs_compile(text.c_str(), flags, HS_MODE_BLOCK, nullptr, &database, &failure);
    }
    if (rc != HS_SUCCESS) {
        // The text belongs to failure, so it is copied before failure is freed.
        error = failure != nullptr && failure->message != nullptr ? failure->message : "cannot compile";
        hs_free_compile_error(failure);
        return nullptr;
    }
    return std::unique_ptr<HyperscanDatabase>(new HyperscanDatabase(database));
}

HyperscanDatabase::~HyperscanDatabase()
{
    hs_free_database(m_Database);
}

HyperscanScratch::HyperscanScratch(const HyperscanDatabase& database) : m_Database(database)
{
    if (hs_alloc_scratch(database.Get(), &m_Scratch) != HS_SUCCESS) throw std::bad_alloc();
}

HyperscanScratch::~HyperscanScratch()
{
    hs_free_scratch(m_Scratch);
}

void HyperscanScratch::ScanPiece(const char* data, std::size_t size, Callback callback, void* context)
{
    if (size >= (std::size_t{1} << 31)) throw std::length_error("block too large for one scan");
    const hs_error_t rc = hs_scan(m_Database.Get(), data, static_cast<unsigned int>(size), 0, m_Scratch, callback, context);
    // Termination is no failure: the library returns it when the callback asks to stop.
    if (rc != HS_SUCCESS && rc != HS_SCAN_TERMINATED)
        throw std::runtime_error("the pattern scanner failed (error " + std::to_string(rc) + ")");
}

} // namespace HVX::Logging::LogSearch
