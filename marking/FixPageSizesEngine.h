// The fix-page-sizes engine: the process callbacks of the "PageSizes"
// command. Each page of the range is given a target size (a size of the
// page-size collection, the size of another page, or its own size times a
// factor): the engine decides whether the page needs changing (always, only
// when too small, only when too large, only when already close, or never when
// it only verifies), turns it a quarter when its orientation differs from the
// target's, and reaches the target by enlarging or cropping the crop box
// around the centre, by scaling uniformly and then enlarging or cropping, or
// by scaling width and height separately, optionally keeping its bleed
// outside the new size.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"
#include "marking/FixPageSizesParams.h"

struct SZvCab;

enum EFixWhatSize : ASInt32 { kFixSizeCustom = 0, kFixSizeSameAsPage, kFixSizeScaleFactor };
enum EFixAction : ASInt32 {
  kFixActionAllSame = 0,
  kFixActionEnlarge,
  kFixActionReduce,
  kFixActionScale,
  kFixActionVerify,
  kFixActionIfClose,
};
enum EFixScale : ASInt32 { kFixScaleNone = 0, kFixScaleUniform, kFixScaleSeparate };
enum EFixRotate : ASInt32 { kFixRotateNone = 0, kFixRotateCW, kFixRotateCCW };

// The parameters' atoms (missing or unknown: Custom, AllSame, None, CCW).
ASInt32 FixWhatSizeFromParams(const SFixPageSizesParams& params);
ASInt32 FixActionFromParams(const SFixPageSizesParams& params);
ASInt32 FixScaleFromParams(const SFixPageSizesParams& params);
ASInt32 FixRotateFromParams(const SFixPageSizesParams& params);

// Removes the key that cannot apply: "Normalise" for "Verify" or a
// "Separate" scale, else "Bleed". Answers params.
SZvCab* ConstrainFixPageSizeParams(SZvCab* params);

// Puts the five callbacks into the command manager's "Control".
void FixPageSizeFillProcessControlCab(SZvCab* manager);
// Stores the run's record; a "Custom" size that cannot be read is reported
// ("common.err.nopagesize") and cancels the run.
EProcManOutcome FixPageSizeCallBackStart(SZvCab* process, SZvCab* argument);
// "Verify" works on the document itself; anything else may make a copy.
EProcManOutcome FixPageSizeCallBackCheckSource(SZvCab* process, SZvCab* argument);
EProcManOutcome FixPageSizeCallBackPerPage(SZvCab* process, SZvCab* argument);
EProcManOutcome FixPageSizeCallBackFinish(SZvCab* process, SZvCab* argument);

// Whether a page whose differences to the target are *dw and *dh (16.16, in
// the page's own coordinates) changes size. "Enlarge" drops the differences
// that would shrink a side and "Reduce" those that would grow one, in place;
// no change when both differences left are at most one unit.
enum EFixResize : ASInt32 { kFixNoChange = 0, kFixResize };
EFixResize FixPageSizeResizeDecision(ASInt32 action, ASInt64* dw, ASInt64* dh);
