// Information elements: see ZvCtlStockInfo.h.
#include "dialogs/ZvCtlStockInfo.h"

#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {

constexpr int kInfoIconResource = 10000;
constexpr std::uint32_t kInfoIconFlags = 0x1c00000;
constexpr std::uint32_t kInfoTextFlags = 0xe00000;
constexpr std::size_t kJoinedLimit = 10000;

// The per-element cabinet holding the initial text of an information string.
constexpr char kInitialTextCab[] = "ZvCtlStockInfoText";

// The text element and the icon (null when none) of an information element.
void InfoParts(SZvCtlElem* elem, SZvCtlElem** text, SZvCtlElem** icon) {
  *icon = nullptr;
  *text = elem;
  if (elem->type != zvCtlLayoutGroup || !elem->firstChild) return;
  if (!elem->firstChild->nextSibling) {
    *text = elem->firstChild;
    return;
  }
  *icon = elem->firstChild;
  *text = elem->firstChild->nextSibling;
}

// After-load callback of an information string (user data: the element).
int SetInitialInfoText(SMacDialogInfo* window, int, int, void* userData) {
  auto* elem = static_cast<SZvCtlElem*>(userData);
  SZvCab* kept = ZvCtlFindPerElemCab(window, kInitialTextCab, elem);
  const char* text = kept ? ZvCabGetString(kept, "S") : nullptr;
  if (text) ZvCtlInfoElementSetInfoText(window, elem, text, text, true);
  return zvCtlCbGoOn;
}

// Appends piece to out with the separator, keeping out within the limit.
void AppendCut(std::string& out, const char* separator, const char* piece) {
  if (!out.empty()) out += separator;
  out += piece;
  out = UTF8Cut(std::move(out), kJoinedLimit);
}

}  // namespace

SZvCtlElem* InfoIconElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags) {
  SZvCtlElem* icon =
      ZvCtlAddNewElementWithResourceRef(dialog, zvCtlImage, flags | kInfoIconFlags, -1, kInfoIconResource, parent);
  ZvCtlForceElementSize(20, 20, icon);
  // The icon shows no text; its text names it (for scripts and screen readers).
  icon->text = ZvCtlCopyString(GetSystemMessage("common.infoicon"));
  return ZvCtlElemSetInitialToolTip(GetSystemMessage("common.clickforfileinfo"), icon);
}

SZvCtlElem* ZvCtlStockNewInfoElement(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, int width,
                                     const char* text) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  SZvCtlElem* icon = InfoIconElem(dialog, group, zvCtlFlag_SameRow);
  ZvCtlSetActionCallback(icon, zvCtlTrigClick, InfoElementIconClick, group);
  SZvCtlElem* line = ZvCtlAddNewElement(dialog, zvCtlStaticText, kInfoTextFlags, -1, text && *text ? text : " ", group);
  // The line takes the whole width the group is given, so that texts set
  // later have room before they are cut with "...".
  ZvCtlOrFlags2(line, zvCtlFlag2_FillAvailable);
  if (width != 0) ZvCtlForceElementSize(width, 0, group);
  return group;
}

int InfoElementIconClick(SMacDialogInfo* window, int, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  auto* group = static_cast<SZvCtlElem*>(userData);
  if (!data || !group) return zvCtlCbGoOn;
  SZvCtlElem* text = nullptr;
  SZvCtlElem* icon = nullptr;
  InfoParts(group, &text, &icon);
  const char* tooltip = ZvCtlGetTooltipForElem(data, text);
  if (tooltip && *tooltip) NoteMessageUTF8(tooltip);
  return zvCtlCbGoOn;
}

SZvCtlElem* ZvCtlStockNewInfoStringElement(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, int width,
                                           const char* text) {
  SZvCtlElem* elem = ZvCtlAddNewElement(dialog, zvCtlStaticText, flags | kInfoTextFlags, -1, " ", parent);
  if (width != 0) ZvCtlForceElementSize(width, 0, elem);
  if (text) {
    ZvCabPutStringCopy(ZvCtlFindPerElemCabDesignTime(dialog, kInitialTextCab, elem), "S", text);
    ZvCtlSetActionCallback(elem, zvCtlTrigAfterLoad, SetInitialInfoText, elem);
  }
  return elem;
}

void ZvCtlInfoElementSetInfoText(SMacDialogInfo* window, SZvCtlElem* elem, const char* text, const char* tooltip,
                                 bool noIcon) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !elem) return;
  const bool isGroup = elem->type == zvCtlLayoutGroup;
  if (!text || !*text) {
    if (isGroup) ZvCtlShowOrHideElem(window, data, elem, false);
    else ZvCtlPlatformSetControlText(window, data, elem, "");
    return;
  }
  SZvCtlElem* textElem = nullptr;
  SZvCtlElem* icon = nullptr;
  InfoParts(elem, &textElem, &icon);
  std::string shown = text;
  // A hidden element (the summary of an open triangle group) has no width
  // of its own to cut to: it keeps the whole text rather than showing
  // nothing once it appears; its tooltip holds the text either way.
  int width = 0, height = 0;
  ZvCtlGetPlatform().GetElemLiveSize(window, textElem, &width, &height);
  if (width > 0 && ZvCtlElemIsVisible(data, textElem))
    ZvCtlTrimTextToFit(window, textElem, shown, "...", shown.size(), width, -1);
  ZvCtlPlatformSetControlText(window, data, textElem, shown.c_str());
  const char* tip = tooltip ? tooltip : (noIcon ? nullptr : text);
  if (isGroup && icon) {
    if (tip) {
      ZvCtlSetTooltipForElem(window, data, icon, tip);
      ZvCtlSetTooltipForElem(window, data, textElem, tip);
    }
    ZvCtlShowOrHideElem(window, data, elem, true);
    ZvCtlShowOrHideElem(window, data, icon, !noIcon);
  } else if (tip) {
    ZvCtlSetTooltipForElem(window, data, textElem, tip);
  }
}

void ZvCtlInfoElementSetTextFromDescCab(SMacDialogInfo* window, SZvCtlElem* elem, SZvCab* description) {
  std::string text;
  std::string tooltip;
  for (const SZvCabArrayString& line : ZvCabArrayStrings(description)) {
    AppendCut(text, " ", line.text);
    AppendCut(tooltip, "\n", line.text);
  }
  ZvCtlInfoElementSetInfoText(window, elem, text.c_str(), tooltip.c_str(), false);
}
