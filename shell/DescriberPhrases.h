// Phrases shared by the commands' describers (page ranges, edges,
// directions, corners, alignments, rotations, yes and no, lengths and
// rectangles, offset signs), all from the message table, and the process
// run's work slot that carries a page-merge record between callbacks.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

struct SZvCab;
struct SPageMergeInfo;

// The work slot "Work:PageMergeInfo", which owns the record: it is destroyed
// when the slot is set again (null empties it) or when the process cabinet
// goes, so a run that fails part way frees it too. The getter answers null
// when the slot is empty or of another type.
void ProcWorkSetPageMergeInfo(SZvCab* process, SPageMergeInfo* record);
SPageMergeInfo* ProcWorkGetPageMergeInfo(SZvCab* process);

// Adds the line of the parameters' page range ("Source:Range:...").
void DescribeRange(SZvCab* description, SZvCab* params);
// The same with the range under other keys and a prefix before the phrase.
void DescribeRangeWithCustomData(SZvCab* description, SZvCab* params, const char* prefix, ASAtom evenOdd,
                                 ASAtom rangeType, const char* firstKey, const char* lastKey, const char* countKey,
                                 const char* stepKey);
// Formats an int or a text found under key with a format written for an
// int; out gets at most size - 1 bytes, always terminated.
void SPrintfUnboundedIntOrStringDecimalFormat(SZvCab* cab, const char* key, ASInt32 defaultValue, char* out,
                                              std::size_t size, const char* format);

// Words by value ("common.unknownorbad" outside each table); the texts are
// the message table's.
const char* EdgeDescription(ASInt32 edge);
const char* DirectionDescription(ASInt32 direction);
const char* CornerDescription(ASInt32 corner);
const char* PageAlignDescription(ASInt32 align);
const char* RotateDescription(ASInt32 rotate);
const char* OrientationDescription(ASInt32 orientation);
const char* YesNoDescription(bool flag);
// Out-text phrases; each answers out.
const char* RotateDescriptionFromDegrees(char* out, std::size_t size, double degrees);
const char* PointsDescription(char* out, std::size_t size, double length);
const char* RectDescription(char* out, std::size_t size, double a, double b, double c, double d);
const char* XYWHDescription(char* out, std::size_t size, double x, double y, double width, double height);

// "+" or "-" for the offset direction of an alignment or a corner.
const char* AlignGetHorizontalDirectionPlusMinus(ASInt32 align);
const char* AlignGetVerticalDirectionPlusMinus(ASInt32 align);
const char* CornerGetHorizontalDirectionPlusMinus(ASInt32 corner);
const char* CornerGetVerticalDirectionPlusMinus(ASInt32 corner);
