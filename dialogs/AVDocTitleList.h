// The open document windows as dialogs see them: the process's document
// title list, kept current by three host notifications (front document
// changed, window closed, document saved), and the window-list pull-down
// that lets a dialog pick one of the open windows under an export key.
//
// Title list items are cabinets in the order the windows were first seen:
// "S" the title shown (UTF-8), "E" the atom ".E1", "AVDoc" the window
// (named pointer "ZvAVDoc"), "PDDoc" its document (named pointer
// "ZvPDDoc"), "SetFromSave" true once the title came from the saved file's
// name. Items hold the host's objects without owning them; the close
// notification removes a closed window's item, so the list never answers a
// closed window. Documents are reached through the host interface
// (ZvCtlHost.h).
#pragma once

#include <cstdint>

#include "dialogs/ZvCtlTypes.h"

// ---- Title list ----
// Creates the list and registers the three notifications, once; nothing
// when it exists or when the host's major version is 11 or less.
void InitAVDocTitleList();
// The list (lent; null when it was not made).
SZvCab* AVDocTitleListGet();
// The index of the window's item; -1 when it has none or there is no list.
ASInt32 AVDocTitleListFindAVDocKey(AVDoc doc);
// The window of the item after the window's item (null: after the front
// window's item), wrapping to the first; a window not listed gives the first.
// Null when there is no list or it is empty.
AVDoc AVDocTitleListGetAVDocFollowing(AVDoc doc);
// Destroys the list; the host registrations stay but find no list. For the
// end of the process and for tests.
void AVDocTitleListDestroy();

// ---- Notification handlers (client data unused) ----
// Adds the window's item or renews its title (a title taken from a save is kept).
void AVDocTitleList_FrontDocDidChange(AVDoc doc, void* clientData);
// Deletes the window's item; the items after it move down by one.
void AVDocTitleList_AVDocClosed(AVDoc doc, void* clientData);
// Lists the saved document under its file name from now on.
void AVDocTitleList_PDDocSaved(PDDoc doc, void* clientData);

// ---- Window list pull-down ----
// Adds a pull-down (flags | zvCtlFlag_OwnsItemList, text " ") holding the open
// document windows, sorted by title, bound to the key by ZvAVDocListExport.
// Returns the pull-down; the description owns it and its items.
SZvCtlElem* ZvCtlStock_WindowList(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key);
// The export procedure of the window list. Store puts the selected window
// under the key (named pointer "ZvAVDoc"; nothing when none is selected or
// it was closed while the dialog was open); load selects the item of the
// stored window, else the first item. Always 0.
int ZvAVDocListExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                      void* userData);
// Appends an item for the window to the item list (client data) with the next
// running number as its key; always asks for the next window.
ASBool AVWindowlistCallback(AVDoc doc, void* clientData);
