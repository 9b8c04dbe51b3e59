// What the manual imposition palette and the modal Add dialog share: the
// element table that names the elements the palette changes while it is
// open, and the settings groups (position, rotation and scale, double-sided,
// marks) that both show. Used only by the ManualImpositionPalette files.
#pragma once

#include "dialogs/ZvCtlTypes.h"

struct SZvCab;

// The elements of one palette or modal Add dialog (not owned: the dialog
// description owns its elements). The palette's table lives as long as the
// palette's description.
struct SManualElemInfoV4 {
  bool modeless = false;
  SZvCtlElem* addButton = nullptr;
  SZvCtlElem* frontButton = nullptr;
  SZvCtlElem* backButton = nullptr;
  SZvCtlElem* bothButton = nullptr;
  SZvCtlElem* undoButton = nullptr;
  SZvCtlElem* repeatButton = nullptr;
  SZvCtlElem* showSourceButton = nullptr;
  SZvCtlElem* showTargetButton = nullptr;
  SZvCtlElem* nextSheetButton = nullptr;
  SZvCtlElem* compactNextSheetButton = nullptr;
  SZvCtlElem* pickButton = nullptr;
  SZvCtlElem* targetIcon = nullptr;
  SZvCtlElem* sourceIcon = nullptr;
  SZvCtlElem* overridesFeedback = nullptr;
  SZvCtlElem* pickSourceText = nullptr;
  SZvCtlElem* selectTargetText = nullptr;
  SZvCtlElem* sourceTitleText = nullptr;
  SZvCtlElem* targetTitleText = nullptr;
  SZvCtlElem* targetSizeText = nullptr;
  SZvCtlElem* sheetsEdit = nullptr;
  SZvCtlElem* ofText = nullptr;
  SZvCtlElem* sourceSizeText = nullptr;
  SZvCtlElem* repeatText = nullptr;
  SZvCtlElem* rotationFeedback = nullptr;  // "E3"
  SZvCtlElem* positionFeedback = nullptr;  // "E1"
  SZvCtlElem* mirrorFeedback = nullptr;    // "E2"
  SZvCtlElem* sourceToggle = nullptr;      // "E5"
  SZvCtlElem* targetToggle = nullptr;      // "E4"
  SZvCtlElem* fromPageEdit = nullptr;
  SZvCtlElem* compactFromPageEdit = nullptr;
  SZvCtlElem* fromPagePrompt = nullptr;
  SZvCtlElem* compactFromPagePrompt = nullptr;
  SZvCtlElem* sourceLayout = nullptr;
  SZvCtlElem* targetLayout = nullptr;
  SZvCtlElem* pickSourceScreen = nullptr;
  SZvCtlElem* selectTargetScreen = nullptr;
  SZvCtlElem* horizontalPicture = nullptr;
  SZvCtlElem* verticalPicture = nullptr;
  SZvCtlElem* addModeBox = nullptr;  // the modal Add dialog only
};

// The open-state keys of the palette's collapsible groups, null-ended, in
// the order they appear.
extern const char* const TopLevelTriangleKeysV4[];

// Adds the settings groups under parent. In the palette (table->modeless)
// the Corner, Rotate, XOff, YOff and Scale elements refresh the palette as
// they change and the double-sided radios switch the add buttons; in the
// modal Add dialog they have no actions, and the AddMode radios are added.
void ManualDialogV4Core1(SZvCtlDialog* dialog, SZvCtlElem* parent, SManualElemInfoV4* table);

// Stores the first blank size of the page-size collection's list as "Size"
// (what the size list shows when nothing is chosen); false when the
// collection offers none.
bool OfferFirstSheetSize(SZvCab* params);

// Palette callbacks the settings groups attach (defined with the palette).
int ManualImpositionControlChanged(SMacDialogInfo* window, int controlId, int trigger, void* table);
int ManualImpositionEditChanged(SMacDialogInfo* window, int controlId, int trigger, void* table);
int ManualImpositionMirrorChanged(SMacDialogInfo* window, int controlId, int trigger, void* mode);
