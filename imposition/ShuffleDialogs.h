// The shuffle command's dialogs: the shuffle dialog (group size with its
// feedback, the rule, the binding-type options, the preview), the preview
// dialog, and the shuffle assistant's two dialogs (sheet size and page count,
// then the grid of page numbers with a live preview). Their logic lives in
// ShuffleCommand.h and ShuffleAssistant.h.
#pragma once

#include "host/api/ASTypes.h"

struct SZvCab;
struct SZvCtlDialog;
struct SZvCtlElem;
struct SMacDialogInfo;
struct SMacControlHitInfo;

// ---- The shuffle dialog
// "UI": runs the shuffle dialog modally on params; true on OK (the dialog
// stores its values into params).
ASBool CmdMgrShuffleUI(SZvCab* manager, SZvCab* params);
// Validation of the dialog's current values (after the better-group-size
// question; its Cancel fails silently).
bool ShuffleRuleValidationForDialog(SMacDialogInfo* window, bool preview);
// Asks "uiimp.5.groupsize" when the rule suggests another group size: Yes
// loads it (true), No keeps the size, Cancel sets *stop.
bool ShuffleDialogUpdatedGroupSize(SMacDialogInfo* window, bool* stop);
// The assistant-origin check before a hand edit of an assistant's rule: true
// to let the edit go on.
bool ShuffleAssistantOriginOk(SMacDialogInfo* window, SZvCab* cab);
// Shows the binding-type phrase in control 110 (not in classic mode).
void ShuffleAdvancedFeedback(SMacDialogInfo* window);

// Element callbacks of the shuffle dialog.
int ShuffleAssistantClick(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleFeedbackGroupSize(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleRepeatClick(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleEditChange(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShufflePreviewClick(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleClickOk(SMacDialogInfo* window, int controlId, int trigger, void* user);

// ---- The binding-type options dialog (the caller owns the description)
SZvCtlDialog* ShuffleOptionsDialog();

// ---- The preview dialog
// A new description, with the page-count and size prompts when sizes is set
// (the caller owns it).
SZvCtlDialog* ShufflePreviewDialog(bool sizes);
// Runs the preview modally on params; true on OK.
bool RunShufflePreviewDialog(SZvCab* params, bool sizes);
// Redraws the preview of the dialog's values moved by delta sheet sides.
void ShufflePreviewGenerator(SMacDialogInfo* window, ASInt32 delta, short drawingId, short previousId, short nextId);
void ShufflePreviewGenerate(SMacDialogInfo* window, ASInt32 delta);
ASInt8 ShufflePreviewDialogProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);
int ShufflePreviewGenerateCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShufflePreviewPrev(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShufflePreviewNext(SMacDialogInfo* window, int controlId, int trigger, void* user);

// ---- The assistant's dialogs
// Runs dialog 1 and dialog 2 on params (Next and Back between them); true
// when the user pressed Finish (the rule is then in params).
bool DisplayAssistantDialogSequence(SZvCab* params, bool interactive);
// Adds the grid (and, when it does not hold every page, the live preview) to
// a dialog description under parent.
void ShuffleAssistantDialog2Core(SZvCtlDialog* dialog, SZvCtlElem* parent, ASInt32 rows, ASInt32 cols, ASInt32 pages,
                                 bool singleSided);
// The cells' custom load, store and check.
int ShuffleAssistant2PageNumberExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                              const char* key, void* user);
int ShuffleAssistantDialog1ClickNext(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleAssistantDialog2Regenerate(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleAssistantDialog2ClickPreview(SMacDialogInfo* window, int controlId, int trigger, void* user);
int ShuffleAssistantDialog2ClickNext(SMacDialogInfo* window, int controlId, int trigger, void* user);
