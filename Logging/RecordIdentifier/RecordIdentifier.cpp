/*
 * Hands out entry numbers from a 4-byte counter in a shared segment. The constructor tries the
 * global name and then the local one; later calls add to the segment it got, or else to the
 * object's private counter. A test suffix has to be set before construction, because the names are
 * built at that moment.
 */
#include "Logging/RecordIdentifier/RecordIdentifier.h"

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
    // failures kept, for the program to tell.
    m_Segment.Open(GlobalName().c_str(), 4);
    if (m_Segment.GetAddress() != nullptr && m_Segment.GetSize() != 0) return;
    // Taken before the second Open, which reuses m_Segment and leaves its own status there.
    const HVX::Util::Status globalOpening = m_Segment.OpenStatus();
    m_Segment.Open(LocalName().c_str(), 4);
    if (m_Segment.GetAddress() != nullptr) return;
    if (!globalOpening.IsOk()) m_OpenFailures.push_back(globalOpening.GetFailure());
    if (const HVX::Util::Status localOpening = m_Segment.OpenStatus(); !localOpening.IsOk())
        m_OpenFailures.push_back(localOpening.GetFailure());
}

std::uint32_t RecordIdentifier::GetNumberAndIncrement()
{
    // A segment under 4 bytes cannot hold the counter, so the private one counts instead.
    if (m_Segment.GetAddress() != nullptr && m_Segment.GetSize() >= 4)
        return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(m_Segment.GetAddress())).fetch_add(1);
    return m_LocalCounter.fetch_add(1);
}

bool RecordIdentifier::IsGlobal() const
{
    return m_Segment.GetName() == GlobalName();
}

} // namespace HVX::Logging::RecordIdentifier
