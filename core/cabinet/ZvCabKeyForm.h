// The form of a key in a numbered list: the store's own (core/cabinet).
//
// An item of a numbered list is stored under the decimal text of its index
// ("0", "7", "123": one to nine ASCII digits, no leading zero), and that one
// text is an index. Any other key that a reader could take for a number is a
// damaged index: a leading zero ("007", "00"), a sign, white space, a line
// break or an invisible character in front, a digit of another script
// (Arabic-Indic, full-width, superscript, circled ...), anything after the
// digits. Readers of stored lists refuse such a key naming it
// (ZvCabKeyIsDamagedIndex, ZvCabArrayDamagedKey of ZvCabStoredInput.h).
#pragma once

#include <string>

// True when the key is the one text of an index: what the writer writes.
bool ZvCabKeyIsIndexText(const char* key);

// True when the key begins like a number: after white space, line breaks,
// control and invisible format characters and plus or minus signs of any
// width, a digit of any script.
bool ZvCabKeyReadsAsNumber(const char* key);

// The key as a message shows it: each character that shows nothing (white
// space but the blank, line breaks, control and invisible format characters)
// written as the stored form writes it, "&#10;"; the rest as it is.
std::string ZvCabKeyShown(const char* key);
