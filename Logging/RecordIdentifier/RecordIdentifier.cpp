#include "Logging/RecordIdentifier/RecordIdentifier.h"

#include <cstdio>
#include <string>

namespace HVX::Logging::RecordIdentifier {
namespace {

std::string& TestNameSuffix()
{
    static std::string suffix;
    return suffix;
}

} // namespace

void RecordIdentifier::SetTestNameSuffix(std::string suffix)
{
    TestNameSuffix() = std::move(suffix);
}

std::string RecordIdentifier::GlobalName()
{
    return "Global\\HvxLogEntryId" + TestNameSuffix();
}

std::string RecordIdentifier::LocalName()
{
    return "HvxLogEntryId" + TestNameSuffix();
}

RecordIdentifier::RecordIdentifier()
{
    // The private counter is the ordinary fallback: only when neither can be had are the
    // failures told.
    using HVX::SharedMemory::SharedMemory;
    m_Segment.Open(GlobalName().c_str(), 4);
    if (m_Segment.GetAddress() != nullptr && m_Segment.GetSize() != 0) return;
    const std::string globalFailure = m_Segment.OpenStatus().Describe();
    m_Segment.Open(LocalName().c_str(), 4);
    if (m_Segment.GetAddress() != nullptr) return;
    if (!globalFailure.empty()) std::fprintf(stderr, "%s\n", globalFailure.c_str());
    if (!m_Segment.OpenStatus().Describe().empty()) std::fprintf(stderr, "%s\n", m_Segment.OpenStatus().Describe().c_str());
}

std::uint32_t RecordIdentifier::GetNumberAndIncrement()
{
    if (m_Segment.GetAddress() != nullptr && m_Segment.GetSize() >= 4)
        return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(m_Segment.GetAddress())).fetch_add(1);
    return m_LocalCounter.fetch_add(1);
}

bool RecordIdentifier::IsGlobal() const
{
    return m_Segment.GetName() == GlobalName();
}

} // namespace HVX::Logging::RecordIdentifier
