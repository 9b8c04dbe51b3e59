// Bleed requests: applying a bleed request ("Request" with its margins) to
// one page, reading a page's bleed margins and turning margins a quarter.
// The define-bleeds command runs the first over a range of pages; fixing
// page sizes uses all three to keep a page's bleed around its new size.
//
// Margins travel in a cabinet under "LMgn", "RMgn", "TMgn" and "BMgn"
// (doubles, points), for the sides of the page as displayed unless said
// otherwise.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

struct SZvCab;

// The requests, by the atom of "Request" (an unknown or missing atom counts as "Fixed").
enum EBleedRequest : ASInt32 {
  kBleedRequestFixed = 0,
  kBleedRequestFixedNotFold,
  kBleedRequestMargin,
  kBleedRequestCropAndMedia,
  kBleedRequestRemove,
  kBleedRequestCropToTrim,
  kBleedRequestCropToBleed,
};
EBleedRequest BleedRequestFromParams(SZvCab* params);

// Applies the request of params to the page; true when the page was changed
// ("CropToTrim" and "CropToBleed" give false when the box already equals the
// crop box). Every change tells the host (notify is handed to its
// contents-changed notification).
// Host errors pass on.
bool ApplyBleedRequestToPDPage(PDPage page, SZvCab* params, bool notify);

// For a request that puts the bleed inside the page area ("Fixed",
// "FixedNotFold" or "Margin" with "Outside" off): the key of the margin that
// leaves no trimmed page inside the page's crop box (two opposite margins
// that together reach its width or height as displayed), with that side and
// the two margins' sum in points; empty when a page is left.
std::string BleedMarginsLeaveNoPage(PDPage page, SZvCab* params, double* side, double* sum);

// Stores the page's margins (trim box inside bleed box, each at least 0) into
// the cabinet, turned onto the displayed sides when asDisplayed; answers the cabinet.
SZvCab* GetBleedMargins(PDPage page, SZvCab* cabinet, bool asDisplayed);

// Turns the four margins a quarter counterclockwise (missing keys read as 0).
void RotateBleedMargins90CCW(SZvCab* cabinet);
