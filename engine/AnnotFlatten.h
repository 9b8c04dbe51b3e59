// Annotation flattening: drawing the printable annotations' normal
// appearances of a placed page into the sheet, in the page's frame.
#pragma once
#include "engine/PageMerge.h"

// True when the page dictionary's own /Annots holds a printable annotation
// of the kind the mode selects.
bool PageHasPrintableAnnots(PDPage page, EFieldsWhich mode);
// Has /Subtype, an /AP dictionary, the Print flag and not the Hidden flag;
// mode 0 wants widgets only, mode 1 everything but widgets.
bool AnnotationIsPrintable(CosObj annot, EFieldsWhich mode);
// Writes one "/VELM_flat" block per printable annotation of the page, in the
// order of its /Annots array.
void FlattenPrintableAnnotsInImposition(SPageMergeInfo* info, PDPage page, EFieldsWhich mode);
// Draws the same blocks into the page's own content, after its drawing (which
// is closed in a save and restore of its own), the appearances joining its
// resources; the annotations stay on the page for the caller to remove. The
// OPI answers are the caller's run's (kept from page to page).
void FlattenPrintableAnnotsIntoPage(PDPage page, EFieldsWhich mode, SMergeOPIAnswers* opiAnswers);
// Removes the page's annotations of the kind the mode selects (0 widgets,
// 1 all but widgets, else all) from the last to the first, then the pop-ups
// left without a parent; true when any annotation was removed.
bool RemovedFieldsFromPage(PDPage page, EFieldsWhich mode);
// Removes every /Popup annotation that no annotation of the page names in its /Popup entry.
void RemovedOrphanedPopupsFromPage(PDPage page);
