#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// The program's colour table: 39 Windows colour values (0x00BBGGRR), the system colour
// indices 0 to 30 and the program's own 31 to 38. Without the theme files it holds the
// platform's colours; with the colour map "HVTheme.ini" beside the program its
// section "Colormap" replaces them, and the table feeds the palette of the program's
// windows and its own painting. "HVTheme.msstyles" beside the program is taken as a Qt
// style sheet when it is readable text.

constexpr int kThemeColorCount = 39;

// Before the application exists: reads the theme files of the folder (the program's
// own when empty). A colour map that cannot be read counts as missing (a warning on
// standard error); the program starts with the platform's colours.
void LoadProgramTheme(const QString &folder = QString());
// Once the application exists, before its windows: captures the platform's colours for
// the indices the map left to them and hands the table and the style sheet to the
// application. Does nothing when neither file was found.
void ApplyProgramTheme();
void UnloadProgramTheme();

// Whether a colour map was loaded.
bool ProgramColorMapLoaded();
// The colour value of an index: the table's entry for 0 to 38 once a colour map is
// loaded, otherwise the platform's answer (0, black, for indices it does not define).
quint32 GetSysColor(int index);
QColor ThemeColor(int index);

// The key of an index in section "Colormap" ("COLOR_BTNFACE" for 15).
QString ThemeColorKey(int index);
