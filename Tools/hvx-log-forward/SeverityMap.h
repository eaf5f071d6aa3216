#pragma once

// Which syslog severity an entry of each type is sent with. The product writes its failures as
// type 1 and its routine lines as type 2, so by default type 1 is err, 2 info, any other debug.
// Setting Severities in [Forward] changes it: "1:err,2:info,*:debug" ("*" is every type not
// named; names as syslog has them, emerg to debug, or their numbers 0 to 7).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace HVX::Tools::LogForward {

class SeverityMap {
public:
    SeverityMap() = default;
    // Empty, with error set to what is wrong, when text is not such a list.
    static std::optional<SeverityMap> Parse(std::string_view text, std::string& error);

    int Of(std::uint32_t typeNumber) const
    {
        const auto it = m_ByType.find(typeNumber);
        return it == m_ByType.end() ? m_Other : it->second;
    }

private:
    std::map<std::uint32_t, int> m_ByType{{1, 3}, {2, 6}};
    int m_Other = 7;
};

} // namespace HVX::Tools::LogForward
