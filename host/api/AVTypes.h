// Types of the view table ("AcroView"): the records and procedure types that
// the application, document-window, page-view, menu, toolbar, tool, selection
// and progress calls take. Included from HostTypes.h; both the host and its
// clients see the same declarations.
//
// Device space: integer pixels of a page view, origin at the top left of the
// view's aperture, y growing downwards. Page space: the page's default user
// space in points, y growing upwards.
#pragma once

#include "ASTypes.h"

// The host's fixed version numbers (AVAppGetVersion and AVAppGetVersionEx).
inline constexpr ASInt16 kAVHostMajorVersion = 24;
inline constexpr ASInt16 kAVHostMinorVersion = 1;

// A rectangle in device space; right and bottom are exclusive.
struct AVDevRect {
  ASInt32 left, top, right, bottom;
};

// Filled by AVAppGetVersionEx (view table 0xC0003, position 587). size must
// be set by the caller to sizeof(AVVersionRec) (24).
struct AVVersionRec {
  ASSize_t size;
  ASUns32 major, minor, micro, build;
};

// Modifier keys (AVSysGetModifiers).
enum : ASUns32 { AV_SHIFT = 1, AV_CONTROL = 2, AV_OPTION = 4, AV_COMMAND = 8 };

// Standard cursors (AVSysGetStandardCursor). 1112 is the busy cursor.
enum : ASInt32 {
  kAVCursorArrow = 0,
  kAVCursorIBeam = 1,
  kAVCursorCross = 2,
  kAVCursorWait = 3,
  kAVCursorHand = 4,
  kAVCursorBusy = 1112,
};
struct _t_AVCursor;
using AVCursor = _t_AVCursor*;

// Zoom types of AVPageViewZoomTo; kAVZoomNone uses the given scale.
enum : ASInt32 { kAVZoomNone = 0, kAVZoomFitPage = 1, kAVZoomFitWidth = 2 };

// View modes of a document window (AVDocGetViewMode / AVDocSetViewMode).
enum : ASInt32 { kAVViewModeNone = 1, kAVViewModeThumbnails = 2, kAVViewModeBookmarks = 3 };
// Page layouts of a page view (AVPageViewSetLayoutMode).
enum : ASInt32 {
  kPDLayoutDontCare = 0,
  kPDLayoutSinglePage = 1,
  kPDLayoutOneColumn = 2,
  kPDLayoutTwoColumnLeft = 3,
  kPDLayoutTwoColumnRight = 4,
  kPDLayoutTwoPageLeft = 5,
  kPDLayoutTwoPageRight = 6
};

// Page-view change flags handed to the AVPageViewDidChange notification.
enum : ASInt32 {
  kAVPageViewZoomChanged = 1,
  kAVPageViewPageNumChanged = 2,
  kAVPageViewScrolled = 4,
  kAVPageViewRotationChanged = 8,
};

// Alert icons (AVAlert).
enum : ASInt32 { kAVAlertStop = 0, kAVAlertNote = 1, kAVAlertCaution = 2, kAVAlertQuestion = 3 };

// Preference numbers of AVAppGetPreference.
enum : ASInt32 { kAVPrefsPageUnits = 39 };
// Page units the preference answers (as a number, not a pointer).
enum : ASInt32 { kAVUnitsPoints = 0, kAVUnitsInches = 1, kAVUnitsMillimeters = 2 };

// Label priorities of tool-button labels: shown when the toolbar has room
// for labels of at least this priority.
using AVToolButtonLabelPriority = ASInt32;

// A colour for page-view drawing: components 0..1 in 16.16 of an RGB colour
// (space 1) or a grey (space 0).
struct AVColorRec {
  ASInt32 space;
  ASFixed value[4];
};

// Procedures of menu items and tool buttons.
using AVExecuteProc = void (*)(void* clientData);
using AVComputeEnabledProc = ASBool (*)(void* clientData);
using AVComputeMarkedProc = ASBool (*)(void* clientData);

// Idle procedures, called about every `period` ticks of 1/60 second.
using AVIdleProc = void (*)(void* clientData);

// Page-view drawing procedures: called after the host drew the page, with
// the device rectangle being updated.
using AVPageViewDrawProc = void (*)(AVPageView pageView, AVDevRect* updateRect, void* clientData);

// Enumeration of document windows; answer false to stop.
using AVDocEnumProc = ASBool (*)(AVDoc doc, void* clientData);

// Cancel procedures: true when the user asked to stop.
using AVCancelProc = ASBool (*)(void* clientData);

// Mouse tools. The client owns the record and keeps it alive while the tool
// is registered; AVTool is a pointer to it. Procedures may be null.
struct AVToolRec;
using AVTool = AVToolRec*;
struct AVToolRec {
  ASSize_t size;  // sizeof(AVToolRec)
  void (*Activate)(AVTool tool, ASBool persistent);
  void (*Deactivate)(AVTool tool);
  ASBool (*DoClick)(AVTool tool, AVPageView pageView, ASInt32 x, ASInt32 y, ASInt16 flags, ASInt16 clickCount);
  ASBool (*AdjustCursor)(AVTool tool, AVPageView pageView, ASInt32 x, ASInt32 y);
  ASAtom (*GetType)(AVTool tool);
  ASBool (*IsPersistent)(AVTool tool);
  ASBool (*IsEnabled)(AVTool tool);
  void* clientData;
};

// Selection servers: one per selection type. A client may pass the older,
// shorter record (up to and including ShowSelection); the host reads only
// the fields that `size` covers.
struct AVDocSelectionServerRec {
  ASSize_t size;
  ASAtom (*GetType)();
  void (*GettingSelection)(AVDoc doc, void* data, ASBool highlight);
  void (*LosingSelection)(AVDoc doc, void* data, ASBool highlight);
  void (*ShowSelection)(AVDoc doc, void* data);
  // Fields of the current record.
  ASBool (*CanCopy)(AVDoc doc, void* data);
  void (*Copy)(AVDoc doc, void* data);
  ASBool (*CanDelete)(AVDoc doc, void* data);
  void (*Delete)(AVDoc doc, void* data);
};
using AVDocSelectionServer = AVDocSelectionServerRec*;
// Size of the older record that ends with ShowSelection.
inline constexpr ASSize_t kAVDocSelectionServerRecOldSize = offsetof(AVDocSelectionServerRec, CanCopy);

// Default position of a toolbar (AVAppRegisterToolBarPosition); size 64.
struct AVToolBarPositionRec {
  ASSize_t size;
  ASBool inDoc;
  ASInt16 dockPosition;
  ASInt32 floatingWindowName;
  ASInt32 stackNum;
  ASInt32 offset;
  ASInt32 order;
  ASInt32 windowFrameLeft, windowFrameTop, windowFrameRight, windowFrameBottom;
  ASInt32 layoutMode;
  ASBool hidden;
  ASBool windowHidden;
  ASInt32 reserved[2];
};
using AVToolBarPosition = AVToolBarPositionRec*;

// Parameters of the open-file dialog (AVAppOpenDialog): 112 bytes.
struct AVOpenSaveDialogParamsRec {
  ASSize_t size;
  ASInt32 flags;
  AVWindow parentWindow;
  ASText windowTitle;
  ASText actionButtonTitle;
  ASText cancelButtonTitle;
  ASFileSys initialFileSys;
  ASPathName initialPathName;
  ASText initialFileName;
  void** fileFilters;
  ASUns16 numFileFilters;
  void* settingsComputeEnabledProc;
  void* settingsExecuteProc;
  void* settingsProcData;
};
using AVOpenSaveDialogParams = AVOpenSaveDialogParamsRec*;
