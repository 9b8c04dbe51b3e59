// The ranges of the imposition parameters that the dialogs accept, written
// once: the n-up and step-and-repeat grid counts and scale, and the
// booklet's margin and signature size. The dialogs take
// their limits from here, and the commands check every stored value against
// the same limits when they read parameters from settings or command lists,
// so one absurd stored value (a grid of a million columns, a margin of
// -1e300 points) cannot break every later run.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/ASTypes.h"

struct SZvCab;

struct SImposeParamRange {
  const char* key;
  bool integer;    // stored as an int (else as a double)
  double minimum;  // inclusive
  double maximum;  // inclusive
};

// The range of a parameter key; null for a key without one.
const SImposeParamRange* ImposeParamRange(const char* key);

// Brings every ranged key present in params into its range, in place: a
// value below or above is clamped to the nearest limit, a value that is not a
// number becomes the minimum. With report set, each changed key is shown
// once as a warning ("impose.param.clamped": the key, the stored and the
// used value). Answers how many keys were changed.
int ImposeParamsClamp(SZvCab* params, bool report);
// Refuses each ranged key present in params outside its range (the check of
// the commands whose dialogs take these values).
void ImposeParamsCheckRanges(SZvCab* params, CmdParamRefusals* refusals);
// The crop-mark settings ("CropDist", "CropLength", "CropWidth": lengths of
// 0 or more) when "CropMarks" is on.
void CropMarkCheckParams(SZvCab* params, CmdParamRefusals* refusals);
