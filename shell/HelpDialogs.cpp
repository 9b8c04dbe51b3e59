// The help centre and the about box: see HelpDialogs.h.
#include "shell/HelpDialogs.h"

#include <cstring>
#include <string>

#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "pdf/memfile/PdfPreviewElem.h"
#include "shell/GeneralPrefs.h"
#include "shell/HelpManuals.h"

namespace {

// These identities double as dialog results: AboutProduct and StartHelpCentre compare what
// RunModal returns with them, so changing one here also changes which branch runs there.
constexpr int kCloseId = 1;
constexpr int kCancelId = 2;
constexpr int kAboutHelpId = 46;
constexpr int kAboutMoreId = 44;
constexpr int kLogoId = 202;

// The enum value itself travels in the pointer, so nothing is allocated or freed. ManualButton
// undoes the cast through the same integer type and must never dereference it.
void* KindData(EManualType kind) { return reinterpret_cast<void*>(static_cast<intptr_t>(kind)); }

// The help centre's values, loaded once per run and kept.
SZvCab* HelpValues() {
  // Each showing of the help centre in a run gets this same cabinet back, so answers from the last
  // showing are still in it until StartHelpCentre clears them.
  static SZvCab* values = LoadVFParametersNoNull("Last:Help");
  return values;
}

// With no language given, ManualLanguage takes the message table's current one, or "en" when that
// is not a well-formed code.
std::string CurrentLanguage() { return ManualLanguage(nullptr); }

// A picture element showing a file of the bundle's resources.
SZvCtlElem* Picture(SZvCtlDialog* d, SZvCtlElem* parent, short id, const char* file, int width, int height) {
  SZvCtlElem* e = ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, id, 0, parent);
  // The file name is kept in the element's private cabinet, which is created only when the element
  // came without one.
  if (e->privateCab == nullptr) e->privateCab = ZvCabNewInner();
  ZvCabPutStringCopy(e->privateCab, "Resource", file);
  return ZvCtlForceElementSize(width, height, e);
}

// A manual button: the manual of the current language, else (after asking)
// the English one; the dialog ends and the manual opens when it has closed.
int ManualButton(SMacDialogInfo* window, int, int, void* userData) {
  const auto kind = static_cast<EManualType>(reinterpret_cast<intptr_t>(userData));
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCab* values = data ? data->valueCab : nullptr;
  // Without a value cabinet the choice could not reach StartHelpCentre, so the click does nothing.
  if (values == nullptr) return zvCtlCbStop;
  // Existence is tested at the click, while the dialog is still up, so that the user can pick
  // another button when the manual is missing.
  if (VFManualExists(kind, nullptr)) {
    ZvCabPutInt(values, ".OpenType", kind);
    // The cabinet outlives the dialog, so an "en" left by an earlier fallback must go, or it could
    // be applied to a manual that exists in the current language.
    ZvCabRemove(values, ".OpenLang");
    return zvCtlCbVerifyStoreEnd;
  }
  // The question comes last, so it is put only when there is an English file to offer. With "de"
  // current, " gd de.pdf" missing and " gd en.pdf" present, answer 1 stores "en". When the current
  // language is already "en", a second look would test the same file and is skipped.
  if (CurrentLanguage() != "en" && VFManualExists(kind, "en") &&
      ConfirmMessageUTF8(GetSystemMessage("uiimp.2.guide.missing.2"), 1) == 1) {
    ZvCabPutInt(values, ".OpenType", kind);
    ZvCabPutStringCopy(values, ".OpenLang", "en");
    return zvCtlCbVerifyStoreEnd;
  }
  ErrMessageUTF8(GetSystemMessage("uiimp.2.guide.missing.1"));
  return zvCtlCbStop;
}

int AboutButton(SMacDialogInfo* window, int, int, void*) {
  // Only a flag is set here. StartHelpCentre reads it once its modal run is over, so the about box
  // does not open on top of a running help centre.
  if (SZvCtlData* data = ZvCtlDataForDialog(window); data && data->valueCab)
    ZvCabPutBool(data->valueCab, ".About", true);
  return zvCtlCbVerifyStoreEnd;
}

int WebButton(SMacDialogInfo*, int, int, void* userData) {
  // The address arrives as the user data set by NewWebButton. Passing true makes the launcher ask
  // first when the address contains "<os>", since system details would then be sent.
  if (VFLaunchEscapedURL(static_cast<const char*>(userData), true, nullptr)) return zvCtlCbVerifyStoreEnd;
  ErrMessageUTF8(GetSystemMessage("uiimp.2.browser.cannotopen"));
  return zvCtlCbStop;
}

// A row: a push button and the text that says what it does.
SZvCtlElem* ButtonRow(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, const char* text) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  // A lone button keeps its row: a run of buttons would end it and put the
  // text below, beside the next row's button.
  SZvCtlElem* button = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_LoneButton, -1, label, row);
  // The button's 110 and the text's 150 make 260, which fits the 270 wide column that
  // StartHelpCentre gives these rows.
  ZvCtlForceElementSize(110, 0, button);
  ZvCtlForceElementSize(150, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, text, row));
  return button;
}

bool HasText(const char* key) {
  const char* text = GetSystemMessage(key);
  // A text equal to its own key counts as missing: if "dlg.help.60" yields "dlg.help.60",
  // ManualRow leaves that row out.
  return text && *text && std::strcmp(text, key) != 0;
}

void ManualRow(SZvCtlDialog* d, SZvCtlElem* parent, const char* labelKey, const char* textKey, EManualType kind) {
  if (!HasText(labelKey)) return;
  ZvCtlSetActionCallback(ButtonRow(d, parent, GetSystemMessage(labelKey), GetSystemMessage(textKey)), zvCtlTrigClick,
                         &ManualButton, KindData(kind));
}

// The picture column of the help centre and the about box: a small picture,
// a text and the logo.
void PictureColumn(SZvCtlDialog* d, SZvCtlElem* column, const std::string& text) {
  Picture(d, column, -1, "vfplus5.png", 32, 32);
  ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, text.c_str(), column));
  // Zeros select the logo's default 250 by 152, as wide as the text above it and within the 260
  // wide columns of both callers.
  RobotLogo(d, column, 0, 0);
}

int RunModal(SZvCtlDialog* d, SZvCab* values) {
  // The dialog data is freed on return, while the dialog stays the caller's. Choices made by the
  // buttons get back to the caller through values, which is null for boxes that only need the
  // result.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), &PDFCtlDialogFilter);
}

// The second page of the about box: the version and build.
void ShowMore() {
  ZvCtlDialogPtr d(ZvCtlNewDialog(GetSystemMessage("dlg.more.title"), 0));
  Picture(d.get(), nullptr, -1, "vfplus5.png", 32, 32);
  // __DATE__ is the day this source file was compiled, so it does not move when only other files
  // are rebuilt.
  const std::string text = std::string(CurrentProductString(kCurrentProductNameVersion)) + "\n" +
                           GetSystemMessage("dlg.more.4") + " " + __DATE__;
  ZvCtlForceElementSize(300, 0, ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, text.c_str(), nullptr));
  ZvCtlAddNewElement(d.get(), zvCtlSpacer, 0, -1, " ", nullptr);
  ZvCtlForceElementSize(300, 0,
                        ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, GetSystemMessage("dlg.more.7"), nullptr));
  ZvCtlForceElementSize(300, 0,
                        ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, GetSystemMessage("dlg.more.8"), nullptr));
  ZvCtlAddNewElement(d.get(), zvCtlSpacer, 0, -1, " ", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_CloseWithId,
                     kCancelId, GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kCloseId,
                     GetSystemMessage("common.button.ok"), nullptr);
  // The result is ignored because either button leads back to AboutProduct's loop, which shows the
  // about box again.
  RunModal(d.get(), nullptr);
}

}  // namespace

SZvCtlElem* RobotLogo(SZvCtlDialog* dialog, SZvCtlElem* parent, int width, int height) {
  // Width and height fall back separately: 100 and 0 give 100 by 152. The classic setting is read
  // at each call, so a change shows in the next dialog built.
  return Picture(dialog, parent, kLogoId, gVFClassic ? "logo classic.png" : "logo.png", width > 0 ? width : 250,
                 height > 0 ? height : 152);
}

SZvCtlElem* NewWebButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, const char* text,
                         const char* address, ZvCtlActionCallback click) {
  // The test comes before any element is made, so a refused row leaves no gap. UrlStringSpecified
  // wants at least 7 characters starting with "ht", and refuses every address while
  // gHideWebPageAccess is set.
  if (label == nullptr || *label == '\0' || text == nullptr || *text == '\0' || !UrlStringSpecified(address))
    return nullptr;
  SZvCtlElem* button = ButtonRow(dialog, parent, label, text);
  // The address lives as long as the process: message texts are not freed.
  ZvCtlSetActionCallback(button, zvCtlTrigClick, click ? click : &WebButton, const_cast<char*>(address));
  return button;
}

ASBool StartHelpCentre(ASInt16) {
  SZvCab* values = HelpValues();
  // Both answers are cleared before the dialog runs. Otherwise closing it without a choice would
  // act on the previous showing's button again.
  ZvCabPutBool(values, ".About", false);
  ZvCabRemove(values, ".OpenType");

  ZvCtlDialogPtr d(ZvCtlNewDialog(GetSystemMessage("dlg.help.title"), 0));
  SZvCtlElem* first =
      ZvCtlForceElementSize(260, 0, ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", nullptr));
  PictureColumn(d.get(), first, GetSystemMessage("dlg.help.1"));
  ZvCtlAddNewElement(d.get(), zvCtlSpacer, zvCtlFlag_SameRow, -1, "  ", nullptr);
  SZvCtlElem* second = ZvCtlForceElementSize(270, 0, ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, "", nullptr));
  ManualRow(d.get(), second, "dlg.help.60", "dlg.help.61", kManualReadMe);
  ManualRow(d.get(), second, "dlg.help.10", "dlg.help.11", kManualGettingStarted);
  ManualRow(d.get(), second, "dlg.help.15", "dlg.help.16", kManualGuide);
  NewWebButton(d.get(), second, GetSystemMessage("dlg.help.30"), GetSystemMessage("dlg.help.31"),
               GetSystemMessage("url.webcentre"), nullptr);
  NewWebButton(d.get(), second, GetSystemMessage("dlg.help.40"), GetSystemMessage("dlg.help.41"),
               GetSystemMessage("url.upgrade"), nullptr);
  NewWebButton(d.get(), second, GetSystemMessage("dlg.help.50"), GetSystemMessage("dlg.help.51"),
               GetSystemMessage("url.home"), nullptr);
  ZvCtlSetActionCallback(ButtonRow(d.get(), second, GetSystemMessage("dlg.help.70"), GetSystemMessage("dlg.help.71")),
                         zvCtlTrigClick, &AboutButton, nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kCloseId,
                     GetSystemMessage("common.button.close"), nullptr);
  const int result = RunModal(d.get(), values);

  // The key is present only if a manual button was pressed in this run. Opening can still fail
  // after the check at the click, for instance when the file is refused, so the result is tested.
  if (ZvCabKnown(values, ".OpenType")) {
    const auto kind = static_cast<EManualType>(ZvCabGetInt(values, ".OpenType", kManualGuide));
    const char* lang = ZvCabGetString(values, ".OpenLang");
    if (!OpenVFManual(0, kind, lang)) ErrMessageUTF8(GetSystemMessage("uiimp.2.guide.missing.1"));
  }
  // Storing comes before the about box, because that box can start the help centre again, which
  // clears the answers in this same cabinet.
  MergeAndStoreVFParameters("Last:Help", values);
  if (ZvCabGetBool(values, ".About", false)) AboutProduct(0);
  return result != kCancelId;
}

ASBool AboutProduct(ASInt16) {
  const std::string nameVersion = CurrentProductString(kCurrentProductNameVersion);
  // Each pass builds a new dialog. The loop goes round after the "more" page, or when the help
  // centre ended with Cancel; other endings return.
  for (;;) {
    ZvCtlDialogPtr d(ZvCtlNewDialog(FormatSystemMessage("uiimp.2.abouttitle", {nameVersion}).c_str(), 0));
    SZvCtlElem* first = ZvCtlForceElementSize(
        260, 0, ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", nullptr));
    PictureColumn(d.get(), first, nameVersion + "\n" + GetSystemMessage("dlg.abt.3"));
    ZvCtlAddNewElement(d.get(), zvCtlSpacer, 0, -1, "  ", nullptr);
    // This button and the next need no callback: their identities, 46 and 44, come back as the
    // result and are handled below.
    ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_CloseWithId,
                       kAboutHelpId, GetSystemMessage("dlg.abt.9"), nullptr);
    ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_CloseWithId,
                       kAboutMoreId, GetSystemMessage("dlg.abt.10"), nullptr);
    ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_CloseWithId,
                       kCancelId, GetSystemMessage("common.button.cancel"), nullptr);
    ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kCloseId,
                       GetSystemMessage("dlg.abt.7"), nullptr);
    const int result = RunModal(d.get(), nullptr);
    if (result == kAboutHelpId) {
      // A help centre closed normally also ends the about box, with false because OK was not
      // pressed here.
      if (StartHelpCentre(0)) return false;
    } else if (result == kAboutMoreId) {
      ShowMore();
    } else {
      // Only identity 1 gives true; Cancel, identity 2, gives false.
      return result == kCloseId;
    }
  }
}
