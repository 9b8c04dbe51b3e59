// Appearances of form fields for flattening: the normal appearance a widget
// prints, built from the field's value where the form left it to the viewer
// (/NeedAppearances, or no appearance stream at all), as form programs that
// let the viewer draw their fields write them.
// The form's defaults (/NeedAppearances, /DA, the fonts of /DR) come from the
// form of the document the widget's page came from: its own document's, or,
// for a page copied into another document without its form (the work copies
// of an imposition into a new document), the defaults the copy carries
// (CarrySourceFormDefaults), so a page draws its fields alike wherever it goes.
#pragma once
#include "host/api/CosTypes.h"

// The appearance stream the widget prints, or the null object when it prints
// nothing (an empty or unticked field, a state with no appearance).
// - Text fields and choice fields of a form that asks for its appearances to
//   be rebuilt, or that have no usable appearance, get one drawn from their
//   value in the standard font their /DA names (Helvetica when it names
//   another), at its size and colour, over the /MK background and border;
//   multi-line text wraps, a password field prints asterisks.
// - A ticked check box or a chosen radio button without an appearance for its
//   state gets the mark of its /MK caption (a tick, a dot) in ZapfDingbats.
// The new stream is kept in the widget's /AP, so a page placed many times
// builds it once. Other annotations answer their normal appearance (of their
// /AS state). Raises, naming the field, when a value holds characters the
// standard fonts cannot print and the field has no appearance of its own.
CosObj FieldPrintedAppearance(CosObj widget);

// True when the annotation is a field widget that FieldPrintedAppearance
// draws although it has no appearance dictionary.
bool FieldDrawnWithoutAppearance(CosObj widget);

// The widgets of pages [first, first + count) of target, copied there from
// source without source's form, carry the defaults of source's form (under a
// key of their own, in one new dictionary of target), so that their printed
// appearances are built as in source. Nothing when source has no form.
void CarrySourceFormDefaults(PDDoc target, ASInt32 first, ASInt32 count, PDDoc source);
