#pragma once

#include <string>

namespace HVX::TavrinConsole {

// The prefix for an endorsement request's data word, taken as a 32-bit integer: 1 "OEM-Batch: ",
// 2 "CurrentItem: ", 3 "NextItem: ", 4 "NextItemEarly: ", 5 "NextItemLate: ", otherwise none.
const char* EndorsementPrefix(unsigned long long data);

std::string EndorsementText(unsigned long long data, const std::string& typed);

} // namespace HVX::TavrinConsole
