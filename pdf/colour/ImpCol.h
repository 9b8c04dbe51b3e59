// Colour strings: the short texts in which features store a colour ("DeviceRGB
// 1.000 0.000 0.000", "Registration 1.000", "Default", ...), read into a
// colour description, turned into PDF colour operators for a content stream,
// described in one line for dialogs, and kept in the colour dialog's display
// keys (".ColMode", ".Gray", ".R", ".G", ".B", ".Web", ".C", ".M", ".Y",
// ".K", ".Reg") while the user edits them.
//
// Forms (the first word names the form, then its numbers, blanks between):
//   "" or no text   empty             "DeviceRGB r g b"      RGB
//   "Default"       caller's default  "WebDeviceRGB r g b"   RGB entered as hex
//   "DeviceGray g"  gray, 1 = white   "DeviceCMYK c m y k"   CMYK
//   "Registration t"  all separations, 1 = full tint
// Numbers are written "%.3f" but read as the content parser reads numbers;
// they are not limited to 0..1. A bad colour string never raises.
//
// The colour dialog window and its preview element are built on the dialog
// framework's platform layer; this module holds everything they compute.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/ASTypes.h"

struct SZvCab;
struct SPageMergeInfo;

// Kinds of colour strings.
enum EImpColType : ASInt32 {
  kImpColBad = 0,
  kImpColEmpty = 1,
  kImpColDefault = 2,
  kImpColDeviceGray = 3,
  kImpColDeviceRGB = 4,
  kImpColWebDeviceRGB = 5,
  kImpColDeviceCMYK = 6,
  kImpColRegistration = 7,
};

// A parsed colour string: only as many components as the type has are set.
struct SImpColDesc {
  ASInt32 type = kImpColBad;
  double c[4] = {0, 0, 0, 0};
};

// ---- Reading

// Parses a colour string (null: empty). Never fails: anything that is no
// colour string gives the type kImpColBad.
void ImpColStringFillDesc(const char* text, SImpColDesc* desc);

// True when the string is a colour of its own (gray, RGB, hex, CMYK,
// registration), neither bad, empty nor "Default".
ASBool ImpColStringIsValidAndNotDefault(const char* text);

// The value 0..255 of the two hexadecimal digits at the start of the text,
// or -1 when either is missing or not a hexadecimal digit.
ASInt32 HexPair(const char* text);

// ---- Writing

// PDF colour operators for the string, fill ("g", "rg", "k", "scn") or
// stroke ("G", "RG", "K", "SCN") forms, each ending in a newline. Empty and
// "Default" use the fallback string (which may be null) converted without a
// further fallback; with no fallback they give an empty text and true.
// Registration goes through the sheet's all-separations colour space when a
// merge record is given, else shows as gray 1 - tint. The text is copied to
// out (at most outSize - 1 bytes, always terminated when outSize > 0). False
// only for a bad string (out then empty).
ASBool ConvertImpColStringToPDFReference(const char* text, const char* fallback, char* out, std::size_t outSize,
                                         ASBool fill, SPageMergeInfo* merge);
// The same into a std::string.
ASBool ImpColStringToOperators(const char* text, const char* fallback, bool fill, SPageMergeInfo* merge,
                               std::string* operators);

// A one-line description from the "impcol.fmt.*" messages (channels 0..255,
// percentages 0..100); empty and "Default" show defaultText, or the message
// "impcol.fmt.default" when it is null. At most outSize - 1 bytes, always
// terminated. False only for a bad string, described as "common.unknownorbad".
ASBool ImpColFormat(const char* text, char* out, std::size_t outSize, const char* defaultText);

// ---- Display keys of the colour dialog

// A colour component 0..1 as a channel 0..255 (rounded) and as a percentage
// 0..100 (rounded at half a percent); out-of-range inputs saturate at the
// integer limits, never overflow.
ASInt32 ImpColChannel255(double value);
ASInt32 ImpColPercent(double value);

// Sets ".ColMode" and the display keys of the colour under the cabinet's key
// (as the dialog does when it opens): gray, RGB, hex, CMYK and registration
// set their own keys; bad, empty and "Default" set ".ColMode" Default.
void ImpColConvertParamsToDisplay(SZvCab* cab, const char* key);

// Prepares the cabinet for the colour dialog (as the dialog run does before
// it shows): the current colour (null: "Default") goes under the key when
// the key is absent; the display keys start as white (".Web" "ffffff",
// ".Gray" 255), full registration (".Reg" 100) and black (".K" 100), and are
// then set from the colour under the key.
void ImpColPrepareDialogValues(SZvCab* cab, const char* key, const char* current);

// Writes the colour string of the display keys under the key (a missing
// integer counts as 0; a ".Web" that is not six hex digits gives "Default").
void ImpColConvertParamsFromDisplay(SZvCab* cab, const char* key);

// The text of the hexadecimal field as it is stored: leading blanks, one
// leading "#", the blanks after it and trailing blanks removed.
std::string ImpColTrimWebText(const char* text);
// True when the trimmed text is exactly six hexadecimal digits.
bool ImpColWebTextIsValid(const char* text);

// The colour preview's content stream: the colour's fill operators (the
// fallback for empty and "Default", no merge record, at most 499 bytes)
// followed by "0 0 width height re f"; " " for a bad colour.
std::string ImpColPreviewStream(const char* colour, const char* fallback, ASInt32 width, ASInt32 height);
