// The change-language dialog: the languages of a message table in a
// pull-down, the user's stored choice as the starting item, and the choice
// stored back in the settings when it changed.
#include "dialogs/LanguageDialogs.h"

#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/messages/UserLang.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"

namespace {

// The id of the stock OK button.
constexpr short kOkId = 1;
// The longest language code the settings keep.
constexpr std::size_t kCodeBytes = 112;

// What a language is called in the pull-down: its own name and its code,
// or the code alone when the table has no usable name for it (a missing
// name, or the English name standing in for another language).
std::string LanguageCaption(SMessageTable* table, ASAtom language) {
  const char* code = ASAtomGetString(language);
  const char* key = "common.languagename.native";
  const char* name = GetMessageFromTableByKeyAndLang(table, key, language);
  if (!name || !*name || std::strcmp(name, key) == 0 ||
      (std::strcmp(name, "English") == 0 && std::strcmp(code, "en") != 0))
    return code;
  return std::string(name) + " (" + code + ")";
}

std::string StoredLanguage() {
  char code[kCodeBytes] = "";
  GetUserLang(nullptr, code, sizeof code, nullptr, 0);
  return code;
}

}  // namespace

SZvCtlDialog* NewChangeLanguageDialog(SMessageTable* table, bool offerDefault) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.lang.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.lang.1"), nullptr);
  ZvCabPtr items(ZvCabNewInner());
  if (offerDefault)
    ZvCtlAddListItemToCab(items.get(), GetSystemMessage("prefs.lang.default"), ASAtomFromString("Default"));
  const ASAtom* languages = nullptr;
  int count = 0;
  MessageTableGetLangArray(table, &languages, &count);
  for (int i = 0; i < count; ++i) {
    // A table made for testing starts with a placeholder language; it and
    // languages without texts are not offered.
    if (languages[i] == ASAtomNull || !MessageTableLangHasMessages(table, languages[i])) continue;
    ZvCtlAddListItemToCab(items.get(), LanguageCaption(table, languages[i]).c_str(), languages[i]);
  }
  SZvCtlElem* pullDown = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, " ", nullptr);
  ZvCtlElemSetItemList(items.release(), pullDown);
  ZvCtlSetExportKeyListAtom("Lang", pullDown);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  return dialog.release();
}

std::string RunLangUIForTable(SMessageTable* table, bool offerDefault, const char* initial, SZvCab* positions) {
  ZvCtlDialogPtr dialog(NewChangeLanguageDialog(table, offerDefault));
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutAtom(values.get(), "Lang", ASAtomFromString(initial && *initial ? initial : "en"));
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), values.get(), positions);
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != kOkId) return {};
  const char* chosen = ASAtomGetString(ZvCabGetAtom(values.get(), "Lang", ASAtomNull));
  return chosen ? chosen : "";
}

int RunLangUI(SMessageTable* table, int control, const char* /*unused*/, int offerDefault, SZvCab* positions) {
  const std::string stored = StoredLanguage();
  MessageTablePtr own;
  if (!table) {
    own.reset(NewMessageTable(ASAtomFromString(stored.empty() ? "en" : stored.c_str())));
    if (!ReadMessagesFromControlResource(control, nullptr, own.get())) {
      ErrMessageUTF8("Internal error: language resources not found!");
      return 0;
    }
    table = own.get();
  }
  const char* initial = !stored.empty() ? stored.c_str() : offerDefault ? "Default" : "en";
  const std::string chosen = RunLangUIForTable(table, offerDefault != 0, initial, positions);
  if (chosen.empty()) return 0;
  if (!stored.empty() && chosen == stored) return 0;
  return SetUserLang(nullptr, chosen == "Default" ? "" : chosen.c_str()) ? 1 : 0;
}
