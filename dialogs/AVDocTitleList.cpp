// The document title list and the window-list pull-down: which document
// windows are open, under which titles, in the order they were first seen.
//
// The list changes only through the host's notifications, so every lookup
// answers a window that was open when its notification last came; a window
// that closed has lost its item by then. The window list copies its items
// into the description when the dialog is built, so its store step checks
// that the chosen window is still open before handing it on.
#include "dialogs/AVDocTitleList.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"

namespace {

constexpr const char* kAVDocType = "ZvAVDoc";
constexpr const char* kPDDocType = "ZvPDDoc";
// Titles are cut to this many bytes, never inside a character.
constexpr std::size_t kTitleBytes = 200;
// Hosts up to this major version have no title list.
constexpr int kLastHostWithoutList = 11;

SZvCab* gTitleList = nullptr;

AVDoc ItemDoc(SZvCab* item) {
  return item ? static_cast<AVDoc>(ZvCabGetPointerNamedType(item, "AVDoc", kAVDocType)) : nullptr;
}

// Appends an item {S title, E key, AVDoc window} at the index after the
// last, so the list stays without gaps after deletions.
SZvCab* AppendItem(SZvCab* list, const std::string& title, const char* key, AVDoc doc) {
  ZvCabPtr item(ZvCabNewInner());
  ZvCabPutStringCopy(item.get(), "S", title.c_str());
  ZvCabPutAtom(item.get(), "E", ASAtomFromString(key));
  ZvCabPutPointerNamedType(item.get(), "AVDoc", kAVDocType, doc, nullptr);
  SZvCab* lent = item.get();
  ZvCabArrayPutCab(list, ZvCabArrayAppendIndex(list), item.release());
  return lent;
}

bool IsOpen(AVDoc doc) {
  std::vector<AVDoc> docs = ZvCtlGetHost().Documents();
  return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

}  // namespace

// ---- Title list ----

void InitAVDocTitleList() {
  if (gTitleList) return;
  ZvCtlHost& host = ZvCtlGetHost();
  if (host.AppMajorVersion() <= kLastHostWithoutList) return;
  gTitleList = ZvCabNewInner();
  host.RegisterFrontDocChanged(AVDocTitleList_FrontDocDidChange, nullptr);
  host.RegisterDocDidClose(AVDocTitleList_AVDocClosed, nullptr);
  host.RegisterPDDocDidSave(AVDocTitleList_PDDocSaved, nullptr);
}

SZvCab* AVDocTitleListGet() { return gTitleList; }

void AVDocTitleListDestroy() {
  ZvCabDestroy(gTitleList);
  gTitleList = nullptr;
}

ASInt32 AVDocTitleListFindAVDocKey(AVDoc doc) {
  if (!gTitleList || !doc) return -1;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(gTitleList))
    if (ItemDoc(item.cab) == doc) return item.index;
  return -1;
}

AVDoc AVDocTitleListGetAVDocFollowing(AVDoc doc) {
  const std::vector<SZvCabArrayCab> items = ZvCabArrayCabs(gTitleList);
  if (items.empty()) return nullptr;
  if (!doc) doc = ZvCtlGetHost().ActiveDoc();
  // The item behind the document's, else the first one.
  const auto at =
      std::find_if(items.begin(), items.end(), [&](const SZvCabArrayCab& item) { return ItemDoc(item.cab) == doc; });
  const auto next = at == items.end() || at + 1 == items.end() ? items.begin() : at + 1;
  return ItemDoc(next->cab);
}

void AVDocTitleList_FrontDocDidChange(AVDoc doc, void*) {
  if (!doc) return;
  ZvCtlHost& host = ZvCtlGetHost();
  const std::string title = host.DocTitle(doc, kTitleBytes);
  const ASInt32 index = AVDocTitleListFindAVDocKey(doc);
  if (index >= 0) {
    SZvCab* item = ZvCabArrayCabUnderKey(gTitleList, index);
    if (ZvCabGetBool(item, "SetFromSave", false)) return;
    const char* shown = ZvCabGetString(item, "S");
    if (!shown || title != shown) ZvCabPutStringCopy(item, "S", title.c_str());
    return;
  }
  if (!gTitleList) gTitleList = ZvCabNewInner();
  SZvCab* item = AppendItem(gTitleList, title, ".E1", doc);
  ZvCabPutPointerNamedType(item, "PDDoc", kPDDocType, host.DocPDDoc(doc), nullptr);
}

void AVDocTitleList_AVDocClosed(AVDoc doc, void*) {
  const ASInt32 index = AVDocTitleListFindAVDocKey(doc);
  if (index >= 0) ZvCabArrayDelete(gTitleList, index);
}

void AVDocTitleList_PDDocSaved(PDDoc doc, void*) {
  if (!gTitleList || !doc) return;
  SZvCab* item = nullptr;
  for (const SZvCabArrayCab& candidate : ZvCabArrayCabs(gTitleList)) {
    if (ZvCabGetPointerNamedType(candidate.cab, "PDDoc", kPDDocType) != doc) continue;
    item = candidate.cab;
    break;
  }
  if (!item) return;
  // The file's name, whatever the length of the path it lies on.
  const std::string path = ZvCtlGetHost().PDDocFilePath(doc);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return;
  ZvCabPutStringCopy(item, "S", name.c_str());
  ZvCabPutBool(item, "SetFromSave", true);
}

// ---- Window list ----

ASBool AVWindowlistCallback(AVDoc doc, void* clientData) {
  auto* list = static_cast<SZvCab*>(clientData);
  const std::string title = ZvCtlGetHost().DocTitle(doc, kTitleBytes);
  const std::string number = std::to_string(ZvCabArrayCount(list) + 1);
  AppendItem(list, title, number.c_str(), doc);
  return true;
}

SZvCtlElem* ZvCtlStock_WindowList(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key) {
  ZvCtlHost& host = ZvCtlGetHost();
  ZvCabPtr items;
  if (host.AppMajorVersion() <= kLastHostWithoutList || host.ViewMethodsDec2015()) {
    items.reset(ZvCabNewInner());
    for (AVDoc doc : host.Documents())
      if (!AVWindowlistCallback(doc, items.get())) break;
  } else {
    items.reset(gTitleList ? ZvCabDup(gTitleList) : ZvCabNewInner());
  }
  ZvCtlSortItemList(items.get());
  SZvCtlElem* pullDown = ZvCtlAddNewElement(dialog, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, -1, " ", parent);
  ZvCtlElemSetItemList(items.release(), pullDown);
  ZvCtlSetExportKeyProc(key, ZvAVDocListExport, nullptr, pullDown);
  return pullDown;
}

int ZvAVDocListExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key, void*) {
  if (callType == zvCtlExportStore) {
    AVDoc doc = ItemDoc(ZvCtlGetSelectedPulldownItem(window, controlId));
    // The items were copied when the dialog was built; a window closed since
    // then must not reach the command.
    if (doc && IsOpen(doc)) ZvCabPutPointerNamedType(cab, key, kAVDocType, doc, nullptr);
  } else if (callType == zvCtlExportLoad) {
    const int count = MacCocoaMenuEtcCountItems(window, controlId);
    if (count <= 0) return 0;
    void* stored = ZvCabGetPointerNamedType(cab, key, kAVDocType);
    int select = 0;
    for (int i = 0; stored && i < count; ++i)
      if (ItemDoc(MacCocoaMenuEtcGetAttachedCab(window, controlId, i)) == stored) {
        select = i;
        break;
      }
    MacCocoaMenuEtcSetCurSel(window, controlId, select);
  }
  return 0;
}
