// Custom panels: the insert lines, which panel lines dropped or added in the
// panel editor may carry besides the element codes. They ask the user or
// read the saved panels and the sequences library, and are never written:
//
//   "IP"   a saved panel (the label field names it): the user chooses a button
//          that opens it, one that replaces the current panel by it, or all
//          its elements
//   "ING"  a new group whose title the user is asked for
//   "ISA"  a group of all sequences of a category (label: group title, first
//          argument: the category)
//   "ISAA" one group per category of the library with all its sequences
#pragma once

#include "shell/CustomPanelModel.h"

// True for the four insert codes.
bool FlexibuttonIsInsertCode(const char* code);

// Carries out an insert line whose fields are split: answers the detached
// chain it made (null when nothing: Cancel, a panel that is not saved), its
// last element through lastOut, and sets *severalOut when "IP" gave a whole
// panel or "ISAA" gave groups. A prompt asks about info (group titles avoid
// the record's). Insert lines inside a saved panel read for "IP" make
// nothing, so a panel cannot insert itself over and over.
// "ISA" takes the category's key in the category list from its second
// argument (its first is the category's name, or caption).
SFlexibuttonElem* NewFlexElemsFromInsertQuad(const char* code, const char* label, const char* arg1, const char* arg2,
                                             SFlexibuttonInfo* info, SFlexibuttonElem** lastOut, bool* severalOut);

// Detaches every element of the record as one chain in list order (the record
// is left empty); answers the first, the last through lastOut.
SFlexibuttonElem* FlexibuttonInfoDetachElems(SFlexibuttonInfo* info, SFlexibuttonElem** lastOut);
