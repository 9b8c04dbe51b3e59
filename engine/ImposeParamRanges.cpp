// Ranges of the imposition parameters and the check of stored values (see
// ImposeParamRanges.h).
#include "engine/ImposeParamRanges.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/BookletParams.h"
#include "engine/NupKeys.h"

namespace {

// Lengths are in points: 1440 points is 20 inches, more than any margin of a
// real sheet. A grid of 100 by 100 cells already needs stamp-sized pages.
// (The n-up sheet margins keep their own conversion, which clamps them to
// the fixed-point range.)
// clang-format off
constexpr SImposeParamRange kRanges[] = {
    {NupKey::kFitAcross,          true,  0,    100},
    {NupKey::kFitDown,            true,  0,    100},
    {NupKey::kFixedScale,         false, 0.01, 100.0},
    {booklet_key::kMargin,        false, 0.0,  1440.0},
    {booklet_key::kPagesPerSig,   true,  0,    1000},
};
// clang-format on

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

const SImposeParamRange* ImposeParamRange(const char* key) {
  if (key == nullptr) return nullptr;
  for (const SImposeParamRange& range : kRanges)
    if (std::strcmp(range.key, key) == 0) return &range;
  return nullptr;
}

void ImposeParamsCheckRanges(SZvCab* params, CmdParamRefusals* refusals) {
  for (const SImposeParamRange& range : kRanges) {
    const ECmdParamKind kind = range.integer                                       ? ECmdParamKind::kWhole
                               : std::strcmp(range.key, booklet_key::kMargin) == 0 ? ECmdParamKind::kLength
                                                                                   : ECmdParamKind::kNumber;
    CmdCheckParamRange(params, range.key, kind, range.minimum, range.maximum, refusals);
  }
}

void CropMarkCheckParams(SZvCab* params, CmdParamRefusals* refusals) {
  if (!ZvCabGetBool(params, "CropMarks", false)) return;
  static constexpr SCmdParamRange kCropRanges[] = {{"CropDist", ECmdParamKind::kLength, 0, kCmdMaxLength},
                                                   {"CropLength", ECmdParamKind::kLength, 0, kCmdMaxLength},
                                                   {"CropWidth", ECmdParamKind::kLength, 0, kCmdMaxLength}};
  CmdCheckParamRanges(params, kCropRanges, refusals);
}

int ImposeParamsClamp(SZvCab* params, bool report) {
  if (params == nullptr) return 0;
  int changed = 0;
  for (const SImposeParamRange& range : kRanges) {
    // Absent, or of another type: the readers use their defaults.
    if (ZvCabGetType(params, range.key) != (range.integer ? zvCabTypeInt : zvCabTypeDouble)) continue;
    const double stored = range.integer ? ZvCabGetInt(params, range.key, 0) : ZvCabGetDouble(params, range.key, 0.0);
    const double used = std::isnan(stored) ? range.minimum : std::fmin(std::fmax(stored, range.minimum), range.maximum);
    if (used == stored) continue;
    if (range.integer) ZvCabPutInt(params, range.key, static_cast<ASInt32>(used));
    else ZvCabPutDouble(params, range.key, used);
    ++changed;
    if (report)
      WarnMessageUTF8(
          FormatSystemMessage("impose.param.clamped", {range.key, NumberText(stored), NumberText(used)}).c_str());
  }
  return changed;
}
