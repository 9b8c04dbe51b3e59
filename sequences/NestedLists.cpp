// The nested lists of composite commands: see NestedLists.h.
#include "sequences/NestedLists.h"

#include <cstdlib>

#include "commands/CmdListDescribe.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/text/Utf8.h"

namespace {

// Lines of the description are at most this long (the terminator included).
constexpr std::size_t kDescriberLineBytes = 2000;

void ShortListLine(SZvCab*, const char* text, ASInt32 level, void* user) {
  DescriberAppendLine(static_cast<SZvCab*>(user), text, level);
}

}  // namespace

ZvCabPtr NewNestedPlayControl(SZvCab* params, bool batch) {
  auto* caller = static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab));
  // The copy starts empty when the params hold no play control, so the settings below are written
  // the same way in both cases.
  ZvCabPtr copy(caller ? ZvCabDup(caller) : ZvCabNewInner());
  ZvCabPutBool(copy.get(), "Interactive", false);
  ZvCabRemove(copy.get(), "UseActiveAVDoc");
  if (batch) ZvCabPutAtom(copy.get(), "OverrideUI", ASAtomFromString(CmdUIModeName(kCmdUIBatch)));
  return copy;
}

std::string CutUtf8(const std::string& text, std::size_t limit) {
  // The zero case returns early because limit - 1 would wrap round to the largest size and cut
  // nothing.
  if (limit == 0) return {};
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), limit - 1));
}

void DescriberAppendLine(SZvCab* lines, const char* text, int indent) {
  // A negative level indents like a positive one: -3 and 3 both give three spaces. The spaces
  // count towards the line's byte limit, because the cut below is made on the finished line.
  std::string line(static_cast<std::size_t>(std::abs(indent)), ' ');
  line += text ? text : "";
  ZvCabPutStringCopyNumKey(lines, ZvCabArrayAppendIndex(lines), CutUtf8(line, kDescriberLineBytes).c_str());
}

void DescriberAppendShortList(SZvCab* lines, SZvCab* list) {
  ZvCabPtr empty;
  if (list == nullptr) {
    empty.reset(ZvCabNewInner());
    CmdItemSetCategory(empty.get(), kCmdCatCommandList);
    list = empty.get();
  }
  CommandInfoWriter_DoListSimpleShort(list, -1, 1, ShortListLine, lines);
}

bool NestedListEmpty(SZvCab* list) {
  if (ZvCabArrayCount(list) == 0) return true;
  return !CommandListCheckSomePlayableElements(list);
}
