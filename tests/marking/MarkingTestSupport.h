// Helpers of the page-preparation tests: running a command's process
// callbacks on an open document without the dispatch, page boxes read back
// in points, and a blank page size put into parameters.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

// Runs the manager's "Control" callbacks over the parameters' range of doc
// (the manager is destroyed); answers whether the run ended without a cancel.
bool RunOnDoc(SZvCab* manager, SZvCab* params, PDDoc doc);

// A box of page index as [left bottom right top] in points; the crop box
// when the page has no box of that name of its own and fallback is set.
std::array<double, 4> BoxOf(PDDoc doc, int page, const char* name);
// The page's /Rotate.
int RotateOf(PDDoc doc, int page);

// Puts a blank size of width x height points under key (no orientation).
void PutBlankSize(SZvCab* params, const char* key, double width, double height);

// Pages of width x height that each show their text near their bottom left
// (extra goes into every page dictionary); returns the path.
std::string MakeTextPages(const std::string& path, const std::vector<std::string>& texts, double width, double height,
                          const std::string& extra = "");
