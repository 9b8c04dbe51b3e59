// Documents kept open for others. A page copied from a document the plug-in
// made itself (not read from a file) keeps reading its data from that
// document until it is saved, so split and merge keeps its working
// document and its pieces open for as long as a document holding their
// copies is open: each retained document closes when its last holder closes.
#pragma once

#include "host/api/HostCalls.h"

// Keeps retained open until holder closes (and every other holder of it).
// The retained document then belongs to this registry.
void RetainDocUntilClosed(PDDoc holder, PDDoc retained);
// The number of documents held open now (for tests).
int RetainedDocCount();
