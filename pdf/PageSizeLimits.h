// The host's page-size range: 72 to 14,400 points on hosts that support large
// pages, 72 to 3,240 points otherwise, both ends included.
//
// Every size check of the commands refuses through VerifySizeOf, which names
// the page the size belongs to or was made from, its size, what was made
// from it (a sheet, a split piece) and what would make it fit.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

// What a size was made for: the page itself, a sheet made for the page, or
// the pieces the page is split into.
enum class ESizeMadeFor { kPage, kSheet, kPiece };

// What a size must keep to: the page-size range, which every sheet, piece
// and page the system makes keeps; or the most a page can measure and still
// be read and placed, 32767 points a side (what the 16.16 numbers hold), for
// a page resized in place as the user asks (Fix page sizes' scale factor may
// take a page past the range, not past this).
enum class ESizeLimit { kRange, kPlaceable };

// The page a size check is about (number from 0; -1 for none, when the size
// was asked for as it is, such as a sheet the user chose: the text,
// "util.3.exception.pagesizerange", then names the size and the range) with its size as seen, what the size was made
// for, and what would make it fit (empty: the usual advice for what was made).
struct SSizeSubject {
  ASInt32 page = -1;
  ASFixedPoint pageSize{};
  ESizeMadeFor madeFor = ESizeMadeFor::kPage;
  std::string remedy;
  ESizeLimit limit = ESizeLimit::kRange;
};

// Raises an error unless the width and height of the box both lie in the
// range; its text names the subject's page (number and size), what was made
// for it and the size that came out, the range in points, and for a sheet or
// piece what would make it fit. A side the 16.16 numbers could not hold reads
// as beyond their limit rather than as that limit.
void VerifySizeOf(const ASFixedRect& box, const SSizeSubject& subject);
// The same for a width and height in 16.16 points held in 64 bits, which may
// lie beyond what a box can hold (a page scaled up) and are then named as
// they are. With the placeable limit only a side past 32767 points is
// refused: its text names the page, its size, the size it would take and the
// limit, and what would make it fit (empty remedy: a smaller scale).
void VerifySizeOf(ASInt64 width, ASInt64 height, const SSizeSubject& subject);
// The text VerifySizeOf raises for the size, for a caller that reports it
// itself (and so can end its run as a cancelled one); empty when it fits.
std::string SizeRefusal(ASInt64 width, ASInt64 height, const SSizeSubject& subject);

// True when a side (16.16 points) lies in the range; the range's shortest
// side in points.
bool PageSideInRange(ASInt64 side);
double PageSideMinPoints();

// VerifySizeOf naming the page, then PDPageSetMediaBox.
void CheckedPDPageSetMediaBox(PDPage page, const ASFixedRect& media);

// Brings a media box into the range: too large in either dimension, it is
// replaced by the crop box (when given); then each side still out of range is
// clamped on its own (under 72 points grows to 72, over the top shrinks to
// it) from the same left and bottom; a side in range keeps its length.
void ConstrainMediaAndCropBox(ASFixedRect* media, const ASFixedRect* crop);
