<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AddFiles</name>
    <message>
        <source>Other Video Files </source>
        <translation>Andere Videodateien </translation>
    </message>
    <message>
        <source>All Supported Video Files  </source>
        <translation>Alle unterstützten Videodateien  </translation>
    </message>
    <message>
        <source>All Files *.*</source>
        <translation>Alle Dateien *.*</translation>
    </message>
</context>
<context>
    <name>Artwork</name>
    <message>
        <source>Video and DVD converter</source>
        <translation>Video- und DVD-Konverter</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Output parameters</source>
        <translation>Ausgabeparameter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <source>Fewer settings</source>
        <translation>Weniger Optionen</translation>
    </message>
    <message>
        <source>More settings</source>
        <translation>Mehr Optionen</translation>
    </message>
    <message>
        <source>Convert videos and DVDs for your phone</source>
        <translation>Videos und DVDs für Ihr Handy umwandeln</translation>
    </message>
    <message>
        <source>Start with &quot;Add Video&quot; or &quot;Load DVD&quot; above.</source>
        <translation>Beginnen Sie oben mit „Video hinzufügen“ oder „DVD laden“.</translation>
    </message>
    <message>
        <source>About Clivora</source>
        <translation>Über Clivora</translation>
    </message>
    <message>
        <source>Version %1  -  %2</source>
        <translation>Version %1  -  %2</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>Built on the FFmpeg libraries, SDL and libdvdread.</source>
        <translation>Erstellt mit den FFmpeg-Bibliotheken, SDL und libdvdread.</translation>
    </message>
    <message>
        <source>Working, please wait...</source>
        <translation>Bitte warten …</translation>
    </message>
</context>
<context>
    <name>Completion</name>
    <message>
        <source>No Action</source>
        <translation>Nichts tun</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Open Destination Folder</source>
        <translation>Zielordner öffnen</translation>
    </message>
    <message>
        <source>Exit and Open Destination Folder</source>
        <translation>Beenden und Zielordner öffnen</translation>
    </message>
    <message>
        <source>Restart Computer</source>
        <translation>Computer neu starten</translation>
    </message>
    <message>
        <source>Shut Down</source>
        <translation>Herunterfahren</translation>
    </message>
    <message>
        <source>1 task has been finished.</source>
        <translation>1 Aufgabe wurde abgeschlossen.</translation>
    </message>
    <message>
        <source>%1 tasks have been finished.</source>
        <translation>%1 Aufgaben wurden abgeschlossen.</translation>
    </message>
    <message>
        <source>Do you want to open output folder?</source>
        <translation>Möchten Sie den Ausgabeordner öffnen?</translation>
    </message>
    <message>
        <source>No file manager could open the output folder. The files are in:
</source>
        <translation>Kein Dateimanager konnte den Ausgabeordner öffnen. Die Dateien liegen in:
</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Hinweis</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>Please select the files you want to rip!</source>
        <translation>Bitte wählen Sie die Dateien aus, die Sie umwandeln möchten!</translation>
    </message>
    <message>
        <source>Title open error: </source>
        <translation>Fehler beim Öffnen des Titels: </translation>
    </message>
    <message>
        <source>Cannot do convert, Error: </source>
        <translation>Umwandlung nicht möglich, Fehler: </translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Wartet …</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Failed - the file could not be converted</source>
        <translation>Fehlgeschlagen – die Datei konnte nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Stopped - not finished</source>
        <translation>Angehalten – nicht fertig</translation>
    </message>
    <message>
        <source>Elapsed time: </source>
        <translation>Vergangen: </translation>
    </message>
    <message>
        <source>Remaining time: </source>
        <translation>Verbleibend: </translation>
    </message>
    <message>
        <source>Finishing...</source>
        <translation>Wird abgeschlossen …</translation>
    </message>
    <message>
        <source>The title less than 1 second, can not be edit and play.</source>
        <translation>Der Titel ist kürzer als 1 Sekunde und kann nicht bearbeitet oder abgespielt werden.</translation>
    </message>
    <message>
        <source>Title loading failed.</source>
        <translation>Der Titel konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>No DVD title(s) found. Maybe not a valid DVD.</source>
        <translation>Keine DVD-Titel gefunden. Vielleicht keine gültige DVD.</translation>
    </message>
    <message>
        <source>Add: </source>
        <translation>Hinzufügen: </translation>
    </message>
</context>
<context>
    <name>SkippedFiles</name>
    <message>
        <source>cannot be opened</source>
        <translation>kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>no picture</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>only one frame long</source>
        <translation>nur ein Einzelbild lang</translation>
    </message>
    <message>
        <source>This file was not added:</source>
        <translation>Diese Datei wurde nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These files were not added:</source>
        <translation>Diese Dateien wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
    <message>
        <source>already in the list</source>
        <translation>bereits in der Liste</translation>
    </message>
    <message>
        <source>a folder without video files</source>
        <translation>ein Ordner ohne Videodateien</translation>
    </message>
    <message>
        <source>a DVD; drop it on its own or use Load DVD</source>
        <translation>eine DVD; ziehen Sie sie einzeln herein oder nutzen Sie „DVD laden“</translation>
    </message>
</context>
<context>
    <name>StartupChecks</name>
    <message>
        <source>Initialization failed, please reinstall! Code=</source>
        <translation>Initialisierung fehlgeschlagen, bitte neu installieren! Code=</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Can not updating, please check your network connection!</source>
        <translation>Aktualisierung nicht möglich, bitte prüfen Sie Ihre Netzwerkverbindung!</translation>
    </message>
    <message>
        <source>No updates available now!</source>
        <translation>Zurzeit sind keine Aktualisierungen verfügbar!</translation>
    </message>
    <message>
        <source>Server is unavailable, please try again later!</source>
        <translation>Der Server ist nicht erreichbar, bitte versuchen Sie es später erneut!</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
</context>
<context>
    <name>clivora::AboutWindow</name>
    <message>
        <source>About Clivora</source>
        <translation>Über Clivora</translation>
    </message>
</context>
<context>
    <name>clivora::DvdLoadDialog</name>
    <message>
        <source>Title %1</source>
        <translation>Titel %1</translation>
    </message>
    <message>
        <source>Load DVD</source>
        <translation>DVD laden</translation>
    </message>
    <message>
        <source>Which titles do you want to load?</source>
        <translation>Welche Titel möchten Sie laden?</translation>
    </message>
    <message>
        <source>Main Movie</source>
        <translation>Hauptfilm</translation>
    </message>
    <message>
        <source>All Movies</source>
        <translation>Alle Filme</translation>
    </message>
    <message>
        <source>Don&apos;t Show it Again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>clivora::DvdLoadProgressWindow</name>
    <message>
        <source>Loading DVD</source>
        <translation>DVD wird geladen</translation>
    </message>
    <message>
        <source>Add:</source>
        <translation>Hinzufügen:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>clivora::EditorWindow</name>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Start time：</source>
        <translation>Anfang:</translation>
    </message>
    <message>
        <source>End time：</source>
        <translation>Ende:</translation>
    </message>
    <message>
        <source>Cutted time：</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Effect</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>Links:</translation>
    </message>
    <message>
        <source>Top:</source>
        <translation>Oben:</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>Rechts:</translation>
    </message>
    <message>
        <source>Bottom:</source>
        <translation>Unten:</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Breite:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Kippen</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Spiegeln</translation>
    </message>
    <message>
        <source>Seeking please wait...</source>
        <translation>Suche läuft, bitte warten …</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
</context>
<context>
    <name>clivora::EffectPage</name>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaik</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Unschärfe</translation>
    </message>
    <message>
        <source>Sharpen</source>
        <translation>Schärfen</translation>
    </message>
    <message>
        <source>Emboss</source>
        <translation>Relief</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>Rauschen</translation>
    </message>
    <message>
        <source>Old Film</source>
        <translation>Alter Film</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>clivora::MainWindow</name>
    <message>
        <source>Load DVD</source>
        <translation>DVD laden</translation>
    </message>
    <message>
        <source>Add Video</source>
        <translation>Video hinzuf.</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Danach</translation>
    </message>
    <message>
        <source>Load the titles of a DVD (drive, VIDEO_TS folder or ISO image)</source>
        <translation>Die Titel einer DVD laden (Laufwerk, VIDEO_TS-Ordner oder ISO-Abbild)</translation>
    </message>
    <message>
        <source>Choose the DVD drive, folder or ISO image</source>
        <translation>DVD-Laufwerk, Ordner oder ISO-Abbild wählen</translation>
    </message>
    <message>
        <source>Add video files (Ctrl+O)</source>
        <translation>Videodateien hinzufügen (Strg+O)</translation>
    </message>
    <message>
        <source>Remove every item from the list</source>
        <translation>Alle Einträge aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Trim, crop and add effects to the items</source>
        <translation>Einträge kürzen, zuschneiden und mit Effekten versehen</translation>
    </message>
    <message>
        <source>Help and information</source>
        <translation>Hilfe und Informationen</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Choose the output profile</source>
        <translation>Ausgabeprofil wählen</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Open the output folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
    <message>
        <source>What to do when the conversion is done</source>
        <translation>Was nach der Umwandlung geschehen soll</translation>
    </message>
    <message>
        <source>Convert the ticked items (Ctrl+Enter)</source>
        <translation>Die angehakten Einträge umwandeln (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>Cancel the conversion (Esc)</source>
        <translation>Die Umwandlung abbrechen (Esc)</translation>
    </message>
    <message>
        <source>Show or hide the output settings</source>
        <translation>Ausgabeeinstellungen ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Deselect All</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Please click &quot;Load DVD or Load Video&quot; to start.</source>
        <translation>Klicken Sie zum Beginnen auf „DVD laden“ oder „Video hinzufügen“.</translation>
    </message>
    <message>
        <source>This profile cannot be used: %1.</source>
        <translation>Dieses Profil kann nicht verwendet werden: %1.</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>If you want load video, you must remove current DVD title.<byte value="xd"/>Are you sure remove current DVD title?</source>
        <translation>Um Videos zu laden, müssen die aktuellen DVD-Titel entfernt werden.<byte value="xd"/>Möchten Sie die DVD-Titel wirklich entfernen?</translation>
    </message>
    <message>
        <source>Help Content</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Email Support</source>
        <translation>Support per E-Mail</translation>
    </message>
    <message>
        <source>Product Info</source>
        <translation>Produktinformationen</translation>
    </message>
    <message>
        <source>Check Latest Version</source>
        <translation>Nach neuer Version suchen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Select DVD Folder</source>
        <translation>DVD-Ordner wählen</translation>
    </message>
    <message>
        <source>ISO Files(*.iso) (*.iso)</source>
        <translation>ISO-Dateien(*.iso) (*.iso)</translation>
    </message>
    <message>
        <source>All Files(*.*) (*)</source>
        <translation>Alle Dateien(*.*) (*)</translation>
    </message>
    <message>
        <source>No DVD Device found</source>
        <translation>Kein DVD-Laufwerk gefunden</translation>
    </message>
    <message>
        <source>Select DVD Device</source>
        <translation>DVD-Laufwerk wählen</translation>
    </message>
    <message>
        <source>Select ISO File</source>
        <translation>ISO-Datei wählen</translation>
    </message>
    <message>
        <source>Load the titles of a DVD (no drive found: choose a folder or ISO image with the arrow)</source>
        <translation>Die Titel einer DVD laden (kein Laufwerk gefunden: Ordner oder ISO-Abbild über den Pfeil wählen)</translation>
    </message>
    <message>
        <source>Load the titles of %1</source>
        <translation>Die Titel von %1 laden</translation>
    </message>
    <message>
        <source>Loading a DVD replaces the file in the list. Continue?</source>
        <translation>Eine DVD ersetzt die Datei in der Liste. Fortfahren?</translation>
    </message>
    <message>
        <source>Loading a DVD replaces the %1 files in the list. Continue?</source>
        <translation>Eine DVD ersetzt die %1 Dateien in der Liste. Fortfahren?</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>1.After activate the &quot;Merge into one file&quot;, all of selected items <byte value="xd"/>  will be merged to one video file. <byte value="xd"/>2.If you have used video cutting, this function will be disabled.</source>
        <translation>1. Mit „In eine Datei zusammenfügen“ werden alle ausgewählten Einträge <byte value="xd"/>  zu einer Videodatei zusammengefügt. <byte value="xd"/>2. Wurden Videos gekürzt, ist diese Funktion nicht verfügbar.</translation>
    </message>
    <message>
        <source>Converting videos</source>
        <translation>Videos werden umgewandelt</translation>
    </message>
    <message>
        <source>Title %1 can not be convert, click &apos;Ok&apos; button continue.</source>
        <translation>Titel %1 kann nicht umgewandelt werden. Klicken Sie auf „OK“, um fortzufahren.</translation>
    </message>
    <message>
        <source>%1 converted, %2 failed</source>
        <translation>%1 umgewandelt, %2 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 converted</source>
        <translation>%1 umgewandelt</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Umwandlung abgeschlossen</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and exit?</source>
        <translation>Eine Umwandlung läuft. Anhalten und beenden?</translation>
    </message>
</context>
<context>
    <name>clivora::OptionsDialog</name>
    <message>
        <source>Wave File *.wav (*.wav)</source>
        <translation>Wave-Datei *.wav (*.wav)</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>CPU Priority</source>
        <translation>CPU-Priorität</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Leerlauf</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Minimal</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Higher</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Maximal</translation>
    </message>
    <message>
        <source>Batch Conversion</source>
        <translation>Stapelumwandlung</translation>
    </message>
    <message>
        <source>The maximum number of batch conversion (1-10) :</source>
        <translation>Höchstzahl gleichzeitiger Umwandlungen (1-10):</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>For most video format, support maximum 10 tasks conversion at the same time.
For codec h264 and AVC1, maximum tasks was limited to 2 items. That means even if you set 10 tasks that will only run 2 tasks at the same time.</source>
        <translation>Die meisten Videoformate erlauben bis zu 10 gleichzeitige Umwandlungen.
Für die Codecs h264 und AVC1 sind es höchstens 2: Auch bei der Einstellung 10 laufen dann nur 2 Umwandlungen gleichzeitig.</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Klang</translation>
    </message>
    <message>
        <source>Play sound when the converting process finished.</source>
        <translation>Klang abspielen, wenn die Umwandlung fertig ist.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Check for updates automatically:</source>
        <translation>Automatisch prüfen:</translation>
    </message>
    <message>
        <source>Every Day</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Every Week</source>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Every Month</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>clivora::ParameterPanel</name>
    <message>
        <source>Unknown[0x%1]</source>
        <translation>Unbekannt[0x%1]</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>VIDEO</source>
        <translation>VIDEO</translation>
    </message>
    <message>
        <source>AUDIO</source>
        <translation>AUDIO</translation>
    </message>
    <message>
        <source>TRACKS</source>
        <translation>SPUREN</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>Encoder:</source>
        <translation>Encoder:</translation>
    </message>
    <message>
        <source>Aspect Ratio:</source>
        <translation>Bildformat:</translation>
    </message>
    <message>
        <source>Norm:</source>
        <translation>Norm:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Lautstärke:</translation>
    </message>
    <message>
        <source>Subtitle:</source>
        <translation>Untertitel:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Merge into one file</source>
        <translation>In eine Datei zusammenfügen</translation>
    </message>
    <message>
        <source>Deinterlace</source>
        <translation>Deinterlacing</translation>
    </message>
    <message>
        <source>Keep original</source>
        <translation>Original</translation>
    </message>
</context>
<context>
    <name>clivora::PreviewPanel</name>
    <message>
        <source>Open DVD Error! Code=003</source>
        <translation>Fehler beim Öffnen der DVD! Code=003</translation>
    </message>
    <message>
        <source>JPEG Image File (*.jpg)</source>
        <translation>JPEG-Bilddatei (*.jpg)</translation>
    </message>
    <message>
        <source>Bitmaps (*.bmp)</source>
        <translation>Bitmaps (*.bmp)</translation>
    </message>
    <message>
        <source>Select output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Open output folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Error, picture has not been saved.</source>
        <translation>Fehler: Das Bild wurde nicht gespeichert.</translation>
    </message>
</context>
<context>
    <name>clivora::ProfilePicker</name>
    <message>
        <source>%1 — not available: %2</source>
        <translation>%1 – nicht verfügbar: %2</translation>
    </message>
</context>
<context>
    <name>clivora::SourceListView</name>
    <message>
        <source>Title </source>
        <translation>Titel </translation>
    </message>
    <message>
        <source>Item </source>
        <translation>Eintrag </translation>
    </message>
    <message>
        <source>Output File Name:</source>
        <translation>Ausgabedatei:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Source File</source>
        <translation>Quelldatei</translation>
    </message>
    <message>
        <source>Destination File</source>
        <translation>Zieldatei</translation>
    </message>
</context>
<context>
    <name>clivora::UpdateWindow</name>
    <message>
        <source>Can not updating, please check your network connection!</source>
        <translation>Aktualisierung nicht möglich, bitte prüfen Sie Ihre Netzwerkverbindung!</translation>
    </message>
    <message>
        <source>Downloading error! Please try again later.</source>
        <translation>Fehler beim Herunterladen! Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Updating ...</source>
        <translation>Wird aktualisiert …</translation>
    </message>
    <message>
        <source>Tip: After the downloading has been completed, it will restart automatically.</source>
        <translation>Hinweis: Nach dem Herunterladen startet das Programm automatisch neu.</translation>
    </message>
    <message>
        <source>Download Now</source>
        <translation>Jetzt laden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Downloading finished, the software will restart to complete update.</source>
        <translation>Download abgeschlossen. Das Programm startet neu, um die Aktualisierung abzuschließen.</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>In updating process, are you sure to exit?</source>
        <translation>Die Aktualisierung läuft noch. Wirklich beenden?</translation>
    </message>
</context>
<context>
    <name>zapwell::UninstallWindow</name>
    <message>
        <source>Uninstall Status</source>
        <translation>Status der Deinstallation</translation>
    </message>
    <message>
        <source>Please wait while Clivora is removed from your computer.</source>
        <translation>Bitte warten Sie, während Clivora von Ihrem Computer entfernt wird.</translation>
    </message>
    <message>
        <source>Uninstall Clivora...</source>
        <translation>Clivora wird deinstalliert …</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Are you sure you want to completely remove Clivora and all of its components?</source>
        <translation>Möchten Sie Clivora mit allen Komponenten wirklich vollständig entfernen?</translation>
    </message>
    <message>
        <source>Uninstall error!</source>
        <translation>Fehler bei der Deinstallation!</translation>
    </message>
    <message>
        <source>Clivora was successfully removed from your computer.</source>
        <translation>Clivora wurde erfolgreich von Ihrem Computer entfernt.</translation>
    </message>
    <message>
        <source>Clivora Uninstall</source>
        <translation>Clivora deinstallieren</translation>
    </message>
    <message>
        <source>The install log %1 is larger than %2 MB, more than any installation of Clivora writes. Nothing was removed.</source>
        <translation>Das Installationsprotokoll %1 ist größer als %2 MB, mehr als eine Installation von Clivora je schreibt. Es wurde nichts entfernt.</translation>
    </message>
    <message>
        <source>Line %1 of the install log %2 is longer than %3 bytes. Nothing was removed.</source>
        <translation>Zeile %1 des Installationsprotokolls %2 ist länger als %3 Bytes. Es wurde nichts entfernt.</translation>
    </message>
    <message>
        <source>Line %1 of the install log %2 holds binary data, which an install log never does. Nothing was removed.</source>
        <translation>Zeile %1 des Installationsprotokolls %2 enthält Binärdaten, die in einem Installationsprotokoll nie vorkommen. Es wurde nichts entfernt.</translation>
    </message>
    <message>
        <source>Stop removing Clivora?

What is removed so far stays removed; the rest of the installation and its install log stay in place.</source>
        <translation>Entfernen von Clivora abbrechen?

Was bereits entfernt wurde, bleibt entfernt; der Rest der Installation und ihr Installationsprotokoll bleiben erhalten.</translation>
    </message>
    <message>
        <source>%1 of %2 entries</source>
        <translation>%1 von %2 Einträgen</translation>
    </message>
</context>
</TS>
