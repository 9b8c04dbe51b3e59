// The trim, shift and creep engine: the process callbacks of the
// "TrimAndShift" and "Creep" commands. Each page's visible area (its crop
// box) is trimmed inwards, expanded outwards or resized to a fixed size
// around its centre, then moved so that the content shows shifted: by a
// fixed amount, by an amount growing linearly over the range, or by creep
// amounts that grow from the outside of each folded signature towards its
// middle and alternate in sign between fronts and backs. Edges and
// directions refer to the page as displayed and are mapped through /Rotate.
//
// The page normaliser (moving a page to the origin, its media box cut down
// to the crop box) is shared with the fix-page-sizes engine.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"
#include "marking/TrimShiftParams.h"

struct SZvCab;

// Edges and directions (Up is Top, Down is Bottom).
enum EWhichEdge : ASInt32 { kEdgeTop = 0, kEdgeBottom, kEdgeLeft, kEdgeRight, kEdgeAll };
enum ETrimMode : ASInt32 { kTrimNone = 0, kTrimSmaller, kTrimBigger, kTrimUniform };
enum EShiftMode : ASInt32 { kShiftNone = 0, kShiftFixed, kShiftVariable, kShiftCreep };
enum ECreepMethod : ASInt32 { kCreepShift = 0, kCreepHScale };

// The run's record ("Work:Area", type "PTrimShiftInfo").
struct STrimShiftInfo {
  ASInt16 normalise = 0;
  ASInt32 trimMode = kTrimNone;
  ASInt32 trimEdge = kEdgeTop;
  ASFixed trimBy = 0;
  ASFixed fixedWidth = 0, fixedHeight = 0;
  ASInt32 shiftMode = kShiftNone;
  ASInt32 shiftDirection = kEdgeTop;
  ASFixed shiftFrom = 0, shiftTo = 0;
  ASInt32 creepEvery = 0;
  ASInt16 keepBleedMargin = 0;
  ASInt16 confirmBleedLoss = 0;
  ASInt32 creepMethod = kCreepShift;
  double runningTotal = 0;
  double step = 0;
  ASInt32 creepCounter = 0;
  bool bleedQuestionAsked = false;
};

// Enumerations read from the parameters' atoms (missing or unknown: the first value).
ASInt32 TrimModeFromParams(const STrimShiftParams& params);
ASInt32 TrimEdgeFromParams(const STrimShiftParams& params);
ASInt32 ShiftModeFromParams(const STrimShiftParams& params);
ASInt32 ShiftDirectionFromParams(const STrimShiftParams& params);
ASInt32 CreepMethodFromParams(const STrimShiftParams& params);

// Puts the five callbacks into the command manager's "Control".
void TrimAndShiftFillProcessControlCab(SZvCab* manager);
void CreepFillProcessControlCab(SZvCab* manager);

// Builds the record from "Params". A "Uniform" trim without a readable size
// ("common.err.nopagesize") and a creep of -3 to 2 pages a signature
// ("uiimp.5.creeptoofewpages") are reported and cancel the run.
EProcManOutcome TrimAndShiftCallBackStart(SZvCab* process, SZvCab* argument);
// Trims, shifts and normalises the argument's "PDPage".
EProcManOutcome TrimAndShiftCallBackPerPage(SZvCab* process, SZvCab* argument);
// Opens the new document of a "NewDoc" run under a numbered title.
EProcManOutcome TrimAndShiftCallBackFinish(SZvCab* process, SZvCab* argument);

// The shift amount (points) of the next page of a creep run: advances the
// record's counter. Exposed for the tables of creep amounts.
ASFixed TrimShiftNextCreepAmount(STrimShiftInfo* info);
// Prepares the record's creep fields (document-wide creep over pageCount
// source pages, the step); false for -3 to 2 pages a signature.
bool TrimShiftPrepareCreep(STrimShiftInfo* info, ASInt32 pageCount);

// The side of the unrotated page that an edge chosen on the displayed page
// is (All and unusual rotations stay as they are).
ASInt32 EdgeAfterRotation(ASInt32 edge, ASInt32 rotation);

// Grows the page's media box to hold rect (written only when it must grow).
void GrowMediaBoxToHold(PDPage page, const ASFixedRect& rect);

// Moves the page so that its crop box starts at the origin: a "cm" prefix
// (unless keepPosition), a clip to clipRect (coordinates of the unmoved
// content; may be null), then the media and crop boxes set to the crop box's
// size at the origin, with the trim, bleed and art boxes moved along when
// moveBoxes. A box that reaches beyond the crop box (a kept bleed) is kept
// whole: the media box grows to hold it, the page's lower left corner being
// the origin, and the clip grows to show it. True when the page was changed;
// false (nothing done) when there is nothing to move or clip.
bool NormalisePDPage(PDPage page, const ASFixedRect* clipRect, bool keepPosition, bool moveBoxes);
