// Where a command's palette opens: see PalettePlace.h.
#include "commands/PalettePlace.h"

#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlTypes.h"

namespace {
// Carries a palette's position between its run data and the command's remembered parameters, using
// these two keys on both sides.
constexpr const char* kPlaceKeys[] = {"PosX", "PosY"};
}

void VFCommandPaletteSetExportCab(SZvCtlData* data, SZvCab* values) { ZvCtlDataSetExportCab(data, values, values); }

void VFCommandPaletteKeepPlace(ASAtom key, SMacDialogInfo* window) {
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (!data || !data->positionCab) return;
  ZvCabPtr place(ZvCabNewInner());
  // Both coordinates are needed: if "PosX" is there but "PosY" is not, the function returns before
  // the merge and the remembered place stays as it was.
  for (const char* name : kPlaceKeys) {
    if (!ZvCabKnown(data->positionCab, name)) return;
    ZvCabPutInt(place.get(), name, ZvCabGetInt(data->positionCab, name, 0));
  }
  MergeAndStoreVFCommandParams(key, place.get());
}
