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
