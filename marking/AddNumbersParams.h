// The parameters of the add page numbers and text command as a record: the
// only code that names their cabinet keys. The same keys place the texts of
// the data merge's fields and of the font samples, which go through the same
// text engine (StickOnText.h).
//
// Every member is empty when its key is absent (see core/cabinet/ZvCabParams.h), so each
// reader keeps the default it has always had and ToCab writes back exactly
// what FromCab read.
#pragma once

#include <optional>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCabParams.h"

// The keys, for the dialog elements bound to them.
inline constexpr char kAddNumbersAlignKey[] = "Align";
inline constexpr char kAddNumbersFontKey[] = "Font";
inline constexpr char kAddNumbersSizeKey[] = "Size";
inline constexpr char kAddNumbersRegInkKey[] = "RegInk";
inline constexpr char kAddNumbersXOffKey[] = "XOff";
inline constexpr char kAddNumbersYOffKey[] = "YOff";
inline constexpr char kAddNumbersRotateKey[] = "Rotate";
inline constexpr char kAddNumbersTextColourKey[] = "TextColour";
inline constexpr char kAddNumbersBeforeKey[] = "Before";
inline constexpr char kAddNumbersAfterKey[] = "After";
inline constexpr char kAddNumbersFirstNumKey[] = "FirstNum";
inline constexpr char kAddNumbersNoNumKey[] = "NoNum";
inline constexpr char kAddNumbersAdvanceNumberKey[] = "AdvanceNumber";
inline constexpr char kAddNumbersRepeatNumberKey[] = "RepeatNumber";
inline constexpr char kAddNumbersEveryNPagesKey[] = "EveryNPages";
inline constexpr char kAddNumbersModeKey[] = ".Mode";
inline constexpr char kAddNumbersShownFontKey[] = ".Font";
inline constexpr char kAddNumbersFieldSelKey[] = "UIFieldSel";
inline constexpr char kAddNumbersAdvancedUIKey[] = "AdvancedUI";
inline constexpr char kAddNumbersPositionOpenKey[] = "E1";
inline constexpr char kAddNumbersFontOpenKey[] = "E2";
inline constexpr char kAddNumbersScopeOpenKey[] = "E5";
inline constexpr char kAddNumbersRotationOpenKey[] = "E6";

struct SAddNumbersParams {
  // ---- Where and how the text is set
  std::optional<ASAtom> align;            // "Align": TL, T, TR, L, C, R, BL, B, BR
  std::optional<SAtomOrString> font;      // "Font": a standard font's short name, or a system font (";" list)
  std::optional<double> size;             // "Size": points
  std::optional<bool> regInk;             // "RegInk": in registration colour
  std::optional<double> xOff, yOff;       // "XOff", "YOff": points from the aligned corner
  std::optional<ASAtom> rotate;           // "Rotate": R0, R90, R180, R270, Other
  std::optional<std::string> textColour;  // "TextColour": colour string
  // ---- What the text says
  std::optional<std::string> before;     // "Before": text before the number (or the whole text)
  std::optional<std::string> after;      // "After": text after it
  std::optional<std::string> firstNum;   // "FirstNum": number template of the first page
  std::optional<bool> noNum;             // "NoNum": no number
  std::optional<ASInt32> advanceNumber;  // "AdvanceNumber": step of the number
  std::optional<ASInt32> repeatNumber;   // "RepeatNumber": pages per number
  std::optional<ASInt32> everyNPages;    // "EveryNPages": a text on every Nth page
  // ---- The dialog's own
  std::optional<ASAtom> mode;                  // ".Mode": Numbers, Text, NumbersAndText, Field
  std::optional<SAtomOrString> shownFont;      // ".Font": the font the list shows
  std::optional<SAtomOrString> fieldSel;       // "UIFieldSel": the chosen field's placeholder
  std::optional<bool> advancedUI;              // "AdvancedUI": the advanced layout
  std::optional<bool> positionOpen;            // "E1": the position group is open
  std::optional<bool> fontOpen;                // "E2": the font group
  std::optional<bool> scopeOpen;               // "E5": the page scope group
  std::optional<bool> rotationOpen;            // "E6": the rotation group
  std::optional<std::string> previewText;      // ".PreviewText": the text the location preview measures
  std::optional<std::string> requiredVersion;  // "Requires": the version label the parameters need

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static SAddNumbersParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const SAddNumbersParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};

// The six core starting values: "Align" "TL", "Font" "TR", "Size" 12,
// "RegInk" false, "XOff" 18, "YOff" 18.
SAddNumbersParams AddNumbersCoreDefaults();

// The text settings' ranges as the dialog takes them (font size, number step
// and repeat, every Nth page, the first number's template), under the keys
// prefix + name (a data-merge field's "Fields:2:"); refusals are appended.
void AddNumbersCheckTextParams(SZvCab* params, const std::string& prefix, CmdParamRefusals* refusals);

// ---- Reading the font (a missing font is the standard "TR")
// True when the font is a standard font.
bool AddNumbersFontIsBaseFont(const std::optional<SAtomOrString>& font);
// The standard font's code; Times-Roman for a system font.
ASInt32 AddNumbersFontCode(const std::optional<SAtomOrString>& font);
// The PDF font name (the standard font's, else the value).
std::string AddNumbersFontName(const std::optional<SAtomOrString>& font);
// The name the user sees; with firstOnly only a list's first alternative.
std::string AddNumbersFontUIString(const std::optional<SAtomOrString>& font, bool firstOnly);
// True when the font is the default Japanese font.
bool AddNumbersFontIsDefaultJapanese(const std::optional<SAtomOrString>& font);
