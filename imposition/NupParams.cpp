// The n-up record and its parameters: see NupParams.h.
#include "imposition/NupParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ImposeParamRanges.h"
#include "engine/NupSheets.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabParams.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"

namespace {

// Limits every gap list in both directions. ReadGaps fills the record's gap arrays up to this
// count, so they must be at least this long.
constexpr ASInt32 kMaxGaps = 30;
// The one key of the scratch cabinet that turns a gutter list to numbers and back.
constexpr char kListKey[] = "List";

// Indexed by ENupOrientation, so the order must stay that of kNupTall, kNupWide and kNupBest.
const char* const kOrientationNames[] = {"Tall", "Wide", "Best"};

// A gap list into fixed gaps; an absent, empty or unreadable list gives one
// gap of 0; at most 30 entries are kept.
void ReadGaps(const std::vector<double>& values, ASFixed* gaps, ASInt32* count) {
  // The count is never left at 0, because ScaleForFixedLayout reads the first gap without looking
  // at the count.
  if (values.empty()) {
    gaps[0] = 0;
    *count = 1;
    return;
  }
  const ASInt32 read = std::min<ASInt32>(static_cast<ASInt32>(values.size()), kMaxGaps);
  for (ASInt32 i = 0; i < read; ++i) gaps[i] = FloatToFixed(values[i]);
  *count = read;
}

std::vector<double> GapPoints(const ASFixed* gaps, ASInt32 count) {
  // A count of 0 still gives one value, read from the first gap, and a count above 30 cannot read
  // past the array.
  count = std::clamp<ASInt32>(count, 1, kMaxGaps);
  std::vector<double> values(static_cast<std::size_t>(count));
  for (ASInt32 i = 0; i < count; ++i) values[i] = NupPointsFromFixed(gaps[i]);
  return values;
}

// One key of the parameters and the field that holds it.
template <class T>
struct SKey {
  // Pairs a cabinet key with a pointer to member, so one table row serves both reading and
  // writing. A field left out of the tables is neither read nor written.
  const char* key;
  std::optional<T> SNupParams::*field;
};

// clang-format off
constexpr SKey<bool> kBoolKeys[] = {
    {NupKey::kNewDoc, &SNupParams::newDoc},
    {NupKey::kExactFit, &SNupParams::exactFit},
    {NupKey::kUseScale, &SNupParams::useScale},
    {NupKey::kUseMgn, &SNupParams::useMargins},
    {NupKey::kTrim, &SNupParams::trim},
    {NupKey::kCropMarks, &SNupParams::cropMarks},
    {NupKey::kFrames, &SNupParams::frames},
    {NupKey::kEvenMirrorHorizontal, &SNupParams::evenMirrorHorizontal},
    {NupKey::kEvenMirrorVertical, &SNupParams::evenMirrorVertical},
    {NupKey::kSheetAlignIndependent, &SNupParams::sheetAlignIndependent},
    {NupKey::kInteractive, &SNupParams::interactive},
};
constexpr SKey<double> kDoubleKeys[] = {
    {NupKey::kLMgn, &SNupParams::leftMargin},
    {NupKey::kRMgn, &SNupParams::rightMargin},
    {NupKey::kTMgn, &SNupParams::topMargin},
    {NupKey::kBMgn, &SNupParams::bottomMargin},
    {NupKey::kFixedScale, &SNupParams::fixedScale},
};
constexpr SKey<ASInt32> kIntKeys[] = {
    {NupKey::kFitAcross, &SNupParams::fitAcross},
    {NupKey::kFitDown, &SNupParams::fitDown},
    {NupKey::kUIVer, &SNupParams::uiVersion},
};
// These fields are strings in the record, like those of the next table, but are stored as atoms.
// The table a field stands in is what decides how it is written.
constexpr SKey<std::string> kAtomKeys[] = {
    {NupKey::kPageOrientation, &SNupParams::pageOrientation},
    {NupKey::kDoScaling, &SNupParams::doScaling},
    {NupKey::kDoubleSideMode, &SNupParams::doubleSideMode},
    {NupKey::kSheetAlign, &SNupParams::sheetAlign},
};
constexpr SKey<std::string> kTextKeys[] = {
    {NupKey::kHSpace, &SNupParams::hSpace},
    {NupKey::kVSpace, &SNupParams::vSpace},
};
// clang-format on

// What an absent key reads as; a key of another type reads as it too.
bool BoolDefault(const char* key) { return std::strcmp(key, NupKey::kNewDoc) == 0; }
// The 0.7 is the same scale that NupInfoSetDefault sets; keep the two equal.
double DoubleDefault(const char* key) { return std::strcmp(key, NupKey::kFixedScale) == 0 ? 0.7 : 0.0; }

// Marks the fields that hold an atom's name.
struct SAtomName {};

// Every field with its key, from the tables: FromCab and ToCab both walk this list.
template <class Self, class Visit>
void ForEachNupField(Self& p, Visit&& visit) {
  // The record may be const, as it is for ToCab; the visitor then gets const fields. The visitor
  // needs an overload for each field type.
  for (const auto& [key, field] : kBoolKeys) visit(key, p.*field);
  for (const auto& [key, field] : kDoubleKeys) visit(key, p.*field);
  for (const auto& [key, field] : kIntKeys) visit(key, p.*field);
  // The extra tag picks the atom overload. Without it the names would go to the plain string
  // overload, as both kinds of field have the same type.
  for (const auto& [key, field] : kAtomKeys) visit(key, p.*field, SAtomName{});
  for (const auto& [key, field] : kTextKeys) visit(key, p.*field);
}

// The commands' own reading: a key they hold with another type reads as set,
// to the default (as the cabinet's getters answer it); a name is read from an
// atom or a string.
struct SNupFieldReader {
  SZvCab* cab;
  // Keeps "absent" apart from "present but of another type". Without a FixedScale key the field
  // stays unset; a FixedScale that cannot be read as a number sets it to 0.7.
  template <class T, class Read>
  std::optional<T> Known(const char* key, Read read, T fallback) const {
    if (!ZvCabKnown(cab, key)) return std::nullopt;
    return read(cab, key).value_or(fallback);
  }
  void operator()(const char* key, std::optional<bool>& v) const { v = Known(key, ParamFieldBool, BoolDefault(key)); }
  void operator()(const char* key, std::optional<double>& v) const {
    v = Known(key, ParamFieldDouble, DoubleDefault(key));
  }
  void operator()(const char* key, std::optional<ASInt32>& v) const { v = Known(key, ParamFieldInt, 0); }
  void operator()(const char* key, std::optional<std::string>& v) const { v = ParamFieldString(cab, key); }
  void operator()(const char* key, std::optional<std::string>& name, SAtomName) const {
    const std::optional<SAtomOrString> stored = ParamFieldAtomOrString(cab, key);
    const char* text = ParamText(stored);
    // A value that gives no text leaves the name unset, and Orientation, Scaling and DoubleSide
    // then take their defaults.
    name = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  }
};

// Writes the fields that are set (names as atoms); the keys of the others stay.
struct SNupFieldWriter {
  SZvCab* cab;
  template <class T>
  void operator()(const char* key, const std::optional<T>& v) const {
    // Skipping unset fields lets a partly filled record update a cabinet without disturbing its
    // other keys. NupDefaultParams relies on this when it writes two records to the same cabinet.
    if (v) PutParamField(cab, key, v);
  }
  void operator()(const char* key, const std::optional<std::string>& name, SAtomName) const {
    if (name) PutParamFieldAtom(cab, key, ASAtomFromString(name->c_str()));
  }
};

// A gutter list's numbers, read as the cabinet reads them (through a cabinet of its own).
std::vector<double> GapValues(const std::optional<std::string>& text) {
  // No text gives an empty list, which ReadGaps turns into a single gap of 0.
  if (!text) return {};
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), kListKey, text->c_str());
  double values[kMaxGaps] = {};
  ASInt32 read = 0;
  ZvCabGetDoubleArray(cab.get(), kListKey, values, kMaxGaps, &read);
  // The clamp keeps the count inside the local array whatever the getter reports.
  return std::vector<double>(values, values + std::clamp<ASInt32>(read, 0, kMaxGaps));
}

// The stored text of a gutter list: one gap of 0 for none, at most 30.
std::string GapText(const std::vector<double>& values) {
  // An empty list is stored as one gap of 0, so a written key holds at least one number.
  const std::vector<double> kept = values.empty() ? std::vector<double>{0.0} : values;
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutDoubleArray(cab.get(), kListKey, kept.data(), std::min<ASInt32>(static_cast<ASInt32>(kept.size()), kMaxGaps));
  const char* text = ZvCabGetString(cab.get(), kListKey);
  // The text is copied into the returned string before the scratch cabinet that holds it is freed.
  return text != nullptr ? text : "";
}

// An unset name matches nothing, so callers need no separate test for absence.
bool NameIs(const std::optional<std::string>& name, const char* value) { return name && *name == value; }

}  // namespace

// A null cabinet gives a record with all fields unset, which then reads as the defaults.
SNupParams SNupParams::FromCab(SZvCab* params) {
  SNupParams p;
  if (params != nullptr) ForEachNupField(p, SNupFieldReader{params});
  return p;
}

void SNupParams::ToCab(SZvCab* params) const { ForEachNupField(*this, SNupFieldWriter{params}); }

ENupOrientation SNupParams::Orientation() const {
  // An absent or unknown name reads as best fit, the one setting that lets the layout compare both
  // shapes.
  return NameIs(pageOrientation, "Tall") ? kNupTall : NameIs(pageOrientation, "Wide") ? kNupWide : kNupBest;
}

ENupScaling SNupParams::Scaling() const {
  // "AcroFixed" is accepted on reading only; ZvCabFromNupSpacing writes "Fixed" back. Anything
  // else, an absent key included, means scale to fit.
  return NameIs(doScaling, "Fixed") || NameIs(doScaling, "AcroFixed") ? kNupFixed : kNupToFit;
}

ENupDoubleSide SNupParams::DoubleSide() const {
  // An unknown name counts as single-sided here, so the run goes ahead without mirrored pairs.
  return NameIs(doubleSideMode, "Horizontal") ? kNupSidesHorizontal
         : NameIs(doubleSideMode, "Vertical") ? kNupSidesVertical
                                              : kNupSidesNone;
}

// The stored text is parsed anew at each call; keep the returned list if it is needed more than
// once.
std::vector<double> SNupParams::HGaps() const { return GapValues(hSpace); }
std::vector<double> SNupParams::VGaps() const { return GapValues(vSpace); }
// Changes only this record's text. The cabinet sees the new gaps after ToCab.
void SNupParams::SetHGaps(const std::vector<double>& values) { hSpace = GapText(values); }
void SNupParams::SetVGaps(const std::vector<double>& values) { vSpace = GapText(values); }

SNupInfo* NupActiveInfo() {
  // Built on the first call and kept for the life of the process. The command and the layout
  // decision pass results to each other through this one record, so a run must set everything it
  // depends on and cannot count on finding defaults.
  static SNupInfo active = [] {
    SNupInfo info{};
    NupInfoSetDefault(&info);
    return info;
  }();
  return &active;
}

void NupInfoSetDefault(SNupInfo* info) {
  // Frees the old sizes before the record is overwritten, as the pointer would be lost otherwise.
  // The record must therefore be zeroed or already in use; on raw memory this would free a stray
  // pointer.
  NupInfoFreePageSizes(info);
  *info = SNupInfo{};
  info->orientation = kNupBest;
  info->scaling = kNupToFit;
  info->fitAcross = 2;
  info->fitDown = 2;
  info->fixedScale = 0.7;
  info->bestFitTall = 1;
  // Set until a decision has shown that the pages do fit.
  info->pagesDontFit = 1;
}

void NupInfoFreePageSizes(SNupInfo* info) {
  if (info->pageSizes != nullptr) ASfree(info->pageSizes);
  // Clearing the pointer makes a second call harmless. That matters because the functions that set
  // or read sizes free the old ones first.
  info->pageSizes = nullptr;
}

void NupInfoReadPageSizes(SNupInfo* info, PDDoc document) {
  NupInfoFreePageSizes(info);
  NupInfoSetPageSizes(info, NupRunRead(document));
}

void NupInfoSetPageSizes(SNupInfo* info, const SNupRun& run) {
  NupInfoFreePageSizes(info);
  // One spare entry, as the host's reading hands them over.
  const std::size_t count = run.pageSizes.size() + 1;
  // The record owns this copy, so the run can be changed or read again afterwards. With no pages
  // there is still one zeroed entry, so the pointer alone does not prove that a page exists.
  info->pageSizes = static_cast<ASFixedPoint*>(ASmallocWithException(sizeof(ASFixedPoint) * count));
  std::memset(info->pageSizes, 0, sizeof(ASFixedPoint) * count);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for 0 bytes.
  if (!run.pageSizes.empty())
    std::memcpy(info->pageSizes, run.pageSizes.data(), sizeof(ASFixedPoint) * run.pageSizes.size());
  info->pageSizesUniform = run.allSameSize ? 1 : 0;
}

ASInt32 NupClampToInt(double value) {
  // The tests come before the cast because casting a NaN or a value out of range is undefined. So
  // 1e12 gives 2147483647 and a NaN gives 0, while 2.9 is simply cut to 2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
  // written as an int literal.
  if (value <= -2147483648.0) return static_cast<ASInt32>(-2147483647 - 1);
  return static_cast<ASInt32>(value);
}

// 4718592 gives 72. The division is in single precision, whose 24 bits hold the fixed number
// exactly up to 256.0; beyond that the lowest bits are rounded.
double NupPointsFromFixed(ASFixed value) { return static_cast<double>(static_cast<float>(value) / 65536.0f); }

ASInt32 NupDoubleSideMode(SZvCab* params) { return SNupParams::FromCab(params).DoubleSide(); }

bool ZvCabToNupSpacing(SZvCab* params, SNupInfo* info, bool report, bool requirePage, bool keepUnusedMargins) {
  // Stored values beyond what the dialogs accept are brought into range
  // first, here and for every later reader of these parameters.
  ImposeParamsClamp(params, report);
  // Has to be read after the clamping, or the record would get the values from before it.
  const SNupParams p = SNupParams::FromCab(params);
  SNupSpacing& s = info->spacing;
  const ENupDoubleSide mode = p.DoubleSide();
  s.leftMargin = FloatToFixed(p.LeftMargin());
  s.rightMargin = FloatToFixed(p.RightMargin());
  s.bottomMargin = FloatToFixed(p.BottomMargin());
  s.topMargin = FloatToFixed(p.TopMargin());
  ReadGaps(p.HGaps(), s.hGaps, &s.hGapCount);
  ReadGaps(p.VGaps(), s.vGaps, &s.vGapCount);
  s.trim = p.Trim() ? 1 : 0;
  s.cropMarks = p.CropMarks() ? 1 : 0;
  s.frames = p.Frames() ? 1 : 0;
  FillCropMarkDescFromCab(&info->cropMarkDesc, params);
  // Points into the same record, so a plain copy of an SNupInfo would still refer to the crop
  // marks of the original.
  s.cropMarkDesc = &info->cropMarkDesc;

  if (NupFillTemplateFromParams(params, &info->templateInfo)) {
    info->hasTemplate = 1;
  } else {
    // A missing sheet size is an error only when the caller requires one. Returning here leaves
    // the margins and gutters already replaced but the scale and grid settings below still old.
    info->hasTemplate = 0;
    if (requirePage) {
      if (report) ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      return false;
    }
  }
  // The mode becomes two flags: none gives 0 and 0, horizontal 1 and 0, vertical 1 and 1.
  s.mirroredPairs = mode != kNupSidesNone ? 1 : 0;
  s.mirrorVertical = mode == kNupSidesVertical ? 1 : 0;

  info->useScale = p.UseScale() ? 1 : 0;
  info->orientation = p.Orientation();
  info->scaling = p.Scaling();
  info->useMargins = p.UseMargins() ? 1 : 0;
  info->fitAcross = p.FitAcross();
  info->fitDown = p.FitDown();
  info->fixedScale = p.FixedScale();

  // With keepUnusedMargins the numbers survive although useMargins is 0. Without it the margins,
  // gutters, crop marks and frames are cleared, so later code can use the spacing without asking
  // whether margins are on.
  if (!keepUnusedMargins && !info->useMargins) {
    s.hGapCount = s.vGapCount = 1;
    s.hGaps[0] = s.vGaps[0] = 0;
    s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = 0;
    s.cropMarks = s.frames = 0;
  }
  return true;
}

void ZvCabFromNupSpacing(SZvCab* params, SNupInfo* info) {
  const SNupSpacing& s = info->spacing;
  // Starts empty, so only the fields set below reach the cabinet. The double-sided mode, the sheet
  // alignment and the new-document setting are not among them and stay as the cabinet has them.
  SNupParams p;
  p.leftMargin = NupPointsFromFixed(s.leftMargin);
  p.rightMargin = NupPointsFromFixed(s.rightMargin);
  p.bottomMargin = NupPointsFromFixed(s.bottomMargin);
  p.topMargin = NupPointsFromFixed(s.topMargin);
  p.trim = s.trim != 0;
  p.frames = s.frames != 0;
  p.cropMarks = s.cropMarks != 0;
  p.SetHGaps(GapPoints(s.hGaps, s.hGapCount));
  p.SetVGaps(GapPoints(s.vGaps, s.vGapCount));
  p.useScale = info->useScale != 0;
  // The value is used as an index into the name table, so one out of range is replaced by best fit
  // first.
  const ASInt32 orientation =
      info->orientation >= kNupTall && info->orientation <= kNupBest ? info->orientation : kNupBest;
  p.pageOrientation = kOrientationNames[orientation];
  p.doScaling = info->scaling == kNupFixed ? "Fixed" : "ToFit";
  p.useMargins = info->useMargins != 0;
  p.fitAcross = info->fitAcross;
  p.fitDown = info->fitDown;
  p.fixedScale = info->fixedScale;
  p.ToCab(params);
  // The crop-mark keys are the crop-mark module's, shared with the other commands.
  ZvCabPutDouble(params, "CropDist", NupPointsFromFixed(info->cropMarkDesc.distance));
  ZvCabPutDouble(params, "CropWidth", NupPointsFromFixed(info->cropMarkDesc.lineWidth));
  ZvCabPutDouble(params, "CropLength", NupPointsFromFixed(info->cropMarkDesc.length));
  ZvCabPutAtom(params, "CropStyle", ASAtomFromString(CropMarkStyleName(info->cropMarkDesc.style)));
  // Without a template the sheet-size key is left as it is.
  if (info->hasTemplate) NupExportTemplateToParams(params, &info->templateInfo);
}

SZvCab* NupDefaultParams() {
  // Must be zeroed before NupInfoSetDefault, which frees whatever pageSizes points to.
  SNupInfo info{};
  NupInfoSetDefault(&info);
  info.spacing = SNupSpacing{};
  info.orientation = kNupBest;
  // NupInfoSetDefault leaves the spacing zeroed, so the scales and the gap counts get usable
  // values here.
  info.spacing.scale = 1.0;
  info.spacing.secondScale = 1.0;
  info.spacing.hGapCount = info.spacing.vGapCount = 1;
  info.cropMarkDesc = *DefaultCropMarkDesc();
  info.spacing.cropMarkDesc = &info.cropMarkDesc;
  SZvCab* params = ZvCabNewInner();
  // The record has no template, so the defaults carry no sheet size from here. Only values go into
  // the cabinet, and the local record can end with this function.
  ZvCabFromNupSpacing(params, &info);
  // A second, small record for keys that ZvCabFromNupSpacing does not write. Its unset fields
  // leave alone what was just stored.
  SNupParams more;
  more.newDoc = true;
  more.sheetAlign = "TL";
  more.sheetAlignIndependent = false;
  more.ToCab(params);
  InitialiseCropMarkParams(params, false);
  return params;
}

void NupSetRequires(SZvCab* params) {
  const SNupParams p = SNupParams::FromCab(params);
  // Double-sided flow is tested first, so a cabinet with both double sides and a mirror setting
  // gets the first text only. An unknown double-sided name counts as none and falls through to the
  // mirror test.
  if (p.DoubleSide() != kNupSidesNone) ZvCabPutStringCopy(params, NupKey::kRequires, "vf5base2[VF 5.0/VBF 5.0 alpha]");
  else if (p.EvenMirrorHorizontal() || p.EvenMirrorVertical())
    ZvCabPutStringCopy(params, NupKey::kRequires, "vf3alphabase[VF 3.0/VBF 3.0 alpha]");
  // Runs in every case, as the sheet size can matter for the requirement whatever the flow and
  // mirror settings are.
  SetRequiresFromExportedPageSize(params, NupKey::kPage);
}
