<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>HVX::TavrinConsole::ZeraWindow</name>
    <message>
        <source>Last failure</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HVX::TavrinConsole::ZeraWindowController</name>
    <message>
        <source>The scanner library %1 could not be loaded: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Up failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shut Down failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Options failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Feeding failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Feeding failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prepare to Change Options failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image %1 could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (its folder %1 cannot be made: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scanner library %1 could not be loaded: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scanner library has no entry point %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scanner library gave no answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scanner library answered %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scanner library answered %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZeraWindow</name>
    <message>
        <source>TavrinConsole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;tate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shut Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prepare to Change Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Feeding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Feeding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feeding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main hopper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual drop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Items to feed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items to feed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>En&amp;dorsement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Endorsement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code &amp;line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OCR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OCR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitonal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front image, bitonal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rear image, bitonal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front image, grayscale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rear image, grayscale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front image, colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rear image, colour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
