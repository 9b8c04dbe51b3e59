// Small writers on top of the page-merge record: the registration colour of
// printer's marks, a line of text, and matrices.
#pragma once
#include <string>

#include "engine/PageMerge.h"

// The colour of printer's marks.
enum ERegColour : ASInt32 { kRegAllSeps = 0, kRegCMYK = 1, kRegBlack = 2, kRegUsePrefs = 3 };

// The preference value used for kRegUsePrefs (all separations until set).
extern ERegColour gRegistrationColour;

// Sets gRegistrationColour; answers the previous value.
ERegColour SetRegColour(ERegColour colour);
// Writes "/VELM_regink BMC", the colour's fill or stroke statement and "EMC".
void AddRegColour(SPageMergeInfo* info, ERegColour colour, ASBool stroke);
// The resource name of a standard font (EBaseFontCode) in the sheet's /Font
// resources, with /Encoding /<encoding> when one is given; also adds /PDF
// and /Text to the sheet's /ProcSet. With cache the font dictionary is made
// once per document and kept in its object cache ("<BaseFont>[:<encoding>]").
// A code that names no standard font raises genErrBadParm. The name lives in
// the atom table.
const char* BaseFontResourceName(SPageMergeInfo* info, ASInt32 code, const char* encoding, ASBool cache);
// Writes the matrix as "cm" unless it is null or exactly the identity.
void WriteDoubleMatrixToMergedPage(SPageMergeInfo* info, const SZvDoubleMatrix* matrix);
// On an existing target page only: the inverse of its default (y-up)
// matrix, so that what follows is in the page's displayed orientation.
void WriteNormMatrixToMergedPage(SPageMergeInfo* info);
// One line of text in the font resource at (x, y); text is already escaped
// for a literal string (a text that could end the string early is escaped
// once more, so it shows as given). colour is a colour string (empty or
// "Default": none). A font that is no resource name raises genErrBadParm.
void AddImpositionText(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y, const char* text,
                       const char* colour, const SZvDoubleMatrix* matrix, ASBool registration);
// As AddImpositionText with raw text, escaped first.
void AddImpositionTextGenEscapes(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y,
                                 const char* text, const char* colour, const SZvDoubleMatrix* matrix,
                                 ASBool registration);
// As AddImpositionText with the bytes written as a hexadecimal string.
void AddImpositionTextBytes(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y,
                            const unsigned char* bytes, ASInt32 count, const char* colour,
                            const SZvDoubleMatrix* matrix, ASBool registration);
// The text escaped for a literal string: "(", ")" and "\" get a backslash,
// bytes 1 to 31 become "\ooo"; other bytes pass unchanged.
std::string EscapeImpositionText(const char* text);
