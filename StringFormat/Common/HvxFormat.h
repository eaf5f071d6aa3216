#pragma once

#include <cstdint>
#include <string>

#include "StringFormat/Common/HvxFormat_formatter.h"

namespace HVX::StringFormat {

// Appends the text form of value to out, as HvxFormat_formatter<T> defines it.
// For a ThreadIdentifier: "0x" and at least 16 lowercase hexadecimal digits.
template <typename T>
void formatArgument(std::string& out, const T& value)
{
    HvxFormat_formatter<T>::Append(out, value);
}

} // namespace HVX::StringFormat
