// The sequences report: see SequencesReport.h.
#include "sequences/SequencesReport.h"

#include <cstdlib>
#include <string>

#include "commands/CmdListDescribe.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "sequences/SequencesFiles.h"

namespace {

// Builds a text report line by line, with one SReportWriter on the stack carrying the open file,
// the mode and a success flag through the run. SequencesWriteReport either has the item tree
// written or walks the categories, handing the writer to SequenceLine as callback data. A short
// write clears the flag and nothing sets it again, so the loops stop early and the result is
// false.
struct SReportWriter {
  SZvOpenFile* file;
  int mode;
  bool ok = true;
  void Line(const std::string& text) {
    const std::string line = text + "\n";
    if (ZvFileWriteBytes(file, line.data(), line.size()) != line.size()) ok = false;
  }
};

// The data must point to an SReportWriter, as the cast is unchecked. A null name leaves just the
// prefix on the line.
bool SequenceLine(ASAtom, const char* name, SZvCab* list, void* data) {
  auto* writer = static_cast<SReportWriter*>(data);
  writer->Line(std::string(GetSystemMessage("uivf.seq.rpt.30")) + (name ? name : ""));
  if (writer->mode == kSequencesReportCommands && list != nullptr &&
      !CommandInfoWriter_WriteToZvFile(writer->file, list, 2))
    writer->ok = false;
  return writer->ok;
}

// The files page's tree, one line per item indented by its level.
bool WriteFilesReport(SReportWriter* writer) {
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  ZvCabPtr items(SequencesFilesMakeItemList(library.get(), GetSystemDefaultPageSizeCollection(), nullptr));
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(items.get())) {
    if (!writer->ok) break;
    SZvCab* item = row.cab;
    // The indent ignores the level's sign, and an item without "I" counts as level 1. Level 3 or
    // -3 gives 2 * (3 - 1) = 4 blanks; levels 1 and 0 give none.
    const ASInt32 level = std::abs(ZvCabGetInt(item, "I", 1));
    const char* caption = ZvCabGetString(item, "S");
    writer->Line(std::string(2 * static_cast<std::size_t>(level > 1 ? level - 1 : 0), ' ') + (caption ? caption : ""));
  }
  return writer->ok;
}

}  // namespace

bool SequencesWriteReport(SZvOpenFile* file, int mode) {
  if (mode == kSequencesReportFiles) {
    SReportWriter writer{file, mode};
    return WriteFilesReport(&writer);
  }
  // Tested before anything is written, so a refused mode adds nothing to the file.
  if (mode != kSequencesReportNames && mode != kSequencesReportCommands) {
    ErrMessageUTF8("Sorry, can't do this report");
    return false;
  }
  SReportWriter writer{file, mode};
  ZvCabPtr categories(ItemListForCategories(nullptr, nullptr, kCategoryListNoFilter | kCategoryListNoNotices));
  const ASAtom addNew = ASAtomFromString(kVFAddNewCategoryKey);
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(categories.get())) {
    if (!writer.ok) break;
    SZvCab* item = row.cab;
    const ASAtom key = ZvCabGetAtom(item, "E", ASAtomNull);
    if (key == addNew) continue;
    const char* caption = ZvCabGetString(item, "S");
    writer.Line(std::string(GetSystemMessage("uivf.seq.rpt.31")) + (caption ? caption : ""));
    // Only the library store's sequences are listed.
    if (VFCategoryListKeyIsOem(key)) continue;
    ZvCabPtr items(VFMemoryGetItemCollectionCopy(key));
    // A failure inside the callback reaches this writer's flag and ends the loop at its next pass.
    VFMemoryEnumOneCategorySorted(items.get(), key, SequenceLine, &writer);
  }
  return writer.ok;
}
