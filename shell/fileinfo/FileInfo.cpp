// The file lists of dialogs (recent PDF, data-source and command-list files
// with a Browse entry) and the file information dialog with its page-size
// report.
#include "shell/fileinfo/FileInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/VFPersist.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvFilePrompts.h"
#include "core/files/ZvFiles.h"
#include "core/files/ZvPathConv.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfDocPaths.h"
#include "core/mfutil/PageUnits.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "engine/ImposeSettings.h"
#include "pdf/PageBoxes.h"
#include "pdf/Units.h"
#include "pdf/docinfo/DocProtection.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/pagesizes/PageSizeScan.h"

namespace {

constexpr int kMruEntries = 10;
constexpr int kMruFlags = kStringMruTrimAsPath | kStringMruStoreOnAdd;
// Marks the Browse entry. ListParams gives the entry this key and ListCallback recognises it by
// the same key, so both must use this constant.
constexpr const char* kBrowseKey = ".E1";
constexpr const char* kFileListName = "MRU:File";
// Doubles as the mark that tells a data-source list from a PDF list: it travels in the element's
// parameters under "E8" and is compared there by text.
constexpr const char* kDataSourceListName = "MRU:DataSource";
constexpr const char* kXMLFileListName = "MRU:XMLFile";
// Bytes of a size text.
constexpr std::size_t kSizeTextBytes = 200;
// A page line is added once it is longer than this, before the next range.
constexpr std::size_t kPageLineBytes = 50;
// Documents of more pages are scanned over their first kPartialScanPages only.
constexpr ASInt32 kFullScanLimit = 2000;
constexpr ASInt32 kPartialScanPages = 1000;
// Permission bits that a report needs: change the document, change annotations.
constexpr ASInt32 kReportPermissions = 0x08 | 0x20;
// Reports of this many lines are shown as a scrolling list.
constexpr int kListLines = 6;

// The lists and the position cabinet are made on first use and owned here until
// ReleaseFileInfoState frees them.
struct SFileInfoState {
  SStringMru* files = nullptr;
  SStringMru* dataSources = nullptr;
  SStringMru* xmlFiles = nullptr;
  SZvCab* positions = nullptr;  // the dialog's remembered place, shared by every run
};

SFileInfoState& State() {
  static SFileInfoState state;
  return state;
}

// The slot is filled once and then reused, so every element showing the same kind of file works on
// one shared list.
SStringMru* ListNamed(SStringMru** slot, const char* name) {
  if (*slot == nullptr) *slot = NewStringMru(SelectVFPersist(name), name, kMruEntries, kMruFlags);
  return *slot;
}

std::string Message(const char* key) { return GetSystemMessage(key); }

std::string Formatted(const char* format, std::initializer_list<SFormatArg> args) {
  std::string text;
  FormatCheckedString(text, format, args.begin(), args.size());
  return text;
}

// Asks PageDimLarger in both directions instead of comparing the numbers, so two sizes count as
// different only when that function calls one of them larger.
bool SizesDiffer(const ASFixedPoint& a, const ASFixedPoint& b) {
  const auto far = [](ASFixed x, ASFixed y) { return PageDimLarger(x, y) || PageDimLarger(y, x); };
  return far(a.h, b.h) || far(a.v, b.v);
}

// The result is copied into a string on return, as the buffer it was written to ends with this
// function.
std::string SizeText(const ASFixedPoint& size, int flags) {
  char buffer[kSizeTextBytes];
  return PageSizesInfoFormatPageSize(buffer, sizeof buffer, size.h, size.v, flags);
}

void AddLine(SZvCab* itemList, const std::string& line) { ZvCtlAddListItemToCab(itemList, line.c_str(), ASAtomNull); }

// The page line(s) of a run: "Pages: 1-3 7 ", each page or range followed by
// a blank; a line longer than 50 bytes is ended before the next range, and the
// next line begins with three blanks.
void AddPageLines(SZvCab* itemList, const SPageSizeRun* run) {
  std::string line = Message("uifile.rpt.pagesize.page");
  // The length is tested before a range is added, so a line can run past the limit by one range
  // but a range is never split. Ranges hold zero-based pages, hence the + 1: 0 to 2 is written
  // "1-3 " and a lone 6 is written "7 ".
  for (const SPageSizeRange* range = run->firstRange; range != nullptr; range = range->next) {
    if (line.size() > kPageLineBytes) {
      AddLine(itemList, line);
      line = "   ";
    }
    line += range->first == range->last ? Formatted("%d ", {range->first + 1})
                                        : Formatted("%d-%d ", {range->first + 1, range->last + 1});
  }
  AddLine(itemList, line);
}

// True only for a single range from the first page to the last, when a page line would say nothing
// new. After a partial scan the range ends early, so the report does name its pages.
bool RunCoversDocument(const SPageSizeRun* run, ASInt32 pageCount) {
  const SPageSizeRange* range = run->firstRange;
  return range != nullptr && range->next == nullptr && range->first == 0 && range->last == pageCount - 1;
}

// ---- The file lists

std::string ExportKeyOf(SZvCtlElem* elem) {
  return elem != nullptr && elem->exportInfo != nullptr && elem->exportInfo->key != nullptr ? elem->exportInfo->key
                                                                                            : "";
}

// Makes the parameters for a list element; the caller owns the cabinet. Without a listName no "E8"
// is written, as the XML list has a callback of its own and needs no mark.
SZvCab* ListParams(int forcedWidth, const char* listName) {
  ZvCabPtr params(ZvCabNewInner());
  SZvCab* after = ZvCabNewInner();
  ZvCabPutCab(params.get(), "E2", after);
  ZvCtlAddListItemToCab(after, GetSystemMessage("common.pulldown.browse"), ASAtomFromString(kBrowseKey));
  ZvCabPutBool(params.get(), "E3", true);
  ZvCabPutStringCopy(params.get(), "E4", std::string(37, 'x').c_str());
  ZvCabPutInt(params.get(), "E7", forcedWidth);
  if (listName != nullptr) ZvCabPutStringCopy(params.get(), "E8", listName);
  return params.release();
}

// Asks for an existing PDF file; its UTF-8 path, empty when cancelled.
std::string BrowsePDF() {
  ASPathName path = GetExistingPDFPathName(GetSystemMessage("uifile.choosefile"));
  if (path == nullptr) return {};
  std::string text;
  PathConv_ASPathName_To_Utf8Path(nullptr, path, &text);
  // The path name belongs to this function once the prompt has returned it, so it is released
  // after its text has been taken.
  ASFileSysReleasePath(nullptr, path);
  return text;
}

// Asks for a file to open of the kind; its UTF-8 path, empty when cancelled.
std::string BrowseFile(const char* titleKey, const char* extensions, int typeCode) {
  // The panel starts in its own folder (no initial path).
  std::string start;
  ZvFileNamePtr name(PromptForZvFileName(1, &start, GetSystemMessage(titleKey), nullptr, extensions, typeCode));
  return name ? name->path : std::string();
}

enum class EListKind { kPDF, kDataSource, kXML };

// The common handler behind the list callbacks. It acts on two triggers: after a store it clears a
// stored Browse label, and on a selection change it runs the file panel when Browse was chosen.
// The framework is told to go on in every case.
int ListCallback(SMacDialogInfo* window, int controlId, int trigger, SZvCtlElem* elem, EListKind kind) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || elem == nullptr) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigAfterElemStore) {
    // The Browse entry is never stored as a file.
    const std::string key = ExportKeyOf(elem);
    // What gets stored is the entry's visible text, not its key, so the comparison is with the
    // translated label.
    const char* stored = data->valueCab != nullptr ? ZvCabGetString(data->valueCab, key.c_str()) : nullptr;
    if (stored != nullptr && std::strcmp(stored, GetSystemMessage("common.pulldown.browse")) == 0)
      ZvCabPutStringCopy(data->valueCab, key.c_str(), "");
    return zvCtlCbGoOn;
  }
  // While values are being loaded the selection also changes, without the user having chosen
  // anything; the file panel must not open then.
  if (trigger != zvCtlTrigSelChanged || data->loadingDepth > 0) return zvCtlCbGoOn;
  const ASAtom browse = ASAtomFromString(kBrowseKey);
  if (ZvCtlGetSelectedPulldownItemKey(window, controlId) != browse) return zvCtlCbGoOn;
  std::string chosen;
  SStringMru* list = nullptr;
  switch (kind) {
    case EListKind::kPDF:
      chosen = BrowsePDF();
      list = FileListMru();
      break;
    case EListKind::kDataSource:
      chosen = BrowseFile("dlg.datamerge1.choosesourcetitle", "csv;txt", -3);
      list = DataSourceListMru();
      break;
    case EListKind::kXML:
      chosen = BrowseFile("dlg.hfsetup2.choosecontroltitle", "xml;pdf", -2);
      list = XMLFileListMru();
      break;
  }
  // The panel runs an event loop: the dialog may have gone meanwhile.
  if (!DialogTraceWindowIsLive(window)) return zvCtlCbGoOn;
  if (!chosen.empty()) {
    // The order matters: the path enters the list first, the pulldown is then rebuilt from the
    // list, and only after that is there an entry to select.
    StringMruAddString(list, chosen.c_str());
    StringMruUIElementRegenerate(window, elem);
    PulldownSelectFromString(window, data, elem, chosen.c_str(), false);
  }
  // Still on Browse means the panel was cancelled or the new path could not be selected. The first
  // entry is chosen so that Browse does not remain as the value.
  if (ZvCtlGetSelectedPulldownItemKey(window, controlId) == browse) PulldownSelectFirst(window, elem);
  return zvCtlCbGoOn;
}

// The current value of the dialog under the key (empty when none).
std::string CurrentPath(SMacDialogInfo* window, const char* key) {
  if (window == nullptr || key == nullptr) return {};
  // The dialog's values are exported to a temporary cabinet, so the live value cabinet is not
  // touched. The path is copied to the returned string before the temporary one is freed.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  const char* path = ZvCabGetString(values.get(), key);
  return path != nullptr ? path : "";
}

// ---- The information dialog

void DestroyScan(void* pointer) { DestroyPageSizesInfo(static_cast<SPageSizesInfo*>(pointer)); }

// What step 2 of the dialog finds out about the document.
struct SExamined {
  PDDoc doc = nullptr;
  bool opened = false;  // opened from the path here (closed by us)
  ASInt32 permissions = 0;
  ASInt32 pages = 0;
  bool designer = false;
};

// Without a path the active document is examined; it belongs to the host, so opened stays false
// and nobody here closes it. If the host raises after the document was obtained, doc and opened
// survive so that the caller can still close it, and the zero permissions lead NewFileInfoDialog
// to its message for protected files.
SExamined Examine(const char* path) {
  SExamined found;
  try {
    if (path != nullptr) {
      found.doc = OpenExistingPDDocFromUtf8Path(path, false);
      found.opened = found.doc != nullptr;
    } else if (AVDoc front = AVAppGetActiveDoc()) {
      found.doc = AVDocGetPDDoc(front);
    }
    if (found.doc != nullptr) {
      found.permissions = static_cast<ASInt32>(PDDocGetPermissions(found.doc));
      found.pages = PDDocGetNumPages(found.doc);
      found.designer = PDDocIsXFA(found.doc);
    }
  } catch (const HostException&) {
    // A document obtained before the failure stays, with no permissions and no pages.
    found.permissions = 0;
    found.pages = 0;
    found.designer = false;
  }
  return found;
}

void AddText(SZvCtlDialog* dialog, const std::string& text) {
  ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, text.c_str(), nullptr);
}

}  // namespace

// ---- Page-size report

char* PageSizesInfoAppendOnePageSize(char* buffer, std::size_t size, ASFixed width, ASFixed height, int flags,
                                     ASInt32 unit) {
  // The buffer must already hold a terminated text, because the new size is added to it, with " /
  // " between when it is not empty. The sum is built in a string and copied back within size
  // bytes.
  if (buffer == nullptr || size == 0) return buffer;
  std::string text = buffer;
  if (!text.empty()) text += " / ";
  char one[kSizeTextBytes];
  if (flags & kPageSizeFormatPlain) {
    FormatPageSize2(one, sizeof one, width, height, unit);
  } else {
    HiPrecisionFormatPageSize2(one, sizeof one, width, height, unit);
  }
  text += one;
  UTF8CopyTerm(buffer, size, text.c_str());
  return buffer;
}

// Shows the size in each unit the flags ask for, in the order of the table below. With no unit
// flag the current unit is used alone, which is what the dialog gets by passing 0.
char* PageSizesInfoFormatPageSize(char* buffer, std::size_t size, ASFixed width, ASFixed height, int flags) {
  if (buffer == nullptr || size == 0) return buffer;
  // PageSizesInfoAppendOnePageSize reads what is in the buffer, so it has to start out as an empty
  // text.
  buffer[0] = '\0';
  bool any = false;
  const ASInt32 current = CurrentUnits();
  bool currentShown = false;
  const struct {
    int flag;
    ASInt32 unit;
  } units[] = {{kPageSizeFormatInches, kUnitInches},
               {kPageSizeFormatMillimetres, kUnitMillimetres},
               {kPageSizeFormatPoints, kUnitPoints}};
  for (const auto& u : units) {
    if (!(flags & u.flag)) continue;
    PageSizesInfoAppendOnePageSize(buffer, size, width, height, flags, u.unit);
    any = true;
    currentShown = currentShown || u.unit == current;
  }
  // The current unit is added only when it is not there yet: with millimetres current, inches plus
  // "also current" gives two sizes, while millimetres plus "also current" gives one.
  if (!any || ((flags & kPageSizeFormatAlsoCurrent) && !currentShown))
    PageSizesInfoAppendOnePageSize(buffer, size, width, height, flags, current);
  return buffer;
}

// Adds the lines of every run to the caller's list and returns that same list. A run gives its
// pages unless it covers the whole document, then the visible size, then the trim and bleed sizes
// where they differ from the visible one.
SZvCab* FillItemListFromPageSizesInfo(SZvCab* itemList, const SPageSizesInfo* info, int flags) {
  if (itemList == nullptr || info == nullptr) return itemList;
  for (const SPageSizeRun* run = info->firstRun; run != nullptr; run = run->next) {
    if (!RunCoversDocument(run, info->pageCount)) AddPageLines(itemList, run);
    const ASFixedPoint& visible = run->sizes[0];
    const ASFixedPoint& trim = run->sizes[1];
    const ASFixedPoint& bleed = run->sizes[2];
    AddLine(itemList, Message("uifile.rpt.pagesize.caption") + SizeText(visible, flags));
    const bool trimDiffers = SizesDiffer(trim, visible);
    const bool bleedDiffers = SizesDiffer(bleed, visible);
    if (trimDiffers) AddLine(itemList, Message("uifile.rpt.pagesize.bleed.int") + SizeText(trim, flags));
    if (bleedDiffers) AddLine(itemList, Message("uifile.rpt.pagesize.bleed.ext") + SizeText(bleed, flags));
    // The note continues the run's lines; a line of its own keeps it readable in a list.
    if (run->userUnit != 1.0) {
      AddLine(itemList, Formatted("  UserUnit: %.3f", {run->userUnit}));
      // The sizes above are in the page's own units; pages are placed at this size.
      const auto points = [run](ASFixed v) {
        // ASFixed ends just below 32768 points, so a scaled size can exceed it: 5000 points at a
        // user unit of 10 would be 50000. Clamping comes before the cast because converting an
        // out-of-range double to an integer is undefined.
        return static_cast<ASFixed>(std::clamp(v * run->userUnit, 0.0, static_cast<double>(0x7FFFFFFF)));
      };
      AddLine(itemList,
              Message("uifile.rpt.pagesize.physical") + SizeText({points(visible.h), points(visible.v)}, flags));
    }
  }
  return itemList;
}

// ---- File information dialog

SZvCtlDialog* NewFileInfoDialog(const char* path, const char* heading, bool allPages, SMacDialogInfo* parent) {
  // A framed window with a title, as every window that waits for the user:
  // it can be moved off what it covers, and says what it is.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uifile.rpt.title"),
                                       zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose));
  // A short name for the calls below; the holder keeps ownership until the end, so an exception on
  // the way frees the description and what its private cabinet holds.
  SZvCtlDialog* d = dialog.get();
  // A heading takes the place of the file line, so the path is shown only when no heading was
  // given.
  if (heading != nullptr) {
    AddText(d, heading);
  } else if (path != nullptr) {
    AddText(d, Message("uifile.rpt.pagesize.bleed.file") + path);
  }
  SExamined found = Examine(path);
  // The document opened here lives as long as the description.
  SZvCab* keep = ZvCtlGetDialogAnonPrivateCabinet(d);
  // From here the private cabinet closes the document. Only one opened from the path is put there,
  // as the active document must stay open.
  if (found.opened) ZvCabPutPDDocCloseOnFree(keep, "Doc", found.doc);
  std::string message;
  if (found.doc == nullptr) {
    // The reasons are tried in this order because the later ones need a document to ask. Both
    // permission bits are required: 0x08 alone gives 0x08 and not 0x28, and the file counts as
    // protected.
    message = "Cannot open file";
  } else if (found.designer) {
    message = Message("uifile.rpt.err.designer");
  } else if ((found.permissions & kReportPermissions) != kReportPermissions) {
    message = Message("uifile.rpt.pagesize.err.protected");
  }
  if (!message.empty()) {
    // A protected document opened from the path is closed again at once.
    if (found.opened) ZvCabRemove(keep, "Doc");
    AddText(d, message);
  } else {
    SPageSizesInfo* scan = NewPageSizesInfo(found.doc, true);
    // Stored together with its destroy function before the scan runs, so the collection is freed
    // with the dialog even if scanning raises.
    ZvCabPutPointerNamedType(keep, "Scan", "PPageSizesInfo", scan, DestroyScan);
    std::string pages = Formatted(GetSystemMessage("uifile.rpt.pages"), {static_cast<int>(found.pages)});
    char pdfx[300] = "";
    if (PDFXClassFormat(found.doc, false, pdfx, sizeof pdfx)) pages += Formatted(" (%s)", {pdfx});
    AddText(d, pages);
    // The last page to scan, zero-based: 2000 pages are scanned to 1999, but 2001 pages only to
    // 999 unless allPages is set.
    const ASInt32 last = allPages || found.pages <= kFullScanLimit ? found.pages - 1 : kPartialScanPages - 1;
    {
      // The inner block limits the busy cursor to the scan itself.
      FontBusyCursor busy;
      PageSizesInfoScanMorePages(scan, 0, last);
    }
    ZvCabPtr lines(ZvCabNewInner());
    FillItemListFromPageSizesInfo(lines.get(), scan, 0);
    const std::vector<SZvCabArrayCab> rows = ZvCabArrayCabs(lines.get());
    // Five lines still fit as plain text; from six on they go into a scrolling list of fixed size.
    if (rows.size() >= static_cast<std::size_t>(kListLines)) {
      SZvCtlElem* list = ZvCtlAddNewElement(d, zvCtlList, zvCtlFlag_OwnsItemList, -1, " ", nullptr);
      // The element was made with zvCtlFlag_OwnsItemList, so the cabinet is handed over and the
      // holder must let go of it.
      ZvCtlElemSetItemList(lines.release(), list);
      ZvCtlSetExportKeyListAtom(".E1", list);
      ZvCtlForceElementSize(300, 200, list);
    } else {
      std::string block;
      for (const SZvCabArrayCab& row : rows) {
        // The first row is recognised by its cabinet pointer, so line breaks stand only between
        // rows.
        if (row.cab != rows.front().cab) block += "\n";
        const char* line = ZvCabGetString(row.cab, "S");
        block += line != nullptr ? line : "";
      }
      if (!block.empty()) AddText(d, block);
    }
    // True after a partial scan. The zero-based last page plus one is the number of pages covered:
    // 999 is reported as 1000.
    if (scan->lastScannedPage < found.pages - 1) {
      AddText(d, Formatted(GetSystemMessage("uifile.rpt.more"), {static_cast<int>(scan->lastScannedPage + 1)}));
      SZvCtlElem* all = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor, kFileInfoAllPagesId,
                                           GetSystemMessage("uifile.rpt.all"), nullptr);
      // The click ends the dialog with this id as its result, which
      // RunModalFileInfoDialogOnPathnameUtf8 takes as the request for a full scan.
      ZvCtlSetActionId(all, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kFileInfoAllPagesId);
    }
  }
  SZvCtlElem* ok = ZvCtlStock_OkButton(d);
  if (parent != nullptr) ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, FileInfoDialogInitCentre, parent);
  return dialog.release();
}

// Runs once the dialog has loaded. userData is the parent window, which therefore has to be open
// still at that moment.
int FileInfoDialogInitCentre(SMacDialogInfo* window, int, int, void* userData) {
  if (userData != nullptr) CentreDialogOverAnother(window, static_cast<SMacDialogInfo*>(userData));
  return zvCtlCbGoOn;
}

// Runs the dialog at most twice, first with the page limit and then, if the user asked for all
// pages, rebuilt with a full scan. The answer is the result of the dialog shown last.
int RunModalFileInfoDialogOnPathnameUtf8(const char* path, const char* heading, SMacDialogInfo* parent) {
  SFileInfoState& state = State();
  if (state.positions == nullptr) state.positions = ZvCabNewInner();
  int result = 0;
  for (bool allPages : {false, true}) {
    ZvCtlDialogPtr dialog(NewFileInfoDialog(path, heading, allPages, parent));
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), nullptr, state.positions);
    // Taken before the holders let go, because the modal call still needs the pointer. Once that
    // call has returned, the run data is gone and must not be used.
    SZvCtlData* run = data.get();
    // The window frees the description (with the document and scan) and the
    // run data when it closes.
    data.release();
    dialog.release();
    result = ZvCtlPlatformTestModal(run, nullptr);
    if (result != kFileInfoAllPagesId) break;
  }
  return result;
}

// ---- File lists

SStringMru* FileListMru() { return ListNamed(&State().files, kFileListName); }
SStringMru* DataSourceListMru() { return ListNamed(&State().dataSources, kDataSourceListName); }
SStringMru* XMLFileListMru() { return ListNamed(&State().xmlFiles, kXMLFileListName); }

// Frees the lists and the remembered position. The pointers are reset, so a later request would
// build a new list, but list pointers handed out earlier are no longer valid.
void ReleaseFileInfoState() {
  SFileInfoState& state = State();
  for (SStringMru** list : {&state.files, &state.dataSources, &state.xmlFiles}) {
    DestroyStringMru(*list);
    *list = nullptr;
  }
  if (state.positions != nullptr) ZvCabDestroy(state.positions);
  state.positions = nullptr;
}

SZvCtlElem* ZvCtlNewFileListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                    const char* exportKey, int forcedWidth, const char* listName,
                                    ZvCtlActionCallback callback, void* userData) {
  // Any other name, or none, gives the list of PDF files. The parameters below get the normalised
  // name, so the callback reaches the same decision.
  const bool dataSource = listName != nullptr && std::strcmp(listName, kDataSourceListName) == 0;
  SStringMru* list = dataSource ? DataSourceListMru() : FileListMru();
  ZvCabPtr params(ListParams(forcedWidth, dataSource ? kDataSourceListName : kFileListName));
  SZvCtlElem* elem = StringMruUIElement(list, dialog, parent, flags | zvCtlFlag_AddUnknown, params.get(), exportKey,
                                        callback, userData);
  // Set after creation because the callback receives the element itself as its user data. The
  // caller's own callback goes to StringMruUIElement and is separate from this one.
  ZvCtlSetActionCallback(elem, zvCtlTrigAny, FileListMruElemCallback, elem);
  return elem;
}

SZvCtlElem* ZvCtlNewXMLFileListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                       const char* exportKey, int forcedWidth, ZvCtlActionCallback callback,
                                       void* userData) {
  ZvCabPtr params(ListParams(forcedWidth, nullptr));
  SZvCtlElem* elem = StringMruUIElement(XMLFileListMru(), dialog, parent, flags | zvCtlFlag_AddUnknown, params.get(),
                                        exportKey, callback, userData);
  ZvCtlSetActionCallback(elem, zvCtlTrigAny, XMLFileListMruElemCallback, elem);
  return elem;
}

// One callback serves both PDF and data-source lists and reads the kind back from "E8" in the
// element's parameters; a missing element or name counts as a PDF list.
int FileListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* elem = static_cast<SZvCtlElem*>(userData);
  SZvCab* params = elem != nullptr ? StringMruUIElementGetParams(window, elem) : nullptr;
  const char* listName = params != nullptr ? ZvCabGetString(params, "E8") : nullptr;
  const bool dataSource = listName != nullptr && std::strcmp(listName, kDataSourceListName) == 0;
  return ListCallback(window, controlId, trigger, elem, dataSource ? EListKind::kDataSource : EListKind::kPDF);
}

int XMLFileListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  return ListCallback(window, controlId, trigger, static_cast<SZvCtlElem*>(userData), EListKind::kXML);
}

// Uses the value now in the dialog, whether or not it has been stored. The window is passed as
// parent so that the information dialog is centred over it.
void FileListMruElemInfoClick(SMacDialogInfo* window, const char* key) {
  const std::string path = CurrentPath(window, key);
  if (path.empty()) {
    ErrMessageUTF8(GetSystemMessage("uifile.rpt.err.nofile"));
    return;
  }
  RunModalFileInfoDialogOnPathnameUtf8(path.c_str(), nullptr, window);
}

// userData is the export key itself, so the string must live as long as the element that carries
// this callback.
int FileListMruElemInfoClickAsCallback(SMacDialogInfo* window, int, int, void* userData) {
  FileListMruElemInfoClick(window, static_cast<const char*>(userData));
  return zvCtlCbGoOn;
}

void FileListMruElemInfoChanged(SMacDialogInfo* window, const char* key, SZvCtlElem* elem, SZvCtlElem* second) {
  const std::string path = CurrentPath(window, key);
  // With no path the tooltips stay as they were.
  if (path.empty()) return;
  // The hint after the path: a data file's list says what the file is for
  // (the information icon shows PDF page sizes only); a PDF file's list
  // points to its information icon where it has one.
  SZvCab* params = elem != nullptr ? StringMruUIElementGetParams(window, elem) : nullptr;
  const char* listName = params != nullptr ? ZvCabGetString(params, "E8") : nullptr;
  // The data-source hint wins even when a second element is present. The hint is joined to the
  // path without a separator, so its text has to bring its own.
  const char* hint = listName != nullptr && std::strcmp(listName, kDataSourceListName) == 0
                         ? GetSystemMessage("uifile.rpt.tooltip.data")
                     : second != nullptr ? GetSystemMessage("uifile.rpt.tooltip.i")
                                         : "";
  const std::string tip = path + hint;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (elem != nullptr) ZvCtlSetTooltipForElem(window, data, elem, tip.c_str());
  if (second != nullptr) ZvCtlSetTooltipForElem(window, data, second, tip.c_str());
}
