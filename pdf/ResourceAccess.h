// Reading resource dictionaries. A form XObject, an annotation appearance, a
// tiling pattern or a Type 3 font may have no /Resources of its own: it then
// draws with the resources of the page or form that draws it. Every reader of
// /Resources goes through these, so an absent (or damaged) entry reads as
// "none" instead of failing.
#pragma once

#include "host/api/HostCalls.h"

// The object's own /Resources (a stream's from its dictionary); the null object
// when it has none or it is not a dictionary.
CosObj OwnResources(CosObj holder);

// One category (/Font, /XObject, /ColorSpace...) of a resource dictionary; the
// null object when the resources are absent or hold no dictionary or array there.
CosObj ResourceCategory(CosObj resources, ASAtom category);

// One named resource of a category; the null object when there is none.
CosObj ResourceNamed(CosObj resources, ASAtom category, ASAtom name);

// The resources the holder draws with: its own, else those it is drawn with
// (the page's or the enclosing form's, passed as `drawnWith`).
CosObj ResourcesDrawnWith(CosObj holder, CosObj drawnWith);

// The document's default resources for form fields (/AcroForm /DR); the null
// object when there are none.
CosObj FormDefaultResources(PDDoc doc);
