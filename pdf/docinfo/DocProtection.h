// The test every command makes before it changes a document: XFA form
// documents and documents whose permissions forbid changes are refused.
#pragma once

#include "host/api/HostCalls.h"

// Raises the XFA error (Util1ErrorXFA) for a document whose AcroForm has an
// XFA entry, and the protected-file error (Util1ErrorProtected) when the
// permissions lack either change permission (pdPermEdit 0x08,
// pdPermEditNotes 0x20); returns normally otherwise.
void ExceptionIfPDDocProtected(PDDoc doc);

// True when the document's AcroForm has an XFA entry.
bool PDDocIsXFA(PDDoc doc);
