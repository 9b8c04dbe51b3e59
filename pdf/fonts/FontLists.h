// Font lists for the font pull-downs and the chooser: the standard fonts by
// display name, then the machine's fonts that can be embedded; the font
// report for support; the display names of the standard fonts and the
// conversion between their stored and display forms.
#pragma once

#include <cstddef>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

// The display name of a standard font (a text that lives for the process):
// code 14 the default-Japanese message, otherwise the PDF name and the
// "not embedded" suffix; the text is also built in buffer (cut to size).
const char* BaseFontUIStringFromCode(ASInt32 code, char* buffer, size_t size);

// The item list of every font offered (built on first use, kept for the
// process; lent).
SZvCab* CachedStringListWithFonts();
// A new item list of the fonts whose caption contains the text (the caller owns it).
SZvCab* NewStringListWithFontsMatching(const char* text);

// Appends one field of a report row: quoted, a quote doubled, control
// characters, "^" and bytes from 128 on as "^" and two hexadecimal digits, then ",".
void CommaSeparatedField(std::string& line, const char* field);
// The font report: an array cabinet of lines, a header then one per system font (the caller owns it).
SZvCab* DebugGetSysFonts();
// The report as one text, each line followed by a line feed (ASmalloc'd; the caller frees it).
char* ReturnFontListAsBuffer();

// The recent-font list's transform (a StringMruTransformProc): between the
// stored form of a font name (a standard font's export name) and its display
// form; toDisplay 1 export name to display name, 0 the reverse. A new text
// allocated with malloc (the list takes it over), or null when the text is
// not converted.
struct SStringMru;
char* FontListMruTransformString(SStringMru* list, const char* text, int toDisplay, void* userData);

// Shows the host's busy cursor while it lives; the previous cursor comes
// back when it goes, also when an error passes.
struct FontBusyCursor {
  AVCursor previous = AVSysGetCursor();
  FontBusyCursor() { AVSysSetCursor(AVSysGetStandardCursor(1112)); }
  ~FontBusyCursor() { AVSysSetCursor(previous); }
  FontBusyCursor(const FontBusyCursor&) = delete;
  FontBusyCursor& operator=(const FontBusyCursor&) = delete;
};
