#pragma once

#include "LogViewer/Triage/EntryRows.h"

namespace HVX::LogViewer::Triage {

// The first row of the next marked entry after the entry of row (direction 1) or before it
// (-1), wrapping round to that entry itself; a row out of range starts before the first row
// (or after the last). -1 when no entry shown is marked.
int NextMarkedRow(const EntryRows& rows, int row, int direction);

} // namespace HVX::LogViewer::Triage
