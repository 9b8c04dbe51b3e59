// The tabbed main dialogs: see TabbedDialogs.h.
#include "shell/TabbedDialogs.h"

#include <climits>
#include <string>

#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "host/api/HostException.h"
#include "shell/ControlPanel.h"
#include "shell/GeneralPrefs.h"

namespace {

// The settings entry that keeps the place the tabbed window shares.
constexpr const char* kTabbedPlaceKey = "UI:TabbedWindow";

struct STabbedState {
  int lastClass = kSwitchedControlPanel;
  void (*closers[6])() = {};
};

STabbedState& State() {
  static STabbedState state;
  return state;
}

// The tab a command marks: its atom's text, or "X" (matches no tab).
const char* TabOfCommand(EImpositionCommand command) {
  switch (command) {
    case kImpControlPanel: return "C";
    case kImpSequences: return "S";
    case kImpInfo: return "I";
    case kImpManual: return "M";
    case kImpAllInOne: return "A";
    default: return "X";
  }
}

int ClassOfTab(ASAtom tab) {
  const char* t = ASAtomGetString(tab);
  switch (t[0] != '\0' && t[1] == '\0' ? t[0] : '\0') {
    case 'I': return kSwitchedImpositionInfo;
    case 'M': return kSwitchedManualImposition;
    case 'C': return kSwitchedControlPanel;
    case 'S': return kSwitchedSequences;
    case 'A': return kSwitchedNothing;
    default: return 0;
  }
}

// A click on a tab (or its key): ignored while the dialog is still opening
// or loading its values (the framework checks the marked tab then);
// otherwise the chosen dialog opens in the same window, which keeps its
// place and the focus.
int TabClick(SMacDialogInfo* window, int, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || !data->ready || data->loadingDepth > 0) return zvCtlCbStop;
  const int dialogClass = ClassOfTab(ZvCabGetAtom(static_cast<SZvCab*>(userData), "E", ASAtomNull));
  if (dialogClass == 0) return zvCtlCbStop;
  TabbedVFDialogClosing(window);
  const ZvCtlWindowHandover oneWindow(window);
  StartTabbedVFDialog(dialogClass);
  return zvCtlCbStop;
}

void Open(int dialogClass) {
  const SImpCommandProcs& procs = GetImpCommandProcs();
  switch (dialogClass) {
    case kSwitchedManualImposition:
      if (procs.manualImposition) procs.manualImposition(0);
      break;
    case kSwitchedImpositionInfo:
      if (procs.impositionInfo) procs.impositionInfo(0);
      break;
    case kSwitchedControlPanel: CreateImpositionControlPanel(); break;
    case kSwitchedSequences:
      if (procs.sequences) procs.sequences(0);
      break;
    default: break;
  }
}

// Closes the open tabbed dialogs but the one of class `keep` (0: all).
void CloseTabbedVFDialogsBut(int keep) {
  if (keep != kSwitchedControlPanel) CloseImpositionControlPanel();
  for (int c = kSwitchedManualImposition; c <= kSwitchedSequences; ++c)
    if (c != keep && State().closers[c]) State().closers[c]();
}

}  // namespace

SZvCtlElem* TabbedVFDialogControl(SZvCtlDialog* dialog, SZvCtlElem* parent, EImpositionCommand command) {
  struct STab {
    const char* labelKey;
    const char* atom;
    EImpositionCommand opens;
  };
  const STab tabs[] = {{"dlg.controlpanel.3", "C", kImpControlPanel},
                       {"dlg.controlpanel.51", "S", kImpSequences},
                       {"dlg.controlpanel.4", "I", kImpInfo},
                       {"dlg.controlpanel.5", "M", kImpManual}};
  const ASAtom marked = ASAtomFromString(TabOfCommand(command));
  SZvCab* entries = ZvCabNewInner();
  ASInt32 n = 0;
  for (const STab& tab : tabs) {
    if (tab.opens == kImpSequences && gVFClassic) continue;
    if (!ImpCommandIsBuilt(tab.opens)) continue;
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "S", GetSystemMessage(tab.labelKey));
    ZvCabPutAtom(entry, "E", ASAtomFromString(tab.atom));
    ZvCabPutBool(entry, "D", ASAtomFromString(tab.atom) == marked);
    ZvCabPutCab(entries, std::to_string(n++).c_str(), entry);
  }
  SZvCtlElem* group = nullptr;
  ZvCtlStockTabCreate(dialog, parent, entries, &TabClick, nullptr, &group);
  return group;
}

void StartTabbedVFDialog(int dialogClass) {
  State().lastClass = dialogClass;
  try {
    // The chosen dialog, when open, stays and comes to the front (its tab
    // clicked again): closing it here would close it for good, since it
    // counts as open until the click returns.
    CloseTabbedVFDialogsBut(dialogClass);
    Open(dialogClass);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.changedialog"), e.code());
  }
}

ASBool RestartLastTabbedVFDialog(ASInt16) {
  StartTabbedVFDialog(State().lastClass);
  return true;
}

int LastTabbedVFDialogClass() { return State().lastClass; }

void CloseAllTabbedVFDialogs() { CloseTabbedVFDialogsBut(0); }

void TabbedVFDialogOpening(SMacDialogInfo*, int dialogClass) { State().lastClass = dialogClass; }

void TabbedVFDialogClosing(SMacDialogInfo* window) {
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr) return;
  SZvCab* positions = ImposingTabbedVFDialogPosCabinet();
  ZvCtlStorePosToAltCab(window, data, positions);
  // The place goes into the settings when it changed, so that the window
  // opens there after a restart too.
  static int storedX = INT_MIN, storedY = INT_MIN;
  const int x = ZvCabGetInt(positions, "PosX", INT_MIN), y = ZvCabGetInt(positions, "PosY", INT_MIN);
  if (x == INT_MIN || y == INT_MIN || (x == storedX && y == storedY)) return;
  ZvCabPtr place(ZvCabNewInner());
  ZvCabPutInt(place.get(), "PosX", x);
  ZvCabPutInt(place.get(), "PosY", y);
  MergeAndStoreVFParameters(kTabbedPlaceKey, place.get());
  storedX = x;
  storedY = y;
}

void TabbedVFDialogInitZvCtlData(SZvCtlData*) {}

SZvCab* ImposingTabbedVFDialogPosCabinet() {
  static SZvCab* positions = nullptr;
  if (positions == nullptr) {
    ZvCabPtr made(ZvCabNewInner());
    ZvCabPtr stored(LoadVFParameters(kTabbedPlaceKey));
    if (stored && ZvCabKnown(stored.get(), "PosX") && ZvCabKnown(stored.get(), "PosY")) {
      ZvCabPutInt(made.get(), "PosX", ZvCabGetInt(stored.get(), "PosX", 0));
      ZvCabPutInt(made.get(), "PosY", ZvCabGetInt(stored.get(), "PosY", 0));
    }
    positions = made.release();
  }
  return positions;
}

void SetTabbedVFDialogCloser(int dialogClass, void (*close)()) {
  if (dialogClass >= kSwitchedManualImposition && dialogClass <= kSwitchedSequences)
    State().closers[dialogClass] = close;
}
