// The category and sequence choosers: see SequenceChoosers.h.
#include "sequences/SequenceChoosers.h"

#include <string>

#include "commands/VFMemory.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"
#include "sequences/SequencesElements.h"

namespace {

// Builds a modal dialog around the shared category and sequence elements and runs it until OK
// finds a usable choice or the user cancels. Both public functions pass an SChoice to RunChooser,
// which hands it to the OK button as callback data; OkCallback has ReadChoice fill it from the
// dialog's values. The result reaches the caller only after OK, so cancelling leaves the out
// parameters untouched.
constexpr int kOkId = 1;
constexpr int kSequencesPicture = 141;

struct SChoice {
  bool withSequence;
  ASAtom category;
  std::string sequence;
};

// The chosen category's key and sequence's name, read from the dialog.
bool ReadChoice(SMacDialogInfo* window, SChoice* choice) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  const ASAtom listKey = ZvCabGetAtom(values.get(), "ImportCategory", kVFNoCategory);
  // The keys for adding a category and for no match are refused like an unset key, and so is a key
  // whose category has no caption.
  if (listKey == kVFNoCategory || listKey == ASAtomFromString(kVFAddNewCategoryKey) ||
      listKey == ASAtomFromString(kVFNoMatchKey) || VFMemoryCategoryCaption(listKey).empty())
    return false;
  // Set even when the sequence check below fails; the callers read the choice only after OK, when
  // both checks have passed.
  choice->category = listKey;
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
  // The choice lives on the stack of the public function. The pointer stays valid because the
  // dialog is modal and ends before RunChooser returns.
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, OkCallback, choice);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 350, 200);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr) == kOkId;
}

}  // namespace

bool ChooseCategoryAndSequence(const char* title, const char* text, ASAtom* category, std::string* sequence) {
  // Static, so that the values exported by one run are there for the next. The category chooser
  // has a cabinet of its own, so neither overwrites the other's last choice.
  static SZvCab* values = ZvCabNewInner();
  SChoice choice{true, kVFNoCategory, {}};
  if (!RunChooser(title, text, &choice, values)) return false;
  if (category != nullptr) *category = choice.category;
  if (sequence != nullptr) *sequence = choice.sequence;
  return true;
}

bool ChooseSequenceCategory(const char* title, const char* text, ASAtom* category) {
  static SZvCab* values = ZvCabNewInner();
  SChoice choice{false, kVFNoCategory, {}};
  if (!RunChooser(title, text, &choice, values)) return false;
  if (category != nullptr) *category = choice.category;
  return true;
}
