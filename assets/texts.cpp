/*
** The user-interface texts in English and German.
**
** Both tables are ISO-8859-1, the code page of the plug-in's fonts, so that
** FMA_PutString draws them unchanged (UTFtoANSI passes a text through when
** one of its high bytes is not part of a UTF-8 sequence, as every umlaut
** here is).  Non-ASCII letters are written as escapes; each escape ends its
** literal so that a following letter a-f is not taken into it.  Texts 0 and
** 42 and texts 28 and 31 share their English wording on purpose: the German
** ones differ.
*/
#include "assets/assets.h"

/* One row per line, as the rows are numbered. */
// clang-format off
const char translations[TRANSLATION_ROWS][TEXT_COLUMNS][TEXT_SIZE] = {
    /* 0 */ {"Playlist", "", "Wiedergabeliste"},
    /* 1 */ {"Settings", "", "Einstellungen"},
    /* 2 */ {"Enabled", "", "Eingeschaltet"},
    /* 3 */ {"Disabled", "", "Ausgeschaltet"},
    /* 4 */ {"Yes", "", "Ja"},
    /* 5 */ {"No", "", "Nein"},
    /* 6 */ {"Delete File?", "", "Datei l\xf6" "schen?"},
    /* 7 */ {"Are you sure?", "", "Sind Sie sicher?"},
    /* 8 */ {"Stop key", "", "Stop Taste"},
    /* 9 */ {"Blue key", "", "Blaue Taste"},
    /* 10 */ {"Hold / Push key", "", "Taste Halten / Dr\xfc" "cken"},
    /* 11 */ {"Push / Hold key", "", "Taste Dr\xfc" "cken / Halten"},
    /* 12 */ {"SAT key", "", "SAT Taste"},
    /* 13 */ {"Percentage", "", "Prozent"},
    /* 14 */ {"Progressbar (Unicolor)", "", "Fortschrittsbalken (Einfarbig)"},
    /* 15 */ {"Delete Entry?", "", "Eintrag l\xf6" "schen?"},
    /* 16 */ {"Simple", "", "Einfach"},
    /* 17 */ {"Extended", "", "Erweitert"},
    /* 18 */ {"unknown", "", "Unbekannt"},
    /* 19 */ {"Progress", "", "Fortschritt"},
    /* 20 */ {"Last viewed", "", "Zuletzt gesehen"},
    /* 21 */ {"Progressbar (Multicolor)", "", "Fortschrittsbalken (Multicolor)"},
    /* 22 */ {"Min", "", "Min"},
    /* 23 */ {"Sec", "", "Sek"},
    /* 24 */ {"Mediafile", "", "Mediadatei"},
    /* 25 */ {"Filetype", "", "Dateityp"},
    /* 26 */ {"Resolution", "", "Aufl\xf6" "sung"},
    /* 27 */ {"Folder", "", "Ordner"},
    /* 28 */ {"Recorded Program", "", "Aufgenommene Sendungen"},
    /* 29 */ {"Mediafiles", "", "Mediadateien"},
    /* 30 */ {"Parent Folder", "", "\xfc" "bergeordneter Ordner"},
    /* 31 */ {"Recorded Program", "", "Aufgenommene Sendung"},
    /* 32 */ {"Store", "", "Speichern"},
    /* 33 */ {"Ignore", "", "Ignorieren"},
    /* 34 */ {"Choose target folder", "", "Zielordner w\xe4" "hlen"},
    /* 35 */ {"Quickstartlist", "", "Schnellstartliste"},
    /* 36 */ {"Filelist", "", "Dateiliste"},
    /* 37 */ {"Highlight line", "", "Zeile hervorheben"},
    /* 38 */ {"Display symbol", "", "Symbol anzeigen"},
    /* 39 */ {"Previous list", "", "Zuletzt aktive Liste"},
    /* 40 */ {"Highlight line in color", "", "Zeile farbig hervorheben"},
    /* 41 */ {"Display symbol in color", "", "Farbiges Symbol anzeigen"},
    /* 42 */ {"Playlist", "", "Playliste"},
    /* 43 */ {"Entries", "", "Eintr\xe4" "ge"},
    /* 44 */ {"MP3-Files", "", "MP3-Dateien"},
    /* 45 */ {"Invalid", "", "Davon ung\xfc" "ltig"},
    /* 46 */ {"Notice", "", "Mitteilung"},
    /* 47 */ {"Please wait...", "", "Einen Moment bitte..."},
    /* 48 */ {"File will be moved", "", "Datei wird verschoben"},
    /* 49 */ {"Finished", "", "Fertig"},
    /* 50 */ {"No extended information.", "", "Keine zus\xe4" "tzlichen Informationen vorhanden."},
    /* 51 */ {"Duplink", "", "Duplink"},
    /* 52 */ {"Buffering...", "", "Puffere Datei..."},
    /* 53 */ {"Playlist denied", "", "Dateiliste unterdr\xfc" "ckt"},
    /* 54 */ {"to save running CI+ Recordings", "", "um CI+ Aufnahmen zu sch\xfc" "tzen"},
    /* 55 */ {"Connected", "", "Verbunden"},
    /* 56 */ {"Disconnected", "", "Getrennt"},
    /* 57 */ {"Active Downloads", "", "Aktive Downloads"},
    /* 58 */ {"Shutdown connected SRP", "", "Verbundenen SRP herunterfahren"},
    /* 59 */ {"Not connected", "", "Nicht verbunden"},
    /* 60 */ {"Send Blaster Signal", "", "Sende Blaster Signal"},
    /* 61 */ {"PIN Code required", "", "PIN Code erforderlich"},
    /* 62 */ {"Enter PIN Code", "", "Eingabe des PIN Codes"},
    /* 63 */ {"PIN Code wrong", "", "PIN Code falsch"},
    /* 64 */ {"Free", "", "Frei"},
    /* 65 */ {"Failed to write '%s'\n", "", "Konnte '%s' nicht schreiben"},
    /* 66 */ {"Download of '%s' failed", "", "Download von '%s' fehlgeschlagen"},
    /* 67 */ {"Failed to read '%s'\n", "", "Konnte '%s' nicht lesen"},
    /* 68 */ {"Move of '%s' failed", "", "Verschieben von '%s' fehlgeschlagen"},
};

const char menuoptions[MENUOPTION_ROWS][TEXT_COLUMNS][TEXT_SIZE] = {
    /* 0 */ {"Maximum number of entries", "", "Maximal angezeigte Eintr\xe4" "ge"},
    /* 1 */ {"Kinolane Style", "", "Kinolane Style"},
    /* 2 */ {"Activate List / Quickstart", "", "Aktivierung Liste / Schnellstart"},
    /* 3 */ {"List on activation", "", "Aktive Liste beim \xd6" "ffnen"},
    /* 4 */ {"Sample playbacks", "", "Angespielte Wiedergaben"},
    /* 5 */ {"Display Mediafiles", "", "Mediafiles anzeigen"},
    /* 6 */ {"Mark previous played files", "", "Gespielte Dateien markieren"},
    /* 7 */ {"Use delete dialog", "", "L\xf6" "schdialog verwenden"},
    /* 8 */ {"Activation while playback", "", "Aktivierung w\xe4" "hrend Wiedergabe"},
    /* 9 */ {"Display progress of playback", "", "Wiedergabefortschritt anzeigen"},
    /* 10 */ {"Progress in delete dialog", "", "Fortschrittsbalken im L\xf6" "schdialog"},
    /* 11 */ {"Force pause", "", "Pause forcieren"},
    /* 12 */ {"MP3 Screensaver", "", "MP3 Screensaver"},
    /* 13 */ {"Cursor at end of list", "", "Cursor an Listenende setzen"},
};
// clang-format on
