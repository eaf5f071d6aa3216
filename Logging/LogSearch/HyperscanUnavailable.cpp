// Built where the vectorised scanner library is not (it exists for x86 only): every pattern
// takes the portable path.

#include "Logging/LogSearch/HyperscanDatabase.h"

#include <new>

namespace HVX::Logging::LogSearch {

bool HyperscanDatabase::ProcessorSupported()
{
    return false;
}

std::unique_ptr<HyperscanDatabase> HyperscanDatabase::Compile(std::string_view, bool, bool, std::string& error)
{
    error = "built without the vectorised scanner library";
    return nullptr;
}

HyperscanDatabase::~HyperscanDatabase() = default;

HyperscanScratch::HyperscanScratch(const HyperscanDatabase& database) : m_Database(database)
{
    throw std::bad_alloc(); // no database can exist to scan with
}

HyperscanScratch::~HyperscanScratch() = default;

void HyperscanScratch::ScanPiece(const char*, std::size_t, Callback, void*) {}

} // namespace HVX::Logging::LogSearch
