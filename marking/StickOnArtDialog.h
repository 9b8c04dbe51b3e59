// The stick on art dialogs and their preview. The command's dialog runs
// modal (OK and Cancel) for command lists and modeless (Apply, Undo, Close)
// when the user starts the command; opening the modeless one closes the
// modeless stick-on text and masking-tape dialogs. While either is open, the
// front document's visible pages that receive art show the outline of where
// it will land.
#pragma once

#include <string>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// The modeless dialog's class in the modeless registry.
inline constexpr char kStickOnArtDialogClass[] = "StickOnArtModelessClass";

// One shown dialog, kept in its description's private cabinet and freed with it.
struct SStickOnArtDialogV4Info {
  SZvCtlElem* fileTriangle = nullptr;  // the file group's disclosure and its summary
  SZvCtlElem* fileFeedback = nullptr;
  SZvCtlElem* whereFeedback = nullptr;
  SZvCtlElem* scaleFeedback = nullptr;
  SZvCtlElem* horizontalSign = nullptr;
  SZvCtlElem* verticalSign = nullptr;
  SZvCtlElem* fileList = nullptr;
  SZvCtlElem* fileInfo = nullptr;
};

// The remembered dialog-only keys (the groups' open states), null-ended.
extern const char* const StickOnArtUIParamKeys[];

// ---- The dialog procedure of the command
// Modeless when "Interactive" is set and the caller is "Velm:DirectUI" or
// "Velm:ModelessClick": opens it and answers false (each Apply runs the
// command). Modal otherwise: true when confirmed with OK ("Requires" set).
ASBool CmdMgrStickOnArtUI(SZvCab* manager, SZvCab* params);
// The description of the dialog (the caller owns it).
SZvCtlDialog* StickOnArtDialog(bool modal);
// The file group's summary: the file name (a long one shortened in its
// middle) and, for a page range, the pages used; empty without a path.
std::string StickOnArtFileFeedback(SZvCab* values);

// ---- Preview (one per process)
// Outlines where the art lands on the front document's visible pages, with
// the dialog's current values and art document, replacing the previous
// preview; scrolls the shown page's box into view.
void StickOnArtRegeneratePreview(SMacDialogInfo* window, SStickOnArtDialogV4Info* record);
// Draws (show) or removes the outlines of the remembered values on the
// document's visible pages.
void StickOnArtShowOrRemovePreview(AVDoc avDoc, PDDoc artDoc, bool show);
// Forgets the preview, removing its outlines first when remove is set.
void StickOnArtFlushPreviewCache(bool remove);
// The host notifications of the preview.
void StickOnArtPreview_AVDocClosed(AVDoc doc, void* clientData);
void StickOnArtPreview_AVPageViewDidDraw(AVPageView view, void* clientData);
void StickOnArtPreview_PDDocDidClose(PDDoc doc, void* clientData);
// The previewed document (null when none; tests).
AVDoc StickOnArtPreviewDocument();
