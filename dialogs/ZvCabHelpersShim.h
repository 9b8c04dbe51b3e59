// TEMPORARY: the few cabinet helpers (collections, anonymous sub-cabinets,
// item lists, arrays) that the dialog framework uses, under their design
// names, until the core cabinet helpers land on main. Delete this file and
// its .cpp when they do, and include the core header instead.
#pragma once

#include "core/cabinet/ZvCab.h"

ASAtom ZvCabPutCabAnon(SZvCab* cab, SZvCab* sub);
SZvCab* ZvCabCollGetCab(SZvCab* coll, const char* field, const char* value, ASAtom* key);
ASAtom ZvCabCollAddCab(SZvCab* coll, const char* field, const char* value, SZvCab* member);
SZvCab* ZvCtlAddListItemToCab(SZvCab* list, const char* caption, ASAtom key);
SZvCab* ZvCtlSearchItemListForKey(SZvCab* list, ASAtom key);
SZvCab* ZvCabArrayAppendArray(SZvCab* source, SZvCab* target);
