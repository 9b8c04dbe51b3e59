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

// ---- Font values of text parameters
// A "Font" value (atom or string) names a standard font when it is missing,
// or is at most three characters long and one of the fifteen short names
// ("TR" ... "ZD", "Jap"); any other value names a system font, possibly as a
// ";" list of alternatives.

// True when the text is a standard font's short name; a null text is (it
// stands for the default "TR").
bool FontNameStringIsBaseFont(const char* name);
// The same for the value under the key.
bool FontValueIsBaseFont(SZvCab* cab, const char* key);
// True when the value is "Jap", the default Japanese font.
bool FontValueIsDefaultJapanese(SZvCab* cab, const char* key);
// The code of a short name; 0 (Times-Roman) when missing, longer than three
// characters or unknown.
ASInt32 FontValueAsBaseFont(SZvCab* cab, const char* key);
// The PDF font name: "Times-Roman" when missing, the PDF name of a short
// name, otherwise the value itself (lent by the cabinet or static).
const char* FontValueAsFontNameString(SZvCab* cab, const char* key);
// True and the code when the text is a short name.
bool BaseFontCodeFromExportString(const char* text, ASInt32* code);
// True and the first code whose display name equals the text.
bool BaseFontCodeFromUIString(const char* text, ASInt32* code);
// The short name of a display name (static), or null.
const char* BaseFontExportValueFromUIString(const char* text);
// Copies the source into buffer (cut to size); when it holds ";", leading
// ";" are skipped, the copy ends at the next ";" and the answer is true.
bool ReduceMultipleFontsToFirst(const char* source, char* buffer, size_t size);
// The display name of a short name (a missing value counts as "TR");
// otherwise the value itself, or with firstOnly and a ";" list its first
// alternative. Built in buffer (cut to size) and answered.
const char* FontValueAsUIString(SZvCab* cab, const char* key, char* buffer, size_t size, bool firstOnly);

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
