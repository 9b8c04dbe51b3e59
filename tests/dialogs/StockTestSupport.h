// Helpers for the stock element tests: a host whose modifier keys the test
// sets, finding elements by export key, the dialog's kept page unit, and
// range services that accept the page word "last".
#pragma once

#include <cstring>
#include <string>

#include "FakePlatform.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"

class ModifierHost : public FakeHost {
 public:
  unsigned modifiers = 0;
  unsigned ModifierKeys() override { return modifiers; }
};

// The first element (creation order) bound to the key.
inline SZvCtlElem* ElemWithKey(SZvCtlDialog* dialog, const char* key) {
  for (SZvCtlElem* e = dialog->firstCreated; e; e = e->nextCreated)
    if (e->exportInfo && e->exportInfo->key && std::strcmp(e->exportInfo->key, key) == 0) return e;
  return nullptr;
}

// The radio bound to the key that exports the atom.
inline SZvCtlElem* RadioFor(SZvCtlDialog* dialog, const char* key, const char* atom) {
  for (SZvCtlElem* e = dialog->firstCreated; e; e = e->nextCreated)
    if (e->type == zvCtlRadioButton && e->exportInfo && e->exportInfo->key &&
        std::strcmp(e->exportInfo->key, key) == 0 && e->exportInfo->intFirst == ASAtomFromString(atom))
      return e;
  return nullptr;
}

inline int IdOfElem(SZvCtlData* data, SZvCtlElem* e) { return ZvCtlPlatformGetElemControlId(data, e); }

// Makes the shown dialog use the unit from now on, as if the host had given
// it at the first use.
inline void SetDialogUnit(SMacDialogInfo* window, ASInt32 unit) {
  PageUnitsForDialog(window);
  *static_cast<ASInt32*>(DialogTraceGetData(FindDialogTrace(window), 4)) = unit;
}

// Range services of a test: numbers and "last"; the description names the
// range type, the even/odd choice and the From and To values.
inline bool TestCheckPageElem(const char* text) {
  if (std::strcmp(text, "last") == 0) return true;
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

inline void TestDescribeRange(SZvCab* description, SZvCab* values, ASAtom evenOdd, ASAtom rangeType,
                              const char* fromKey, const char* toKey) {
  std::string text = std::string(ASAtomGetString(rangeType)) + "/" + ASAtomGetString(evenOdd);
  text += " " + std::to_string(ZvCabGetInt(values, fromKey, 0)) + "-" + std::to_string(ZvCabGetInt(values, toKey, 0));
  ZvCabPutStringCopy(description, "", text.c_str());
}

struct TestRangeServices {
  SZvCtlStockRangeServices services{TestCheckPageElem, TestDescribeRange};
  const SZvCtlStockRangeServices* previous;
  TestRangeServices() { previous = ZvCtlStockSetRangeServices(&services); }
  ~TestRangeServices() { ZvCtlStockSetRangeServices(previous); }
};
