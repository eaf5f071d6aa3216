<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>HVX::LogViewer::App::HighlightRulesDialog</name>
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
    <name>HVX::LogViewer::App::LoggingDisplayWindowController</name>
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
        <source>Open with &amp;Keys…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the keys it was opened with: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key typed in is kept for this run only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opened with the keys of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keys used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 merges the first %2 logs; %3 more are shown on their own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel reading the store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The store is being read already; cancel that first</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Reading %1 from the store: %n entry</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %1 from the store: %n entries</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Cancelling the read of the store…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the store was cancelled; the window shows what it showed before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop reading the store; what the window shows stays</source>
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
    <name>HVX::LogViewer::App::NamedColourProxyModel</name>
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
    <name>HVX::LogViewer::App::OpenWithKeysDialog</name>
    <message>
        <source>Open with Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enciphered file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the enciphered file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys of a site&apos;s &amp;settings file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings file with the keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An INI file whose [Logging] section sets EncryptionKeyA, EncryptionKeyB and EncryptionChainBlock, as the site&apos;s remote or utility log settings do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TavrinRemoteLogging.ini</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the settings file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings files (*.ini);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key &amp;typed in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kept for this run only, never written to a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chaining block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 hexadecimal digits; empty: the built-in one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key &amp;A:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key &amp;B:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Chaining block:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the file to open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the settings file that holds the keys, or type the key in.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::StoreOpenDialog</name>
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
    <message>
        <source>Listing the stations…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stations cannot be listed: no thread to read them on.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::TimelineStrip</name>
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
    <name>HVX::LogViewer::Model::GivenKeys</name>
    <message>
        <source>Key A and key B are 8 printable ASCII characters each.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The chaining block is 16 hexadecimal digits (or empty for the built-in one).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::Model::LoggingTableViewController</name>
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
<context>
    <name>QObject</name>
    <message>
        <source>Browse…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
