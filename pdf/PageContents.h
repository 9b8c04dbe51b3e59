// Page contents: replacing a page's contents object, putting a content
// prefix in front of a page's contents, and wrapping a page's contents into a
// form XObject (so that patterns follow a new matrix). The imposition engine
// uses the same operations.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

// Makes contents (a stream or an array) the page's "Contents" and tells the
// host that the page's contents changed.
void ZvPDPageReplaceCosContents(PDPage page, CosObj contents);

// Makes the new stream the page's only contents, as a direct array of one
// element, and tells the host.
void InstallEditedPageContents(PDPage page, CosObj stream);

// Puts a new indirect, unfiltered stream holding text in front of the page's
// contents: a single stream becomes the direct array [new, old]; an array
// gets the new stream first (an indirect array is first replaced by a direct
// copy, so the old array object stays untouched); no contents becomes the new
// stream; contents of any other type are left alone. Host errors pass on.
void PrefixPageContents(PDPage page, const std::string& text);

// The same with an indirect stream of the page's document that the caller
// made (and may put in front of many pages' contents).
void PrefixPageContentsWithStream(PDPage page, CosObj prefix);

// As PrefixPageContents, the new stream going after the page's contents.
void AppendPageContents(PDPage page, const std::string& text);

// True when the page dictionary's own "Resources" is a dictionary whose
// "Pattern" entry is a dictionary.
bool PageHasPatterns(PDPage page);

// The stream whose stored bytes are, as they stand, the Flate-compressed
// text of the contents: contents that are one stream (alone or the only
// element of an array) of Flate data with no decode parameters, no other
// filter and no external file. Null otherwise.
CosObj SoleFlateContentStream(CosObj contents);

// A new indirect stream in doc holding the stored (still compressed) bytes of
// the stream SoleFlateContentStream answered, with attributes (a direct
// dictionary naming the Flate filter) as its dictionary: the same text
// without decompressing and compressing it again.
CosObj NewStreamFromFlateBytes(CosDoc doc, CosObj stream, CosObj attributes);

// A new indirect form XObject in the page's document that draws the page's
// current contents (all streams read as one) with the page's resources; its
// "BBox" is the crop box with bit 0 of flags set, else the media box
// (inherited values count; a missing box falls back to the other, then to
// [0 0 612 792]); its "Matrix" is the identity.
CosObj PrepareFormXObjectFromPage(PDPage page, ASInt32 flags);

// The page's contents become the one stream "/Frm Do" and its resources a
// new indirect dictionary holding only the form's "ProcSet" and the form
// XObject "Frm", so that the page draws exactly the form.
void ReplacePageWithXObjectReference(PDPage page, CosObj form);

// The imposition engine's preference for placing pages as form XObjects
// (0 automatic, 1 never, 2 always; engine/ImposePrefs.h). It lives here so
// that the page transforms read the value in force: with 1 the user asked
// for no form XObjects, so pages with patterns are not wrapped either.
extern ASInt32 gImpositionUseFormXObjects;

// When the page has patterns and the preference is not 1, wraps the page's
// contents into a form XObject and answers true; otherwise changes nothing
// and answers false.
bool FixedPagePositionSensitiveInfo(PDPage page);
