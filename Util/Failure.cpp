#include "Util/Failure.h"

#include <system_error>
#include <utility>

namespace HVX::Util {

Failure::Failure(std::string context, std::string reason, int error)
    : m_Context(std::move(context)), m_Reason(std::move(reason)), m_Error(error)
{
}

Failure Failure::OfSystem(std::string context, int error)
{
    // std::strerror is not thread-safe; the category's message is.
    return Failure(std::move(context), std::generic_category().message(error), error);
}

Failure Failure::Because(std::string context, std::string reason)
{
    return Failure(std::move(context), std::move(reason), 0);
}

Failure Failure::Stated(std::string phrase)
{
    return Failure(std::move(phrase), std::string(), 0);
}

std::string Failure::Describe() const
{
    if (m_Reason.empty()) return m_Context;
    if (m_Context.empty()) return m_Reason;
    std::string text = m_Context;
    text += ": ";
    text += m_Reason;
    return text;
}

std::string DescribeEach(const std::vector<Failure>& failures)
{
    std::string text;
    for (const Failure& failure : failures) {
        text += failure.Describe();
        text += '\n';
    }
    return text;
}

} // namespace HVX::Util
