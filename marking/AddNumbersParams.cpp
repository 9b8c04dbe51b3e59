// The add page numbers and text command's parameter record (see AddNumbersParams.h).
#include "marking/AddNumbersParams.h"

#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "marking/StickOnText.h"
#include "pdf/fonts/FontLists.h"

namespace {

// The font functions read a font value from a cabinet: a one-entry cabinet
// lends them the record's value, so that they stay the one reading of it.
constexpr char kValueKey[] = "Font";
// The caller owns the returned cabinet. In the calls below it is a temporary that lives to the end
// of the full expression, so the pointer from get() stays valid during the call but must not be
// kept after it.
ZvCabPtr FontCab(const std::optional<SAtomOrString>& font) {
  ZvCabPtr cab(ZvCabNewInner());
  PutParamField(cab.get(), kValueKey, font);
  return cab;
}

}  // namespace

// Works on the cabinet's keys rather than on the record, so that one routine serves plain
// parameters and nested ones: with the prefix "Fields:2:" the size is checked under
// "Fields:2:Size", and a refusal names that full key.
void AddNumbersCheckTextParams(SZvCab* params, const std::string& prefix, CmdParamRefusals* refusals) {
  const auto key = [&prefix](const char* name) { return prefix + name; };
  CmdCheckParamRange(params, key(kAddNumbersSizeKey), ECmdParamKind::kNumber, 1, 999, refusals);
  CmdCheckParamRange(params, key(kAddNumbersRepeatNumberKey), ECmdParamKind::kWhole, 1, 99999999, refusals);
  // The step may be zero or negative, unlike the repeat count, which starts at 1.
  CmdCheckParamRange(params, key(kAddNumbersAdvanceNumberKey), ECmdParamKind::kWhole, -999999999, 999999999, refusals);
  CmdCheckParamRange(params, key(kAddNumbersEveryNPagesKey), ECmdParamKind::kWhole, 0, 99999999, refusals);
  // The first number's template, where the text has a number.
  const std::string first = key(kAddNumbersFirstNumKey);
  // Without a number, or when the first number is absent or not a string, there is no template to
  // judge and the check ends without a refusal.
  if (ZvCabGetBool(params, key(kAddNumbersNoNumKey).c_str(), false) ||
      ZvCabGetType(params, first.c_str()) != zvCabTypeString)
    return;
  if (!PageNumberTemplateIsValid(ZvCabGetString(params, first.c_str())))
    CmdRefuseParam(params, first, GetSystemMessage("common.field.refused.template"), refusals);
}

// Members not set here stay empty, so they count as absent keys and not as false or zero. The
// offsets of 18 points are a quarter of an inch.
SAddNumbersParams AddNumbersCoreDefaults() {
  SAddNumbersParams p;
  p.align = ASAtomFromString("TL");
  p.font = SAtomOrString{"TR", true};
  p.size = 12.0;
  p.regInk = false;
  p.xOff = 18.0;
  p.yOff = 18.0;
  return p;
}

bool AddNumbersFontIsBaseFont(const std::optional<SAtomOrString>& font) {
  return FontNameStringIsBaseFont(ParamText(font));
}

ASInt32 AddNumbersFontCode(const std::optional<SAtomOrString>& font) {
  // The code follows from the value alone, and texts in a row mostly share
  // their font: the last answer is kept instead of a cabinet made each time.
  thread_local std::optional<std::optional<SAtomOrString>> lastFont;
  // The outer optional tells whether an answer is kept at all, the inner one whether that answer
  // was for a missing font. Both variables are per thread, so no lock is needed.
  thread_local ASInt32 lastCode = 0;
  if (lastFont && *lastFont == font) return lastCode;
  // The code is stored before the font it belongs to: if the lookup throws, the old pair still
  // matches.
  lastCode = FontValueAsBaseFont(FontCab(font).get(), kValueKey);
  lastFont = font;
  return lastCode;
}

std::string AddNumbersFontName(const std::optional<SAtomOrString>& font) {
  return FontValueAsFontNameString(FontCab(font).get(), kValueKey);
}

std::string AddNumbersFontUIString(const std::optional<SAtomOrString>& font, bool firstOnly) {
  // The buffer starts as zero bytes and is cut at the first one, so the result has the length of
  // the name and not 1000.
  std::string shown(1000, '\0');
  FontValueAsUIString(FontCab(font).get(), kValueKey, shown.data(), shown.size(), firstOnly);
  shown.resize(shown.find('\0'));
  return shown;
}

bool AddNumbersFontIsDefaultJapanese(const std::optional<SAtomOrString>& font) {
  return FontValueIsDefaultJapanese(FontCab(font).get(), kValueKey);
}

// This list drives both reading and writing: a new member left out here would be lost between
// FromCab and ToCab, although operator== would still compare it.
template <class Self, class Visit>
void SAddNumbersParams::ForEachField(Self& p, Visit&& visit) {
  visit(kAddNumbersAlignKey, p.align);
  visit(kAddNumbersFontKey, p.font);
  visit(kAddNumbersSizeKey, p.size);
  visit(kAddNumbersRegInkKey, p.regInk);
  visit(kAddNumbersXOffKey, p.xOff);
  visit(kAddNumbersYOffKey, p.yOff);
  visit(kAddNumbersRotateKey, p.rotate);
  visit(kAddNumbersTextColourKey, p.textColour);
  visit(kAddNumbersBeforeKey, p.before);
  visit(kAddNumbersAfterKey, p.after);
  visit(kAddNumbersFirstNumKey, p.firstNum);
  visit(kAddNumbersNoNumKey, p.noNum);
  visit(kAddNumbersAdvanceNumberKey, p.advanceNumber);
  visit(kAddNumbersRepeatNumberKey, p.repeatNumber);
  visit(kAddNumbersEveryNPagesKey, p.everyNPages);
  visit(kAddNumbersModeKey, p.mode);
  visit(kAddNumbersShownFontKey, p.shownFont);
  visit(kAddNumbersFieldSelKey, p.fieldSel);
  visit(kAddNumbersAdvancedUIKey, p.advancedUI);
  visit(kAddNumbersPositionOpenKey, p.positionOpen);
  visit(kAddNumbersFontOpenKey, p.fontOpen);
  visit(kAddNumbersScopeOpenKey, p.scopeOpen);
  visit(kAddNumbersRotationOpenKey, p.rotationOpen);
  visit(".PreviewText", p.previewText);
  visit("Requires", p.requiredVersion);
}

SAddNumbersParams SAddNumbersParams::FromCab(SZvCab* cab) { return ReadParamRecord<SAddNumbersParams>(cab); }

void SAddNumbersParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }
