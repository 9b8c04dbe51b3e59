// The define-bleeds command (see DefineBleeds.h). One modeless dialog exists
// at a time; everything runs on the host's main thread, so the module state
// needs no lock.
#include "marking/DefineBleeds.h"

#include <cstring>
#include <memory>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "commands/PalettePlace.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "core/text/TextFormat.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/PageViewOutlines.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostException.h"
#include "imposition/DialogValues.h"
#include "imposition/ManualImpositionOverlay.h"
#include "marking/BleedRequests.h"
#include "marking/PageToolsDialogParts.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/pdfx/PdfX.h"
#include "shell/DescriberPhrases.h"
#include "shell/ImpCommands.h"

using namespace prep;

namespace {

constexpr short kOkId = 1, kCloseId = 2, kApplyId = 10, kOneMarginId = 20, kFourMarginsId = 21, kOutsideId = 30;
constexpr int kBleedIcon = 144;
constexpr short kSideInputWidth = 90, kPairGap = 16;
constexpr ASUns32 kIdlePeriod = 10;
// The host's notification after a page view was drawn (procedure: view, client data).
constexpr NSelector kPageViewDidDrawNSEL = 13;
constexpr char kDefineBleedModelessClass[] = "DefineBleedModelessClass";

SMacDialogInfo* gOpenDialog = nullptr;
bool gSuppressDrawing = false;
bool gIdleRegistered = false;
bool gRedrawPending = false;

void RegisterDrawingOnce() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  AVAppRegisterNotification(kPageViewDidDrawNSEL, ASAtomFromString("VELM_VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&AVPageViewDraw_DrawBleedPosition), nullptr);
}

// Shows the panes the chosen request uses: one margin for the fixed
// requests, four for "Margin", neither (nor "Outside") for the others.
int RequestChanged(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const EBleedRequest request = BleedRequestFromParams(values.get());
  const bool one = request == kBleedRequestFixed || request == kBleedRequestFixedNotFold;
  const bool four = request == kBleedRequestMargin;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlShowOrHideElemById(window, data, kOneMarginId, one);
  ZvCtlShowOrHideElemById(window, data, kFourMarginsId, four);
  ZvCtlShowOrHideElemById(window, data, kOutsideId, one || four);
  return 0;
}

int InitialiseModeless(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  gOpenDialog = window;
  BleedEverywhere(false);
  RequestChanged(window, controlId, trigger, userData);
  DialogTraceRequestInitialfocus(window, kApplyId);
  return 0;
}

int DestroyModeless(SMacDialogInfo* window, int, int, void*) {
  VFCommandPaletteKeepPlace(ASAtomFromString("DefineBleed"), window);
  if (gOpenDialog == window) gOpenDialog = nullptr;
  BleedEverywhere(true);
  return 0;
}

int ApplyModeless(SMacDialogInfo* window, int, int, void*) {
  if (ZvCtlVerifyElements(window, ZvCtlDataForDialog(window)) == 0) return zvCtlCbStop;
  ZvCabPtr values(ZvCabDup(DialogCurrentValues(window).get()));
  gSuppressDrawing = false;
  try {
    ZvCabPutBool(values.get(), "NewDoc", false);
    ZvCabPtr run(ZvCabDup(values.get()));
    SZvCab* result = nullptr;
    const bool ran = ExecuteVFCommand(ASAtomFromString("DefineBleed"), false, false, true, run.get(), false, true,
                                      false, &result, nullptr, "Velm:ModelessClick") == 1;
    ZvCabDestroy(result);
    // A stopped run (it said why) is neither remembered nor counted as done.
    if (!ran) return zvCtlCbStop;
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
    RegisterSuccessfulModelessCommand(kImpBleeds);
    ZvCtlStorePosToAltCab(window, ZvCtlDataForDialog(window), values.get());
    MergeAndStoreVFCommandParams(ASAtomFromString("DefineBleed"), values.get());
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uimask.task.applytape"), e.code());
  }
  return zvCtlCbStop;
}

int CloseModeless(SMacDialogInfo* window, int, int, void*) {
  // The values go into the dialog's own cabinet only: the command's last
  // parameters are what an Apply ran with.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlStoreElementsToCab(window, data, false);
  ZvCtlTerminateDialog(window, data, kCloseId);
  return zvCtlCbStop;
}

// One side's margin: its label and its input, side by side (flags: the
// pair's own, such as zvCtlFlag_SameRow for the first pair of a row).
SZvCtlElem* SideMargin(SZvCtlDialog* d, SZvCtlElem* parent, const char* labelKey, const char* key,
                       std::uint32_t flags) {
  SZvCtlElem* pair = ZvCtlAddNewElement(d, zvCtlLayoutGroup, flags, -1, "", parent);
  ZvCtlBuildMessageText(d, pair, labelKey, zvCtlFlag_SameRow);
  // Narrower than a lone input, so that two pairs fit the dialog's width.
  ZvCtlForceElementSize(kSideInputWidth, 0, ZvCtlStock_NonNegativePageUnitInput(d, 0, pair, -1, key));
  // Room between the two pairs of a row.
  if (flags & zvCtlFlag_SameRow)
    ZvCtlForceElementSize(kPairGap, 0, ZvCtlAddNewElement(d, zvCtlSpacer, zvCtlFlag_SameRow, -1, "", parent));
  return pair;
}

// A margin page's row: "Bleed by (points):", a spacer and what follows on
// the same row (the one input, or the four sides). Answers the row.
SZvCtlElem* BleedByRow(SZvCtlDialog* d, SZvCtlElem* page) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", page);
  ZvCtlBuildText(d, row, FormatSystemMessage("uiimp.bld.bleedby", {PageSizeUnitLongString2(CurrentUnits())}).c_str(),
                 zvCtlFlag_SameRow);
  ZvCtlAddNewElement(d, zvCtlSpacer, zvCtlFlag_SameRow, -1, "", row);
  return row;
}

void AppendMarginLine(SZvCab* lines, const char* key, std::initializer_list<SFormatArg> args, SZvCab* params) {
  Line(lines, FormatSystemMessage(key, args));
  Line(lines, FormatSystemMessage("uivf.bld.desc.10", {YesNoDescription(ZvCabGetBool(params, "Outside", false))}));
}

}  // namespace

SZvCab* NewCmdMgrForDefineBleed() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.bleeds", "DefineBleed");
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  ZvCabPutAtom(defaults, "Request", ASAtomFromString("Fixed"));
  for (const char* key : {"Margin", "LMgn", "RMgn", "TMgn", "BMgn"}) ZvCabPutDouble(defaults, key, 0.0);
  ZvCabPutAtom(defaults, "Source:Range:RangeType", ASAtomFromString("AllDoc"));
  DefineBleedProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrDefineBleedUI);
  CmdMgrSetDescriber(manager, CmdMgrDefineBleedDescriber);
  CmdMgrSetParamsCheck(manager, DefineBleedCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  RegisterDrawingOnce();
  return manager;
}

void DefineBleedCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  const EBleedRequest request = BleedRequestFromParams(params);
  // Margins are lengths of 0 or more: a negative one would put the bleed box
  // inside the trim box, or the trim box outside the medium.
  if (request == kBleedRequestFixed || request == kBleedRequestFixedNotFold)
    CmdCheckParamRange(params, "Margin", ECmdParamKind::kLength, 0, kCmdMaxLength, refusals);
  if (request == kBleedRequestMargin)
    for (const char* key : {"LMgn", "RMgn", "TMgn", "BMgn"})
      CmdCheckParamRange(params, key, ECmdParamKind::kLength, 0, kCmdMaxLength, refusals);
  if (!refusals->empty()) return;
  // A bleed inside the page area must leave a trimmed page on every page changed.
  CmdForEachPageOfRange(params, doc, [&](ASInt32 index) {
    PDPagePtr page(ZvPDDocAcquirePage(doc, index));
    double side = 0, sum = 0;
    const std::string key = BleedMarginsLeaveNoPage(page.get(), params, &side, &sum);
    if (key.empty()) return true;
    CmdRefuseParam(params, key, FormatSystemMessage("cmdcheck.bleed.noroom", {index + 1, side, sum}), refusals);
    return false;
  });
}

void DefineBleedProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:CheckSource", VFCommandCheckSource);
  CmdPutCallback(manager, "Control:PerPage", DefineBleedCallbackPerPage);
}

EProcManOutcome DefineBleedCallbackPerPage(SZvCab* process, SZvCab* argument) {
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  if (page == nullptr) return kProcManStopped;
  ApplyBleedRequestToPDPage(page, ZvCabGetCab(process, "Params"), true);
  if (gPDFXMode == 1) PDFXImpositionPageSetting(page);
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

SZvCtlDialog* DefineBleedDialog(bool modal) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.bleed1.title"),
                                   modal ? 0
                                         : zvCtlDialogFlag_DestroyDataOnClose | zvCtlDialogFlag_DestroyDialogOnClose |
                                               zvCtlDialogFlag_DestroyExportCabOnClose);
  if (!modal) d->modelessClassName = kDefineBleedModelessClass;
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kBleedIcon, nullptr);
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.bleed1.1");
  if (!modal) {
    ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, InitialiseModeless, nullptr);
    ZvCtlSetActionCallback(intro, zvCtlTrigClosing, DestroyModeless, nullptr);
  } else {
    ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, RequestChanged, nullptr);
  }
  static constexpr std::pair<const char*, const char*> kRadios[] = {{"Fixed", "dlg.bleed1.2"},
                                                                    {"FixedNotFold", "dlg.bleed1.3"},
                                                                    {"Margin", "dlg.bleed1.4"},
                                                                    {"CropAndMedia", "dlg.bleed1.5"},
                                                                    {"Remove", "dlg.bleed1.6"}};
  for (const auto& [atom, label] : kRadios) {
    SZvCtlElem* radio = ZvCtlBuildMessageAtomRadio(d, nullptr, "Request", atom, label,
                                                   std::strcmp(atom, "Fixed") == 0 ? zvCtlFlag_Initially : 0);
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, RequestChanged, nullptr);
  }
  // The two margin pages share one place, as tall as the taller: the four
  // sides go in two rows (left and right, top and bottom) beside the label,
  // so that the one-margin page leaves little room below it.
  SZvCtlElem* one = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kOneMarginId, "", nullptr);
  ZvCtlStock_NonNegativePageUnitInput(d, 0, BleedByRow(d, one), -1, "Margin");
  SZvCtlElem* four = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kFourMarginsId, "", nullptr);
  SZvCtlElem* sides = ZvCtlBuildMessageGroupBox(d, BleedByRow(d, four), "");
  // The labels take one width, so that the inputs line up in two columns.
  LineUpRowLabels({SideMargin(d, sides, "common.edge.left", "LMgn", zvCtlFlag_SameRow),
                   SideMargin(d, sides, "common.edge.right", "RMgn", 0),
                   SideMargin(d, sides, "common.edge.top", "TMgn", zvCtlFlag_SameRow),
                   SideMargin(d, sides, "common.edge.bottom", "BMgn", 0)});
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageCheckBox(d, nullptr, "Outside", "dlg.bleed1.12", 0, kOutsideId);
  ZvCtlStock_PageScope2(d, 0, nullptr, nullptr, 0, nullptr, nullptr);
  if (modal) {
    ZvCtlStock_OkButton(d);
    ZvCtlStock_CancelButton(d);
  } else {
    // Apply verifies and stores without closing (Return presses it); Close
    // closes with 2 (Escape presses it).
    const std::uint32_t applyFlags =
        zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose;
    SZvCtlElem* apply =
        ZvCtlAddNewElement(d, zvCtlPushButton, applyFlags, kApplyId, GetSystemMessage("common.button.apply"), nullptr);
    ZvCtlSetActionCallback(apply, zvCtlTrigClick, ApplyModeless, nullptr);
    SZvCtlElem* close = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, kCloseId,
                                           GetSystemMessage("common.button.cancel"), nullptr);
    ZvCtlSetActionCallback(close, zvCtlTrigClick, CloseModeless, nullptr);
  }
  ZvCtlDialogSuggestSize(d, 410, 0);
  CmdDialogCheckParams(d, ASAtomFromString("DefineBleed"), true);
  return d;
}

void OpenDefineBleedDialogBox(SZvCab* params) {
  if (gOpenDialog != nullptr) {
    // One dialog at a time: asked again, the open one comes to the front.
    ZvCtlGetPlatform().WindowToFront(gOpenDialog);
    return;
  }
  SZvCtlData* data = ZvCtlCreateData(DefineBleedDialog(false));
  SZvCab* values = params != nullptr ? ZvCabDup(params) : ZvCabNewInner();
  ZvCabRemove(values, ".PlayControl");
  ZvCabPutBool(data->runCab, "Interactive", true);
  VFCommandPaletteSetExportCab(data, values);
  ZvCtlPlatformTestModeless(data, nullptr);
}

ASBool CmdMgrDefineBleedUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  const char* caller =
      ZvCabGetString(static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab)), "Caller");
  if (interactive && caller != nullptr &&
      (std::strcmp(caller, "Velm:DirectUI") == 0 || std::strcmp(caller, "Velm:ModelessClick") == 0)) {
    OpenDefineBleedDialogBox(params);
    return false;
  }
  ZvCtlDialogPtr dialog(DefineBleedDialog(true));
  return DialogRunModal(dialog.get(), params, interactive) == kOkId;
}

SZvCab* CmdMgrDefineBleedDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  DescribeRange(lines, params);
  const double margin = ZvCabGetDouble(params, "Margin", 0.0);
  switch (BleedRequestFromParams(params)) {
    case kBleedRequestFixed: AppendMarginLine(lines, "uivf.bld.desc.1", {margin}, params); break;
    case kBleedRequestFixedNotFold: AppendMarginLine(lines, "uivf.bld.desc.2", {margin}, params); break;
    case kBleedRequestMargin:
      AppendMarginLine(lines, "uivf.bld.desc.3",
                       {ZvCabGetDouble(params, "LMgn", 0.0), ZvCabGetDouble(params, "RMgn", 0.0),
                        ZvCabGetDouble(params, "TMgn", 0.0), ZvCabGetDouble(params, "BMgn", 0.0)},
                       params);
      break;
    case kBleedRequestCropAndMedia: Line(lines, GetSystemMessage("uivf.bld.desc.4")); break;
    case kBleedRequestRemove: Line(lines, GetSystemMessage("uivf.bld.desc.5")); break;
    default: break;  // the crop requests describe their range only
  }
  return lines;
}

// ---- Bleed outlines

bool DefineBleedDialogIsOpen() { return gOpenDialog != nullptr; }
bool BleedRedrawPending() { return gRedrawPending; }

void BleedEverywhere(bool) {
  // Outlines are drawn by the page-view drawing procedure and removed by a
  // redraw, so both ways ask the idle procedure for one redraw of everything.
  // Every host the plug-in loads into draws overlays that way.
  if (!UIVFMan3_AlwaysCleanDrawOverlay()) return;
  if (!gIdleRegistered) {
    gIdleRegistered = true;
    AVAppRegisterIdleProc(UIVFBld_IdleProc, nullptr, kIdlePeriod);
  }
  gRedrawPending = true;
}

void UIVFBld_IdleProc(void*) {
  if (!gRedrawPending) return;
  gRedrawPending = false;
  RedrawAllVisiblePagesInAllDocs();
}

void BleedInvertArea(AVPageView view, bool remove) {
  AVDoc doc = AVPageViewGetAVDoc(view);
  if (doc == nullptr) return;
  PDPagePtr page(ZvPDDocAcquirePage(AVDocGetPDDoc(doc), AVPageViewGetPageNum(view)));
  if (!PageHasBleeds(page.get())) return;
  if (remove && MustRedrawToRemoveInvert()) {
    gSuppressDrawing = true;
    AVPageViewRedrawAllVisiblePages(view);
    return;
  }
  try {
    ASFixedRect trim{}, bleed{};
    GetPageRect(page.get(), &trim, kSizeTrimBox);
    GetPageRect(page.get(), &bleed, kSizeBleedBox);
    if (std::memcmp(&trim, &bleed, sizeof trim) != 0) {
      for (const ASFixedRect* box : {&bleed, &trim}) {
        AVDevRect device{};
        AVPageViewRectToDevice(view, box, &device);
        AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, box, &device, kOutlineOpDraw, "Bleed");
      }
    }
  } catch (const HostException&) {
    // A page whose boxes cannot be read gets no outline.
  }
  gSuppressDrawing = false;
}

void AVPageViewDraw_DrawBleedPosition(AVPageView view, void*) {
  if (gSuppressDrawing || gOpenDialog == nullptr || AVAppGetActiveDoc() == nullptr) return;
  BleedInvertArea(view, false);
}
