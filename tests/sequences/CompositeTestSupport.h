// Helpers of the composite commands' tests: a marking command that nested
// lists can run, lists made of it, and the registry with the composite
// commands installed.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

// Registers "Condition", "SplitAndMerge", "Message" and the test command
// "SeqMark" once, with the English messages.
void RegisterCompositeCommands();

// One run of "SeqMark": its "Mark" and the page count of the document it ran on.
struct MarkRun {
  std::string mark;
  ASInt32 pages;
};
// The runs of "SeqMark" since the last call (cleared by it).
std::vector<MarkRun> TakeMarkRuns();

// A command list of "SeqMark" records, one per mark; a mark starting with
// "!" makes a run that fails, one starting with "@" one that rotates the
// document's first page a quarter turn. The caller owns it.
SZvCab* MarkList(const std::vector<std::string>& marks);
// A list of one Message record of the type ("Error" or "Note").
SZvCab* MessageList(const char* text, const char* type);
// Appends a Message record of the type to the list.
void AppendMessage(SZvCab* list, const char* text, const char* type);

// Runs the registered command on the document with the parameters (a copy
// is run) and the play control (may be null). True when not cancelled.
bool RunCommandOn(const char* key, SZvCab* params, PDDoc doc, SZvCab* playControl = nullptr);
