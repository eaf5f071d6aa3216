#pragma once

#include "LogViewer/FileIndex/FileLineIndex.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace HVX::LogViewer::FileIndex {

// The entries of an indexed file whose bytes hold a literal, found in raw blocks of the file by
// the search engine's literal finder on several threads, without reading a line on its own: the
// first line of each such entry, in order, each once. It looks at the bytes of the lines from
// fromLine (an entry's first line) to the end of snapshot, heads included, so that it finds a
// superset of the entries whose message holds the literal (ignoreCase folds ASCII letters only:
// a caller with other letters to fold must not rely on it). threads: at most that many (0: one
// for each core). Throws std::bad_alloc; a read error ends the search early with error set.
std::vector<std::uint32_t> EntriesHolding(const FileLineIndex& index, const FileLineIndex::Snapshot& snapshot,
                                          std::uint64_t fromLine, std::string_view literal, bool ignoreCase,
                                          std::string& error, unsigned threads = 0);

} // namespace HVX::LogViewer::FileIndex
