#pragma once

// One run of hvx-log-forward (see ForwardSettings.h for the command line).

#include <ostream>
#include <span>
#include <string_view>

namespace HVX::Tools::LogForward {

// args excludes the program name. Messages go to err (and, while following, to the system
// log). Returns 0 after a clean stop (SIGTERM, SIGINT, or --once done), 1 when --once could
// not reach the collector or the state cannot be kept, 2 for a wrong command line or
// configuration.
int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace HVX::Tools::LogForward
