// Crop-mark parameters shared by the imposition commands ("CropStyle",
// "CropDist", "CropLength", "CropWidth"): filling in missing ones, their
// description line, and the modal setup dialog with its style picker.
#pragma once

#include <string>

#include "host/api/ASTypes.h"

struct SZvCab;
struct SMacDialogInfo;

// Number of crop-mark styles; the user sees them numbered 1 to this.
inline constexpr ASInt32 kCropMarkStyleCount = 5;

// The style index (0 to 4) of the parameters' "CropStyle"; unknown or absent
// names give the default style of the message language.
ASInt32 CropMarkStyleOfParams(SZvCab* params);
// Puts the default "CropStyle", "CropDist", "CropWidth", "CropLength" of the
// message language, each only when absent.
void CropMarkFillInMissingParams(SZvCab* params);
// Appends the line "uivf.crop.desc" (style number, width, length, distance)
// under the next anonymous key of lines; params is not changed.
void CropMarkDescriber(SZvCab* lines, SZvCab* params);
// Runs the setup dialog on the cabinet (import and export); true on OK.
bool CropMarkSetup(SZvCab* params);
// The text of a crop-mark preview resource ("Crop<n>.dat", n 1 to 5); empty
// when the bundle has none.
std::string CropMarkPreviewText(ASInt32 styleNumber);

// Element callbacks of the two dialogs.
int CropMarkInitCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int CropMarkChangeStyleCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int CropMarkDefaultCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int CropMarkStyleInitCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int CropMarkNextStyleCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
