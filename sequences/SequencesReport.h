// The sequences report: the library's categories with their sequences as a
// text file, with or without the commands of each sequence, or the files the
// library and the page sizes refer to.
#pragma once

#include "core/files/ZvFiles.h"

// Report modes.
enum : int { kSequencesReportNames = 1, kSequencesReportCommands = 2, kSequencesReportFiles = 3 };

// Writes the report into the open file: for each category of the category
// list, a category line and one line per sequence of the library store,
// sorted by name (an extra-library category lists none); with
// kSequencesReportCommands each sequence's commands follow, two blanks per
// level from level 2. kSequencesReportFiles writes the files page's tree,
// one item a line indented by two blanks per level below the headings.
// Lines end with "\n". False when a write failed, or for
// a mode not offered here (the error "Sorry, can't do this report").
bool SequencesWriteReport(SZvOpenFile* file, int mode);
