// Adapters between the imposition commands and the services they use: see
// ImpositionServices.h.
#include "imposition/ImpositionServices.h"

bool NupFillTemplateFromParams(SZvCab* params, STemplateInfo* info) {
  if (!ExportedPageSizeExists(params, "Page")) return false;
  return ExportedPageSizeFillTemplateInfo(params, "Page", info, false);
}

void NupExportTemplateToParams(SZvCab* params, const STemplateInfo* info) {
  ExportPageSizeFromTemplateInfo(params, "Page", info);
}

void TemplatePageSize(STemplateInfo* info, ASInt32 index, bool allowOpen, ASFixed* width, ASFixed* height) {
  *width = *height = 0;
  if (info->blank) {
    *width = info->blankWidth;
    *height = info->blankHeight;
    return;
  }
  if (const STemplateServices* services = PageSizeTemplateServices())
    if (services->pageSize) services->pageSize(info, index, allowOpen, width, height);
}

bool TemplateAllSameSize(STemplateInfo* info, bool allowOpen) {
  if (info->blank) return true;
  const STemplateServices* services = PageSizeTemplateServices();
  return services == nullptr || services->allSameSize == nullptr || services->allSameSize(info, allowOpen);
}

void TemplateRelease(STemplateInfo* info) {
  if (info->cache == nullptr) return;
  if (const STemplateServices* services = PageSizeTemplateServices())
    if (services->release) services->release(info);
  info->cache = nullptr;
}

void NupPrepareInPlaceView(AVDoc view) { AVDocClearSelection(view, false); }
