// Popup menus for dialogs: four plain operations on a menu, and showing a
// menu over a dialog or one of its elements.
//
// An item carries an integer tag chosen by the menu's builder. A choice made
// in a menu shown over a dialog runs the dialog's menu actions (trigger 29,
// "MenuId" = tag) or, over an element that reports right clicks, the
// element's (trigger 30). Items of a menu shown elsewhere go to one shared
// responder, which does nothing with the tag.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// Item flags.
enum : unsigned {
  kZvMenuItemDisabled = 0x1,
  kZvMenuItemSeparator = 0x2,  // title, tag and key equivalent are ignored
};

// An item's own action instead of the shared responder (tag as argument).
using ZvMenuSelector = void (*)(int tag, void* clientData);

// A new empty menu; the caller owns it (DestroyMenuParent).
void* MenuCreateParent();
void DestroyMenuParent(void* menu);
void MenuAddItem(void* menu, unsigned flags, int tag, const char* title);
// With a key equivalent (UTF-8, may be empty) and an action (null: the shared responder).
void MenuAddItemWithKeyEquivalentAndSelector(void* menu, unsigned flags, int tag, const char* title,
                                             const char* keyEquivalent, ZvMenuSelector selector,
                                             void* clientData = nullptr);
// Appends an item that opens the submenu (the menu takes the submenu).
void MenuAddSubItem(void* menu, void* submenu, const char* title);
// The tag the shared responder last received (0 before any).
int ZvMenuResponderLastTag();

// ---- Menu procedures ----
// Procedures that hear a chosen item's tag before anything else: the shared
// responder and the dialogs' menu actions offer every tag to them first, in
// the order they were added. A procedure answers non-zero when it handled
// the tag. The plug-in adds none, so its menus behave as if the list were
// not there; the installer's build may add some.
using ZvMenuExecProc = int (*)(int tag, void* userData);
// Adds a procedure for one tag (-1: every tag).
void ZvMenuAddExecProc(ZvMenuExecProc proc, void* userData, int tag);
// Empties the list.
void ZvMenuClearExecProcs();
// Offers the tag to each procedure for it, in list order, until one handles
// it: 1 then, else 0.
int ZvMenuCallExecProc(int tag);

// Pops the menu up at (x, y), top-down in the element's view (or the
// dialog's content without an element), and runs the menu actions of the
// chosen item. Nothing happens without a window.
void ZvCtlPlatformShowPopupMenu(SMacDialogInfo* window, SZvCtlElem* elem, void* menu, int x, int y);
// Runs the menu actions of a tag chosen over the dialog or element (what a
// choice in the popup does), unless a menu procedure handled the tag first.
void ZvCtlCocoaExecuteMenuItem(SMacDialogInfo* window, SZvCtlElem* elem, int tag);
