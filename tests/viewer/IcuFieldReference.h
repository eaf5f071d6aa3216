#pragma once

// The field split done with ICU's own regular expressions, as the reference that
// LineOfLogging must agree with: every match of the field pattern replaced by one group.

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace hvxtest {

inline const char16_t* IcuFieldPattern()
{
    return u"([0-9]+/[0-9]+/[0-9]+ [0-9]+:[0-9]+:[0-9]+\\.[0-9]+) ([0-9]+) ([0]+x[0-9A-Fa-f]+) (.+)";
}

// The four replaced texts (groups 1 to 4), or nothing when ICU failed.
inline std::optional<std::array<QString, 4>> IcuFields(const QString& line)
{
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re = uregex_open(reinterpret_cast<const UChar*>(IcuFieldPattern()), -1, 0, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::array<QString, 4> out;
    uregex_setText(re, reinterpret_cast<const UChar*>(line.utf16()), static_cast<int32_t>(line.size()), &status);
    for (int g = 0; g < 4 && U_SUCCESS(status); ++g) {
        const char16_t replacement[3] = {u'$', static_cast<char16_t>(u'1' + g), 0};
        std::vector<UChar> buffer(static_cast<std::size_t>(line.size()) * 2 + 16);
        UErrorCode s = U_ZERO_ERROR;
        int32_t n = uregex_replaceAll(re, reinterpret_cast<const UChar*>(replacement), -1, buffer.data(),
                                      static_cast<int32_t>(buffer.size()), &s);
        if (s == U_BUFFER_OVERFLOW_ERROR) {
            buffer.resize(static_cast<std::size_t>(n) + 1);
            s = U_ZERO_ERROR;
            uregex_reset(re, 0, &s);
            n = uregex_replaceAll(re, reinterpret_cast<const UChar*>(replacement), -1, buffer.data(),
                                  static_cast<int32_t>(buffer.size()), &s);
        }
        if (U_FAILURE(s)) status = s;
        else out[static_cast<std::size_t>(g)] = QString(reinterpret_cast<const QChar*>(buffer.data()), n);
    }
    uregex_close(re);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

} // namespace hvxtest
