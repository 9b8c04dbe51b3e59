// The create-sample command: its manager, callbacks, dialog and describer
// (see CreateSample.h). The pages themselves are written by the shell's
// sample-document generator.
#include "imposition/CreateSample.h"

#include <cmath>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "pdf/Units.h"
#include "shell/ExportedPageSize.h"
#include "shell/PageSizePicker.h"
#include "shell/SampleDocument.h"

namespace {

// Creates a new document of sample pages from a page count and a page size.
// NewCmdMgrForCreateTestFile ties together the defaults, dialog, describer, parameter check and
// run callbacks, which all work on the same parameter cabinet. At the run, CreateTestCallBackStart
// hands that cabinet to CreateTestFileFromCab, which settles the size and calls the page
// generator. The "UseSize" atom is read through SizeIndex and the size table wherever the size
// matters, and the "Page" entry counts only when that atom is "Custom".
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr short kCustomId = 16;
constexpr short kPickerId = 20;

// One choice of size: the atom stored in "UseSize", the size in points and the message key of its
// label, which the radio and the describer share.
struct SSampleSize {
  const char* atom;
  double width, height;
  const char* label;
};

// In the order of their values ("Custom" has no size of its own).
constexpr SSampleSize kSizes[] = {
    {"Letter", 612, 792, "dlg.createtest.5"},
    {"HalfLetter", 396, 612, "dlg.createtest.6"},
    {"A4", 595.2755905511812, 841.8897637795276, "dlg.createtest.8"},
    {"A5", 419.52755905511816, 595.2755905511812, "dlg.createtest.10"},
    {"Custom", 612, 792, "dlg.createtest.11"},
    {"WideLetter", 792, 612, "dlg.createtest.7"},
    {"WideA4", 841.8897637795276, 595.2755905511812, "dlg.createtest.9"},
};
// The position of "Custom" in the table above; the two must be changed together.
constexpr int kCustom = 4;

// The index of "UseSize" in the table; Letter when absent, -1 when unknown.
int SizeIndex(SZvCab* params) {
  // Equal strings give the same atom, so the table can be searched by comparing atoms and not
  // text.
  const ASAtom atom = ZvCabGetAtom(params, "UseSize", ASAtomNull);
  if (atom == ASAtomNull) return 0;
  for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
    if (atom == ASAtomFromString(kSizes[i].atom)) return i;
  return -1;
}

// Points as 16.16 fixed, truncated, saturating at the largest value.
ASFixed ToFixed(double points) {
  const double fixed = points * 65536.0;
  // Written as a negated test so that a value that is not a number also ends here and never
  // reaches the cast. An A4 width of 595.2755905511812 points gives 39011981.1 and is cut to
  // 39011981.
  if (!(fixed < 2147483648.0)) return 0x7FFFFFFF;
  if (fixed <= 0) return 0;
  return static_cast<ASFixed>(fixed);
}

SZvCtlElem* SizeRadio(SZvCtlDialog* d, SZvCtlElem* parent, short id, const char* atom, const char* label,
                      const char* pairLabel, std::uint32_t flags) {
  SZvCtlElem* radio = ZvCtlBuildMessageAtomRadio(d, parent, "UseSize", atom, label, flags, id);
  // Only radios that share a column with another need this. Each is given the other's label too,
  // so both come out equally wide and the second column lines up.
  if (pairLabel != nullptr) {
    // A pair of radios laid out at the width of the wider of their labels.
    SZvCab* items = ZvCabNewInner();
    ZvCtlAddListItemToCab(items, GetSystemMessage(label), ASAtomFromString(atom));
    ZvCtlAddListItemToCab(items, GetSystemMessage(pairLabel), ASAtomNull);
    // The element takes over the list, which is why it is not released here.
    radio->flags |= zvCtlFlag_OwnsItemList;
    ZvCtlElemSetItemList(items, radio);
  }
  return radio;
}

}  // namespace

SZvCab* NewCmdMgrForCreateTestFile() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.sample", "CreateSample");
  // This command belongs to no batch group and has no version of its own.
  ZvCabRemove(manager, "BatchGroup");
  ZvCabRemove(manager, "Version");
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  // The command makes its document from nothing, so no source is to be opened;
  // CreateTestCallBackInitialise sets the same on the running process.
  ZvCabPutAtom(defaults, "Source:SourceType", ASAtomFromString("None"));
  ZvCabPutInt(defaults, "Count", 8);
  ZvCabPutAtom(defaults, "UseSize", ASAtomFromString("Letter"));
  CmdPutCallback(manager, "Control:Initialise", CreateTestCallBackInitialise);
  CmdPutCallback(manager, "Control:Start", CreateTestCallBackStart);
  ZvCabPutBool(manager, "Control:Props:IgnoreInList", true);
  ZvCabPutBool(manager, "Control:Props:UIDoesntNeedAVDoc", true);
  ZvCabPutBool(manager, "Control:Props:NotInLeft", true);
  CmdMgrSetUI(manager, CmdMgrCreateTestUI);
  CmdMgrSetDescriber(manager, CmdMgrCreateTestDescriber);
  CmdMgrSetParamsCheck(manager, CreateTestCheckParams);
  return manager;
}

void CreateTestCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  static constexpr SCmdParamRange kRanges[] = {{"Count", ECmdParamKind::kWhole, 1, 2147483647}};
  CmdCheckParamRanges(params, kRanges, refusals);
  // A page size is demanded only for Custom. The other choices take theirs from the table,
  // whatever "Page" holds.
  if (SizeIndex(params) == kCustom && !ExportedPageSizeExists(params, "Page"))
    CmdRefuseParam(params, "Page", GetSystemMessage("common.err.nopagesize"), refusals);
}

EProcManOutcome CreateTestCallBackInitialise(SZvCab* process, SZvCab*) {
  ZvCabPutAtom(process, "Source:SourceType", ASAtomFromString("None"));
  return kProcManDone;
}

EProcManOutcome CreateTestCallBackStart(SZvCab* process, SZvCab*) {
  // The null says that the new document's handle is not wanted here; only success or failure is
  // turned into an outcome.
  return ProcManOutcome(CreateTestFileFromCab(nullptr, ZvCabGetCab(process, "Params")));
}

// Letter is filled in first and replaced only by a size that is found. An unknown atom, or a
// custom size that cannot be measured, therefore gives 612 by 792.
void CreateTestPageSize(SZvCab* params, double* width, double* height) {
  const int index = SizeIndex(params);
  *width = kSizes[0].width;
  *height = kSizes[0].height;
  if (index == kCustom) {
    // Separate variables keep a failed call from disturbing the Letter size already in the
    // outputs.
    double w = 0, h = 0;
    if (ExportedPageSizeGetBlankSizeWithForcedOrientation(params, "Page", &w, &h)) {
      *width = w;
      *height = h;
    }
  } else if (index >= 0) {
    *width = kSizes[index].width;
    *height = kSizes[index].height;
  }
}

bool CreateTestFileFromCab(PDDoc* doc, SZvCab* params) {
  const ASInt32 count = ZvCabGetInt(params, "Count", 1);
  // A count below 1 (only stored parameters or a script can give one: the
  // dialog takes 1 and more) makes no document, without a message.
  if (count < 1) {
    // The handle is cleared so that a caller who asked for the document does not go on with an old
    // one.
    if (doc != nullptr) *doc = nullptr;
    return false;
  }
  double width = 0, height = 0;
  CreateTestPageSize(params, &width, &height);
  // The size is first cut to 16.16 fixed and then rounded as a page dimension, so the generator
  // gets the rounded size and not the table's exact one.
  const ASFixed w = AcroRoundPageDim(ToFixed(width));
  const ASFixed h = AcroRoundPageDim(ToFixed(height));
  return CreateTestFile(w, h, count, true, doc, true, false);
}

int CreateTestOk(SMacDialogInfo* window, int, int, void*) {
  if (MacCocoaDialogItemIsChecked(window, kCustomId)) {
    ZvCabPtr values(ZvCabNewInner());
    // The controls are exported into a temporary cabinet, so the command's parameters stay
    // untouched if the size is refused.
    ZvCtlAdvanceExport(window, values.get(), 0x1);
    if (!ExportedPageSizeExists(values.get(), "Page")) {
      ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      return zvCtlCbStop;
    }
  }
  return zvCtlCbVerifyStoreEnd;
}

// The caller owns the dialog returned. Until the release at the end a holder keeps it, so a
// failure while building does not leak it.
SZvCtlDialog* CreateTestDialog() {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.createtest.title"), 0));
  SZvCtlDialog* d = dialog.get();
  SZvCtlElem* count = nullptr;
  ZvCtlStock_PromptPageCount(d, 0, nullptr, GetSystemMessage("dlg.createtest.2"), "Count", 1, 2147483647, &count);
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.createtest.4"), nullptr);
  // Letter and A4 name each other's labels, as do their wide forms, so the two rows of three
  // radios line up in columns.
  SizeRadio(d, group, 10, "Letter", "dlg.createtest.5", "dlg.createtest.8", zvCtlFlag_Initially | zvCtlFlag_SameRow);
  SizeRadio(d, group, 11, "WideLetter", "dlg.createtest.7", "dlg.createtest.9", 0);
  SizeRadio(d, group, 12, "HalfLetter", "dlg.createtest.6", nullptr, 0);
  SizeRadio(d, group, 13, "A4", "dlg.createtest.8", "dlg.createtest.5", zvCtlFlag_SameRow);
  SizeRadio(d, group, 14, "WideA4", "dlg.createtest.9", "dlg.createtest.7", 0);
  SizeRadio(d, group, 15, "A5", "dlg.createtest.10", nullptr, 0);
  SZvCtlElem* custom = SizeRadio(d, group, kCustomId, "Custom", "dlg.createtest.11", nullptr, zvCtlFlag_SameRow);
  SZvCtlElem* picker = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  ZvCtlElemFromPageSizeCollection(d, 0, picker, kPickerBlankWithOrientation, kPickerId, "Page", nullptr, nullptr);
  // The size list can be used only while Custom is chosen, the same case in which CreateTestOk
  // asks for a size.
  ZvCtlSetActionEnabledIfCheckedElem(custom, picker);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, CreateTestOk, nullptr);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
  ZvCtlDialogSuggestSize(d, 450, 300);
  CmdDialogCheckParams(d, ASAtomFromString("CreateSample"), true);
  return dialog.release();
}

ASBool CmdMgrCreateTestUI(SZvCab*, SZvCab* params) {
  ZvCtlDialogPtr dialog(CreateTestDialog());
  // Declared after the dialog and so destroyed before it, as the data refers to the dialog.
  ZvCtlDataPtr dataHolder(ZvCtlCreateData(dialog.get()));
  SZvCtlData* data = dataHolder.get();
  ZvCtlDataSetExportCab(data, params, nullptr);
  // Any way of closing other than OK counts as cancelling.
  return ZvCtlPlatformTestModal(data, nullptr) == kOkId;
}

// Returns a new cabinet with two numbered lines: 0 for the page count and 1 for the page size.
SZvCab* CmdMgrCreateTestDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  ZvCabPutStringCopyNumKey(lines, 0,
                           FormatSystemMessage("common.desc.numpages", {ZvCabGetInt(params, "Count", 8)}).c_str());
  std::string line = GetSystemMessage("common.desc.pagesize");
  const int index = SizeIndex(params);
  if (index == kCustom) {
    char text[1000];
    ExportedPageSizeFormat(params, "Page", true, text, sizeof text);
    line += text;
  } else {
    // An unknown atom has the index -1 and is described with the Custom label, so the table is not
    // read outside its bounds.
    line += GetSystemMessage(kSizes[index < 0 ? kCustom : index].label);
  }
  // The labels are also used on radios, where an ampersand marks the shortcut letter. The first
  // one is dropped, as the description is plain text.
  const std::size_t amp = line.find('&');
  if (amp != std::string::npos) line.erase(amp, 1);
  ZvCabPutStringCopyNumKey(lines, 1, line.c_str());
  return lines;
}
