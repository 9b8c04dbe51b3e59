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
void ReadValue(SZvCab* cab, const char* key, std::string* v) {
  if (const char* text = ZvCabGetStringR(cab, key)) *v = text;
}
void ReadValue(SZvCab* cab, const char* key, EWhichCorner* v) { *v = ManualReadCorner(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EWhatRotate* v) { *v = ManualReadRotate(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EManualAddMode* v) { *v = ManualReadAddMode(cab, key); }
void ReadValue(SZvCab* cab, const char* key, EManualMirrorMode* v) { *v = ManualReadMirror(cab, key); }

const char* NameOf(EWhichCorner v) { return ManualCornerName(v); }
const char* NameOf(EWhatRotate v) { return ManualRotateName(v); }
const char* NameOf(EManualAddMode v) { return ManualAddModeName(v); }
const char* NameOf(EManualMirrorMode v) { return ManualMirrorName(v); }

// An enumeration's stored name is known when it is the name of the value it
// read as (an absent or null one reads as the first value and is known).
template <class T>
bool NameKnown(SZvCab* cab, const char* key, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    const char* text = ZvCabGetStringR(cab, key);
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
template <class T>
  requires std::is_enum_v<T>
void WriteValue(SZvCab* cab, const char* key, T v) {
  ZvCabPutAtom(cab, key, ASAtomFromString(NameOf(v)));
}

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
  SManualParam<T> stored = p;
  Read(cab, key, &stored);
  if (stored.present && stored.value == p.value) return;
  WriteValue(cab, key, p.value);
}

// One list of a record's keys and members serves both directions.
template <class Record, class Visit>
void EachAdd(Record& p, Visit visit) {
  // In the order the commands' defaults have always been written in.
  visit("FromPage", p.fromPage);
  visit("ToPage", p.toPage);
  visit("XOff", p.xOff);
  visit("YOff", p.yOff);
  visit("Corner", p.corner);
  visit("Rotate", p.rotate);
  visit("Crop", p.crop);
  visit("Scale", p.scale);
  visit("SmartCrop", p.smartCrop);
  visit("AddMode", p.addMode);
  visit("DoubleSideMode", p.mirror);
  visit("BleedMode", p.bleedMode);
  visit("Requires", p.requiredVersion);
  visit(".GroupID", p.groupId);
  visit(".SourceIsTarget", p.sourceIsTarget);
  visit(".OPC", p.sourceCopies);
  visit(".InRepeat", p.inRepeat);
  visit(".UIMode", p.uiMode);
}

template <class Record, class Visit>
void EachStart(Record& p, Visit visit) {
  visit("NewTarget", p.newTarget);
  visit("Sheets", p.sheets);
  visit("DoubleSideMode", p.mirror);
  visit("Requires", p.requiredVersion);
  visit(".UIMode", p.uiMode);
  visit("NewDoc", p.newDoc);
}

template <class Record, class Visit>
void EachAddResult(Record& p, Visit visit) {
  visit("PageID", p.pageId);
  visit("VELM_ImposeTime", p.time);
  visit("PageID2", p.pageId2);
  visit("VELM_ImposeTime2", p.time2);
}

template <class Record, class Visit>
void EachRepeatResult(Record& p, Visit visit) {
  visit("GroupID", p.groupId);
  visit("ManPages", p.pages);
  visit("ManAddSheets", p.addSheets);
  visit("ManOverlayedSheets", p.overlaid);
  visit("ManFirstSheet", p.firstSheet);
}

template <class Record, class Each>
Record FromCabWith(SZvCab* cab, Each each) {
  Record p;
  each(p, [cab](const char* key, auto& field) { Read(cab, key, &field); });
  return p;
}

template <class Record, class Each>
void ToCabWith(const Record& p, SZvCab* cab, Each each) {
  each(p, [cab](const char* key, const auto& field) { Write(cab, key, field); });
}

void RemoveAll(SZvCab* cab, std::initializer_list<const char*> keys) {
  for (const char* key : keys) ZvCabRemove(cab, key);
}

}  // namespace

SManualAddParams SManualAddParams::FromCab(SZvCab* cab) {
  return FromCabWith<SManualAddParams>(cab, [](auto& p, auto visit) { EachAdd(p, visit); });
}
void SManualAddParams::ToCab(SZvCab* cab) const {
  ToCabWith(*this, cab, [](auto& p, auto visit) { EachAdd(p, visit); });
}

SManualStartParams SManualStartParams::FromCab(SZvCab* cab) {
  return FromCabWith<SManualStartParams>(cab, [](auto& p, auto visit) { EachStart(p, visit); });
}
void SManualStartParams::ToCab(SZvCab* cab) const {
  ToCabWith(*this, cab, [](auto& p, auto visit) { EachStart(p, visit); });
}

SManualAddResult SManualAddResult::FromCab(SZvCab* cab) {
  return FromCabWith<SManualAddResult>(cab, [](auto& p, auto visit) { EachAddResult(p, visit); });
}
void SManualAddResult::ToCab(SZvCab* cab) const {
  ToCabWith(*this, cab, [](auto& p, auto visit) { EachAddResult(p, visit); });
}

SManualRepeatResult SManualRepeatResult::FromCab(SZvCab* cab) {
  return FromCabWith<SManualRepeatResult>(cab, [](auto& p, auto visit) { EachRepeatResult(p, visit); });
}
void SManualRepeatResult::ToCab(SZvCab* cab) const {
  ToCabWith(*this, cab, [](auto& p, auto visit) { EachRepeatResult(p, visit); });
}

void ManualRemoveProcessEntries(SZvCab* cab) {
  RemoveAll(cab, {kManualSourceKey, kManualTargetKey, ".WhichScreen", ".ModeChangeParams", kManualActiveKey, "E1", "E2", "E3", "E4", "E5",
                  "E6", "E7"});
}

void ManualRemovePlacementSettings(SZvCab* cab) {
  RemoveAll(cab, {"FromPage", "ToPage", "Corner", "XOff", "YOff", "Rotate", "Scale", "Crop", "SmartCrop", "Flatten",
                  "AutoStamp", "RegColour", "BleedMode"});
}

void ManualRemoveStartSettings(SZvCab* cab) { RemoveAll(cab, {"NewTarget", "Sheets", kManualStartSizeKey}); }
