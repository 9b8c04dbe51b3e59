// The category and sequence choosers: see SequenceChoosers.h.
#include "sequences/SequenceChoosers.h"

#include <string>

#include "commands/VFMemory.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"
#include "sequences/SequencesElements.h"

namespace {

constexpr int kOkId = 1;
constexpr int kSequencesPicture = 141;
constexpr std::size_t kNameBytes = 1000;

struct SChoice {
  bool withSequence;
  std::string category;
  std::string sequence;
};

// The chosen category's name and sequence (texts), read from the dialog.
bool ReadChoice(SMacDialogInfo* window, SChoice* choice) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  const ASAtom listKey = ZvCabGetAtom(values.get(), "ImportCategory", kVFNoCategory);
  char name[kNameBytes] = "";
  if (listKey == kVFNoCategory || listKey == ASAtomFromString(kVFAddNewCategoryKey) ||
      listKey == ASAtomFromString(kVFNoMatchKey) || !GetAdvanceCategoryNameFromKey(listKey, name, sizeof name))
    return false;
  choice->category = name;
  if (!choice->withSequence) return true;
  const char* sequence = ZvCabGetString(values.get(), "ImportName");
  if (sequence == nullptr || *sequence == '\0') return false;
  choice->sequence = sequence;
  return true;
}

int OkCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* choice = static_cast<SChoice*>(userData);
  if (ReadChoice(window, choice)) return zvCtlCbVerifyStoreEnd;
  ErrMessageUTF8(GetSystemMessage(choice->withSequence ? "hf.err.choose.sequence" : "hf.err.choose.category"));
  return zvCtlCbStop;
}

bool RunChooser(const char* title, const char* text, SChoice* choice, SZvCab* values) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "", 0));
  SZvCtlDialog* d = dialog.get();
  if (text != nullptr) {
    ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, text, nullptr);
  }
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.24"), nullptr);
  SSequencesElementInfo* group = NewSequencesElementInfo(d, nullptr, nullptr, "ImportCategory", "ImportName", true,
                                                         GetSystemMessage("uivf.seq.defaultcategory"));
  const std::uint32_t bits = choice->withSequence ? kSeqElemCategory | kSeqElemSequence | kSeqElemStats | kSeqElemSearch
                                                  : kSeqElemCategory | kSeqElemSearch;
  SequencesDialogElements(d, box, bits, group);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, OkCallback, choice);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 350, 200);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr) == kOkId;
}

void CopyOut(const std::string& text, char* buffer, std::size_t size) {
  if (buffer != nullptr && size > 0) UTF8CopyTerm(buffer, size, text.c_str());
}

}  // namespace

bool ChooseCategoryAndSequence(const char* title, const char* text, char* category, std::size_t categorySize,
                               char* sequence, std::size_t sequenceSize) {
  static SZvCab* values = ZvCabNewInner();
  SChoice choice{true, {}, {}};
  if (!RunChooser(title, text, &choice, values)) return false;
  CopyOut(choice.category, category, categorySize);
  CopyOut(choice.sequence, sequence, sequenceSize);
  return true;
}

bool ChooseSequenceCategory(const char* title, const char* text, char* category, std::size_t categorySize) {
  static SZvCab* values = ZvCabNewInner();
  SChoice choice{false, {}, {}};
  if (!RunChooser(title, text, &choice, values)) return false;
  CopyOut(choice.category, category, categorySize);
  return true;
}
