// The embedded command-list picker: a dialog element that holds one nested
// command list under an export key of a command's parameters and lets the
// user create it, make it a single Message command, edit it in the sequence
// editor or clear it. The dialogs of composite commands (Condition, split and
// merge) are built from it.
//
// The element keeps its own copy of the template and the list it holds; the
// list reaches the parameters only when the dialog stores its values (a copy
// under the key, or the key removed when no list is held).
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

struct SCmdlistEmbedPickerInfo {
  std::string exportKey;  // e.g. "Subcommands:1"
  bool boxed = false;     // a titled group box, else an untitled layout group
  std::string title;
  SZvCab* params = nullptr;                      // the command's parameters (borrowed), for the editor
  std::string emptyLabel;                        // shown while no list is held (optional)
  std::string listLabel;                         // shown while a list is held (optional)
  ZvCtlActionCallback changeCallback = nullptr;  // after every refresh: (window, -1, zvCtlTrigSelChanged, record)
  std::string extraLabel;                        // an extra button on both pages (optional)
  ZvCtlActionCallback extraCallback = nullptr;   // (window, id, trigger, extraUserData)
  void* extraUserData = nullptr;
  void* context = nullptr;  // free for the change callback
  int contextNumber = 0;
  std::string createTitle;  // editor titles (optional)
  std::string editTitle;

  // Run-time state, filled by the element.
  ZvCabPtr list;  // the held list, or none
  SZvCtlElem* outer = nullptr;
  SZvCtlElem* emptyPage = nullptr;
  SZvCtlElem* listPage = nullptr;
  SZvCtlElem* summary = nullptr;
  SZvCtlElem* createButton = nullptr;
  SZvCtlElem* importButton = nullptr;
  SZvCtlElem* messageButton = nullptr;
  SZvCtlElem* editButton = nullptr;
  SZvCtlElem* clearButton = nullptr;
};

// Adds the picker under parent (flags for its outer element) with a copy of
// the template and answers the copy, which the dialog description owns.
SCmdlistEmbedPickerInfo* CreateCmdlistEmbedPicker(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                                  const SCmdlistEmbedPickerInfo& templ);
// Shows the page for the held list, writes its summary and calls the change callback.
void CmdlistEmbedPickerRefresh(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
// True when no list is held, it has no numeric keys or nothing playable.
bool CmdlistEmbedPickerSequenceEmpty(const SCmdlistEmbedPickerInfo* picker);
// The summary text element and the outer element.
SZvCtlElem* CmdlistEmbedPickerGetInfoElem(SCmdlistEmbedPickerInfo* picker);
SZvCtlElem* CmdlistEmbedPickerGetTopLevelElem(SCmdlistEmbedPickerInfo* picker);
// The summary of the held list ("" when empty): its command names, at most 399 bytes.
std::string CmdlistEmbedPickerSummary(const SCmdlistEmbedPickerInfo* picker);

// The buttons' actions, for the dialogs' tests as for the clicks.
void CmdlistEmbedPickerCreate(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
void CmdlistEmbedPickerImport(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
void CmdlistEmbedPickerMessage(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
void CmdlistEmbedPickerEdit(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
void CmdlistEmbedPickerClear(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker);
