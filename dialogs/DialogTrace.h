// Active dialogs, window records and the runs that show a dialog.
//
// Every shown dialog has a record (SDialogTrace) in one process-wide list,
// newest first. It binds the window record to the dialog's filters and keyed
// data (key 1 holds the framework's run data). Every platform event goes
// through one master procedure, which calls the filters. The runs create the
// window record, deliver the open, shown and close events and, for a modal
// dialog, run the platform's modal loop.
//
// The list is never changed under a walk: records destroyed while a walk or a
// master-procedure call is in progress are only marked closed and are freed
// when the outermost walk ends.
#pragma once

#include <cstddef>

#include "dialogs/ZvCtlTypes.h"

struct SDialogTraceData;
struct SDialogTraceFilter;

struct SDialogTrace {
  SMacDialogInfo* window;
  SDialogTraceData* keyedData;
  SDialogTraceFilter* filters;
  SDialogTrace* next;
  SDialogTrace* prev;
  short destroyOnClose;
  short closed;
  int depth;
  int initialFocus;
  void* userData;
};

// Event codes of the window road.
enum {
  zvCtlEventOpen = 1,
  zvCtlEventControlHit = 2,
  zvCtlEventClose = 3,
  zvCtlEventTree = 5,
  zvCtlEventSlider = 6,
  zvCtlEventLink = 101,
  zvCtlEventShown = 102,
};

// ---- Active dialogs ----
SDialogTrace* NewDialogTrace();
// Frees keyed data and filters, unlinks and frees (null is ignored). During a
// walk the record is only marked closed and freed afterwards.
void DestroyDialogTrace(SDialogTrace* trace);
// The first live record with that window, or null.
SDialogTrace* FindDialogTrace(SMacDialogInfo* window);
void DialogTraceSetLatestFromDialog(SMacDialogInfo* window);
// Visits the live records with a window in list order; a zero answer ends the
// walk with 0. Answers 1 after the last record.
int DialogTraceEnumActiveDialogs(int (*proc)(SMacDialogInfo* window, void* data), void* data);
// The data under the key, created zeroed (with the initial bytes) when missing.
void* DialogTraceSetData(SDialogTrace* trace, int key, std::size_t length, const void* initial);
void* DialogTraceGetData(SDialogTrace* trace, int key);
void DialogTraceAddFilter(SDialogTrace* trace, ZvCtlFilterProc filter);
void DialogTraceRequestInitialfocus(SMacDialogInfo* window, int controlId);
// Whether the window record belongs to a dialog that is still open.
bool DialogTraceWindowIsLive(SMacDialogInfo* window);

// The dialog procedure of every run: routes an event to the dialog's filters.
ASInt8 MacDialogMasterProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);

// Stores the flag and user data, puts the filter in front and runs the dialog
// modally (answers the item that ended it) or starts it modeless (answers the
// window record).
int DialogTraceMacCocoaRunModalDialogWithFilter(SDialogTrace* trace, ZvCtlFilterProc extraFilter,
                                                ZvCtlFilterProc filter, void* userData, bool destroyOnClose);
SMacDialogInfo* DialogTraceMacCocoaStartModelessDialogWithFilter(SDialogTrace* trace, ZvCtlFilterProc extraFilter,
                                                                 ZvCtlFilterProc filter, void* userData,
                                                                 bool destroyOnClose);

// ---- Window records and runs ----
// Creates the window record, links it (event 101), delivers open and shown,
// then runs the modal loop and closes the window. Answers the ending item, 2
// when the window went away during the run.
// How many modal loops of the framework are running now (0 when none).
int ZvCtlModalDepth();
int RunModalMacCocoaDialogWithFilter(ZvCtlFilterProc extraFilter, ZvCtlFilterProc filter, void* userData);
// The same up to the shown event; the window stays open.
SMacDialogInfo* StartModelessMacCocoaDialogWithFilter(ZvCtlFilterProc extraFilter, ZvCtlFilterProc filter,
                                                      void* userData);
// Calls the window's filter and extra filter for an event; the extra filter's
// answer wins. A close asked for meanwhile is carried out when the outermost
// call returns; *closed (optional) tells whether it was.
ASInt8 ZvCtlCocoaCallDialogProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit,
                                bool* closed = nullptr);
// Element events: a control hit (event 2) or a tree event (event 5) for the
// element. Answer 0 when the window was closed by it, else 1.
int ZvCtlCocoaSendWMCommand(SZvCtlData* data, SZvCtlElem* elem, int subEvent);
int ZvCtlCocoaSendWMNotify(SZvCtlData* data, SZvCtlElem* elem, int subEvent, void* detail);
// Ends a modal run with the item.
void MacCocoaEndModalDialog(SMacDialogInfo* window, int item);
// Closes a modeless dialog now, or when the filter call in progress returns.
void MacCocoaDestroyModelessDialog(SMacDialogInfo* window);
// Closes the window: platform teardown first, then the close event, then the
// window record is freed. A second close of the same window is refused.
void ZvCtlCloseDialogWindow(SMacDialogInfo* window);
void DestroyMacDialogInfo(SMacDialogInfo* window);

// Data attached to the items of a window's menus, kept with its window
// record and freed with it. Attaching again to the same menu number and item
// replaces the data; the getter answers (void*)-1 when there is none.
void MacMenuAttachData(SMacDialogInfo* window, int menuNumber, int itemIndex, void* data);
void* MacMenuGetAttachedData(SMacDialogInfo* window, int menuNumber, int itemIndex);
void MacMenuClearDataForMenu(SMacDialogInfo* window, int menuNumber);

// Puts the text on the clipboard as its one string (the window record may be
// null); 1 when the clipboard took it.
int CopyUTF8StringToPlatformClipboard(SMacDialogInfo* window, const char* text);

// ---- Framework runs ----
// Shows the run data modally; answers the item that ended the dialog.
int ZvCtlPlatformTestModal(SZvCtlData* data, ZvCtlFilterProc extraFilter);
// Shows a sub-dialog modally on a copy of the values it edits (most often its
// parent dialog's export cabinet, which the run data then uses as its export
// cabinet): the copy replaces the values only when the sub-dialog ends with
// acceptId, so that its Cancel leaves the parent's values as the user had
// them, whatever its callbacks wrote meanwhile. Answers the ending item.
int ZvCtlRunSubDialogOnCopy(SZvCtlData* data, SZvCab* values, int acceptId, ZvCtlFilterProc extraFilter);
// Shows the run data modeless; answers its window record. A second open of a
// single-instance class brings the open one to the front instead.
SMacDialogInfo* ZvCtlPlatformTestModeless(SZvCtlData* data, ZvCtlFilterProc extraFilter);
// The framework's window-side filter: links run data and window record,
// registers the class and numbers the controls at open.
ASInt8 ZvCtlMacCocoaDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);

// ---- Dialog helpers ----
void DebugBeep();
// Parses a number ("1,5", "3/4", "-1/2"); 1 and the value on success, else 0.
int StringToFloat(const char* text, double* value);
// Shows the value with at most four decimals, without trailing zeros.
void SetControlTextFromDouble4p(SMacDialogInfo* window, int controlId, double value);
// The text SetControlTextFromDouble4p shows.
void FormatDouble4p(double value, char* buffer, std::size_t size);
void CentreDialog(SMacDialogInfo* window);
void CentreDialogOverAnother(SMacDialogInfo* window, SMacDialogInfo* other);
void EnsureVisibleDialogPos(SMacDialogInfo* window);
