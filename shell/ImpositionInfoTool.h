// The imposition-info tool: a mouse tool with which the user clicks a sheet
// (a page the imposition engine built from placed source pages) to learn
// which source page lies under the pointer. The placed page is listed and
// described in the imposition info dialog (ImpositionInfoDialog.h) and its
// rectangle on the sheet becomes the document's selection, of the plug-in's
// own selection type, drawn inverted on the page view. The module also offers
// what the dialog runs on one placed page: describe, delete, extract.
//
// A sheet's placed-page list (the engine's read-back) is cached for one sheet
// at a time; saving or closing the document, a change of the page's content
// and commands that rewrite sheets empty it.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "host/api/HostCalls.h"

// ---- Start-up (each answers true) ----
// Registers the tool and its six notifications.
bool InitImpositionInfoTool();
// Registers the selection server, its drawing procedure and the
// document-deactivated notification.
bool InitImpositionSelectionServer();

// ---- The tool ----
// Makes the info tool the host's active tool (not persistent).
void EnableImpositionInfoTool();
// The start procedure of the Info command.
ASBool StartImpositionInfoCommand(ASInt16 skipDialog);
// The dialog closed: the host's previous tool comes back when the info tool
// is active (the default tool when the previous one is the info tool).
void NotifyImpositionInfoDialogHasClosed();
// The tool's record (null before InitImpositionInfoTool).
AVTool ImpositionInfoTool();
// The clock of the activation guard (whole seconds); null restores time().
void ImpositionInfoToolSetClock(std::time_t (*clock)());

// ---- Placed-page cache ----
// Reads the sheet's placed-page list through the cache; *list gets the
// cached list (valid until the next invalidation; the cache owns it). Null
// page: the cache is emptied and *list is the null object. Answers the
// status: 0 no imposition dictionary, 1 no placed page found in the content,
// anything else a usable list.
ASInt32 SetCacheImpositionInfoPDPage(PDPage page, CosObj* list);
// Empties the cache when it holds a page of the document (null: always).
void InvalidateCacheImpositionInfo(PDDoc doc);
// Empties the cache when it holds that page.
void InvalidateCacheImpositionInfoforPage(PDPage page);

// ---- Placed pages ----
// The placed page's rectangle on the sheet from its entry's "UseBBox", with
// its corners put in order (left <= right, bottom <= top); false when the
// entry has no four numbers there. The stored entry is not changed.
bool ImpositionInfoEntryRect(CosObj entry, ASFixedRect* rect);
// The index of the placed page under the sheet point (x, y) in points: of
// the entries whose rectangle holds the point (edges included) the one of
// the smallest area, the earliest of equal areas; -1 when none does or the
// list is not an array.
ASInt32 ImpositionInfoHitIndex(CosObj list, double x, double y);
// The click's hit test at a device point of the view's shown page: selects
// the placed page under it (through the dialog's list) and answers true, or
// answers false.
bool SelectedImpositionInfoAt32(AVPageView pageView, ASInt32 x, ASInt32 y);
// Makes entry `index` of the sheet the document's selection and describes it.
void SelectFromImpositionInfo(AVPageView pageView, PDPage sheet, ASInt32 index);

// ---- Texts ----
// The one-line text of an entry for the dialog's list, cut to at most
// size - 1 bytes on a whole character; "imptool1.info.shortmissing" when it
// cannot be read. Answers the text.
std::string FormatShortFromInfoDict(CosObj entry, std::size_t size);
// The description of an entry, ending with "imptool1.info.missing" when a
// part cannot be read.
std::string ImpositionInfoDescription(CosObj entry);
// Hands the entry's description to the dialog.
void FillImpositionInfoDialogFromInfoDict(CosObj entry);

// ---- Operations on one placed page ----
// Asks, then removes the placed page from the sheet and relists it.
void DeleteFromImpositionInfo(AVPageView pageView, PDPage sheet, ASInt32 index);
// Rebuilds placed page `index` (-1: all) as pages of their own in a new
// document opened in a window; false when nothing was made (the new
// document is then closed).
bool ExtractFromImpositionInfoToNewDoc(AVPageView pageView, PDPage sheet, ASInt32 index);
// The same, appended after the target's last page.
bool ExtractFromImpositionInfoAppendToExistingDoc(AVPageView pageView, PDPage sheet, ASInt32 index, PDDoc target);
// The extraction counter's next value (1 at the start of each run).
ASInt32 ImpositionInfoExtractionCounter();
