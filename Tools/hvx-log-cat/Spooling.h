#pragma once

// Keeps a stream (standard input, a FIFO) on disk so that what needs to seek in it, a zip
// archive's directory at its end, can: the bytes held and the rest of the stream go into an
// unnamed temporary file that disappears with its descriptor.

#include <string>

#include "Tools/hvx-log-cat/InputBytes.h"

namespace HVX::Tools::LogCat {

// The descriptor of the file, at its start, or -1 with error set (what failed and why, naming
// the folder). Reads input to its end; memory stays at a piece.
int SpoolToTemporaryFile(InputBytes& input, std::string& error);

} // namespace HVX::Tools::LogCat
