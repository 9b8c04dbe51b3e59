// Tabs and disclosure-triangle groups: see ZvCtlStockTabs.h.
#include "dialogs/ZvCtlStockTabs.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlControlClass.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInfo.h"

namespace {

// Builds tab strips out of grouped radio buttons and collapsible groups out of a checkbox, its
// title and a hidden content group. A tab set is stored in the dialog's private cabinet, and its
// key there is the id by which the later ZvCtlStockTab calls find a tab's element. In a triangle
// group, checking and unchecking the box shows and hides the content; with the modifier key held,
// the same click is broadcast as open-all or close-all, which each triangle answers by setting its
// own box. Resizing is put off during such mass changes.
constexpr char kTabElemKey[] = "ZvCtlStockTabElem";

// The modifier key that makes one triangle click open or close every group.
constexpr unsigned kAllGroupsModifier = 1;  // shift

// Set while a click on one triangle opens or closes every group, so that the
// triangles it checks do not start the same broadcast again.
bool gCascading = false;

// The id is checked twice, as the key in the private cabinet and as the "Id" stored inside, so
// another cabinet that happens to sit under that key is not taken for a tab set. If two entries
// share an atom, the first one is found.
SZvCab* FindTabEntry(SZvCtlDialog* dialog, int tabSetId, ASAtom key) {
  SZvCab* tabSet = dialog ? ZvCabArrayCabUnderKey(dialog->privateCab, tabSetId) : nullptr;
  SZvCab* entries = tabSet ? ZvCabGetCab(tabSet, "Entries") : nullptr;
  if (!entries || ZvCabGetInt(tabSet, "Id", -1) != tabSetId) return nullptr;
  for (const SZvCabArrayCab& entry : ZvCabArrayCabs(entries))
    if (ZvCabGetAtom(entry.cab, "E", ASAtomNull) == key) return entry.cab;
  return nullptr;
}

// The broadcast of a triangle click made with the modifier key.
int CascadeFromTriangle(SMacDialogInfo* window, int trigger) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Only a real click may broadcast: changes made while the dialog loads, before it is ready or by
  // a running broadcast just go on, and the triangle then acts for itself alone.
  if (gCascading || !data || !data->ready || data->loadingDepth != 0) return zvCtlCbGoOn;
  if (!(ZvCtlGetHost().ModifierKeys() & kAllGroupsModifier)) return zvCtlCbGoOn;
  gCascading = true;
  ZvCtlDialogDeferResize(window, data);
  // The destructor runs after the broadcast has given its answer, and also when an exception
  // leaves the function. A handler may have closed the dialog meanwhile, so resizing resumes only
  // if the window still has the same data; the flag is cleared regardless.
  struct Restore {
    SMacDialogInfo* window;
    SZvCtlData* data;
    ~Restore() {
      gCascading = false;
      if (ZvCtlDataForDialog(window) == data) ZvCtlDialogResumeResize(window, data);
    }
  } restore{window, data};
  // Shift-clicking closed triangle A while B is closed too sends open-all: A is already checked
  // and stays, B gets checked, and B's own checked callback returns early because gCascading is
  // set.
  return ZvCtlDoUserActionForDialog(window, trigger) ? zvCtlCbGoOn : zvCtlCbStop;
}

// Sets the triangle of the request to the state when it differs.
int SetTriangle(SMacDialogInfo* window, int controlId, bool open) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return zvCtlCbGoOn;
  // A box already in the wanted state is not touched, so its show or hide actions are not set off
  // again.
  if ((MacCocoaDialogItemIsChecked(window, controlId) != 0) != open)
    ZvCtlSetOrClearCheckBoxById(window, data, controlId, open);
  return zvCtlCbGoOn;
}

}  // namespace

// ---- Tabs ----

int ZvCtlStockTabCreate(SZvCtlDialog* dialog, SZvCtlElem* parent, SZvCab* entries, ZvCtlActionCallback callback,
                        const char* key, SZvCtlElem** group) {
  SZvCab* tabSet = ZvCabNewInner();
  // The holder frees the tab set, and the entries with it, if building fails before the private
  // cabinet takes over.
  ZvCabPtr holder(tabSet);
  ZvCabPutCab(tabSet, "Entries", entries);
  const int radioGroup = ZvCtlDialogNewButtonGroupCode(dialog);
  ZvCabPutInt(tabSet, "Group", radioGroup);

  // Every entry the caller's list holds is a tab, whatever its first key and
  // gaps; a key that is no entry number makes no tab, and is named.
  if (const std::string damaged = ZvCabArrayDamagedKey(entries, "Entries"); !damaged.empty())
    ErrMessageUTF8(FormatSystemMessage("zvcab.list.damagedkey", {key ? key : "", damaged}).c_str());
  const std::vector<SZvCabArrayCab> rows = ZvCabArrayCabs(entries);
  const ASInt32 count = static_cast<ASInt32>(rows.size());
  bool anyDefault = false;
  for (const SZvCabArrayCab& entry : rows) anyDefault = anyDefault || ZvCabGetBool(entry.cab, "D", false);
  // The default is written into the entry itself, because the loop below reads "D" again to choose
  // the flags. An empty list is allowed and yields a set without tabs.
  if (!anyDefault && count > 0) ZvCabPutBool(rows.front().cab, "D", true);

  ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, 0x210000, -1, "", parent);
  SZvCtlElem* tabs = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, zvCtlFlag_Centre, -1, "", parent);
  tabs->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedParent);
  for (ASInt32 i = 0; i < count; ++i) {
    SZvCab* entry = rows[static_cast<std::size_t>(i)].cab;
    std::uint32_t flags = ZvCabGetBool(entry, "D", false) ? 0x400500 : 0x400100;
    // Every tab but the last keeps the row open: of three tabs, i = 0 and 1 get the flag and i = 2
    // ends the row.
    if (i + 1 < count) flags |= zvCtlFlag_SameRow;
    SZvCtlElem* tab = ZvCtlAddNewElement(dialog, zvCtlRadioButton, flags, -1, ZvCabGetString(entry, "S"), tabs);
    ZvCtlSetExportKeyAtom(key, ZvCabGetAtom(entry, "E", ASAtomNull), tab);
    ZvCtlRadioButtonSetGroup(radioGroup, tab);
    tab->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedChild);
    if (const char* tip = ZvCabGetString(entry, "Tip"); tip && *tip) ZvCtlElemSetInitialToolTip(tip, tab);
    // The entry serves as user data, so the callback can read its keys; it lives as long as the
    // private cabinet holds the tab set.
    ZvCtlSetActionCallback(tab, zvCtlTrigChecked, callback, entry);
    // This borrowed pointer is what ZvCtlStockTabGetElemForAction returns later, hence the null
    // release function.
    ZvCabPutPointerNamedType(entry, kTabElemKey, "PZvCtlElem", tab, nullptr);
  }
  if (group) *group = tabs;

  SZvCtlElem* lineRow = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, 0x210000, -1, "", parent);
  SZvCtlElem* line = ZvCtlAddNewElement(dialog, zvCtlCustomView, zvCtlFlag_FillRight, -1, "", lineRow);
  ZvCtlForceElementSize(0, 3, line);
  line->spaceBefore = -10;

  // The id exists only once the cabinet has assigned a key, so "Id" is written afterwards through
  // the plain pointer, which stays valid because release gave up ownership without freeing.
  // Without it FindTabEntry would reject the set.
  const ASInt32 id = ZvCabPutCabReturnKey(dialog->privateCab, holder.release());
  ZvCabPutInt(tabSet, "Id", id);
  return id;
}

SZvCtlElem* ZvCtlStockTabGetElemForAction(SZvCtlDialog* dialog, int tabSetId, ASAtom key) {
  SZvCab* entry = FindTabEntry(dialog, tabSetId, key);
  return entry ? static_cast<SZvCtlElem*>(ZvCabGetPointerNamedType(entry, kTabElemKey, "PZvCtlElem")) : nullptr;
}

void ZvCtlStockTabSetActionId(SZvCtlDialog* dialog, int tabSetId, ASAtom key, int actionType, short targetId) {
  // An unknown id or key makes this a silent no-op, as in the two functions below.
  if (SZvCtlElem* tab = ZvCtlStockTabGetElemForAction(dialog, tabSetId, key))
    ZvCtlSetActionId(tab, zvCtlTrigChecked, actionType, targetId);
}

void ZvCtlStockTabSetActionElem(SZvCtlDialog* dialog, int tabSetId, ASAtom key, int actionType, SZvCtlElem* target) {
  if (SZvCtlElem* tab = ZvCtlStockTabGetElemForAction(dialog, tabSetId, key))
    ZvCtlSetActionElem(tab, zvCtlTrigChecked, actionType, target);
}

void ZvCtlStockTabSetActionCallback(SZvCtlDialog* dialog, int tabSetId, ASAtom key, ZvCtlActionCallback callback,
                                    void* userData) {
  if (SZvCtlElem* tab = ZvCtlStockTabGetElemForAction(dialog, tabSetId, key))
    ZvCtlSetActionCallback(tab, zvCtlTrigChecked, callback, userData);
}

// ---- Triangle groups ----

SZvCtlElem* ZvCtlStockTriangleGroup(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* title,
                                    const char* key, SZvCtlElem** triangle, SZvCtlElem** feedback) {
  // The checkbox carries the whole state of the group, exported as a boolean under key. The
  // content is its child and is what callers get back to fill.
  SZvCtlElem* box = ZvCtlAddNewElement(dialog, zvCtlCheckBox, flags | zvCtlFlag_SameRow, -1, "", parent);
  ZvCtlSetExportKeyBoolean(key, true, box);
  ZvCtlOrFlags2(box, 0x40 | zvCtlFlag2_RowFromStart | zvCtlFlag2_NoChildEnable | zvCtlFlag2_ExportWhenCollapsed);
  box->controlClass = ZvCtlCocoaClass(zvCocoaClassButtonDisclosure);
  ZvCtlSetActionCallback(box, zvCtlTrigDraw, ZvCtlStockBoxWithTriangleDraw, box);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, feedback ? zvCtlFlag_SameRow : 0, -1, title ? title : "", parent);
  ZvCtlSetActionCallback(box, zvCtlTrigChecked, ZvCtlStockBoxWithTriangleCheck, box);
  ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, ZvCtlStockBoxWithTriangleUncheck, box);
  ZvCtlSetActionCallback(box, zvCtlTrigOpenAll, ZvCtlStockBoxWithTriangleOpenAll, box);
  ZvCtlSetActionCallback(box, zvCtlTrigCloseAll, ZvCtlStockBoxWithTriangleCloseAll, box);

  // The content starts hidden, matching an unchecked box. Its flag and the keep-storing hide
  // action let the values inside a closed group still be exported.
  SZvCtlElem* content = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", box);
  ZvCtlOrFlags2(content, zvCtlFlag2_Dynamic | zvCtlFlag2_ExportWhenCollapsed);
  ZvCtlSetActionElem(box, zvCtlTrigChecked, zvCtlActShow, content);
  ZvCtlSetActionElem(box, zvCtlTrigUnchecked, zvCtlActHideKeepStoring, content);

  if (feedback) {
    ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_Hidden | zvCtlFlag_SameRow, -1, " ", parent);
    SZvCtlElem* summary = ZvCtlStockNewInfoStringElement(dialog, parent, zvCtlFlag_Feedback, 0, nullptr);
    // The summary is visible only while the group is closed, as the open content shows the same
    // choices itself.
    ZvCtlSetActionInvisibleIfCheckedElem(box, summary);
    *feedback = summary;
  }
  if (triangle) *triangle = box;
  return content;
}

void ZvCtlSetTriangleFeedbackAppearance(SZvCtlElem* elem) {
  if (elem) elem->flags |= zvCtlFlag_Feedback;
}

void ShowHideTriangleGroupByKey(SMacDialogInfo* window, const char* key, bool open) {
  ZvCtlLoadSingleBoolElement(window, key, open);
}

void SetTriangleGroupFeedbackText(SMacDialogInfo* window, SZvCtlElem* feedback, const char* text) {
  ZvCtlInfoElementSetInfoText(window, feedback, text, nullptr, false);
}

void ZvCtlStockCloseAllDialogTriangleGroupsExcept(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  ZvCtlDialogDeferResize(window, data);
  struct Resume {
    SMacDialogInfo* window;
    SZvCtlData* data;
    ~Resume() {
      if (ZvCtlDataForDialog(window) == data) ZvCtlDialogResumeResize(window, data);
    }
  } resume{window, data};
  // Every group closes: an element whose own close-all action stops does not keep the later ones open.
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    if (e != elem) ZvCtlDoAction(window, data, e, zvCtlTrigCloseAll);
}

int ZvCtlStockBoxWithTriangleDraw(SMacDialogInfo*, int, int, void*) { return zvCtlCbStop; }

int ZvCtlStockBoxWithTriangleCheck(SMacDialogInfo* window, int, int, void*) {
  return CascadeFromTriangle(window, zvCtlTrigOpenAll);
}

int ZvCtlStockBoxWithTriangleUncheck(SMacDialogInfo* window, int, int, void*) {
  return CascadeFromTriangle(window, zvCtlTrigCloseAll);
}

// The control id is that of the triangle the broadcast has reached, so each one sets only itself.
int ZvCtlStockBoxWithTriangleOpenAll(SMacDialogInfo* window, int controlId, int, void*) {
  return SetTriangle(window, controlId, true);
}

int ZvCtlStockBoxWithTriangleCloseAll(SMacDialogInfo* window, int controlId, int, void*) {
  return SetTriangle(window, controlId, false);
}
