#pragma once

// The keys files are read with: the sources' key ring (Logging/SegmentHeaders/KeyRing.h).

#include "Logging/SegmentHeaders/KeyRing.h"

namespace HVX::Logging::LogFiles {

using HVX::Logging::Sources::DefaultKeyCandidates;
using HVX::Logging::Sources::IsValidChainText;
using HVX::Logging::Sources::IsValidKeyText;
using HVX::Logging::Sources::KeyCandidate;
using HVX::Logging::Sources::KeyFromIniFile;
using HVX::Logging::Sources::MakeKeyCandidate;

} // namespace HVX::Logging::LogFiles
