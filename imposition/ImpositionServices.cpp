// Adapters between the imposition commands and the services they use: see
// ImpositionServices.h.
#include "imposition/ImpositionServices.h"

#include "engine/NupKeys.h"
#include "shell/ImpositionInfoTool.h"

bool NupFillTemplateFromParams(SZvCab* params, STemplateInfo* info) {
  if (!ExportedPageSizeExists(params, NupKey::kPage)) return false;
  return ExportedPageSizeFillTemplateInfo(params, NupKey::kPage, info, false);
}

void NupExportTemplateToParams(SZvCab* params, const STemplateInfo* info) {
  ExportPageSizeFromTemplateInfo(params, NupKey::kPage, info);
}

namespace {
void (*gPendingMaskHook)(AVPageView view) = nullptr;
}  // namespace

void SetInPlaceViewPendingMaskHook(void (*cancelOnView)(AVPageView view)) { gPendingMaskHook = cancelOnView; }

void NupPrepareInPlaceView(AVDoc view) {
  AVDocClearSelection(view, false);
  // The sheets are rewritten: a placed-page list read from them is stale.
  InvalidateCacheImpositionInfo(AVDocGetPDDoc(view));
  // Areas drawn on the old pages would be taped onto the wrong sheets.
  if (gPendingMaskHook != nullptr) gPendingMaskHook(AVDocGetPageView(view));
}
