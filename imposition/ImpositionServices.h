// What the imposition commands use of the engine, the shell and the stock
// dialog elements, in one include, and the few small adapters between them:
// the sheet size stored under "Page" as a template record, and the
// preparation of a view for an in-place run.
#pragma once

#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "engine/Booklet.h"
#include "engine/CropMarks.h"
#include "engine/ImposeSettings.h"
#include "engine/NupSheets.h"
#include "engine/NupSpacing.h"
#include "pdf/PageBoxes.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpositionChecks.h"
#include "shell/PageSizePicker.h"
#include "shell/PrefsDialogs.h"
#include "shell/Templates.h"

// The box the n-up commands measure source pages by, and the booklet
// wizard's: the trim box that the runs place, so that the fit the wizard
// shows is the fit the booklet gets.
inline constexpr ASInt32 kNupPageSizeBox = kSizeTrimBox;
inline constexpr ASInt32 kBookletPageSizeBox = kSizeTrimBox;

// Fills the template record from the sheet size under "Page" (the
// orientation is left to the layout); false when there is none.
bool NupFillTemplateFromParams(SZvCab* params, STemplateInfo* info);
// Stores the template record under "Page".
void NupExportTemplateToParams(SZvCab* params, const STemplateInfo* info);
// The size (16.16) of a template's sheet index: the blank size, or the
// background page's size as the shell's template services read it; zero
// when it cannot be read.
void TemplatePageSize(STemplateInfo* info, ASInt32 index, bool allowOpen, ASFixed* width, ASFixed* height);
// True when every sheet of the template has one size (blank sizes: true).
bool TemplateAllSameSize(STemplateInfo* info, bool allowOpen);
// Lets go of what the template record caches (a background document).
void TemplateRelease(STemplateInfo* info);
// Before an in-place run in a view: clears the view's selection and the
// imposition-info tool's cache of its sheets, and has pending masking-tape
// areas on its page view cancelled.
void NupPrepareInPlaceView(AVDoc view);
// The procedure that cancels pending masking-tape areas lying on a page view
// (installed by the marking library; none by default).
void SetInPlaceViewPendingMaskHook(void (*cancelOnView)(AVPageView view));
