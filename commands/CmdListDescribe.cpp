// Command-list descriptions: see CmdListDescribe.h.
#include "commands/CmdListDescribe.h"

#include <string>
#include <vector>

#include "commands/CmdListWalk.h"
#include "commands/ImportedSequence.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"
#include "core/text/Utf8.h"

namespace {

// Emits a record's description lines through the given emitter of one line.
template <typename Emit>
void ForEachDescriptionLine(SZvCab* description, Emit emit) {
  for (const SZvCabArrayString& line : ZvCabArrayStrings(description)) emit(line.text);
}

// Holds a record's description for one pass of a loop. It may belong to the record or be made for
// the call; the flag tells which, and only the second kind is destroyed. Not to be copied, since
// both copies would destroy the same cabinet.
struct OwnedDescription {
  bool owned = false;
  SZvCab* cab = nullptr;
  explicit OwnedDescription(SZvCab* record) { cab = CmdRecGetDescriptionFromCmdRec(record, &owned); }
  ~OwnedDescription() {
    if (owned) ZvCabDestroy(cab);
  }
};

// The formatted text is a temporary that dies when proc returns, so a line procedure that keeps
// the text must copy it.
void EmitNameLine(SZvCab* record, ASInt32 level, CommandInfoLineProc proc, void* user) {
  proc(record, FormatSystemMessage("cmd.list.5.a.1", {CmdRecGetNameFromCmdRec(record)}).c_str(), level, user);
}

// ok starts true and nothing sets it back once a write has failed, so one look at the end covers
// the whole report.
struct FileWriter {
  SZvOpenFile* file;
  bool ok = true;
};

void WriteLineProc(SZvCab*, const char* text, ASInt32 level, void* user) {
  auto* writer = static_cast<FileWriter*>(user);
  std::string line;
  // Level 2 gives four spaces; at zero or a negative level the loop does not run and the line
  // starts at the margin.
  for (ASInt32 i = 0; i < level; ++i) line += "  ";
  line += text;
  line += "\n";
  // A short write counts as failed too. The lines after it are still tried, as the procedure has
  // no way to stop the walk.
  if (ZvFileWriteBytes(writer->file, line.data(), line.size()) != line.size()) writer->ok = false;
}

}  // namespace

void CommandInfoWriter_DoDescriptionSimple(SZvCab* record, SZvCab* description, ASInt32 level, CommandInfoLineProc proc,
                                           void* userData) {
  // Leading spaces stay in the text here, which suits plain output;
  // CommandInfoWriter_DoDescription turns them into levels.
  ForEachDescriptionLine(description, [&](const char* line) { proc(record, line, level, userData); });
}

void CommandInfoWriter_DoDescription(SZvCab* record, SZvCab* description, ASInt32 level, CommandInfoLineProc proc,
                                     void* userData) {
  ForEachDescriptionLine(description, [&](const char* line) {
    ASInt32 depth = 0;
    while (line[depth] == ' ') ++depth;
    // Two leading spaces take level 3 to 5 and level -2 to -4, so collapsed rows nest deeper
    // without changing sign. The text passed on begins after the spaces.
    proc(record, line + depth, level < 0 ? level - depth : level + depth, userData);
  });
}

void CommandInfoWriter_DoListSimple(SZvCab* list, ASInt32 level, CommandInfoLineProc proc, void* userData) {
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    SZvCab* record = item.cab;
    EmitNameLine(record, level, proc, userData);
    // Ignored records are listed in the long form and merely get this marker line; the short tree
    // and the one-line summary leave them out.
    if (ZvCabGetBool(record, "Ignore", false)) proc(record, GetSystemMessage("cmd.list.5.a.2"), level + 1, userData);
    if (const char* provider = ZvCabGetString(record, "Provider:FullName"))
      proc(record, FormatSystemMessage("cmd.list.5.a.3", {provider}).c_str(), level + 1, userData);
    proc(record, GetSystemMessage("cmd.list.5.a.4"), level + 1, userData);
    OwnedDescription description(record);
    // Started at level 1, the name stands at 1, markers, provider and heading at 2, and the
    // description lines at 3.
    CommandInfoWriter_DoDescriptionSimple(record, description.cab, level + 2, proc, userData);
  }
}

void CommandInfoWriter_DoListTree(SZvCab* list, bool shortForm, CommandInfoLineProc proc, void* userData) {
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    SZvCab* record = item.cab;
    OwnedDescription description(record);
    if (shortForm) {
      // A collapsed row per command that unfolds into its description.
      if (ZvCabGetBool(record, "Ignore", false)) continue;
      // The name row stands at -1 and its description starts at -2, one step further from zero,
      // which places it below the name.
      proc(record, CmdRecGetNameFromCmdRec(record), -1, userData);
      CommandInfoWriter_DoDescription(record, description.cab, -2, proc, userData);
      continue;
    }
    // The same rows as CommandInfoWriter_DoListSimple gives from level 1, except that the
    // description lines nest by their leading spaces.
    EmitNameLine(record, 1, proc, userData);
    if (ZvCabGetBool(record, "Ignore", false)) proc(record, GetSystemMessage("cmd.list.5.a.2"), 2, userData);
    if (const char* provider = ZvCabGetString(record, "Provider:FullName"))
      proc(record, FormatSystemMessage("cmd.list.5.a.3", {provider}).c_str(), 2, userData);
    proc(record, GetSystemMessage("cmd.list.5.a.4"), 2, userData);
    CommandInfoWriter_DoDescription(record, description.cab, 3, proc, userData);
  }
}

void CommandInfoWriter_DoListSimpleShort(SZvCab* list, ASInt32 level, ASInt32 flags, CommandInfoLineProc proc,
                                         void* userData) {
  const std::vector<SZvCabArrayCab> records = ZvCabArrayCabs(list);
  if (records.empty()) {
    // The one call with a null record, so procedures used with bit 0 set must not read the record
    // unseen.
    if (flags & 1) proc(nullptr, GetSystemMessage("cmd.list.5.a.5"), level, userData);
    return;
  }
  // One step further from zero and always negative: level 1 and level -1 both give -2, level 0
  // gives -1. The name rows keep the level as it was passed.
  const ASInt32 collapsed = -((level < 0 ? -level : level) + 1);
  for (const SZvCabArrayCab& item : records) {
    SZvCab* record = item.cab;
    EmitNameLine(record, level, proc, userData);
    OwnedDescription description(record);
    CommandInfoWriter_DoDescriptionSimple(record, description.cab, collapsed, proc, userData);
  }
}

bool CommandInfoWriter_WriteToZvFile(SZvOpenFile* file, SZvCab* list, ASInt32 level) {
  FileWriter writer{file};
  CommandInfoWriter_DoListSimple(list, level, WriteLineProc, &writer);
  return writer.ok;
}

void CommandList_DisplayCommands(SZvCab* list, char* text, std::size_t size) {
  // Without even one byte there is no room for the terminator, so the buffer is left alone.
  if (size == 0) return;
  // An imported sequence stands in the line by where its commands come from.
  const ASAtom imported = ASAtomFromString("ImportedSequence");
  std::string summary;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    SZvCab* record = item.cab;
    if (ZvCabGetBool(record, "Ignore", false)) continue;
    // Tests the text so far and not the position, so ignored records at the start of the list
    // leave no stray separator.
    if (!summary.empty()) summary += GetSystemMessage("common.special.comma.for.list");
    if (ZvCabGetAtom(record, "Command", ASAtomNull) == imported) {
      char brief[kImportedSequenceBriefBytes];
      ImportedSequenceSummary(ZvCabGetCab(record, "Params"), brief, sizeof brief, true);
      summary += brief;
    } else {
      summary += CmdRecGetNameFromCmdRec(record);
    }
  }
  // The summary is built at full length and cut here once, to the size of the caller's buffer.
  UTF8CopyTerm(text, size, summary.c_str());
}
