// Destinations into pages whose content moved. A destination names a page
// and a place on it in the page's content space: [page /XYZ left top zoom],
// [page /FitH top], [page /FitBH top], [page /FitV left], [page /FitBV left],
// [page /FitR left bottom right top], [page /Fit], [page /FitB]. When a page's
// content is moved in place by a matrix (TransformPageContent,
// PageTransforms.h), every destination that names the page moves by the same
// matrix, or a jump to it lands beside what it pointed at: the links of
// every page (their "Dest", and the go-to actions of "A" and "AA" with their
// "Next" chains), the outline items, the named destinations of both stores
// (the "Dests" name tree under "Names" and the older "Dests" dictionary of
// the catalog), the catalog's "OpenAction" and the pages' and catalog's
// "AA".
//
// The moves of a command are collected and the document's destinations are
// walked once for all of them, not once per page: while a
// DestinationMoveBatch is open (the process manager opens one around every
// command's run), DestinationsFollowPage notes the page's matrix (composed
// with the ones noted before for the page) and the batch's end walks each
// document once; a document saved or closed while the batch is open is
// walked first. Without an open batch the walk is done at once.
#pragma once

#include <functional>
#include <unordered_map>

#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

// Moves one explicit destination array in place by the matrix that moved
// its page's content: a point is mapped, a FitR rectangle becomes the
// bounding box of its mapped corners, a FitH/FitBH top and a FitV/FitBV left
// become the matching coordinate of a point on their line: where the matrix
// tilts the line (a free turn), the highest (a left: the leftmost) point of
// it on the destination's page as the page is now, so that all that lay
// along it (a heading) is in view; else the point nearest the matrix's fixed
// point. Where a turn makes a horizontal line more upright than level
// (a quarter turn) FitH becomes FitV and FitBH becomes FitBV, and back. A
// null coordinate ("keep the current one") stays null, and so does one that
// depends on it; a zoom, Fit and FitB stay as they are. Numbers are written
// to a thousandth of a point. Anything not a destination is left alone.
void TransformDestination(CosObj dest, const SZvDoubleMatrix& matrix);

// Calls visit once for every explicit destination array of the document
// that names one of its pages (an indirect page dictionary), wherever it
// stands (see above: links, actions, outlines, both named stores, the open
// action), each object once however often it is reached; names and strings
// that stand for a destination are reached through the stores. Outlines,
// action chains and name trees are walked to any depth with the walk's own
// stacks (a file nested thousands of levels deep cannot exhaust the
// program's stack), and a node met again, as in a damaged file's loop, is
// not walked again. The one walk of the document's destinations: moved content and
// pages replaced by copies (pdf/pageinsert/PageDestinations.h) take it.
// Host errors pass on.
using DestinationVisit = std::function<void(CosObj dest, CosObj page)>;
void ForEachDestination(PDDoc doc, const DestinationVisit& visit);

// The matrices of pages whose content moved, by the id of the page object.
using DestinationMoves = std::unordered_map<CosID, SZvDoubleMatrix>;

// Moves every destination of the document (ForEachDestination) whose page
// is in moves by that page's matrix.
void TransformDestinationsToPages(PDDoc doc, const DestinationMoves& moves);

// The page's content moved by the matrix: its destinations follow, at the
// end of the open batch or at once (see above).
void DestinationsFollowPage(PDPage page, const SZvDoubleMatrix& matrix);

// Collects the moves of a command (see above); batches nest, and the
// outermost one walks. Finish walks and lets host errors pass; a batch left
// by an error walks as it goes and drops what it cannot do, so that the
// error reported is the command's.
class DestinationMoveBatch {
 public:
  DestinationMoveBatch();
  ~DestinationMoveBatch();
  DestinationMoveBatch(const DestinationMoveBatch&) = delete;
  DestinationMoveBatch& operator=(const DestinationMoveBatch&) = delete;
  void Finish();

 private:
  bool open_ = true;
};
