#include "Logging/RecordIdentifier/RecordIdentifier.h"

#include <string>

namespace HVX::Logging::RecordIdentifier {
namespace {

std::string GetGlobalName()
{
    return "Global\\HvxLogEntryId";
}

} // namespace

RecordIdentifier::RecordIdentifier()
{
    m_Segment.Open(GetGlobalName().c_str(), 4);
    if (m_Segment.GetAddress() == nullptr || m_Segment.GetSize() == 0) m_Segment.Open("HvxLogEntryId", 4);
}

std::uint32_t RecordIdentifier::GetNumberAndIncrement()
{
    if (m_Segment.GetAddress() != nullptr && m_Segment.GetSize() >= 4)
        return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(m_Segment.GetAddress())).fetch_add(1);
    return m_LocalCounter.fetch_add(1);
}

bool RecordIdentifier::IsGlobal() const
{
    return m_Segment.GetName() == GetGlobalName();
}

} // namespace HVX::Logging::RecordIdentifier
