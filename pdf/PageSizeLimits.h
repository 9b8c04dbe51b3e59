// The host's page-size range: 72 to 14,400 points on hosts that support large
// pages, 72 to 3,240 points otherwise, both ends included.
#pragma once

#include "host/api/HostCalls.h"

// Raises an error unless the width and height of the box both lie in the
// range; its text ("util.3.exception.pagesizerange") names the
// size asked for and the range, in points.
void VerifyPageSize(const ASFixedRect& box);

// VerifyPageSize, then PDPageSetMediaBox.
void CheckedPDPageSetMediaBox(PDPage page, const ASFixedRect& media);

// Brings a media box into the range: too large in either dimension, it is
// replaced by the crop box (when given); then each side still out of range is
// clamped on its own (under 72 points grows to 72, over the top shrinks to
// it) from the same left and bottom; a side in range keeps its length.
void ConstrainMediaAndCropBox(ASFixedRect* media, const ASFixedRect* crop);
