// Record categories and the typed puts of command procedures: see CmdTypes.h.
#include "commands/CmdTypes.h"

#include "core/cabinet/ZvCabEnumNames.h"
#include "host/api/HostCalls.h"

namespace {
// Translates record categories between their numbers and the names stored as atoms under
// "Category", and puts typed procedures into cabinets. Both directions read this one list, in
// which each number stands before its name, so a new category needs a pair here and a matching
// value in ECmdItemCategory.
#define ZV_CATEGORY_PAIRS                                                                              \
  0, "Invalid", 1, "HistoryItem_V1", 2, "HistoryList_V1", 3, "CommandList_V1", 4, "OneCommand_V1", 5,  \
      "VFCatCollection_V1", 6, "VFCmdCollection_V1", 7, "VFBackup_V4", 8, "VelmarBrisantBackup_V4", 9, \
      "VelmarBrisantBackup_V4_Release"
}  // namespace

const char* CmdItemCategoryName(int category) {
  return ZvCabEkEnumToString(category, ZV_CATEGORY_PAIRS, 0, static_cast<const char*>(nullptr));
}

ECmdItemCategory CmdItemCategoryOf(SZvCab* record) {
  if (record == nullptr) return kCmdCatInvalid;
  const ASAtom atom = ZvCabGetAtom(record, "Category", ASAtomNull);
  return static_cast<ECmdItemCategory>(
      ZvCabEkAtomToEnum(static_cast<ASUns32>(atom), ZV_CATEGORY_PAIRS, 0, static_cast<const char*>(nullptr)));
}

void CmdItemSetCategory(SZvCab* record, ECmdItemCategory category) {
  ZvCabPutAtom(record, "Category", ASAtomFromString(CmdItemCategoryName(category)));
}

// The cast drops the C++ signature, so the type name stored beside the pointer is what tells a
// reader which procedure type to cast back to.
void CmdPutCallback(SZvCab* cab, const char* key, ProcManCallback fn) {
  ZvCabPutFunctionPointerNamedType(cab, key, kTypeProcManCallback, reinterpret_cast<ZvCabFunctionPointer>(fn), nullptr);
}

void CmdPutPropertyProc(SZvCab* cab, const char* key, ProcManBoolPropertyProc fn) {
  ZvCabPutFunctionPointerNamedType(cab, key, kTypeProcManBoolPropertyProc, reinterpret_cast<ZvCabFunctionPointer>(fn),
                                   nullptr);
}
