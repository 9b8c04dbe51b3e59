// Command lists as text for users: the long and short outline forms (through
// a line procedure), a report written to a file, and the one-line summary of
// command names. Each record shows its display name, its markers, the
// product that logged it and its description lines.
#pragma once

#include <cstddef>

#include "commands/CmdTypes.h"
#include "core/files/ZvFiles.h"

// Receives one line: its record (null for the "no records" line), the text
// and the outline level (1 = top; negative levels are shown collapsed).
using CommandInfoLineProc = void (*)(SZvCab* record, const char* text, ASInt32 level, void* userData);

// Each line of the description at the level, as it is.
void CommandInfoWriter_DoDescriptionSimple(SZvCab* record, SZvCab* description, ASInt32 level, CommandInfoLineProc proc,
                                           void* userData);
// Each line one level deeper per leading space (the spaces removed); a
// negative level grows away from zero.
void CommandInfoWriter_DoDescription(SZvCab* record, SZvCab* description, ASInt32 level, CommandInfoLineProc proc,
                                     void* userData);
// The long form: name, markers, provider, heading and description lines.
void CommandInfoWriter_DoListSimple(SZvCab* list, ASInt32 level, CommandInfoLineProc proc, void* userData);
// The outline of a list for a tree element: in the short form a collapsed
// name row per command (records marked "Ignore" left out) with its
// description rows below it; otherwise the long form's rows from level 1.
// Description lines nest one level per leading space, so the lists of
// composite commands unfold as outlines of their own.
void CommandInfoWriter_DoListTree(SZvCab* list, bool shortForm, CommandInfoLineProc proc, void* userData);
// The short form: names and description lines (collapsed); with flag bit 0 a
// list without records gives the one line "cmd.list.5.a.5".
void CommandInfoWriter_DoListSimpleShort(SZvCab* list, ASInt32 level, ASInt32 flags, CommandInfoLineProc proc,
                                         void* userData);
// Writes the long form into an open file: two spaces per level above 0, the
// text, a line feed. False when a write failed.
bool CommandInfoWriter_WriteToZvFile(SZvOpenFile* file, SZvCab* list, ASInt32 level);
// The names of the list's records (not "Ignore"d) joined by the
// "common.special.comma.for.list" separator, into text (at most size - 1
// bytes, whole characters, terminated).
void CommandList_DisplayCommands(SZvCab* list, char* text, std::size_t size);
