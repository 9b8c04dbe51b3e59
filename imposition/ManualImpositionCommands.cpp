#include "imposition/ManualImpositionCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/CropMarks.h"
#include "host/api/HostException.h"
#include "engine/ImposeSettings.h"
#include "engine/ImposedRead.h"
#include "engine/JoinPlace.h"
#include "dialogs/DocHelpers.h"
#include "engine/NupSheets.h"
#include "engine/PageMerge.h"
#include "host/api/AVNotifications.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/ManualImpositionPalette.h"
#include "imposition/ManualImpositionPlan.h"
#include "imposition/ManualImpositionRepeat.h"
#include "imposition/ManualImpositionUndo.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ExportedPageSize.h"
#include "shell/InsertPages.h"
#include "shell/Templates.h"

namespace {

constexpr char kAVDocType[] = "ZvAVDoc";
constexpr char kPDDocType[] = "ZvPDDoc";

SZvCab* gState = nullptr;
SZvCab* gCommandLog = nullptr;
PDDoc gCommandLogDoc = nullptr;
bool gSourceInTarget = false;
ASInt32 gSourceInTargetPages = 0;
bool gSomeImposedInThisTarget = false;
const SManualImpositionPaletteHooks* gPalette = nullptr;

struct PageRelease {
  void operator()(PDPage page) const { PDPageRelease(page); }
};
using PagePtr = std::unique_ptr<_t_PDPage, PageRelease>;

struct SFindWindow {
  AVDoc wanted;
  bool found;
};

// A stored window is used only while it is still open.
bool WindowIsOpen(AVDoc doc) {
  if (doc == nullptr) return false;
  SFindWindow find{doc, false};
  AVAppEnumDocs(
      [](AVDoc open, void* data) -> ASBool {
        auto* f = static_cast<SFindWindow*>(data);
        if (open == f->wanted) f->found = true;
        return !f->found;
      },
      &find);
  return find.found;
}

AVDoc StoredWindow(const char* key) {
  if (gState == nullptr) return nullptr;
  auto* doc = static_cast<AVDoc>(ZvCabGetPointerNamedType(gState, key, kAVDocType));
  if (doc != nullptr && !WindowIsOpen(doc)) {
    ZvCabRemove(gState, key);
    return nullptr;
  }
  return doc;
}

PDDoc StoredDocument(const char* key) {
  if (AVDoc window = StoredWindow(key)) return AVDocGetPDDoc(window);
  if (gState == nullptr) return nullptr;
  return static_cast<PDDoc>(ZvCabGetPointerNamedType(gState, key, kPDDocType));
}

void EmptyCommandLog() {
  if (gCommandLog != nullptr) ZvCabMakeEmpty(gCommandLog);
  gCommandLogDoc = nullptr;
}

void SetWindow(const char* key, const char* pageKey, AVDoc doc, bool updatePalette) {
  if (gState == nullptr) return;
  ZvCabRemove(gState, key);
  if (doc != nullptr) {
    ZvCabPutPointerNamedType(gState, key, kAVDocType, doc, nullptr);
    ZvCabPutInt(gState, pageKey, AVPageViewGetPageNum(AVDocGetPageView(doc)) + 1);
  }
  if (updatePalette && gPalette != nullptr) {
    void (*changed)() = std::strcmp(key, ".FromDoc") == 0 ? gPalette->sourceChanged : gPalette->targetChanged;
    if (changed != nullptr) changed();
  }
  EmptyCommandLog();
}


void SetDocument(const char* key, const char* pageKey, PDDoc doc) {
  if (gState == nullptr) return;
  ZvCabRemove(gState, key);
  if (doc != nullptr) ZvCabPutPointerNamedType(gState, key, kPDDocType, doc, nullptr);
  ZvCabPutInt(gState, pageKey, 1);
  EmptyCommandLog();
}

// A window closes: a source or target stored as that window, or as its
// document (the batch form stores documents), is cleared, so that no
// pointer to a closed document stays in the state. Registered when the
// state cabinet is made, so it works also while the palette was never open.
void DocumentClosed(AVDoc window, void*) {
  if (gState == nullptr || window == nullptr) return;
  PDDoc doc = AVDocGetPDDoc(window);
  bool windowCleared = false;
  for (const char* key : {".FromDoc", ".ToDoc"}) {
    const char* pageKey = key[1] == 'F' ? "FromPage" : "ToPage";
    if (ZvCabGetPointerNamedType(gState, key, kAVDocType) == window) {
      if (!windowCleared && gPalette != nullptr && gPalette->storeElements != nullptr) gPalette->storeElements();
      if (key[1] == 'F') ManualImpositionSetSourceAVDoc(nullptr, true);
      else ManualImpositionSetTargetAVDoc(nullptr, true);
      windowCleared = true;
    } else if (doc != nullptr && ZvCabGetPointerNamedType(gState, key, kPDDocType) == doc) {
      SetDocument(key, pageKey, nullptr);
      if (key[1] == 'T') {
        gSomeImposedInThisTarget = false;
        // The batch form's document is gone with its source pages.
        gSourceInTarget = false;
        gSourceInTargetPages = 0;
      }
    }
  }
  if (doc != nullptr && doc == gCommandLogDoc) EmptyCommandLog();
  if (windowCleared && gPalette != nullptr && gPalette->windowClosed != nullptr) gPalette->windowClosed();
}

bool Fail(const char* key) {
  ErrMessageUTF8(GetSystemMessage(key));
  return false;
}

bool FailRange(const char* key, ASInt32 page, ASInt32 count) {
  ErrMessageUTF8(FormatSystemMessage(key, {page, count}).c_str());
  return false;
}

// A copy of the state without what only the palette and this process know
// (windows, screens, group states), as the parameters of a recorded command.
SZvCab* StateParamsCopy() {
  SZvCab* copy = ZvCabDup(gState);
  for (const char* key : {".FromDoc", ".ToDoc", ".WhichScreen", ".ModeChangeParams", ".Active", "E1", "E2", "E3",
                          "E4", "E5", "E6", "E7"})
    ZvCabRemove(copy, key);
  return copy;
}

// One placement (FrontAndBack is two of these).
bool PlaceOne(SZvCab* params, SZvCab* result) {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  PDDoc source = ManualImpositionGetSourcePDDoc();
  const EManualAddMode mode = ManualReadAddMode(params, "AddMode");
  const EManualMirrorMode mirror = ManualReadMirror(params, "DoubleSideMode");
  // A repeat that works on copies of the source pages in front of the target
  // (".OPC" of them) counts sheet sides from behind the copies.
  const ASInt32 copies = ZvCabGetBool(params, ".SourceIsTarget", false)
                             ? std::clamp(ZvCabGetInt(params, ".OPC", 0), 0, kManualMaxPageNumber)
                             : 0;
  // Page numbers may come from stored histories: kept where the arithmetic
  // below cannot overflow (an out-of-range page is refused further down).
  const ASInt32 askedPage = std::clamp(ZvCabGetInt(params, "ToPage", 1), 0, kManualMaxPageNumber + 1);
  const ASInt32 behind = std::min(copies, askedPage);
  ASInt32 toPage = ManualAddModeTargetPage(mode, askedPage - behind) + behind;
  const ASInt32 fromPage = ZvCabGetInt(params, "FromPage", 1);
  SCropMarkDesc desc;
  ResolveCropMarkRequest(&desc, nullptr);

  std::string extra;
  if (const char* group = ZvCabGetStringR(params, ".GroupID")) extra = ManualGroupIdMark(group);
  if (target == nullptr) return Fail("uiimp.6.notarget");
  if (source == nullptr) return Fail("uiimp.6.mustselectsource");
  if (source == target && !gSourceInTarget && !ZvCabGetBool(params, ".SourceIsTarget", false))
    return Fail("uiimp.6.sourceandtargetsame");

  EWhichCorner corner = ManualReadCorner(params, "Corner");
  EWhatRotate rotate = ManualReadRotate(params, "Rotate");
  if (mode == kAddBackOnly) {
    corner = ManualImpositionMirrorCorner(corner, mirror);
    rotate = ManualImpositionMirrorRotate(rotate, mirror);
  }

  if (mode == kAddFrontAndBack) {
    ZvCabPtr front(ZvCabDup(params));
    ZvCabPutAtom(front.get(), "AddMode", ASAtomFromString("FrontOnly"));
    ZvCabPutInt(front.get(), "ToPage", toPage);
    if (!PlaceOne(front.get(), result)) return false;
    const ASInt32 sources = gSourceInTarget ? gSourceInTargetPages : PDDocGetNumPages(source);
    if (fromPage >= sources) return true;
    ZvCabPtr back(ZvCabDup(params));
    ZvCabPutAtom(back.get(), "AddMode", ASAtomFromString("BackOnly"));
    ZvCabPutInt(back.get(), "FromPage", fromPage + 1);
    ZvCabPutInt(back.get(), "ToPage", toPage);
    ZvCabPtr backResult(ZvCabNewInner());
    const bool ok = PlaceOne(back.get(), backResult.get());
    if (result != nullptr) {
      if (ZvCabKnown(backResult.get(), "PageID"))
        ZvCabPutAtom(result, "PageID2", ZvCabGetAtom(backResult.get(), "PageID", ASAtomNull));
      if (const char* time = ZvCabGetStringR(backResult.get(), "VELM_ImposeTime"))
        ZvCabPutStringCopy(result, "VELM_ImposeTime2", time);
    }
    if (ok) ZvCabPutInt(params, "FromPage", fromPage + 2);
    return ok;
  }

  const ASInt32 held = gSourceInTarget ? gSourceInTargetPages : 0;
  const ASInt32 sheets = gSourceInTarget ? PDDocGetNumPages(target) - held : PDDocGetNumPages(target);
  const ASInt32 sources = gSourceInTarget ? held : PDDocGetNumPages(source);
  if (toPage < 1 || toPage > sheets) return FailRange("uiimp.6.range.target", toPage, sheets);
  if (fromPage < 1 || fromPage > sources) return FailRange("uiimp.6.range.source", fromPage, sources);
  if (!ZvCabGetBool(params, ".InRepeat", false) && ImpositionBleedModeCheck(source, nullptr, params) == 0)
    return false;
  const bool crop = ZvCabGetBool(params, "Crop", false);
  if (crop) FillCropMarkDescFromCab(&desc, params);
  {
    PerImpositionPrefsRestorer restore{PerImpositionPrefsStart(params)};
    const double scale = ZvCabGetDouble(params, "Scale", 1.0);
    AddPageToImposition(source, fromPage - 1, target, toPage - 1 + held, corner, rotate,
                        ManualPointsToFixed(ZvCabGetDouble(params, "XOff", 0.0)),
                        ManualPointsToFixed(ZvCabGetDouble(params, "YOff", 0.0)), scale, scale, crop, &desc,
                        extra.empty() ? nullptr : extra.c_str(), result);
    if (crop && ZvCabGetBool(params, "SmartCrop", false)) {
      PagePtr sheet(ZvPDDocAcquirePage(target, toPage - 1 + held));
      StripAndAddSmartCropMarks(sheet.get(), &desc);
    }
  }
  ZvCabPutInt(params, "FromPage", fromPage + 1);
  return true;
}

void ManualImpositionAddCallbackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  const char* ui = ZvCabGetStringR(params, ".UIMode");
  if (ui != nullptr && std::strcmp(ui, "Batch") == 0 &&
      (ManualImpositionGetSourceAVDoc() != nullptr || ProcManGetSourcePDDoc(process) != ManualImpositionGetSourcePDDoc())) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.notarget"));
    ProcManMarkCancelProcess(process, nullptr);
    return;
  }
  ProcManSetTargetPDDocKludge(process, ManualImpositionGetTargetPDDoc());
  ManualImpositionSetActiveFlag(true);
  ZvCabPtr result(ZvCabNewInner());
  const bool ok = DoManualImpositionFromCab(params, result.get());
  gSomeImposedInThisTarget = true;
  if (ok) ZvCabPutCab(process, "Result", result.release());
  else ProcManMarkCancelProcess(process, nullptr);
}

void CancelWith(SZvCab* process, const char* key) {
  ErrMessageUTF8(GetSystemMessage(key));
  ProcManMarkCancelProcess(process, nullptr);
}

// A Start replayed as Batch: the sheets go at the end of the source document
// itself, whose first N pages stay the source pages until the batch ends.
void BatchStart(SZvCab* process, SZvCab* params) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr) return CancelWith(process, "common.err.noopendocument");
  if (!ZvCabGetBool(params, "NewTarget", true)) return CancelWith(process, "uiimp.6.err.cantautomate");
  STemplateInfo info{};
  if (!ExportedPageSizeFillTemplateInfo(params, "Size", &info, true))
    return CancelWith(process, "common.err.nopagesize");
  const ASInt32 sheets = ManualImpositionNewTargetSheets(params);
  if (ManualImpositionGetSourceAVDoc() != nullptr) ManualImpositionSetSourceAVDoc(nullptr, true);
  if (ManualImpositionGetTargetAVDoc() != nullptr) ManualImpositionSetTargetAVDoc(nullptr, true);
  gSourceInTargetPages = PDDocGetNumPages(doc);
  gSourceInTarget = true;
  ManualImpositionSetSourcePDDoc(doc);
  ManualImpositionSetTargetPDDoc(doc);
  StampPageRange(doc, 0, gSourceInTargetPages, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false);
  ASInt32 first = 0;
  InsertTemplatePages(nullptr, doc, &info, 0, kInsertAtEnd, sheets, 0, false, false, &first, 0);
}

// A Start replayed with a user present (".UIMode" None or Full): the window
// in front becomes the source and a new document of blank sheets the target,
// whose history starts from the source's; the process's history record goes
// into the new document ("NewDoc").
void SemiBatchStartManualImposition(SZvCab* process, SZvCab* params) {
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return CancelWith(process, "common.err.noopendocument");
  if (!ZvCabGetBool(params, "NewTarget", true)) return CancelWith(process, "uiimp.6.err.cantautomate");
  STemplateInfo info{};
  if (!ExportedPageSizeFillTemplateInfo(params, "Size", &info, true))
    return CancelWith(process, "common.err.nopagesize");
  ManualImpositionSetSourceAVDoc(front, true);
  AVDoc target = ManualImpositionMakeNewTarget(&info, ManualImpositionNewTargetSheets(params));
  if (target == nullptr) {
    ProcManMarkCancelProcess(process, nullptr);
    return;
  }
  ManualImpositionSetTargetAVDoc(target, true);
  PDDoc targetDoc = AVDocGetPDDoc(target);
  PDDocRemoveCommandList(targetDoc);
  PDDocAppendCommandList(AVDocGetPDDoc(front), targetDoc, CommandListStoreWithoutAttachment());
  ZvCabPutBool(params, "NewDoc", true);
}

void ManualImpositionStartCallbackStart(SZvCab* process, SZvCab*) {
  ManualImpositionSetActiveFlag(true);
  SZvCab* params = ZvCabGetCab(process, "Params");
  const char* ui = ZvCabGetStringR(params, ".UIMode");
  if (ui != nullptr && std::strcmp(ui, "Batch") == 0) return BatchStart(process, params);
  if (ui != nullptr && (std::strcmp(ui, "None") == 0 || std::strcmp(ui, "Full") == 0))
    return SemiBatchStartManualImposition(process, params);
  // From the palette: the target's own history gives way to the source's (an
  // empty history when the source has none), stored as XML inside the
  // document while PDF/X is preserved. A source that is the target itself
  // keeps its history.
  PDDoc target = ManualImpositionGetTargetPDDoc();
  PDDoc source = ManualImpositionGetSourcePDDoc();
  if (target != nullptr) {
    if (source != nullptr && source != target) {
      std::string description;
      ZvCabPtr list(PDDocGetCommandListAsZvCab(source, &description));
      if (!list) {
        // An empty list that reads back as one, for the Start's record to join.
        list.reset(ZvCabNewInner());
        CmdItemSetCategory(list.get(), kCmdCatHistoryList);
        description = GetSystemMessage("cmd.list.1.a.1");
      }
      PDDocStoreCommandListFromZvCab(target, list.get(), description.c_str(), gPDFXMode == 1);
    }
    ProcManSetTargetPDDocKludge(process, target);
  }
}

void HookLog(PDDoc doc, SZvCab* record) { ManualImpositionFamilyLog(doc, record); }

// Whether the command replayed last is of the manual family.
bool gReplayedFamily = false;

void HookProc(SZvCab* processOrRecord, SZvCab* playControl, ASInt32 stage) {
  if (stage < 1 || stage > 6) return;
  if ((stage == 2 || stage == 3) && ZvCabGetBool(playControl, "DontEndManual", false)) return;
  if (stage == 6) {
    const bool family = processOrRecord != nullptr &&
                        ProcManBoolProperty(processOrRecord, "Control:Props:ManualImpositionFamily",
                                            ZvCabGetCab(processOrRecord, "Params"));
    gReplayedFamily = family || (processOrRecord != nullptr &&
                                 ZvCabGetAtom(processOrRecord, "Key", ASAtomNull) ==
                                     ASAtomFromString("ManualImpositionStart"));
    if (family) return;
  }
  // The replay also reports the end of every replayed command (4): after a
  // Start or a command of the family the batch form goes on with the next record.
  if (stage == 4 && gReplayedFamily) return;
  CloseManualImpositionWithSourceInTarget();
}

bool IsManualKey(ASAtom key) {
  return key == ASAtomFromString("ManualImpositionAdd") || key == ASAtomFromString("ManualImpositionStart");
}

void HookActive(ASAtom key) {
  if (!IsManualKey(key)) ManualImpositionSetActiveFlag(false);
}

const SManualImpositionHooks kHooks = {ManualImpositionInSourceInTarget, HookLog, HookProc, HookActive};

}  // namespace

SZvCab* ManualImpositionPrepareExportCab() {
  if (gState != nullptr) return gState;
  gState = LoadVFParameters("Last:ManualImposition");
  if (gState == nullptr) {
    gState = ZvCabNewInner();
    ZvCabPutDouble(gState, "XOff", 0.0);
    ZvCabPutDouble(gState, "YOff", 0.0);
    ZvCabPutDouble(gState, "Scale", 1.0);
    ZvCabPutBool(gState, "SmartCrop", true);
  }
  ZvCabPutBool(gState, ".IsInteractive", true);
  AVAppRegisterNotification(AVDocDidCloseNSEL, ASAtomFromString("VELM_VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&DocumentClosed), nullptr);
  return gState;
}

SZvCab* ManualImpositionState() { return gState; }

void SetManualImpositionPaletteHooks(const SManualImpositionPaletteHooks* hooks) { gPalette = hooks; }

void ManualImpositionSetActiveFlag(bool active) { ZvCabPutBool(ManualImpositionPrepareExportCab(), ".Active", active); }

AVDoc ManualImpositionGetSourceAVDoc() { return StoredWindow(".FromDoc"); }
AVDoc ManualImpositionGetTargetAVDoc() { return StoredWindow(".ToDoc"); }
PDDoc ManualImpositionGetSourcePDDoc() { return StoredDocument(".FromDoc"); }
PDDoc ManualImpositionGetTargetPDDoc() { return StoredDocument(".ToDoc"); }

void ManualImpositionSetSourceAVDoc(AVDoc doc, bool updatePalette) {
  SetWindow(".FromDoc", "FromPage", doc, updatePalette);
}
void ManualImpositionSetTargetAVDoc(AVDoc doc, bool updatePalette) {
  SetWindow(".ToDoc", "ToPage", doc, updatePalette);
  gSomeImposedInThisTarget = false;
}
void ManualImpositionSetSourcePDDoc(PDDoc doc) { SetDocument(".FromDoc", "FromPage", doc); }
void ManualImpositionSetTargetPDDoc(PDDoc doc) {
  SetDocument(".ToDoc", "ToPage", doc);
  gSomeImposedInThisTarget = false;
}

bool DoManualImpositionFromCab(SZvCab* params, SZvCab* result) { return PlaceOne(params, result); }

bool ManualImpositionSomeImposedInThisTarget() { return gSomeImposedInThisTarget; }

ASInt32 ManualImpositionNewTargetSheets(SZvCab* params) {
  const ASInt32 sheets = ZvCabGetInt(params, "Sheets", 1);
  if (sheets == 1 && ManualReadMirror(params, "DoubleSideMode") != kMirrorNone) return 2;
  return std::max<ASInt32>(sheets, 1);
}

AVDoc ManualImpositionMakeNewTarget(STemplateInfo* info, ASInt32 sheets) {
  ASInt32 first = 0;
  if (!InsertTemplatePages(nullptr, nullptr, info, 0, kInsertNewDoc, sheets, 0, false, false, &first, 0)) return nullptr;
  AVDoc made = AVAppGetActiveDoc();
  if (made == nullptr) return nullptr;
  PreservePDFXFromTemplateUsedToCreateDocument(info, AVDocGetPDDoc(made));
  AVPageViewZoomTo(AVDocGetPageView(made), kAVZoomFitPage, 0);
  return made;
}

ASInt32 ManualImpositionGetTargetPDDocEffectivePageCount() {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  if (target == nullptr) return 0;
  return PDDocGetNumPages(target) - (gSourceInTarget ? gSourceInTargetPages : 0);
}

bool ManualImpositionGetSourceSize(double* w, double* h, SZvCab* params) {
  PDDoc source = ManualImpositionGetSourcePDDoc();
  const ASInt32 from = ZvCabGetInt(params, "FromPage", 1);
  if (source == nullptr) return false;
  const ASInt32 sources = gSourceInTarget ? gSourceInTargetPages : PDDocGetNumPages(source);
  if (from < 1 || from > sources) return false;
  const char* bleed = ZvCabGetStringR(params, "BleedMode");
  const bool ignore = bleed != nullptr && std::strcmp(bleed, "Ignore") == 0;
  try {
    ASFixedPoint size{};
    GetTranslatedPageSizeByPageNumX(source, from - 1, &size, ignore ? kSizeCropBox : kSizeTrimBox);
    *w = size.h / 65536.0;
    *h = size.v / 65536.0;
  } catch (const HostException&) {
    return false;
  }
  return true;
}

bool ManualImpositionGetTargetSheetSize(double* w, double* h, SZvCab* params) {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  const ASInt32 to = ZvCabGetInt(params, "ToPage", 1);
  if (target == nullptr || to < 1 || to > ManualImpositionGetTargetPDDocEffectivePageCount()) return false;
  try {
    ASFixedPoint size{};
    GetTranslatedPageSizeByPageNum(target, to - 1 + (gSourceInTarget ? gSourceInTargetPages : 0), &size,
                                   kSizeCropBox);
    *w = size.h / 65536.0;
    *h = size.v / 65536.0;
  } catch (const HostException&) {
    return false;
  }
  return true;
}

bool ManualImpositionGetTargetRectFromCab(ASFixedRect* rect, SZvCab* params) {
  double w = 0, h = 0, sheetW = 0, sheetH = 0;
  if (!ManualImpositionGetSourceSize(&w, &h, params) || !ManualImpositionGetTargetSheetSize(&sheetW, &sheetH, params))
    return false;
  *rect = ManualPlacementRect(w, h, sheetW, sheetH, ManualReadCorner(params, "Corner"),
                              ManualReadRotate(params, "Rotate"), ZvCabGetDouble(params, "XOff", 0.0),
                              ZvCabGetDouble(params, "YOff", 0.0), ZvCabGetDouble(params, "Scale", 1.0));
  return true;
}

namespace {
constexpr char kRequiresLabel[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";
}

void ManualImpositionAddSetRequires(SZvCab* params) {
  ZvCabRemove(params, "Requires");
  if (ManualReadAddMode(params, "AddMode") != kAddSingleSided ||
      ManualReadMirror(params, "DoubleSideMode") != kMirrorNone ||
      (ZvCabGetBool(params, "SmartCrop", false) && ZvCabGetBool(params, "Crop", false)))
    ZvCabPutStringCopy(params, "Requires", kRequiresLabel);
}

void ManualImpositionStartSetRequires(SZvCab* params) {
  ZvCabPutStringCopy(params, "Requires", kRequiresLabel);
  SetRequiresFromExportedPageSize(params, "Size");
}

void ManualImpositionUIUserChangedSourceOrTarget() {
  AVDoc target = ManualImpositionGetTargetAVDoc();
  if (target == nullptr || ManualImpositionGetSourceAVDoc() == nullptr) return;
  ZvCabPtr copy(StateParamsCopy());
  for (const char* key : {"FromPage", "ToPage", "Corner", "XOff", "YOff", "Rotate", "Scale", "Crop", "SmartCrop",
                          "Flatten", "AutoStamp", "RegColour", "BleedMode"})
    ZvCabRemove(copy.get(), key);
  if (gSomeImposedInThisTarget) ZvCabPutBool(copy.get(), "NewTarget", false);
  if (AVDocToFrontIfPossible(target, kDocToFrontShowError, GetSystemMessage("common.notfront.target.1")) != 1) return;
  ExecuteVFCommand(ASAtomFromString("ManualImpositionStart"), false, false, true, copy.get(), false, true, false,
                   nullptr, nullptr, "Velm:ModelessClick");
}

bool StripAndAddSmartCropMarks(PDPage page, SCropMarkDesc* desc) {
  ASFixedRect* rects = nullptr;
  ASInt32 count = 0;
  bool drawn = false;
  struct FreeRects {
    ASFixedRect** rects;
    ~FreeRects() { ASfree(*rects); }
  } freeRects{&rects};
  const ASInt32 found = StripCropMarksAndReturnImposedRects(page, &rects, &count, true);
  if ((found == 2 || found == 4) && count > 0) {
    PageMergeInfoPtr merge(NewPageMergeInfo());
    PrepareForMergeToExistingPage(merge.get(), PDPageGetDoc(page), page, false);
    AddSmartCropMarks(merge.get(), rects, count, desc);
    FinishMergeToExistingPage(merge.get());
    drawn = true;
  }
  PDPageNotifyContentsDidChange(page);
  return drawn;
}

bool ManualImpositionInSourceInTarget(ASInt32* count) {
  if (gSourceInTarget && count != nullptr) *count = gSourceInTargetPages;
  return gSourceInTarget;
}

bool CloseManualImpositionWithSourceInTarget() {
  if (!gSourceInTarget) return false;
  gSourceInTarget = false;
  PDDoc doc = ManualImpositionGetTargetPDDoc();
  if (doc != nullptr && gSourceInTargetPages > 0 && gSourceInTargetPages < PDDocGetNumPages(doc))
    PDDocDeletePagesWithBadStructRecovery(doc, 0, gSourceInTargetPages - 1, nullptr, nullptr);
  gSourceInTargetPages = 0;
  ManualImpositionSetTargetPDDoc(nullptr);
  ManualImpositionSetSourcePDDoc(nullptr);
  return true;
}

void ManualImpositionFamilyLog(PDDoc doc, SZvCab* record) {
  const char* command = record != nullptr ? ZvCabGetStringR(record, "Command") : nullptr;
  if (command == nullptr ||
      (std::strcmp(command, "ManualImpositionStart") != 0 && std::strcmp(command, "ManualImpositionAdd") != 0))
    return;
  if (gCommandLog == nullptr) gCommandLog = ZvCabNewInner();
  if (doc != gCommandLogDoc) {
    ZvCabMakeEmpty(gCommandLog);
    gCommandLogDoc = doc;
  }
  ZvCabArrayPutCab(gCommandLog, ZvCabArrayMaxKey(gCommandLog) + 1, ZvCabDup(record));
}

void ManualImpositionFamilyLogClear() { EmptyCommandLog(); }

SZvCab* ManualImpositionPDDocGetCommandListAsZvCab(PDDoc doc) {
  if (gCommandLog != nullptr && doc == gCommandLogDoc && ZvCabArrayMaxKey(gCommandLog) >= 0)
    return ZvCabDup(gCommandLog);
  std::string error;
  return PDDocGetCommandListAsZvCab(doc, &error);
}

namespace {

void PutLine(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

const char* MirrorWord(SZvCab* params) {
  const ASAtom mode = ZvCabGetAtom(params, "DoubleSideMode", ASAtomNull);
  if (mode == ASAtomNull || mode == ASAtomFromString("None")) return GetSystemMessage("common.noword");
  if (mode == ASAtomFromString("Horizontal")) return GetSystemMessage("uiimp.6.desc.14");
  if (mode == ASAtomFromString("Vertical")) return GetSystemMessage("uiimp.6.desc.15");
  return GetSystemMessage("common.unknownorbad");
}

const char* AddModeWord(SZvCab* params) {
  const ASAtom mode = ZvCabGetAtom(params, "AddMode", ASAtomNull);
  const char* const keys[] = {"uiimp.6.desc.24", "uiimp.6.desc.21", "uiimp.6.desc.22", "uiimp.6.desc.23"};
  if (mode == ASAtomNull) return GetSystemMessage(keys[0]);
  for (ASInt32 m = kAddSingleSided; m <= kAddFrontAndBack; ++m)
    if (mode == ASAtomFromString(ManualAddModeName(static_cast<EManualAddMode>(m)))) return GetSystemMessage(keys[m]);
  return GetSystemMessage("common.unknownorbad");
}

}  // namespace

SZvCab* CmdMgrManualImpositionStartDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  if (!ZvCabGetBool(params, "NewTarget", true)) {
    PutLine(lines, GetSystemMessage("uiimp.6.desc.11"));
    return lines;
  }
  PutLine(lines, GetSystemMessage("uiimp.6.desc.10"));
  PutLine(lines, FormatSystemMessage("common.desc.numsheets", {ZvCabGetInt(params, "Sheets", 1)}));
  std::string size = GetSystemMessage("common.desc.sheetsize");
  char text[1000] = "";
  ExportedPageSizeFormat(params, "Size", true, text, sizeof text);
  size += text;
  if (size.size() > 999) size.resize(999);
  PutLine(lines, size);
  return lines;
}

SZvCab* CmdMgrManualImpositionAddDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.8", {ZvCabGetInt(params, "FromPage", 1)}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.9", {ZvCabGetInt(params, "ToPage", 1)}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.1",
                                     {ZvCabGetDouble(params, "XOff", 0.0), ZvCabGetDouble(params, "YOff", 0.0)}));
  PutLine(lines, std::string(GetSystemMessage("common.desc.align")) + CornerDescription(ManualReadCorner(params, "Corner")));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.2", {ZvCabGetDouble(params, "Scale", 1.0) * 100.0}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.3", {RotateDescription(ManualReadRotate(params, "Rotate"))}));
  const bool crop = ZvCabGetBool(params, "Crop", false);
  std::string marks = FormatSystemMessage("uiimp.6.desc.4", {YesNoDescription(crop)});
  if (crop) marks += FormatSystemMessage("uiimp.6.desc.12", {YesNoDescription(ZvCabGetBool(params, "SmartCrop", false))});
  PutLine(lines, marks);
  if (crop) CropMarkDescriber(lines, params);
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.13.2", {MirrorWord(params)}));
  if (ManualReadMirror(params, "DoubleSideMode") != kMirrorNone)
    PutLine(lines, FormatSystemMessage("uiimp.6.desc.20", {AddModeWord(params)}));
  PerImpositionOverridesDescriber(lines, params);
  return lines;
}

void ManualImpositionFamilyLogForget(PDDoc doc, SZvCab* record) {
  if (gCommandLog == nullptr || doc != gCommandLogDoc || record == nullptr) return;
  const ASInt32 last = ZvCabArrayMaxKey(gCommandLog);
  SZvCab* logged = ZvCabArrayGetCab(gCommandLog, last);
  auto same = [&](const char* key) {
    const char* a = ZvCabGetStringR(logged, key);
    const char* b = ZvCabGetStringR(record, key);
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
  };
  if (logged != nullptr && same("Command") && same("Instance:Time")) ZvCabArrayDelete(gCommandLog, last);
}

SZvCab* NewCmdMgrForManualImpositionAdd() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.v4.addtomanual", "ManualImpositionAdd");
  SZvCab* defaults = ZvCabNewInner();
  ZvCabPutDouble(defaults, "XOff", 0.0);
  ZvCabPutDouble(defaults, "YOff", 0.0);
  ZvCabPutAtom(defaults, "Corner", ASAtomFromString("TL"));
  ZvCabPutAtom(defaults, "Rotate", ASAtomFromString("R0"));
  ZvCabPutBool(defaults, "Crop", false);
  ZvCabPutDouble(defaults, "Scale", 1.0);
  ZvCabPutCab(manager, "DefaultParams", defaults);
  CmdPutCallback(manager, "Control:Start", ManualImpositionAddCallbackStart);
  CmdPutCallback(manager, "Control:Undo", ManualAddV4CallbackUndo);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", ManualAddV4CanUndoCallback);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:ManualImpositionFamily", true);
  CmdMgrSetUI(manager, CmdMgrManualImpositionAddUI);
  CmdMgrSetDescriber(manager, CmdMgrManualImpositionAddDescriber);
  return manager;
}

SZvCab* NewCmdMgrForManualImpositionStart() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.v4.startmanual", "ManualImpositionStart");
  SZvCab* defaults = ZvCabNewInner();
  ZvCabPutBool(defaults, "NewTarget", true);
  ZvCabPutInt(defaults, "Sheets", 1);
  ZvCabPutCab(manager, "DefaultParams", defaults);
  CmdPutCallback(manager, "Control:Start", ManualImpositionStartCallbackStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetUI(manager, CmdMgrManualImpositionStartUI);
  CmdMgrSetDescriber(manager, CmdMgrManualImpositionStartDescriber);
  return manager;
}

void InstallManualImpositionCommands() {
  SetVFCommandConstructor("ManualImpositionAdd", &NewCmdMgrForManualImpositionAdd);
  SetVFCommandConstructor("ManualImpositionStart", &NewCmdMgrForManualImpositionStart);
  SetVFCommandConstructor("ManualImpositionRepeat", &NewCmdMgrForManualImpositionRepeat);
  SetManualImpositionHooks(&kHooks);
}
