#pragma once

// One run of hvx-log-write: opens a log source through its opening function and writes
// entries into it (see LogWriteOptions.h for the command line).

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace HVX::Tools::LogWrite {

// args excludes the program name. Texts come from the arguments or, without any, one per
// line of in. The summary goes to out, errors to err. Returns 0 when every entry was
// stored, 1 when the log could not be opened or an entry was not stored, 2 for a wrong
// command line, FellBackStatus when every entry was stored but not as asked: in the private
// log, as the shared one could not be used (each cause is said once on err, naming the
// segment and why), or without the log's lock, as its lock segment could not be used.
constexpr int FellBackStatus = 3;
int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace HVX::Tools::LogWrite
