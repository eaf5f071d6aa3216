#pragma once

namespace HVX::LogViewer::Triage {

// The rows shown as the triage sees them: entries of one or more lines, each row in range.
class EntryRows {
public:
    virtual ~EntryRows() = default;
    virtual int RowCount() const = 0;
    // Whether row is the first line of its entry (the first row shown always counts as one).
    virtual bool StartsEntry(int row) const = 0;
    // The first row shown of the entry of row.
    virtual int EntryHeadRow(int row) const = 0;
    // A cheap first look (the entry's time stamp): false only where the entry of row cannot
    // be marked.
    virtual bool MayBeMarked(int row) const = 0;
    virtual bool IsMarked(int row) const = 0;
};

} // namespace HVX::LogViewer::Triage
