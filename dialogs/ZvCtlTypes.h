// Records and constants of the dialog framework.
//
// A dialog is first written down as a description (SZvCtlDialog holding a
// tree of SZvCtlElem records, no coordinates). Showing it creates run data
// (SZvCtlData) holding one run-time record (SZvCtlElemInfo) per element, the
// cabinets the dialog reads and writes and the computed sizes. The window of
// a shown dialog is the window record SMacDialogInfo, which the platform layer
// creates and every element callback receives. This header declares only the
// records; the modules that work on them have their own headers.
#pragma once

#include <cstdint>

#include "host/api/ASTypes.h"

struct SZvCab;
struct SZvCtlDialog;
struct SZvCtlElem;
struct SZvCtlData;
struct SZvCtlElemInfo;
struct SZvCtlElemIndex;
struct SZvCtlDialogGroup;
struct SMacDialogInfo;
struct SMacControlHitInfo;
struct SDialogTrace;

// ---- Dialog flags (SZvCtlDialog::flags) ----
inline constexpr std::uint32_t zvCtlDialogFlag_DestroyDialogOnClose = 0x1;
inline constexpr std::uint32_t zvCtlDialogFlag_DestroyDataOnClose = 0x2;
inline constexpr std::uint32_t zvCtlDialogFlag_DestroyExportCabOnClose = 0x4;
inline constexpr std::uint32_t zvCtlDialogFlag_Minimisable = 0x80;
inline constexpr std::uint32_t zvCtlDialogFlag_StoreMaximized = 0x100;
inline constexpr std::uint32_t zvCtlDialogFlag_Resizable = 0x200;
inline constexpr std::uint32_t zvCtlDialogFlag_NoTitleBar = 0x400;
inline constexpr std::uint32_t zvCtlDialogFlag_StaysVisible = 0x800;
inline constexpr std::uint32_t zvCtlDialogFlag_AcceptsDrop = 0x1000;
inline constexpr std::uint32_t zvCtlDialogFlag_PlainGeometryKeys = 0x2000;
inline constexpr std::uint32_t zvCtlDialogFlag_Scrollable = 0x4000;
inline constexpr std::uint32_t zvCtlDialogFlag_NaturalHeight = 0x10000;
// The window opens without its user asking for it (the page-size monitor
// with the first document of a run): it leaves the focus where it is.
inline constexpr std::uint32_t zvCtlDialogFlag_OpensByItself = 0x20000;

// ---- Element types ----
enum EZvCtlType : int {
  zvCtlStaticText = 0,
  zvCtlEditText = 1,
  zvCtlPushButton = 2,
  zvCtlCheckBox = 3,
  zvCtlRadioButton = 4,
  zvCtlPullDown = 5,
  zvCtlList = 6,
  zvCtlTree = 7,
  zvCtlSpacer = 8,
  zvCtlSlider = 9,
  zvCtlIcon = 10,
  zvCtlImage = 11,
  zvCtlCustomView = 12,
  zvCtlGroupBox = 13,
  zvCtlLayoutGroup = 14,
  zvCtlAlternativePage = 15,
};

// ---- Element flags (first word) ----
inline constexpr std::uint32_t zvCtlFlag_VerifyStoreClose = 0x1;
inline constexpr std::uint32_t zvCtlFlag_CloseWithId = 0x2;
inline constexpr std::uint32_t zvCtlFlag_NoAutoClose = 0x4;
inline constexpr std::uint32_t zvCtlFlag_NoGapAfter = 0x8;
inline constexpr std::uint32_t zvCtlFlag_SameRow = 0x10;
inline constexpr std::uint32_t zvCtlFlag_NoHGapAfter = 0x20;
inline constexpr std::uint32_t zvCtlFlag_Feedback = 0x40;
inline constexpr std::uint32_t zvCtlFlag_Multi = 0x80;
inline constexpr std::uint32_t zvCtlFlag_LoneButton = 0x200;
inline constexpr std::uint32_t zvCtlFlag_Initially = 0x400;
inline constexpr std::uint32_t zvCtlFlag_Hidden = 0x800;
inline constexpr std::uint32_t zvCtlFlag_Disabled = 0x1000;
inline constexpr std::uint32_t zvCtlFlag_AlignRight = 0x2000;
inline constexpr std::uint32_t zvCtlFlag_Centre = 0x4000;
inline constexpr std::uint32_t zvCtlFlag_BottomAnchor = 0x8000;
inline constexpr std::uint32_t zvCtlFlag_NoAdvance = 0x10000;
inline constexpr std::uint32_t zvCtlFlag_StoreHidden = 0x20000;
inline constexpr std::uint32_t zvCtlFlag_AddUnknown = 0x40000;
inline constexpr std::uint32_t zvCtlFlag_OwnsItemList = 0x80000;
inline constexpr std::uint32_t zvCtlFlag_OwnsExportKey = 0x100000;
inline constexpr std::uint32_t zvCtlFlag_FillRight = 0x200000;
inline constexpr std::uint32_t zvCtlFlag_NoWrap = 0x400000;
inline constexpr std::uint32_t zvCtlFlag_Compact = 0x1000000;
inline constexpr std::uint32_t zvCtlFlag_SkipLoadIfHidden = 0x80000000u;

// ---- Element flags (second word) ----
inline constexpr std::uint32_t zvCtlFlag2_DragSource = 0x1;
inline constexpr std::uint32_t zvCtlFlag2_AcceptsExtDrop = 0x4;
inline constexpr std::uint32_t zvCtlFlag2_Stretch = 0x8;
inline constexpr std::uint32_t zvCtlFlag2_Dynamic = 0x10;
inline constexpr std::uint32_t zvCtlFlag2_BreakIfNoRoom = 0x20;
inline constexpr std::uint32_t zvCtlFlag2_RowFromStart = 0x80;
inline constexpr std::uint32_t zvCtlFlag2_NoChildEnable = 0x100;
inline constexpr std::uint32_t zvCtlFlag2_ExportWhenCollapsed = 0x200;
inline constexpr std::uint32_t zvCtlFlag2_NoRowOffset = 0x400;
inline constexpr std::uint32_t zvCtlFlag2_TrimEnd = 0x800;
inline constexpr std::uint32_t zvCtlFlag2_TrimPath = 0x1000;
inline constexpr std::uint32_t zvCtlFlag2_FillAvailable = 0x10000;
inline constexpr std::uint32_t zvCtlFlag2_StretchPrevious = 0x20000;
inline constexpr std::uint32_t zvCtlFlag2_RightClick = 0x40000;
inline constexpr std::uint32_t zvCtlFlag2_NextElemReservesSpace = 0x100000;
// A top-level element (a row of buttons at the end of the dialog) that stays in sight below the
// scroll area when the window scrolls, rather than scrolling with the elements above it.
inline constexpr std::uint32_t zvCtlFlag2_BelowScroller = 0x200000;

// ---- Triggers ----
enum EZvCtlActionTriggerType : int {
  zvCtlTrigAny = 0,
  zvCtlTrigClick = 1,
  zvCtlTrigChecked = 2,
  zvCtlTrigUnchecked = 3,
  zvCtlTrigTextChanged = 4,
  zvCtlTrigTyped = 5,
  zvCtlTrigSelChanged = 6,
  zvCtlTrigDoubleClick = 7,
  zvCtlTrigSlider = 8,
  zvCtlTrigInit = 9,
  zvCtlTrigAfterLoad = 10,
  zvCtlTrigItemsFilled = 11,
  zvCtlTrigBeforeElemLoad = 12,
  zvCtlTrigAfterElemLoad = 13,
  zvCtlTrigAfterElemStore = 14,
  zvCtlTrigAboutToClose = 15,
  zvCtlTrigClosing = 16,
  zvCtlTrigDestroyed = 17,
  zvCtlTrigEndRequested = 18,
  zvCtlTrigShown = 19,
  zvCtlTrigHidden = 20,
  zvCtlTrigDraw = 21,
  zvCtlTrigUserDrawEvent = 23,
  zvCtlTrigWillMove = 24,
  zvCtlTrigMoved = 25,
  zvCtlTrigDialogResized = 26,
  zvCtlTrigFrontDocChanged = 27,
  zvCtlTrigDialogMenuItem = 29,
  zvCtlTrigControlMenuItem = 30,
  zvCtlTrigControlRightClick = 31,
  zvCtlTrigWindowRightClick = 32,
  zvCtlTrigRefresh = 33,
  zvCtlTrigOpenAll = 43,
  zvCtlTrigCloseAll = 44,
  zvCtlTrigDragMayStart = 46,
  zvCtlTrigDragCancelled = 47,
  zvCtlTrigDragMayDropOnSelf = 48,
  zvCtlTrigDragDropOnSelf = 49,
  zvCtlTrigDragMayDropOnOther = 50,
  zvCtlTrigDragMayTake = 51,
  zvCtlTrigDragBeforeDrop = 52,
  zvCtlTrigDragPerformDrop = 53,
  zvCtlTrigDragAfterDrop = 54,
  zvCtlTrigDragDialogMayTake = 55,
  zvCtlTrigDragDialogDrop = 56,
  zvCtlTrigDragDeliver = 57,
  zvCtlTrigDragDelivered = 58,
};

// ---- Built-in actions ----
enum EZvCtlActionType : int {
  zvCtlActHide = 0,
  zvCtlActDisable = 1,
  zvCtlActShow = 2,
  zvCtlActEnable = 3,
  zvCtlActFocus = 4,
  zvCtlActCheck = 5,
  zvCtlActUncheck = 6,
  zvCtlActSelectRadio = 7,
  zvCtlActHideKeepStoring = 8,
  zvCtlActSetFromListKey = 9,
  zvCtlActVerifyStoreEnd = 10,
  zvCtlActEnd = 11,
  zvCtlActVerifyThenStore = 12,
  zvCtlActStore = 13,
  zvCtlActLoadThenCallback = 14,
  zvCtlActCallback = 15,
};

// ---- What an action callback returns ----
enum EZvCtlActionCallBackReturn : int {
  zvCtlCbGoOn = 0,
  zvCtlCbStop = 1,
  zvCtlCbEndWithRequestId = 2,
  zvCtlCbVerifyStoreEnd = 3,
  zvCtlCbStoreEnd = 4,
};

// ---- Export kinds and export procedure calls ----
enum EZvCtlExportKind : int {
  zvCtlExportAtom = 0,
  zvCtlExportEditString = 1,
  zvCtlExportEditInt = 2,
  zvCtlExportEditDouble = 3,
  zvCtlExportListAtom = 4,
  zvCtlExportListString = 5,
  zvCtlExportBoolean = 6,
  zvCtlExportSetInteger = 7,
  zvCtlExportProc = 8,
};

enum EZvCtlExportCallBackType : int {
  zvCtlExportLoad = 0,
  zvCtlExportStore = 1,
  zvCtlExportVerify = 2,
  zvCtlExportVerifyOwnFeedback = 3,
  zvCtlExportDestroy = 4,
  // Why the field's text is refused, for the user: the procedure puts the
  // reason (UTF-8, what the field takes) into the cabinet under the key and
  // answers 0; one that puts nothing leaves the framework's general reason.
  zvCtlExportRefusal = 5,
};

// An action callback: (window, control id of the element carrying the
// request, trigger, user data) -> EZvCtlActionCallBackReturn.
using ZvCtlActionCallback = int (*)(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// An export procedure: (window, control id or -1, call type, cabinet, key,
// user data) -> 0 for success, 1 when the value is not acceptable.
using ZvCtlExportProc = int (*)(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                void* userData);

// A dialog filter procedure: (window, event code, argument, hit record) ->
// non-zero when handled.
using ZvCtlFilterProc = ASInt8 (*)(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);

// A check of a dialog's values as a whole, run when a press verifies the
// dialog and every field has passed its own check: (window, run data, user
// data) -> true when the values may be taken; false refuses the press after
// the check has said why (beside the field it refuses, or in an alert).
using ZvCtlValuesCheckProc = bool (*)(SMacDialogInfo* window, SZvCtlData* data, void* userData);

// ---- Description records ----

struct SZvCtlElemExportInfo {
  const char* key;       // owned when the element has zvCtlFlag_OwnsExportKey
  int kind;              // EZvCtlExportKind
  int intFirst;          // kinds 0 (atom or -1), 2 (minimum), 6 (bool), 7 (int)
  double doubleFirst;    // kind 3 minimum
  ZvCtlExportProc proc;  // kind 8
  int intSecond;         // kinds 1 (maximum length), 2 (maximum)
  double doubleSecond;   // kind 3 maximum
  void* userData;        // kind 8
};

struct SZvCtlActionRequest {
  int trigger;             // EZvCtlActionTriggerType; 0 = every trigger
  int actionType;          // EZvCtlActionType
  short controlId;         // target by id
  SZvCtlElem* targetElem;  // target by element; wins over the id
  ASAtom keyAtom;          // action 9
  ZvCtlActionCallback callback;
  void* userData;
  SZvCtlActionRequest* next;
};

struct SZvCtlElem {
  SZvCtlDialog* dialog;
  int type;  // EZvCtlType
  std::uint32_t flags;
  std::uint32_t flags2;
  char* text;  // owned UTF-8 or null
  SZvCtlElem* firstChild;
  SZvCtlElem* nextSibling;
  SZvCtlElem* prevSibling;
  SZvCtlElem* nextCreated;
  short controlId;  // fixed id, or -1 for automatic numbering
  short forcedWidth, forcedHeight;
  short fixedX, fixedY;
  short spaceBefore, spaceAfter;
  short stretchWeight;
  short stretchMinimum;
  int resourceOrRadioGroup;
  SZvCab* itemList;
  SZvCtlElemExportInfo* exportInfo;
  SZvCtlActionRequest* actions;
  char* tooltip;  // owned or null
  int rowOffset;
  void* controlClass;  // platform class replacing the factory's choice, or null
  SZvCab* privateCab;
};

struct SZvCtlDialog {
  std::uint32_t flags;
  SZvCtlElem* firstElem;
  SZvCtlElem* firstCreated;
  SZvCtlElem* lastCreated;
  char* title;
  int suggestedWidth, suggestedHeight;
  int heightAddition, widthAddition;
  char* exportKeyPrefix;
  int buttonGroupCounter;
  SZvCab* privateCab;
  const char* modelessClassName;  // not owned
  short platformPrepared;
  // The check of the values as a whole that verification runs last (may be
  // null), with its user data (not owned).
  ZvCtlValuesCheckProc valuesCheck;
  void* valuesCheckData;
  short summariesAligned;  // the disclosure titles share a width (ZvCtlLayout)
};

// ---- Run-time records ----

struct SZvCtlElemInfo {
  SZvCtlElem* elem;
  short x, y, width, height;  // laid-out frame, top-down, relative to the content
  SZvCtlElemInfo* next;
  short hiddenDirectly;
  short hiddenThroughParent;
  short keepStoring;
  short disabled;
  // The widest item a pull-down was given while open (its design width with
  // that item's text): the layout makes the element at least that wide.
  int itemsWidth;
  // Platform fields.
  void* control;         // the platform's control object for this element
  char* currentText;     // owned display-text override, or null
  int runtimeControlId;  // run-time control number, 0 until numbered
};

struct SZvCtlData {
  SZvCtlElemInfo* elemInfos;
  // Finds an element's run-time record and an element by its control number
  // without walking the chains (made on first use, ZvCtlDescription.cpp).
  SZvCtlElemIndex* elemIndex;
  SZvCtlDialog* dialog;
  short modal;
  int contentWidth, contentHeight;
  short sized;
  int fullHeight, naturalHeight;
  short scrolls;
  int windowWidth, windowHeight;
  SZvCab* valueCab;
  SZvCab* positionCab;
  SZvCab* runCab;
  SZvCab* tooltipCab;
  SMacDialogInfo* window;
  SMacDialogInfo** windowSlot;
  SZvCtlDialogGroup* group;
  short useGroupHeight;
  // The wizard the dialog is a page of (ZvCtlWizardPlace.h), or null.
  const char* wizard;
  short open;
  short ready;
  int loadingDepth;
  short closing;
  int resultId;
  int deferralCount;
  short relayoutPending;
  short onlyPresentKeys;
  // A list selected by the framework (a loaded value, a key) is selected
  // without the selection-changed trigger its control reports meanwhile.
  short quietListSelection;
  // Platform fields.
  std::int32_t platformMetrics;
  std::uint16_t platformFlag;
  void* platformWindow;        // the platform's window object
  std::uint16_t windowClosed;  // the window was closed; a second close is refused
  std::uint16_t inModalRun;
  std::uint16_t* windowGoneFlag;  // the opening or running window's flag, set when it goes
  void* frontDocNotification;     // registration made at open, for the close
  std::uint16_t parkedFocus;      // a focused edit text was hidden; the next one shown takes the focus
  std::uint16_t measuring;        // an element is being measured: no text-changed events
};

// The detail record of a control-hit event.
struct SMacControlHitInfo {
  std::int32_t controlId;
  std::int32_t subCode;
};

// Data attached to menu items of a window.
struct SMacMenuAttachedData {
  SMacMenuAttachedData* next;
  std::int32_t menuNumber;  // 0 marks a free node
  std::int32_t itemIndex;
  void* data;
};

// The window record of one shown dialog. The framework allocates it for a
// run (DialogTrace.h) and frees it when the window has closed; the platform
// keeps its window object in the run data.
struct SMacDialogInfo {
  std::uint16_t platformFlag;  // always 1
  std::uint16_t modal;
  std::uint16_t closePending;
  std::uint16_t redrawAfterOpen;
  std::int32_t result;      // item that ended a modal run; 2 at creation
  std::int32_t secondItem;  // 1 at creation
  std::int32_t thirdItem;   // 2 at creation
  std::int32_t filterDepth;
  std::uint16_t stopRequested;  // the modal run was ended before its loop started
  std::uint16_t closing;        // the window is being closed
  SMacMenuAttachedData* attachedData;
  ZvCtlFilterProc filter;  // the master dialog procedure
  void* userData;          // the trace at creation, the run data from event 101 on
  SDialogTrace* trace;
  ZvCtlFilterProc extraFilter;
  SZvCtlData* runData;
};
