#pragma once

// One run of hvx-log-cat (see CatOptions.h for the command line).

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace HVX::Tools::LogCat {

// args excludes the program name. Entries go to outFd (escaped when it is a terminal),
// messages to err. Returns the exit status: 0 every input read whole, 1 an input could not be
// opened or read, 2 a wrong command line, 3 some units could not be deciphered or an input is
// damaged.
int Run(std::span<const std::string_view> args, int outFd, std::ostream& err);

// The log name an input stands for: "Tavrin", "TavrinRemote" and "Utility" for the files the
// dump and the archive name so, otherwise the file's own name ("stdin" for "-").
std::string SourceNameFor(const std::string& path);

} // namespace HVX::Tools::LogCat
