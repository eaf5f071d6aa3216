<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>HVX::TavrinConsole::ZeraWindow</name>
    <message>
        <source>Last failure</source>
        <translation>Letzter Fehler</translation>
    </message>
</context>
<context>
    <name>HVX::TavrinConsole::ZeraWindowController</name>
    <message>
        <source>The scanner library %1 could not be loaded: %2</source>
        <translation>Die Scanner-Bibliothek %1 konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>Start Up failed</source>
        <translation>„Starten“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>Shut Down failed</source>
        <translation>„Herunterfahren“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>Enable Options failed</source>
        <translation>„Optionen aktivieren“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>Start Feeding failed</source>
        <translation>„Einzug starten“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>Stop Feeding failed</source>
        <translation>„Einzug anhalten“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>Prepare to Change Options failed</source>
        <translation>„Optionsänderung vorbereiten“ fehlgeschlagen</translation>
    </message>
    <message>
        <source>The image %1 could not be saved</source>
        <translation>Das Bild %1 konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source> (its folder %1 cannot be made: %2)</source>
        <translation> (sein Ordner %1 kann nicht angelegt werden: %2)</translation>
    </message>
    <message>
        <source>the scanner library %1 could not be loaded: %2</source>
        <translation>die Scanner-Bibliothek %1 konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>the scanner library has no entry point %1</source>
        <translation>die Scanner-Bibliothek hat keinen Einsprungpunkt %1</translation>
    </message>
    <message>
        <source>the scanner library gave no answer</source>
        <translation>die Scanner-Bibliothek gab keine Antwort</translation>
    </message>
    <message>
        <source>the scanner library answered %1</source>
        <translation>die Scanner-Bibliothek antwortete %1</translation>
    </message>
    <message>
        <source>the scanner library answered %1 (%2)</source>
        <translation>die Scanner-Bibliothek antwortete %1 (%2)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>ZeraWindow</name>
    <message>
        <source>TavrinConsole</source>
        <translation>TavrinConsole</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>S&amp;tate</source>
        <translation>&amp;Zustand</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Start Up</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Shut Down</source>
        <translation>Herunterfahren</translation>
    </message>
    <message>
        <source>Enable Options</source>
        <translation>Optionen aktivieren</translation>
    </message>
    <message>
        <source>Prepare to Change Options</source>
        <translation>Optionsänderung vorbereiten</translation>
    </message>
    <message>
        <source>Start Feeding</source>
        <translation>Einzug starten</translation>
    </message>
    <message>
        <source>Stop Feeding</source>
        <translation>Einzug anhalten</translation>
    </message>
    <message>
        <source>Feeding</source>
        <translation>Einzug</translation>
    </message>
    <message>
        <source>Main hopper</source>
        <translation>Hauptschacht</translation>
    </message>
    <message>
        <source>Manual drop</source>
        <translation>Einzeleinzug</translation>
    </message>
    <message>
        <source>Card scan</source>
        <translation>Kartenscan</translation>
    </message>
    <message>
        <source>&amp;Items to feed</source>
        <translation>&amp;Anzahl Belege</translation>
    </message>
    <message>
        <source>Items to feed</source>
        <translation>Anzahl Belege</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>En&amp;dorsement</source>
        <translation>&amp;Indossament</translation>
    </message>
    <message>
        <source>Endorsement</source>
        <translation>Indossament</translation>
    </message>
    <message>
        <source>Last item</source>
        <translation>Letzter Beleg</translation>
    </message>
    <message>
        <source>Code &amp;line</source>
        <translation>&amp;Codierzeile</translation>
    </message>
    <message>
        <source>Code line</source>
        <translation>Codierzeile</translation>
    </message>
    <message>
        <source>&amp;OCR</source>
        <translation>&amp;OCR</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Vorderseite</translation>
    </message>
    <message>
        <source>Rear</source>
        <translation>Rückseite</translation>
    </message>
    <message>
        <source>Bitonal</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message>
        <source>Front image, bitonal</source>
        <translation>Vorderseite, schwarzweiß</translation>
    </message>
    <message>
        <source>Rear image, bitonal</source>
        <translation>Rückseite, schwarzweiß</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Front image, grayscale</source>
        <translation>Vorderseite, Graustufen</translation>
    </message>
    <message>
        <source>Rear image, grayscale</source>
        <translation>Rückseite, Graustufen</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Front image, colour</source>
        <translation>Vorderseite, Farbe</translation>
    </message>
    <message>
        <source>Rear image, colour</source>
        <translation>Rückseite, Farbe</translation>
    </message>
</context>
</TS>
