// Stock modal prompts, interactive-only elements and small services: see
// ZvCtlStockPrompts.h.
#include "dialogs/ZvCtlStockPrompts.h"

#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"

namespace {

// With both flags set, closing the window destroys the description and its run data, so neither
// may be touched once a prompt has run.
constexpr std::uint32_t kCloseFrees = zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose;

// The value cabinets of the two prompts, made once and kept for the process:
// a prompt's answer is read from them after its description and run data are gone.
SZvCab* StringPromptCab() {
  static SZvCab* cab = ZvCabNewInner();
  return cab;
}

SZvCab* RadioPromptCab() {
  static SZvCab* cab = ZvCabNewInner();
  return cab;
}

// Runs a description that frees itself (and its run data) on close; answers
// the ending item. Should showing fail before the window took them over,
// nothing leaks.
int RunSelfFreeing(SZvCtlDialog* dialog, SZvCab* values) {
  // These two owners cover a failure while the run data is being set up. Being declared second,
  // the run data would be destroyed before the description it was created from.
  ZvCtlDialogPtr owned(dialog);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  // The same cabinet is passed twice, so the starting value put there by the caller and the answer
  // read after the run share one key.
  ZvCtlDataSetExportCab(data.get(), values, values);
  // Taken before the release below, which empties the owner.
  SZvCtlData* run = data.get();
  // From here on the run frees both when its window closes.
  data.release();
  owned.release();
  return ZvCtlPlatformTestModal(run, nullptr);
}

// The null file system selects the default one, so a path stored with this destructor must belong
// to it.
void DestroyPath(void* pointer) { ASFileSysReleasePath(nullptr, static_cast<ASPathName>(pointer)); }

void ClosePDDoc(void* pointer) {
  if (pointer) PDDocClose(static_cast<PDDoc>(pointer));
}

}  // namespace

// ---- Modal prompts ----

bool ZvCtlStock_RunStringPrompt(char* buffer, std::size_t size, const char* initial, const char* prompt,
                                const char* title, ZvCtlActionCallback verify, void* userData) {
  // A size of 0 must stop here, since size - 1 below would wrap around to a huge limit.
  if (!buffer || size == 0) return false;
  SZvCab* values = StringPromptCab();
  SZvCtlDialog* dialog = ZvCtlNewDialog(title ? title : "", kCloseFrees);
  ZvCtlDialogPtr guard(dialog);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, prompt ? prompt : "", nullptr);
  SZvCtlElem* edit = ZvCtlAddNewElement(dialog, zvCtlEditText, 0, -1, " ", nullptr);
  ZvCtlForceElementSize(300, 0, edit);
  // A buffer of 32 gives a limit of 31, which leaves a byte for the terminator.
  ZvCtlSetExportKeyEditString("S", static_cast<int>(size - 1), edit);
  // With a verify callback the button also carries the no-auto-close flag, so the callback's
  // answer decides whether the prompt ends.
  SZvCtlElem* ok =
      ZvCtlAddNewElement(dialog, zvCtlPushButton,
                         verify ? zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose
                                : zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose,
                         1, GetSystemMessage("common.button.ok"), nullptr);
  if (verify) ZvCtlSetActionCallback(ok, zvCtlTrigClick, verify, userData);
  ZvCtlStock_CancelButton(dialog);
  ZvCabPutStringCopy(values, "S", initial ? initial : "");
  // Clears the key on both ways out, after the answer has been copied, so typed text does not stay
  // in a cabinet that lives as long as the process.
  struct Forget {
    SZvCab* cab;
    ~Forget() { ZvCabRemove(cab, "S"); }
  } forget{values};
  const int item = RunSelfFreeing(guard.release(), values);
  // Any ending other than OK leaves the caller's buffer unchanged.
  if (item != 1) return false;
  UTF8CopyTerm(buffer, size, ZvCabGetString(values, "S") ? ZvCabGetString(values, "S") : "");
  return true;
}

// Reads the field into a scratch cabinet, leaving the prompt's own values alone during the check.
// It looks for key "S", so it fits only a dialog whose field exports under that key.
int ZvCtlStock_RunStringPrompt_Callback_NotEmpty(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr current(ZvCabNewInner());
  ZvCtlAdvanceExport(window, current.get(), 0);
  const char* text = ZvCabGetString(current.get(), "S");
  if (text && *text) return zvCtlCbVerifyStoreEnd;
  // Said beside the field, which takes the focus.
  if (!ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), "S", GetSystemMessage("common.err.blank")))
    ErrMessageUTF8(GetSystemMessage("common.err.blank"));
  return zvCtlCbStop;
}

int ZvCtlStock_RunRadioPrompt(const char* prompt, const char* after, const char* const* labels, int initial,
                              const char* title) {
  SZvCab* values = RadioPromptCab();
  SZvCtlDialog* dialog = ZvCtlNewDialog(title ? title : "", kCloseFrees);
  ZvCtlDialogPtr guard(dialog);
  if (prompt) ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, prompt, nullptr);
  const ASAtom group = ASAtomFromString(".E1");
  // The label array must end with a null pointer. A button's index is its stored value, so
  // choosing the third label answers 2.
  for (int i = 0; labels && labels[i]; ++i) {
    SZvCtlElem* radio = ZvCtlAddNewElement(dialog, zvCtlRadioButton, 0, -1, labels[i], nullptr);
    ZvCtlSetExportKeySetInteger(".E1", i, radio);
    ZvCtlRadioButtonSetGroup2(group, dialog, radio);
  }
  if (after) ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, after, nullptr);
  ZvCtlStock_OkButton(dialog);
  ZvCtlStock_CancelButton(dialog);
  ZvCtlDialogSuggestSize(dialog, 400, 0);
  ZvCabPutInt(values, ".E1", initial);
  struct Forget {
    SZvCab* cab;
    ~Forget() { ZvCabRemove(cab, ".E1"); }
  } forget{values};
  const int item = RunSelfFreeing(guard.release(), values);
  // The value is read before the key is removed on leaving. 0 is a real answer (the first label),
  // so cancelling and a missing value both give -1.
  return item == 1 ? ZvCabGetInt(values, ".E1", -1) : -1;
}

// ---- Interactive-only elements ----

bool ZvCtlStockDialogIsInteractive(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Interactive is the default: only run data with a run cabinet whose "Interactive" value reads
  // false turns it off.
  return !data || !data->runCab || ZvCabGetBool(data->runCab, "Interactive", true);
}

int ZvCtlStock_HideUnlessInteractive(SMacDialogInfo* window, int, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data)
    ZvCtlShowOrHideElem(window, data, static_cast<SZvCtlElem*>(userData), ZvCtlStockDialogIsInteractive(window));
  return zvCtlCbGoOn;
}

int ZvCtlStock_DisableUnlessInteractive(SMacDialogInfo* window, int, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data)
    ZvCtlEnableOrDisableElem(window, data, static_cast<SZvCtlElem*>(userData), ZvCtlStockDialogIsInteractive(window));
  return zvCtlCbGoOn;
}

void ZvCtlStock_SetElemHiddenUnlessInteractive(SZvCtlDialog*, SZvCtlElem* elem) {
  // The element is passed as its own user data, which is how the shared callback knows what to
  // show or hide.
  ZvCtlSetActionCallback(elem, zvCtlTrigInit, ZvCtlStock_HideUnlessInteractive, elem);
}

void ZvCtlStock_SetElemDisabledUnlessInteractive(SZvCtlDialog*, SZvCtlElem* elem) {
  ZvCtlSetActionCallback(elem, zvCtlTrigInit, ZvCtlStock_DisableUnlessInteractive, elem);
}

void ZvCtlStock_SetElemDisabledUnlessPlugin(SZvCtlDialog*, SZvCtlElem*) {}

// ---- Services ----

int ZvCtlCallbackAutoActiveDialogPtr(SMacDialogInfo* window, int, int trigger, void* userData) {
  // The slot must outlive the dialog, and the callback has to be attached to both the init and
  // closing triggers for the pointer to be set and then cleared.
  auto* slot = static_cast<SMacDialogInfo**>(userData);
  if (!slot) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigInit) *slot = window;
  else if (trigger == zvCtlTrigClosing) *slot = nullptr;
  return zvCtlCbGoOn;
}

void ZvCabPutASPathName(SZvCab* cab, const char* key, ASPathName path) {
  // The destructor goes in with the pointer, handing the path's release to the cabinet; the caller
  // must not release it as well.
  ZvCabPutPointerNamedType(cab, key, "ASPathName", path, DestroyPath);
}

void ZvCabPutPDDocCloseOnFree(SZvCab* cab, const char* key, PDDoc doc) {
  // Freeing the entry closes the document, so the caller must not close it too or use it after the
  // cabinet is gone.
  ZvCabPutPointerNamedType(cab, key, "ZvPDDoc", doc, ClosePDDoc);
}
