<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>HVX::LogViewer::HighlightRulesDialog</name>
    <message>
        <source>Highlight Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entries whose message holds a pattern (case ignored) get its colour; the first rule that holds wins. The text is black or white, whichever reads better.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule colour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::LoggingDisplayWindowController</name>
    <message>
        <source>The log shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Follow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show new entries as they are written (Ctrl+End)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plain text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the previous matching row (Shift+F3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F&amp;ilter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only the rows that match the search (Ctrl+L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>message matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>thread matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find &amp;Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy &amp;Message Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Utility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type &amp;0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type &amp;1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type &amp;2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Other types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Jump to Time…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n row, %1 hidden by the filters</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows, %1 hidden by the filters</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n row</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>HVX Log Viewer — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HVX Log Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the main, remote and utility logs? Their entries are gone for every program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save first…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy message only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter to this thread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show all threads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move &amp;Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move &amp;Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No entry at or after %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rows &amp;Kept While Following</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Ring and &amp;One More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Ring and &amp;Three More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Ring and &amp;Fifteen More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 oldest rows dropped while following</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open from &amp;Store…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terms (AND, OR, NOT)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xclude Matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter shows all but the entries that match (Ctrl+Shift+L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terms: words between operators are one phrase; AND, OR, NOT (in capitals) and parentheses join them; quotes make a phrase of anything.
jam AND NOT feeder
paper jam OR &quot;NOT ready&quot;
(jam OR skew) AND feeder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle &amp;Mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne&amp;xt Mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pre&amp;vious Mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select an entry to mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No marked entry is shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No marks (Ctrl+M marks an entry)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Highlight Rules…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About HVX Log Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zip archives (*.zip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Follow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save all logs as a zip archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find next, previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter to the search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exclude the matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark the entry, or take the mark off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next, previous mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to a time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the selected rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The row&apos;s menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About HVX Log Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HVX Log Viewer %1
Shows, searches and saves the HVX logs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The highlight rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The marks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be saved to %2; they hold for this run only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14:05, 2026/12/20 14:05:13.4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to the first entry at or after this time (Return): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a time: write </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only the first %L1 lines are shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexing: %1 of %2 GB, %L3 lines, %4 GB/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexed: %1 GB, %L2 lines in %3 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 shrank or was replaced on disk; read again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::LoggingTableViewController</name>
    <message>
        <source>no match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>match %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n match</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n matches</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (rows are marked from %1 characters on)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a filter: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::NamedColourProxyModel</name>
    <message>
        <source>matches the search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>thread matches the search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>marked, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>marked</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::StoreOpenDialog</name>
    <message>
        <source>Open from Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>host=db.example dbname=hvx user=reader</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A PostgreSQL connection string; keep passwords in ~/.pgpass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;List Stations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the store&apos;s stations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Connection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last seen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Main log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remote log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Utility log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only a time range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Until time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>until</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The store has no stations yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::TimelineStrip</name>
    <message>
        <source>Entries over time; click to jump there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entries over time: Left and Right choose a time, Return shows its first entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n entry</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 to %2: %3 (type 1: %4, type 2: %5, other types: %6)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoggingDisplayWindow</name>
    <message>
        <source>HVX Log Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read the log again (F5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty the main, remote and utility logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save all logs as a zip archive (Ctrl+S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search (Ctrl+F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rows whose message holds this text are marked; Return selects the next one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the next row whose message holds the search text (F3, Return)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find &amp;Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
