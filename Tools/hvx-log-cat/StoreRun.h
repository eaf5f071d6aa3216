#pragma once

// hvx-log-cat --store: the store's entries printed as the files' are, or its list of stations.

#include <ostream>

#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/OutputWriter.h"

namespace HVX::Tools::LogCat {

// The exit status (see UsageText).
int RunStore(const Options& options, OutputWriter& out, EntryPrinter& printer, std::ostream& err);

} // namespace HVX::Tools::LogCat
