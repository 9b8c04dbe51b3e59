/*
 * Converts between typed records and cabinet entries, with one EachField list per record that
 * pairs each key with its member. FromCab passes every listed field to Read, which fills in value,
 * present and known; ToCab passes them to Write, which removes, keeps or replaces the entry.
 * Overloads of ReadValue and WriteValue are picked by the field's type, so a new field needs one
 * visit line, and a new type needs its overloads too. A member missing from its list is silently
 * neither read nor written. The ManualRemove functions bypass the records and delete keys
 * directly.
 */
#include "imposition/ManualImpositionParams.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"

namespace {

// Each type's read (as the commands have always read it, the field's value
// being the default) and write.
void ReadValue(SZvCab* cab, const char* key, ASInt32* v) { *v = ZvCabGetInt(cab, key, *v); }
void ReadValue(SZvCab* cab, const char* key, double* v) { *v = ZvCabGetDouble(cab, key, *v); }
void ReadValue(SZvCab* cab, const char* key, bool* v) { *v = ZvCabGetBool(cab, key, *v) != 0; }
void ReadValue(SZvCab* cab, const char* key, ASAtom* v) { *v = ZvCabGetAtom(cab, key, *v); }
// A null result keeps the default already in the field; a std::string must not be assigned from a
// null pointer.
void ReadValue(SZvCab* cab, const char* key, std::string* v) {
  if (const char* text = ZvCabGetStringR(cab, key)) *v = text;
}
// The enumeration reads do not use the field's value as a fallback, unlike the reads above; the
// ManualRead functions decide what an absent key gives.
void ReadValue(SZvCab* cab, const char* key, EWhichCorner* v) { *v = ManualReadCorner(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EWhatRotate* v) { *v = ManualReadRotate(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EManualAddMode* v) { *v = ManualReadAddMode(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EManualMirrorMode* v) { *v = ManualReadMirror(cab, key); }

// One overload set for the names, so that NameKnown and WriteValue need a single template for all
// the enumerations.
const char* NameOf(EWhichCorner v) { return ManualCornerName(v); }
const char* NameOf(EWhatRotate v) { return ManualRotateName(v); }
const char* NameOf(EManualAddMode v) { return ManualAddModeName(v); }
const char* NameOf(EManualMirrorMode v) { return ManualMirrorName(v); }

// An enumeration's stored name is known when it is the name of the value it
// read as (an absent or null one reads as the first value and is known).
template <class T>
bool NameKnown(SZvCab* cab, const char* key, const T& value) {
  // The branch has to be resolved at compile time, since NameOf has no overload for the other
  // field types.
  if constexpr (std::is_enum_v<T>) {
    const char* text = ZvCabGetStringR(cab, key);
    // For example, a Corner stored as "Middle" reads as the first corner, whose name is different,
    // so the result is false.
    return text == nullptr || std::strcmp(text, NameOf(value)) == 0;
  } else {
    return true;
  }
}

void WriteValue(SZvCab* cab, const char* key, ASInt32 v) { ZvCabPutInt(cab, key, v); }
void WriteValue(SZvCab* cab, const char* key, double v) { ZvCabPutDouble(cab, key, v); }
void WriteValue(SZvCab* cab, const char* key, bool v) { ZvCabPutBool(cab, key, v); }
void WriteValue(SZvCab* cab, const char* key, ASAtom v) { ZvCabPutAtom(cab, key, v); }
void WriteValue(SZvCab* cab, const char* key, const std::string& v) { ZvCabPutStringCopy(cab, key, v.c_str()); }
// Enumerations are stored by name and not by number, so renumbering one does not change the
// meaning of stored cabinets.
template <class T>
requires std::is_enum_v<T>
void WriteValue(SZvCab* cab, const char* key, T v) { ZvCabPutAtom(cab, key, ASAtomFromString(NameOf(v))); }

// A null cabinet leaves the default, with present false and known true. Whether the key exists is
// asked separately from its value, so a stored value equal to the default still counts as present.
// The value must be read before NameKnown compares its name.
template <class T>
void Read(SZvCab* cab, const char* key, SManualParam<T>* p) {
  p->present = cab != nullptr && ZvCabKnown(cab, key);
  if (cab == nullptr) return;
  ReadValue(cab, key, &p->value);
  p->known = NameKnown(cab, key, p->value);
}

// A value the cabinet already holds as it reads is left as it is stored (its
// type and place kept); a changed one is written, an absent one removed.
template <class T>
void Write(SZvCab* cab, const char* key, const SManualParam<T>& p) {
  if (!p.present) {
    ZvCabRemove(cab, key);
    return;
  }
  // The copy supplies the fallback that ReadValue needs. When "Sheets" is absent and p holds 5,
  // the read therefore gives 5 as well, and only the test of present below shows that the entry
  // still has to be written.
  SManualParam<T> stored = p;
  Read(cab, key, &stored);
  // An unlisted name that was read and not changed compares equal here, because both reads give
  // the first value, and so it stays as stored.
  if (stored.present && stored.value == p.value) return;
  WriteValue(cab, key, p.value);
}

// One list of a record's keys and members serves both directions.
template <class Visit>
void EachField(SManualAddParams& p, Visit visit) {
  visit(ManualKey::kFromPage, p.fromPage);
  visit(ManualKey::kToPage, p.toPage);
  visit(ManualKey::kXOff, p.xOff);
  visit(ManualKey::kYOff, p.yOff);
  visit(ManualKey::kCorner, p.corner);
  visit(ManualKey::kRotate, p.rotate);
  visit(ManualKey::kCrop, p.crop);
  visit(ManualKey::kScale, p.scale);
  visit(ManualKey::kSmartCrop, p.smartCrop);
  visit(ManualKey::kAddMode, p.addMode);
  visit(ManualKey::kDoubleSideMode, p.mirror);
  visit(ManualKey::kBleedMode, p.bleedMode);
  visit(ManualKey::kRequires, p.requiredVersion);
  visit(ManualKey::kStepGroupID, p.groupId);
  visit(ManualKey::kSourceIsTarget, p.sourceIsTarget);
  visit(ManualKey::kSourceCopies, p.sourceCopies);
  visit(ManualKey::kInRepeat, p.inRepeat);
  visit(ManualKey::kUIMode, p.uiMode);
}

// The sheet size is a nested cabinet under ManualKey::kSize and not a field, so reading and
// writing this record leaves it alone. DoubleSideMode, Requires and .UIMode are keys it shares
// with an Add's record.
template <class Visit>
void EachField(SManualStartParams& p, Visit visit) {
  visit(ManualKey::kNewTarget, p.newTarget);
  visit(ManualKey::kSheets, p.sheets);
  visit(ManualKey::kDoubleSideMode, p.mirror);
  visit(ManualKey::kRequires, p.requiredVersion);
  visit(ManualKey::kUIMode, p.uiMode);
  visit(ManualKey::kNewDoc, p.newDoc);
  visit(ManualKey::kSizeOrientation, p.sizeOrientation);
}

template <class Visit>
void EachField(SManualAddResult& p, Visit visit) {
  visit(ManualKey::kPageID, p.pageId);
  visit(ManualKey::kImposeTime, p.time);
  visit(ManualKey::kPageID2, p.pageId2);
  visit(ManualKey::kImposeTime2, p.time2);
}

// The group id is under "GroupID" here, while an Add keeps its own under ".GroupID"; the two keys
// are not interchangeable.
template <class Visit>
void EachField(SManualRepeatResult& p, Visit visit) {
  visit(ManualKey::kManPages, p.pages);
  visit(ManualKey::kManFirstSheet, p.firstSheet);
  visit(ManualKey::kManAddSheets, p.addSheets);
  visit(ManualKey::kManOverlayedSheets, p.overlaid);
  visit(ManualKey::kRepeatGroupID, p.groupId);
}

template <class Visit>
void EachField(SManualPaletteSettings& p, Visit visit) {
  visit(ManualKey::kWhichScreen, p.screen);
  visit(ManualKey::kPDFX, p.pdfx);
}

// The record starts with its members' defaults, which Read passes on as fallbacks, so a null
// cabinet gives a record of defaults.
template <class Record>
Record ReadRecord(SZvCab* cab) {
  Record p;
  EachField(p, [cab](const char* key, auto& field) { Read(cab, key, &field); });
  return p;
}

// Takes the record by value because EachField wants a modifiable reference, while the ToCab
// methods are const.
template <class Record>
void WriteRecord(Record p, SZvCab* cab) {
  EachField(p, [cab](const char* key, const auto& field) { Write(cab, key, field); });
}

void RemoveAll(SZvCab* cab, std::initializer_list<const char*> keys) {
  for (const char* key : keys) ZvCabRemove(cab, key);
}

}  // namespace

SManualAddParams SManualAddParams::FromCab(SZvCab* cab) { return ReadRecord<SManualAddParams>(cab); }
void SManualAddParams::ToCab(SZvCab* cab) const { WriteRecord(*this, cab); }

SManualStartParams SManualStartParams::FromCab(SZvCab* cab) { return ReadRecord<SManualStartParams>(cab); }
void SManualStartParams::ToCab(SZvCab* cab) const { WriteRecord(*this, cab); }

SManualAddResult SManualAddResult::FromCab(SZvCab* cab) { return ReadRecord<SManualAddResult>(cab); }
void SManualAddResult::ToCab(SZvCab* cab) const { WriteRecord(*this, cab); }

SManualRepeatResult SManualRepeatResult::FromCab(SZvCab* cab) { return ReadRecord<SManualRepeatResult>(cab); }
void SManualRepeatResult::ToCab(SZvCab* cab) const { WriteRecord(*this, cab); }

SManualPaletteSettings SManualPaletteSettings::FromCab(SZvCab* cab) { return ReadRecord<SManualPaletteSettings>(cab); }
void SManualPaletteSettings::ToCab(SZvCab* cab) const { WriteRecord(*this, cab); }

// Tests present and not known, so an unlisted mode name already stored is not replaced by None.
void ManualMirrorSetIfAbsent(SZvCab* cab) {
  SManualAddParams p = SManualAddParams::FromCab(cab);
  if (p.mirror.present) return;
  p.mirror = kMirrorNone;
  p.ToCab(cab);
}

// The assignment marks the page present, so the key is created when it was missing. The other
// fields go back as they were read, and Write leaves their entries alone.
void ManualSetFromPage(SZvCab* cab, ASInt32 page) {
  SManualAddParams p = SManualAddParams::FromCab(cab);
  p.fromPage = page;
  p.ToCab(cab);
}

void ManualSetToPage(SZvCab* cab, ASInt32 page) {
  SManualAddParams p = SManualAddParams::FromCab(cab);
  p.toPage = page;
  p.ToCab(cab);
}

// Looks at the stored types as well as the record, because a read hides a missing or mistyped
// entry behind a fallback. A missing count reads as -1 and has no integer type, so it fails; a
// stored 0 passes. The group id only has to be a string, and an empty one is accepted.
bool SManualRepeatResult::IsComplete(SZvCab* cab) {
  if (cab == nullptr) return false;
  bool complete = true;
  SManualRepeatResult stored = FromCab(cab);
  EachField(stored, [cab, &complete](const char* key, const auto& field) {
    // Chosen at compile time, since comparing a string with 0 would not compile.
    if constexpr (std::is_same_v<std::decay_t<decltype(field.value)>, std::string>)
      complete = complete && ZvCabGetStringR(cab, key) != nullptr;
    else complete = complete && ZvCabGetType(cab, key) == zvCabTypeInt && field.value >= 0;
  });
  return complete;
}

// E1 to E7 are the open states of the collapsible groups, which the dialogs keep in the same
// cabinet as the settings.
void ManualRemoveProcessEntries(SZvCab* cab) {
  RemoveAll(cab, {ManualKey::kFromDoc, ManualKey::kToDoc, ManualKey::kWhichScreen, ManualKey::kModeChangeParams,
                  ManualKey::kActive, "E1", "E2", "E3", "E4", "E5", "E6", "E7"});
}

// AddMode and DoubleSideMode are not in the list, so the double-sided choice stays in the cabinet.
void ManualRemovePlacementSettings(SZvCab* cab) {
  using namespace ManualKey;
  // Flatten, AutoStamp and RegColour are the per-imposition overrides.
  RemoveAll(cab, {kFromPage, kToPage, kCorner, kXOff, kYOff, kRotate, kScale, kCrop, kSmartCrop, "Flatten", "AutoStamp",
                  "RegColour", kBleedMode});
}

// Only keys that an Add does not use are removed; the ones both records share, such as
// DoubleSideMode, must survive for the Add or Repeat that follows.
void ManualRemoveStartSettings(SZvCab* cab) {
  RemoveAll(cab, {ManualKey::kNewTarget, ManualKey::kSheets, ManualKey::kSize});
}
