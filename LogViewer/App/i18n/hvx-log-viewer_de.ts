<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>HVX::LogViewer::App::HighlightRulesDialog</name>
    <message>
        <source>Highlight Rules</source>
        <translation>Hervorhebungen</translation>
    </message>
    <message>
        <source>Entries whose message holds a pattern (case ignored) get its colour; the first rule that holds wins. The text is black or white, whichever reads better.</source>
        <translation>Einträge, deren Meldung ein Muster enthält (ohne Beachtung der Groß-/Kleinschreibung), erhalten dessen Farbe; die erste zutreffende Regel gilt. Der Text wird schwarz oder weiß, je nachdem, was besser lesbar ist.</translation>
    </message>
    <message>
        <source>Highlight rules</source>
        <translation>Hervorhebungsregeln</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Muster</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <translation>&amp;Farbe…</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>Muster</translation>
    </message>
    <message>
        <source>Rule colour</source>
        <translation>Farbe der Regel</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::LoggingDisplayWindowController</name>
    <message>
        <source>The log shown</source>
        <translation>Der angezeigte Log</translation>
    </message>
    <message>
        <source>&amp;Follow</source>
        <translation>&amp;Mitlaufen</translation>
    </message>
    <message>
        <source>Show new entries as they are written (Ctrl+End)</source>
        <translation>Neue Einträge zeigen, sobald sie geschrieben werden (Strg+Ende)</translation>
    </message>
    <message>
        <source>Search mode</source>
        <translation>Suchmodus</translation>
    </message>
    <message>
        <source>Plain text</source>
        <translation>Einfacher Text</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Regulärer Ausdruck</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorherige</translation>
    </message>
    <message>
        <source>Select the previous matching row (Shift+F3)</source>
        <translation>Die vorherige passende Zeile auswählen (Umschalt+F3)</translation>
    </message>
    <message>
        <source>F&amp;ilter</source>
        <translation>F&amp;iltern</translation>
    </message>
    <message>
        <source>Show only the rows that match the search (Ctrl+L)</source>
        <translation>Nur die Zeilen zeigen, die zur Suche passen (Strg+L)</translation>
    </message>
    <message>
        <source>Jump to time</source>
        <translation>Zu Zeit springen</translation>
    </message>
    <message>
        <source>&amp;Log:</source>
        <translation>&amp;Log:</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>type 1</source>
        <translation>Typ 1</translation>
    </message>
    <message>
        <source>type 2</source>
        <translation>Typ 2</translation>
    </message>
    <message>
        <source>other types</source>
        <translation>andere Typen</translation>
    </message>
    <message>
        <source>message matches</source>
        <translation>Meldung passt</translation>
    </message>
    <message>
        <source>thread matches</source>
        <translation>Thread passt</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>Farben</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Öffnen…</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Find &amp;Previous</source>
        <translation>&amp;Vorherige suchen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;Message Only</source>
        <translation>Nur &amp;Meldung kopieren</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Log</translation>
    </message>
    <message>
        <source>&amp;Main</source>
        <translation>&amp;Haupt</translation>
    </message>
    <message>
        <source>&amp;Remote</source>
        <translation>&amp;Fern</translation>
    </message>
    <message>
        <source>&amp;Utility</source>
        <translation>&amp;Dienst</translation>
    </message>
    <message>
        <source>&amp;All</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>&amp;Types</source>
        <translation>&amp;Typen</translation>
    </message>
    <message>
        <source>Type &amp;0</source>
        <translation>Typ &amp;0</translation>
    </message>
    <message>
        <source>Type &amp;1</source>
        <translation>Typ &amp;1</translation>
    </message>
    <message>
        <source>Type &amp;2</source>
        <translation>Typ &amp;2</translation>
    </message>
    <message>
        <source>&amp;Other types</source>
        <translation>&amp;Andere Typen</translation>
    </message>
    <message>
        <source>&amp;Jump to Time…</source>
        <translation>Zu &amp;Zeit springen…</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Spalten</translation>
    </message>
    <message numerus="yes">
        <source>%n row, %1 hidden by the filters</source>
        <translation>
            <numerusform>%n Zeile, %1 durch die Filter verborgen</numerusform>
            <numerusform>%n Zeilen, %1 durch die Filter verborgen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows, %1 hidden by the filters</source>
        <translation>
            <numerusform>%n Zeile, %1 durch die Filter verborgen</numerusform>
            <numerusform>%n Zeilen, %1 durch die Filter verborgen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n row</source>
        <translation>
            <numerusform>%n Zeile</numerusform>
            <numerusform>%n Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows</source>
        <translation>
            <numerusform>%n Zeile</numerusform>
            <numerusform>%n Zeilen</numerusform>
        </translation>
    </message>
    <message>
        <source>HVX Log Viewer — %1</source>
        <translation>HVX-Log-Betrachter — %1</translation>
    </message>
    <message>
        <source>HVX Log Viewer</source>
        <translation>HVX-Log-Betrachter</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Haupt</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Fern</translation>
    </message>
    <message>
        <source>Utility</source>
        <translation>Dienst</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Clear the main, remote and utility logs? Their entries are gone for every program.</source>
        <translation>Haupt-, Fern- und Dienst-Log leeren? Ihre Einträge sind dann für alle Programme verloren.</translation>
    </message>
    <message>
        <source>Save first…</source>
        <translation>Erst sichern…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy message only</source>
        <translation>Nur Meldung kopieren</translation>
    </message>
    <message>
        <source>Filter to this thread</source>
        <translation>Nur diesen Thread zeigen</translation>
    </message>
    <message>
        <source>Show all threads</source>
        <translation>Alle Threads zeigen</translation>
    </message>
    <message>
        <source>Move Left</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>Move Right</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>Move &amp;Left</source>
        <translation>Nach &amp;links</translation>
    </message>
    <message>
        <source>Move &amp;Right</source>
        <translation>Nach &amp;rechts</translation>
    </message>
    <message>
        <source>No entry at or after %1</source>
        <translation>Kein Eintrag ab %1</translation>
    </message>
    <message>
        <source>Open Log Files</source>
        <translation>Log-Dateien öffnen</translation>
    </message>
    <message>
        <source>Rows &amp;Kept While Following</source>
        <translation>Beim Mitlaufen &amp;behaltene Zeilen</translation>
    </message>
    <message>
        <source>The Ring and &amp;One More</source>
        <translation>Der Ring und &amp;einer mehr</translation>
    </message>
    <message>
        <source>The Ring and &amp;Three More</source>
        <translation>Der Ring und &amp;drei mehr</translation>
    </message>
    <message>
        <source>The Ring and &amp;Fifteen More</source>
        <translation>Der Ring und &amp;fünfzehn mehr</translation>
    </message>
    <message>
        <source>%1 oldest rows dropped while following</source>
        <translation>%1 älteste Zeilen beim Mitlaufen verworfen</translation>
    </message>
    <message>
        <source>Open from &amp;Store…</source>
        <translation>Aus der &amp;Ablage öffnen…</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Terms (AND, OR, NOT)</source>
        <translation>Begriffe (AND, OR, NOT)</translation>
    </message>
    <message>
        <source>E&amp;xclude Matches</source>
        <translation>Treffer &amp;ausschließen</translation>
    </message>
    <message>
        <source>Filter shows all but the entries that match (Ctrl+Shift+L)</source>
        <translation>Der Filter zeigt alle Einträge außer den passenden (Strg+Umschalt+L)</translation>
    </message>
    <message>
        <source>Terms: words between operators are one phrase; AND, OR, NOT (in capitals) and parentheses join them; quotes make a phrase of anything.
jam AND NOT feeder
paper jam OR &quot;NOT ready&quot;
(jam OR skew) AND feeder</source>
        <translation>Begriffe: Wörter zwischen Operatoren bilden eine Wortfolge; AND, OR, NOT (in Großbuchstaben) und Klammern verknüpfen sie; Anführungszeichen machen aus beliebigem Text eine Wortfolge.
jam AND NOT feeder
paper jam OR &quot;NOT ready&quot;
(jam OR skew) AND feeder</translation>
    </message>
    <message>
        <source>Toggle &amp;Mark</source>
        <translation>Mar&amp;kierung an/aus</translation>
    </message>
    <message>
        <source>Ne&amp;xt Mark</source>
        <translation>&amp;Nächste Markierung</translation>
    </message>
    <message>
        <source>Pre&amp;vious Mark</source>
        <translation>&amp;Vorige Markierung</translation>
    </message>
    <message>
        <source>Select an entry to mark</source>
        <translation>Einen Eintrag zum Markieren auswählen</translation>
    </message>
    <message>
        <source>No marked entry is shown</source>
        <translation>Kein markierter Eintrag wird angezeigt</translation>
    </message>
    <message>
        <source>No marks (Ctrl+M marks an entry)</source>
        <translation>Keine Markierungen (Strg+M markiert einen Eintrag)</translation>
    </message>
    <message>
        <source>&amp;Highlight Rules…</source>
        <translation>&amp;Hervorhebungen…</translation>
    </message>
    <message>
        <source>Row Menu</source>
        <translation>Zeilenmenü</translation>
    </message>
    <message>
        <source>Reset columns</source>
        <translation>Spalten zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message>
        <source>&amp;About HVX Log Viewer</source>
        <translation>&amp;Über HVX-Log-Betrachter</translation>
    </message>
    <message>
        <source>Zip archives (*.zip)</source>
        <translation>Zip-Archive (*.zip)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Neu lesen</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>Mitlaufen</translation>
    </message>
    <message>
        <source>Open files</source>
        <translation>Dateien öffnen</translation>
    </message>
    <message>
        <source>Save all logs as a zip archive</source>
        <translation>Alle Logs als Zip-Archiv sichern</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Find next, previous</source>
        <translation>Weitersuchen, vorherige suchen</translation>
    </message>
    <message>
        <source>Filter to the search</source>
        <translation>Nach der Suche filtern</translation>
    </message>
    <message>
        <source>Exclude the matches</source>
        <translation>Treffer ausschließen</translation>
    </message>
    <message>
        <source>Mark the entry, or take the mark off</source>
        <translation>Den Eintrag markieren oder die Markierung entfernen</translation>
    </message>
    <message>
        <source>Next, previous mark</source>
        <translation>Nächste, vorige Markierung</translation>
    </message>
    <message>
        <source>Jump to a time</source>
        <translation>Zu einer Zeit springen</translation>
    </message>
    <message>
        <source>Copy the selected rows</source>
        <translation>Die ausgewählten Zeilen kopieren</translation>
    </message>
    <message>
        <source>The row&apos;s menu</source>
        <translation>Das Menü der Zeile</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>About HVX Log Viewer</source>
        <translation>Über HVX-Log-Betrachter</translation>
    </message>
    <message>
        <source>HVX Log Viewer %1
Shows, searches and saves the HVX logs.</source>
        <translation>HVX-Log-Betrachter %1
Zeigt, durchsucht und sichert die HVX-Logs.</translation>
    </message>
    <message>
        <source>The highlight rules</source>
        <translation>Die Hervorhebungsregeln</translation>
    </message>
    <message>
        <source>The marks</source>
        <translation>Die Markierungen</translation>
    </message>
    <message>
        <source>%1 could not be saved to %2; they hold for this run only</source>
        <translation>%1 konnten nicht in %2 gespeichert werden; sie gelten nur bis zum Beenden</translation>
    </message>
    <message>
        <source>14:05, 2026/12/20 14:05:13.4</source>
        <translation>14:05, 2026/12/20 14:05:13.4</translation>
    </message>
    <message>
        <source>Jump to the first entry at or after this time (Return): </source>
        <translation>Zum ersten Eintrag ab dieser Zeit springen (Eingabe): </translation>
    </message>
    <message>
        <source>Not a time: write </source>
        <translation>Keine Zeit; bitte so schreiben: </translation>
    </message>
    <message>
        <source>Open with &amp;Keys…</source>
        <translation>Mit &amp;Schlüsseln öffnen…</translation>
    </message>
    <message>
        <source>%1: the keys it was opened with: %2</source>
        <translation>%1: die Schlüssel, mit denen sie geöffnet wurde: %2</translation>
    </message>
    <message>
        <source>The key typed in is kept for this run only</source>
        <translation>Der eingegebene Schlüssel gilt nur für diese Sitzung</translation>
    </message>
    <message>
        <source>Opened with the keys of %1</source>
        <translation>Mit den Schlüsseln aus %1 geöffnet</translation>
    </message>
    <message>
        <source>The keys used</source>
        <translation>Die verwendeten Schlüssel</translation>
    </message>
    <message>
        <source>All (%1)</source>
        <translation>Alle (%1)</translation>
    </message>
    <message>
        <source>%1 merges the first %2 logs; %3 more are shown on their own</source>
        <translation>%1 führt die ersten %2 Logs zusammen; %3 weitere sind einzeln zu sehen</translation>
    </message>
    <message>
        <source>Cancel reading the store</source>
        <translation>Lesen aus der Ablage abbrechen</translation>
    </message>
    <message>
        <source>The store is being read already; cancel that first</source>
        <translation>Die Ablage wird schon gelesen; zuerst das abbrechen</translation>
    </message>
    <message numerus="yes">
        <source>Reading %1 from the store: %n entry</source>
        <translation>
            <numerusform>Lese %1 aus der Ablage: %n Eintrag</numerusform>
            <numerusform>Lese %1 aus der Ablage: %n Einträge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %1 from the store: %n entries</source>
        <translation>
            <numerusform>Lese %1 aus der Ablage: %n Eintrag</numerusform>
            <numerusform>Lese %1 aus der Ablage: %n Einträge</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancelling the read of the store…</source>
        <translation>Lesen aus der Ablage wird abgebrochen…</translation>
    </message>
    <message>
        <source>Reading the store was cancelled; the window shows what it showed before</source>
        <translation>Lesen aus der Ablage abgebrochen; das Fenster zeigt, was es vorher zeigte</translation>
    </message>
    <message>
        <source>Stop reading the store; what the window shows stays</source>
        <translation>Lesen aus der Ablage beenden; was das Fenster zeigt, bleibt</translation>
    </message>
    <message>
        <source>only the first %L1 lines are shown</source>
        <translation>nur die ersten %L1 Zeilen werden angezeigt</translation>
    </message>
    <message>
        <source>Indexing: %1 of %2 GB, %L3 lines, %4 GB/s</source>
        <translation>Indizierung: %1 von %2 GB, %L3 Zeilen, %4 GB/s</translation>
    </message>
    <message>
        <source>Indexed: %1 GB, %L2 lines in %3 s</source>
        <translation>Indiziert: %1 GB, %L2 Zeilen in %3 s</translation>
    </message>
    <message>
        <source>%1 shrank or was replaced on disk; read again</source>
        <translation>%1 wurde auf der Platte gekürzt oder ersetzt; neu gelesen</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::NamedColourProxyModel</name>
    <message>
        <source>matches the search</source>
        <translation>passt zur Suche</translation>
    </message>
    <message>
        <source>thread matches the search</source>
        <translation>Thread passt zur Suche</translation>
    </message>
    <message>
        <source>marked, %1</source>
        <translation>markiert, %1</translation>
    </message>
    <message>
        <source>marked</source>
        <translation>markiert</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::OpenWithKeysDialog</name>
    <message>
        <source>Open with Keys</source>
        <translation>Mit Schlüsseln öffnen</translation>
    </message>
    <message>
        <source>Enciphered file</source>
        <translation>Verschlüsselte Datei</translation>
    </message>
    <message>
        <source>&amp;File:</source>
        <translation>&amp;Datei:</translation>
    </message>
    <message>
        <source>Choose the enciphered file</source>
        <translation>Die verschlüsselte Datei wählen</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Keys of a site&apos;s &amp;settings file:</source>
        <translation>Schlüssel aus der &amp;Einstellungsdatei eines Standorts:</translation>
    </message>
    <message>
        <source>Settings file with the keys</source>
        <translation>Einstellungsdatei mit den Schlüsseln</translation>
    </message>
    <message>
        <source>An INI file whose [Logging] section sets EncryptionKeyA, EncryptionKeyB and EncryptionChainBlock, as the site&apos;s remote or utility log settings do</source>
        <translation>Eine INI-Datei, deren Abschnitt [Logging] EncryptionKeyA, EncryptionKeyB und EncryptionChainBlock setzt, wie die Einstellungen des Fern- oder Dienst-Logs eines Standorts</translation>
    </message>
    <message>
        <source>TavrinRemoteLogging.ini</source>
        <translation>TavrinRemoteLogging.ini</translation>
    </message>
    <message>
        <source>Choose the settings file</source>
        <translation>Die Einstellungsdatei wählen</translation>
    </message>
    <message>
        <source>Settings files (*.ini);;All files (*)</source>
        <translation>Einstellungsdateien (*.ini);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Key &amp;typed in:</source>
        <translation>Schlüssel &amp;eingeben:</translation>
    </message>
    <message>
        <source>kept for this run only, never written to a file</source>
        <translation>gilt nur für diese Sitzung, wird nie in eine Datei geschrieben</translation>
    </message>
    <message>
        <source>Key A</source>
        <translation>Schlüssel A</translation>
    </message>
    <message>
        <source>Key B</source>
        <translation>Schlüssel B</translation>
    </message>
    <message>
        <source>Chaining block</source>
        <translation>Verkettungsblock</translation>
    </message>
    <message>
        <source>16 hexadecimal digits; empty: the built-in one</source>
        <translation>16 Hexadezimalziffern; leer: der eingebaute</translation>
    </message>
    <message>
        <source>Key &amp;A:</source>
        <translation>Schlüssel &amp;A:</translation>
    </message>
    <message>
        <source>Key &amp;B:</source>
        <translation>Schlüssel &amp;B:</translation>
    </message>
    <message>
        <source>&amp;Chaining block:</source>
        <translation>&amp;Verkettungsblock:</translation>
    </message>
    <message>
        <source>Choose the file to open.</source>
        <translation>Die zu öffnende Datei wählen.</translation>
    </message>
    <message>
        <source>Choose the settings file that holds the keys, or type the key in.</source>
        <translation>Die Einstellungsdatei mit den Schlüsseln wählen oder den Schlüssel eingeben.</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::App::StoreOpenDialog</name>
    <message>
        <source>Open from Store</source>
        <translation>Aus der Ablage öffnen</translation>
    </message>
    <message>
        <source>host=db.example dbname=hvx user=reader</source>
        <translation>host=db.example dbname=hvx user=reader</translation>
    </message>
    <message>
        <source>Store connection</source>
        <translation>Verbindung zur Ablage</translation>
    </message>
    <message>
        <source>A PostgreSQL connection string; keep passwords in ~/.pgpass</source>
        <translation>Eine PostgreSQL-Verbindungsangabe; Passwörter gehören in ~/.pgpass</translation>
    </message>
    <message>
        <source>&amp;List Stations</source>
        <translation>&amp;Stationen auflisten</translation>
    </message>
    <message>
        <source>List the store&apos;s stations</source>
        <translation>Die Stationen der Ablage auflisten</translation>
    </message>
    <message>
        <source>&amp;Connection:</source>
        <translation>&amp;Verbindung:</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Stationen</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Last seen</source>
        <translation>Zuletzt gesehen</translation>
    </message>
    <message>
        <source>&amp;Main log</source>
        <translation>&amp;Haupt-Log</translation>
    </message>
    <message>
        <source>&amp;Remote log</source>
        <translation>&amp;Fern-Log</translation>
    </message>
    <message>
        <source>&amp;Utility log</source>
        <translation>&amp;Dienst-Log</translation>
    </message>
    <message>
        <source>Logs:</source>
        <translation>Logs:</translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation>&amp;Ab</translation>
    </message>
    <message>
        <source>Only a time range</source>
        <translation>Nur ein Zeitraum</translation>
    </message>
    <message>
        <source>From time</source>
        <translation>Anfangszeit</translation>
    </message>
    <message>
        <source>Until time</source>
        <translation>Endzeit</translation>
    </message>
    <message>
        <source>until</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>The store has no stations yet.</source>
        <translation>Die Ablage hat noch keine Stationen.</translation>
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
        <translation>Einträge über die Zeit; Klick springt dorthin</translation>
    </message>
    <message>
        <source>Timeline</source>
        <translation>Zeitleiste</translation>
    </message>
    <message>
        <source>Entries over time: Left and Right choose a time, Return shows its first entry</source>
        <translation>Einträge über die Zeit: Links und Rechts wählen eine Zeit, Eingabe zeigt ihren ersten Eintrag</translation>
    </message>
    <message numerus="yes">
        <source>%n entry</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 to %2: %3 (type 1: %4, type 2: %5, other types: %6)</source>
        <translation>%1 bis %2: %3 (Typ 1: %4, Typ 2: %5, andere Typen: %6)</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::Model::GivenKeys</name>
    <message>
        <source>Key A and key B are 8 printable ASCII characters each.</source>
        <translation>Schlüssel A und Schlüssel B sind je 8 druckbare ASCII-Zeichen.</translation>
    </message>
    <message>
        <source>The chaining block is 16 hexadecimal digits (or empty for the built-in one).</source>
        <translation>Der Verkettungsblock sind 16 Hexadezimalziffern (oder leer für den eingebauten).</translation>
    </message>
</context>
<context>
    <name>HVX::LogViewer::Model::LoggingTableViewController</name>
    <message>
        <source>no match</source>
        <translation>kein Treffer</translation>
    </message>
    <message>
        <source>match %1 of %2</source>
        <translation>Treffer %1 von %2</translation>
    </message>
    <message numerus="yes">
        <source>%n match</source>
        <translation>
            <numerusform>%n Treffer</numerusform>
            <numerusform>%n Treffer</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n matches</source>
        <translation>
            <numerusform>%n Treffer</numerusform>
            <numerusform>%n Treffer</numerusform>
        </translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Thread</source>
        <translation>Thread</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source> (rows are marked from %1 characters on)</source>
        <translation> (Zeilen werden ab %1 Zeichen markiert)</translation>
    </message>
    <message>
        <source>Not a filter: %1</source>
        <translation>Kein gültiger Filter: %1</translation>
    </message>
</context>
<context>
    <name>LoggingDisplayWindow</name>
    <message>
        <source>HVX Log Viewer</source>
        <translation>HVX-Log-Betrachter</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Neu lesen</translation>
    </message>
    <message>
        <source>Read the log again (F5)</source>
        <translation>Den Log neu lesen (F5)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Empty the main, remote and utility logs</source>
        <translation>Haupt-, Fern- und Dienst-Log leeren</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Sichern…</translation>
    </message>
    <message>
        <source>Save all logs as a zip archive (Ctrl+S)</source>
        <translation>Alle Logs als Zip-Archiv sichern (Strg+S)</translation>
    </message>
    <message>
        <source>Search (Ctrl+F)</source>
        <translation>Suchen (Strg+F)</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Rows whose message holds this text are marked; Return selects the next one</source>
        <translation>Zeilen, deren Meldung diesen Text enthält, werden markiert; Eingabe wählt die nächste</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Select the next row whose message holds the search text (F3, Return)</source>
        <translation>Die nächste Zeile wählen, deren Meldung den Suchtext enthält (F3, Eingabe)</translation>
    </message>
    <message>
        <source>Log entries</source>
        <translation>Log-Einträge</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Log</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Neu lesen</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Sichern…</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>Su&amp;chen</translation>
    </message>
    <message>
        <source>Find &amp;Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
</context>
</TS>
