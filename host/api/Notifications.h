// Host notifications: selectors and the procedure type each one calls.
//
// A client registers a procedure for a selector (AVAppRegisterNotification,
// Core table) with its client data; the host calls every registered
// procedure synchronously, in the order of registration, cast to the type
// listed here, with the client data last. Selectors 1 to 14 and from 50 are
// the application's and view's (AcroView table); 15 to 49 are the document
// and page notifications raised by the PDModel calls.
#pragma once

#include "ASTypes.h"
#include "CosTypes.h"

using NSelector = ASInt32;
enum : NSelector {
  // Application and view notifications (raised by the view layer).
  AVAppFrontDocDidChangeNSEL = 2,
  AVDocDidCloseNSEL = 8,

  // Document and page notifications (raised by the PDModel calls).
  PDDocWillInsertPagesNSEL = 15,       // PDDocWillInsertPagesProc
  PDDocDidInsertPagesNSEL = 16,        // PDDocDidInsertPagesProc
  PDDocWillReplacePagesNSEL = 17,      // PDDocWillReplacePagesProc
  PDDocDidReplacePagesNSEL = 18,       // PDDocDidReplacePagesProc
  PDDocWillMovePagesNSEL = 19,         // PDDocWillMovePagesProc
  PDDocDidMovePagesNSEL = 20,          // PDDocDidMovePagesProc
  PDDocWillDeletePagesNSEL = 21,       // PDDocWillDeletePagesProc
  PDDocDidDeletePagesNSEL = 22,        // PDDocDidDeletePagesProc
  PDPageContentsDidChangeNSEL = 23,    // PDPageContentsDidChangeProc
  PDPageContentsDidChangeExNSEL = 24,  // PDPageContentsDidChangeExProc
  PDDocDidOpenNSEL = 25,               // PDDocProc
  PDDocWillCloseNSEL = 26,             // PDDocProc
  PDDocDidCloseNSEL = 27,              // PDDocProc
  PDDocDidChangePagesNSEL = 28,        // PDDocDidChangePagesProc
  PDDocWillSaveNSEL = 32,              // PDDocProc
  PDDocDidSaveNSEL = 33,               // PDDocDidSaveProc
};

// Page numbers are zero-based; ranges are inclusive. The Did procedures get
// the error code of the operation (0 on success); the range they report is
// the one the caller asked for.
using PDDocProc = void (*)(PDDoc doc, void* clientData);
using PDDocWillInsertPagesProc = void (*)(PDDoc doc, ASInt32 insertAfter, PDDoc srcDoc, ASInt32 srcFromPage,
                                          ASInt32 srcToPage, void* clientData);
using PDDocDidInsertPagesProc = void (*)(PDDoc doc, ASInt32 insertAfter, PDDoc srcDoc, ASInt32 srcFromPage,
                                         ASInt32 srcToPage, ASErrorCode error, void* clientData);
using PDDocWillReplacePagesProc = void (*)(PDDoc doc, ASInt32 fromPage, ASInt32 toPage, PDDoc srcDoc,
                                           ASInt32 srcFromPage, ASInt32 srcToPage, void* clientData);
using PDDocDidReplacePagesProc = void (*)(PDDoc doc, ASInt32 fromPage, ASInt32 toPage, PDDoc srcDoc,
                                          ASInt32 srcFromPage, ASInt32 srcToPage, ASErrorCode error, void* clientData);
using PDDocWillMovePagesProc = void (*)(PDDoc doc, ASInt32 moveAfter, ASInt32 fromPage, ASInt32 toPage,
                                        void* clientData);
using PDDocDidMovePagesProc = void (*)(PDDoc doc, ASInt32 moveAfter, ASInt32 fromPage, ASInt32 toPage,
                                       ASErrorCode error, void* clientData);
using PDDocWillDeletePagesProc = void (*)(PDDoc doc, ASInt32 fromPage, ASInt32 toPage, void* clientData);
using PDDocDidDeletePagesProc = void (*)(PDDoc doc, ASInt32 fromPage, ASInt32 toPage, ASErrorCode error,
                                         void* clientData);
using PDDocDidChangePagesProc = void (*)(PDDoc doc, ASInt32 op, ASInt32 fromPage, ASInt32 toPage, ASErrorCode error,
                                         void* clientData);
using PDPageContentsDidChangeProc = void (*)(PDPage page, void* clientData);
using PDPageContentsDidChangeExProc = void (*)(PDPage page, ASBool invalidateViews, void* clientData);
using PDDocDidSaveProc = void (*)(PDDoc doc, ASErrorCode error, void* clientData);

// The op argument of PDDocDidChangePages.
enum : ASInt32 { pdOpInsertPages = 0, pdOpDeletePages = 1, pdOpMovePages = 2, pdOpReplacePages = 3 };
