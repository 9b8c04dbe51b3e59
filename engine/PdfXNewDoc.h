// New documents that keep a source's PDF/X identification: every document an
// imposition or a "NewDoc" command creates is made here.
#pragma once

#include "host/api/HostCalls.h"

// Creates an empty document through the host and brings its metadata in
// line; with the PDF/X mode "PreserveAll" and a source (may be null) the
// source's PDF/X document settings are copied into it. Null when the host
// made no document; the caller owns (closes) the result. Host errors pass on.
PDDoc PDDocCreatePerhapsClonePDFX(PDDoc source);
