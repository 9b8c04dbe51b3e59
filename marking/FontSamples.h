// Font sample pages: one page per font showing its name as a caption and
// every character of the Basic Multilingual Plane the font can show, line by
// line; the add-numbers command writes them when its "Before" asks for
// "[Special:FontSample]" or "[Special:AllFontSamples]".
#pragma once

#include "host/api/HostCalls.h"

struct SAddTextInfo;

// Writes the sample of the font on page pageIndex, or on a new page after
// the last when pageIndex is not a page of the document; true when the
// characters were written. An error raised once the page exists is written
// on it; one raised before is reported under "Font sample" ("fontsample.task").
// Either way the answer is false.
bool AddFontSamplePageToDoc(PDDoc doc, const char* font, ASInt32 pageIndex);
// One caption line 54 points from the left and y below the top, at 12 points.
void AddCaptionText(SAddTextInfo* record, PDPage page, const char* text, double y);
// One sample page for every font of the font list, with the status box; the
// document's existing pages are written first, then pages are appended.
// Answers how many samples were written.
ASInt32 SamplePagesForAllFonts(PDDoc doc);
