// Sample documents: numbered test pages of a chosen size, with rulers in
// inches, points and millimetres, for trying an imposition without a real
// document.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

// The content stream of sample page pageNumber of width x height points:
// a light grey sheet in a 10-point black frame with the page number in
// 100-point type near the top left and, with rulers, a rectangle one inch and
// one 20 millimetres inside the page edge, each labelled. The labels are
// written as escaped PDF strings. Numbers are formatted independently of the
// locale.
std::string SamplePageContent(double width, double height, ASInt32 pageNumber, bool rulers, bool japanese);

// Makes a new document of count pages of width x height (16.16 points), its
// "Creator" the product's creator text. False (and no document) for a count
// below 1. With showStatus the status box shows the progress and may be
// cancelled: the pages made so far are kept (answer still true, after the
// message "imputil1.samplecancelled"). With openInWindow the document opens
// in a window titled "imputil1.title.sampledocument" with the next sample
// number; *outDoc (may be null) gets the document, which the window then
// owns, else the caller. A host error closes the document, ends the progress
// and is raised again.
bool CreateTestFile(ASFixed width, ASFixed height, ASInt32 count, bool rulers, PDDoc* outDoc, bool openInWindow,
                    bool showStatus);

// The "Creator" of documents the plug-in makes: the product's name and
// version (the product string), as About shows them.
const char* VFCreator();

// The number the next sample document's title gets (1 for the first in a
// run of the host), and a test control that starts the count again.
ASInt32 NextTestDocumentNumber();
void ResetTestDocumentNumberForTest();
