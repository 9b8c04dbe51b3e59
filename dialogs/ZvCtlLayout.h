// Automatic layout: element frames and the dialog's content size computed
// from the element tree, the element flags and the sizes the platform
// measures. Elements flow top to bottom in rows; runs of push buttons form
// button rows; bottom-anchored elements and stretchable elements fill a given
// height. Frames go into the element records (top-down, relative to the
// content area); sizes into the run data.
#pragma once

#include <cstddef>
#include <string>

#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlTypes.h"

// Dialog groups: descriptions laid out with one common size.
struct SZvCtlDialogGroupMember {
  SZvCtlDialog* dialog;
  SZvCtlDialogGroupMember* next;
  int width, height;
};
// The pages of a wizard: their dialogs, and the wizard's name, by which its
// pages keep their place (ZvCtlWizardPlace.h).
struct SZvCtlDialogGroup {
  SZvCtlDialogGroupMember* members;
  short valid;
  int width, height;
  const char* wizard;  // kept alive by the caller (a literal)
};
// A group for the pages of the named wizard (a name the caller keeps alive).
SZvCtlDialogGroup* NewZvCtlDialogGroup(const char* wizard);
// Puts a description in front of the members and clears the valid mark.
void ZvCtlDialogGroupAddDialog(SZvCtlDialogGroup* group, SZvCtlDialog* dialog);
// Frees the members and the group, not the descriptions.
void DestroyZvCtlDialogGroup(SZvCtlDialogGroup* group);
// The group's common size (measured once until a member is added).
void ZvCtlDialogGroupGetSize(SZvCtlDialogGroup* group, int* width, int* height);

// Sizes the whole dialog; without re-layout nothing happens when already sized.
void ZvCtlDialogSizeCalculations(SZvCtlData* data, bool relayout, int width, int minHeight);
// Lays out a sibling list at (x, y); answers width, height (at least the
// minimum) and trailing space, and stores the natural height in the run data.
void ZvCtlGetElemListSize(SZvCtlData* data, SZvCtlElem* first, int* width, int* height, int availableWidth,
                          int minHeight, int x, int y, int* trailingSpace);
// Measures one element within the available width.
void ZvCtlGetElemSize(SZvCtlData* data, SZvCtlElem* elem, int* width, int* height, int availableWidth, int x, int y,
                      SZvCtlElemSizeInfo* info);
// Measures a text that may begin with a size escape.
void ZvCtlGetElemSizeWithEscapeHandling(SZvCtlData* data, SZvCtlElem* elem, const char* text, int* width, int* height,
                                        int widthLimit, SZvCtlElemSizeInfo* info);
// Moves every descendant down by the shift (skipping zvCtlFlag_NoAdvance ones).
void ZvCtlElemAdjustChildSizeAndPosition(SZvCtlData* data, SZvCtlElem* elem, int shift);
// Whether a dynamic element counts in the layout, and setting that state.
bool ZvCtlDynamicElemAccountable(SZvCtlData* data, SZvCtlElem* elem);
void ZvCtlDynamicElemShowOrHide(SZvCtlData* data, SZvCtlElem* elem, bool show);

// Button runs.
struct SButtonSizeInfo {
  int width, height, bestWidth, bestHeight, nextRowStart;
};
// Places a run of buttons at (x, y) within the available width; answers the
// width and height used.
void ZvCtlLayoutButtonRowFromArray(SZvCtlData* data, SZvCtlElem** buttons, int count, int x, int y, int availableWidth,
                                   int* width, int* height);

// Text trimming (answers 1 when the text was shortened). Width and height 0
// take the element's live size (an element with no frame yet keeps its text
// whole); a height of -1 asks for one line.
int ZvCtlTrimTextToFit(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text, const char* ellipsis,
                       std::size_t keepLength, int width, int height);
int ZvCtlTrimTextToFitFileName(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text, const char* ellipsis,
                               int width, int height);
// "..." at the end (flags2 TrimEnd) or inside a path (flags2 TrimPath).
int ZvCtlTrimTextForElement(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text);
