// The add page numbers and text dialog in its three designs: the current one
// (V4: a simple layout of four tabs and an advanced layout of every
// parameter, switched in the open window by the advanced box; modeless with Apply, Undo and Close when the user starts
// the command, modal with OK and Cancel when a command list asks for it) and the older V3 and V2 designs kept for the
// classic-interface preferences. Also the command's dialog procedure, which picks the design and runs it, and the mode
// rules shared with the data merge's field dialogs.
#pragma once

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SFontEmbedInfo;

// The modeless dialog's class in the modeless registry.
inline constexpr char kStickOnTextModelessClass[] = "StickOnTextModelessClass";
// The classes of the other stick-on dialogs it closes when it opens.
inline constexpr char kStickOnArtModelessClass[] = "StickOnArtModelessClass";
// (The masking-tape dialog registers under this class when it comes.)
inline constexpr char kAddMaskModelessClass[] = "AddMaskModelessClass";

// Ending ids of the dialogs.
inline constexpr int kAddNumbersOk = 1, kAddNumbersCancel = 2, kAddNumbersAdvancedSwitched = 4;

// One V4 dialog, kept in its description's private cabinet and freed with it.
struct SAddNumbersV4Info {
  short modal = 0;
  short applied = 0;
  short undone = 0;
  SZvCtlElem* fontGroup = nullptr;  // the feedback texts of the three disclosure groups
  SZvCtlElem* positionGroup = nullptr;
  SZvCtlElem* rotationGroup = nullptr;
  SZvCtlElem* colourText = nullptr;
  SZvCtlElem* horizontalSign = nullptr;
  SZvCtlElem* verticalSign = nullptr;
  SZvCtlElem* fontList = nullptr;
  SZvCtlElem* undoButton = nullptr;
  // The two layouts of the number and text fields, both built with the one
  // not in use hidden, so that the advanced box switches them in the open
  // window; null in dialogs without the advanced box.
  SZvCtlElem* simpleLayout = nullptr;
  SZvCtlElem* advancedLayout = nullptr;
};

// ---- The dialog procedure of the command
// Modeless (answers false: each Apply runs the command) when "Interactive" is
// set and the caller is "Velm:DirectUI" or "Velm:ModelessClick" under the
// V4 design; modal otherwise (true when accepted).
ASBool CmdMgrAddNumbersV4UI(SZvCab* manager, SZvCab* params);

// ---- Building
// The run data of the design the preferences choose, on the parameters as
// import and export cabinet. The caller owns it (and its description).
SZvCtlData* AddNumbersPrepareDialogData(SZvCab* params, bool modal);
// Which of the V4 elements a dialog has.
struct SAddNumbersV4Layout {
  bool noScope = false;     // no mode tabs, number rows, page scope or advanced box (the data merge's fields)
  bool noRotation = false;  // no rotation group
  bool advanced = false;    // the advanced layout
  short firstEditId = 101;  // the id of the Before edit (After has the next)
  const char* alignMemoryKey = nullptr;  // where the alignment radios remember their layout; null: the command's
};
// The V4 elements under the parent (null: top level).
void AddNumbersV4DialogElements(SZvCtlDialog* dialog, SZvCtlElem* parent, SAddNumbersV4Info* record,
                                const SAddNumbersV4Layout& layout, SZvCab* params);
// Only the font rows of the V4 elements under the parent (null: top level):
// the font list (".Font"), the size row ("Size") and, unless noColour, the
// colour row ("TextColour": its button, swatch and description). The font
// group of the V4 elements is built of them.
void AddNumbersV6JustFontElements(SZvCtlDialog* dialog, SZvCtlElem* parent, SAddNumbersV4Info* record, bool noColour);
// A zeroed record with the modal flag, owned by the dialog's private cabinet.
SAddNumbersV4Info* NewAddNumbersV4Info(bool modal, SZvCtlDialog* dialog);
// Puts the V4 elements' after-load step (the position group's first state,
// the colour description, the feedback, the text-location preview) and
// closing step (the preview's outlines go) on the element.
void AddNumbersV4DialogSetGlobalCallbacks(SZvCtlDialog* dialog, SZvCtlElem* element, SAddNumbersV4Info* record);
// Opens the modeless V4 dialog on the cabinet (adopted).
void AddNumbersV4RestartModelessNow(SZvCab* params);
// The design descriptions of the classic interfaces (caller owns them).
SZvCtlDialog* AddNumbersDialogV3(bool interactive, bool advanced, bool japanese);
SZvCtlDialog* AddNumbersDialogV2(bool interactive);

// ---- Rules
// True when the parameters cannot be shown in the simple layout.
bool AddNumbersV4NeedsAdvancedDialog(SZvCab* params);
// ".Mode" (and "UIFieldSel") from the contents, when ".Mode" is absent.
void AddNumbersV4SetModeFromContents(SZvCab* params);
// The entries the source's ".Mode" implies, written into the target.
void AddNumbersV4ForceCabEntriesFromMode(SZvCab* source, SZvCab* target);
// True when the text is exactly one placeholder of the field list.
bool StringIsExactlyOneKnownFieldV4(const char* text);
// True when ".Font" is the default Japanese font.
bool AddNumbersV4ForceJapanese(SZvCab* params);
// New item lists of the fields (caption: message text, key: placeholder atom),
// in table order; the V3/V2 list lacks the short name and the user fields.
SZvCab* AddNumbersV4FieldElemList();
SZvCab* AddNumbersFieldElemList();
// The remembered dialog-only keys ("E1", "E2", "E5", "E6"), null-ended.
extern const char* const AddNumbersV4UIParamKeys[];

// ---- The open interactive V4 dialog (for the preview)
SMacDialogInfo* AddNumbersV4CurrentDialog();
// The embedded font of the font chosen in it; null for a standard font or
// when no dialog is open.
SFontEmbedInfo* AddNumbersV4CurrentFontEmbedInfo();
