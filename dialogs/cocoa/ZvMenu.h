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

// Pops the menu up at (x, y), top-down in the element's view (or the
// dialog's content without an element), and runs the menu actions of the
// chosen item. Nothing happens without a window.
void ZvCtlPlatformShowPopupMenu(SMacDialogInfo* window, SZvCtlElem* elem, void* menu, int x, int y);
// Runs the menu actions of a tag chosen over the dialog or element (what a
// choice in the popup does).
void ZvCtlCocoaExecuteMenuItem(SMacDialogInfo* window, SZvCtlElem* elem, int tag);
