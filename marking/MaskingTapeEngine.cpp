// The masking-tape engine (see MaskingTapeEngine.h).
#include "marking/MaskingTapeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvUuid.h"
#include "engine/Alignment.h"
#include "engine/CropMarks.h"
#include "engine/PageMerge.h"
#include "imposition/ImpositionServices.h"
#include "imposition/NupParams.h"
#include "marking/MaskingTapeParams.h"
#include "marking/StripOff.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"

namespace {

// Keeps the areas drawn with the mask tool until they are applied, and writes boxes onto pages
// when the command runs. One process-wide chain holds the areas, and its flag makes them either
// active, or remembered without page references so that they can be redone on another page. Each
// area is kept both in page coordinates and as seen on the cropped, rotated page; the lists in the
// command's parameters are made from these. A run shares one merge record between Start and
// PerPage through the process cabinet, and Undo finds the boxes by the group identifier Start
// stored there.
constexpr char kTypeAddMaskInfo[] = "PAddMaskInfo";

// The chain: masks in drawing order and the flag that marks them as
// remembered rather than active.
struct SMaskChain {
  // A non-null page in an entry is a reference the chain owns. Entries are plain copies that
  // release nothing themselves, so ReleasePage must run before one is dropped.
  std::vector<SPendingMask> masks;
  bool treatMaskAsEmpty = false;
};

SMaskChain& Chain() {
  static SMaskChain chain;
  return chain;
}

bool Active() { return !Chain().masks.empty() && !Chain().treatMaskAsEmpty; }

// Clearing the pointer makes a second call do nothing. That is needed because cancelling releases
// the pages but keeps the entries, which are released again when they are removed.
void ReleasePage(SPendingMask& mask) {
  if (mask.page != nullptr) PDPageRelease(mask.page);
  mask.page = nullptr;
}

ASFixed Clamp(std::int64_t value) {
  return static_cast<ASFixed>(
      std::clamp<std::int64_t>(value, std::numeric_limits<ASFixed>::min(), std::numeric_limits<ASFixed>::max()));
}

// Widens one operand so that the sum or difference is worked out in 64 bits and only then clamped.
// For instance, 30000 - (-10000) points does not fit in an ASFixed and ends at its maximum instead
// of wrapping round.
std::int64_t W(ASFixed value) { return value; }

// An ASFixed holds 65536 units per point: 4718592 becomes 72.0.
double FixedToPoints(ASFixed value) { return static_cast<double>(value) / 65536.0; }

// The page a view shows, acquired for the caller (null when it has none).
PDPage AcquireShownPage(AVPageView view) {
  AVDoc doc = AVPageViewGetAVDoc(view);
  if (doc == nullptr) return nullptr;
  PDDoc pdDoc = AVDocGetPDDoc(doc);
  const ASInt32 number = AVPageViewGetPageNum(view);
  // Page numbers count from 0, so a number equal to the page count is already past the end.
  if (pdDoc == nullptr || number < 0 || number >= PDDocGetNumPages(pdDoc)) return nullptr;
  return ZvPDDocAcquirePage(pdDoc, number);
}

bool MaskIsOnView(const SPendingMask& mask, AVPageView view) { return mask.view == view; }

}  // namespace

// ---- Pending masks

EPendingMaskState PendingMaskChainState() {
  // Emptiness is tested first: a chain with no entries counts as empty even while the flag is
  // still set.
  if (Chain().masks.empty()) return kPendingMasksEmpty;
  return Chain().treatMaskAsEmpty ? kPendingMasksRemembered : kPendingMasksActive;
}

const std::vector<SPendingMask>& PendingMasks() { return Chain().masks; }

void AddPendingMask(AVPageView view, PDPage page, const ASFixedRect& rect) {
  SMaskChain& chain = Chain();
  // A new area drawn after a cancel starts a new chain. The call also resets the flag, without
  // which the new area would itself count as remembered.
  if (chain.treatMaskAsEmpty) RemoveAllPendingMasks();
  SPendingMask mask;
  mask.view = view;
  mask.userRect = rect;
  // Without a page there is no crop box or rotation to apply, so both rectangles stay the same, as
  // for boxes loaded from a list.
  mask.visibleRect = rect;
  if (page != nullptr) {
    // The chain takes its own reference, independent of the one the caller passed in. The holder
    // keeps it until the conversion is over and then hands it to the entry.
    PDPagePtr held(ZvPDDocAcquirePage(PDPageGetDoc(page), PDPageGetNumber(page)));
    PDPageConvertRectToVisibleOrigin(held.get(), &mask.userRect, &mask.visibleRect);
    mask.page = held.release();
  }
  chain.masks.push_back(mask);
}

void RemoveLastPendingMask() {
  SMaskChain& chain = Chain();
  if (chain.masks.empty()) return;
  ReleasePage(chain.masks.back());
  chain.masks.pop_back();
}

void RemoveAllPendingMasks() {
  while (!Chain().masks.empty()) RemoveLastPendingMask();
  // RemoveLastPendingMask leaves the flag alone, so it has to be reset here.
  Chain().treatMaskAsEmpty = false;
}

void UndoOnePendingMask(bool invalidate) {
  if (!Active()) return;
  // Has to come before the removal, as the view and the rectangle to repaint are read from the
  // entry.
  if (invalidate) InvalidateAreaOfMask(Chain().masks.back());
  RemoveLastPendingMask();
}

// Turns active areas into remembered ones: the pages are released but the rectangles stay for
// RedoPendingMask. An empty chain gets the flag too, which the queries do not notice because they
// also test for entries.
void CancelPendingMask(bool invalidate) {
  SMaskChain& chain = Chain();
  if (chain.treatMaskAsEmpty) return;
  for (SPendingMask& mask : chain.masks) {
    if (invalidate) InvalidateAreaOfMask(mask);
    ReleasePage(mask);
  }
  chain.treatMaskAsEmpty = true;
}

void RedoPendingMask(AVPageView view, bool invalidate) {
  SMaskChain& chain = Chain();
  if (view == nullptr || chain.masks.empty() || !chain.treatMaskAsEmpty) return;
  for (SPendingMask& mask : chain.masks) {
    mask.view = view;
    mask.page = AcquireShownPage(view);
    // The visible rectangle is what is kept and the page rectangle is worked out anew. An area
    // therefore reappears at the same place as seen, even if this page has another crop box or
    // rotation.
    if (mask.page != nullptr) PDPageConvertRectToMediaOrigin(mask.page, &mask.visibleRect, &mask.userRect);
  }
  chain.treatMaskAsEmpty = false;
  if (invalidate)
    for (const SPendingMask& mask : chain.masks) InvalidateAreaOfMask(mask);
}

void InvalidateAreaOfMask(const SPendingMask& mask) {
  AVPageView view = mask.view;
  if (view == nullptr) return;
  // The conversion to device coordinates goes by the view's current page number, so the loop sets
  // that number for each visible page in turn. The number is put back at the end; otherwise the
  // view would be left on the last visible page.
  const ASInt32 kept = AVPageViewGetPageNum(view);
  for (ASInt32 i = AVPageViewGetFirstVisiblePageNum(view); i <= AVPageViewGetLastVisiblePageNum(view); ++i) {
    AVPageViewSetPageNum(view, i);
    AVDevRect device{};
    AVPageViewRectToDevice(view, &mask.userRect, &device);
    AVPageViewInvalidateRect(view, &device);
  }
  AVPageViewSetPageNum(view, kept);
}

int RemovePendingMasksOnDeletedPages() {
  if (!Active()) return 0;
  std::vector<SPendingMask>& masks = Chain().masks;
  // Entries to keep come first, in their drawing order, which matters because Undo and the
  // per-page Apply work from the last one. A page that has been deleted gives a negative number;
  // an entry without a page is kept.
  const auto gone = std::stable_partition(masks.begin(), masks.end(), [](const SPendingMask& mask) {
    return mask.page == nullptr || PDPageGetNumber(mask.page) >= 0;
  });
  const int dropped = static_cast<int>(masks.end() - gone);
  // This relies on the partition leaving the dropped entries intact behind the kept ones. After
  // std::remove_if the tail would hold unspecified values, and the wrong pages could be released.
  for (auto it = gone; it != masks.end(); ++it) ReleasePage(*it);
  masks.erase(gone, masks.end());
  return dropped;
}

AVDoc PendingMasksDocument() {
  // The last area drawn decides the document, even if earlier ones lie on other views.
  if (!Active() || Chain().masks.back().view == nullptr) return nullptr;
  return AVPageViewGetAVDoc(Chain().masks.back().view);
}

bool IsSomePendingMasks() { return Active(); }
bool SomeUndoableMask() { return Active(); }
bool SomeRedoableMask() { return !Chain().masks.empty() && Chain().treatMaskAsEmpty; }

ASInt32 LastPendingMaskPageNumber() {
  // Remembered areas also give -1, because their pages were released. Real numbers count from 0.
  if (Chain().masks.empty() || Chain().masks.back().page == nullptr) return -1;
  return PDPageGetNumber(Chain().masks.back().page);
}

bool IsAllPendingMasksSamePage() {
  if (!Active() || Chain().masks.size() == 1) return true;
  const SPendingMask& first = Chain().masks.front();
  const PDDoc doc = first.page ? PDPageGetDoc(first.page) : nullptr;
  const ASInt32 number = first.page ? PDPageGetNumber(first.page) : -1;
  return std::all_of(Chain().masks.begin(), Chain().masks.end(), [&](const SPendingMask& mask) {
    // Two entries without a page count as the same page, while one with and one without do not.
    // Real pages are compared by document and number, since each entry acquired its own reference.
    if (mask.page == nullptr || first.page == nullptr) return mask.page == first.page;
    return PDPageGetDoc(mask.page) == doc && PDPageGetNumber(mask.page) == number;
  });
}

bool AreAllPendingMasksThisPageView(AVPageView view) {
  // With nothing active the answer is true, and the dialog relies on that to keep its page choice
  // enabled. AreAnyPendingMasksThisPageView answers false in the same case.
  if (!Active()) return true;
  return std::all_of(Chain().masks.begin(), Chain().masks.end(),
                     [view](const SPendingMask& mask) { return MaskIsOnView(mask, view); });
}

bool AreAnyPendingMasksThisPageView(AVPageView view) {
  if (!Active()) return false;
  return std::any_of(Chain().masks.begin(), Chain().masks.end(),
                     [view](const SPendingMask& mask) { return MaskIsOnView(mask, view); });
}

// ---- Visible coordinates

void MaskRectToVisible(const ASFixedRect& c, ASInt32 rotate, const ASFixedRect& u, ASFixedRect* v) {
  // Here c is the crop box, u the area on the page and v the area as seen, measured from the lower
  // left corner of the turned page. Take a crop box of 0, 0 to 612, 792 and an area with left 100,
  // bottom 200, right 150, top 230. Rotation 90 gives left 200, bottom 612 - 150 = 462, right 230
  // and top 612 - 100 = 512, so the 50 by 30 area becomes 30 by 50.
  switch (rotate) {
    case 0:
      *v = ASFixedRect{Clamp(W(u.left) - c.left), Clamp(W(u.top) - c.bottom), Clamp(W(u.right) - c.left),
                       Clamp(W(u.bottom) - c.bottom)};
      break;
    case 90:
      *v = ASFixedRect{Clamp(W(u.bottom) - c.bottom), Clamp(W(c.right) - u.left), Clamp(W(u.top) - c.bottom),
                       Clamp(W(c.right) - u.right)};
      break;
    case 180:
      *v = ASFixedRect{Clamp(W(c.right) - u.right), Clamp(W(c.top) - u.bottom), Clamp(W(c.right) - u.left),
                       Clamp(W(c.top) - u.top)};
      break;
    case 270:
      *v = ASFixedRect{Clamp(W(c.top) - u.top), Clamp(W(u.right) - c.left), Clamp(W(c.top) - u.bottom),
                       Clamp(W(u.left) - c.left)};
      break;
    // Any other rotation leaves the result as the caller set it, so callers fill it with a usable
    // rectangle beforehand.
    default: break;
  }
}

// The inverse of MaskRectToVisible, so a change to one case must be made in both. For rotation 90,
// the visible area 200, 462 to 230, 512 gives left 612 - 512 = 100, bottom 200, right 612 - 462 =
// 150 and top 230 again. Values that were clamped do not come back exactly.
void MaskRectToUser(const ASFixedRect& c, ASInt32 rotate, const ASFixedRect& v, ASFixedRect* u) {
  switch (rotate) {
    case 0:
      *u = ASFixedRect{Clamp(W(v.left) + c.left), Clamp(W(v.top) + c.bottom), Clamp(W(v.right) + c.left),
                       Clamp(W(v.bottom) + c.bottom)};
      break;
    case 90:
      *u = ASFixedRect{Clamp(W(c.right) - v.top), Clamp(W(c.bottom) + v.right), Clamp(W(c.right) - v.bottom),
                       Clamp(W(c.bottom) + v.left)};
      break;
    case 180:
      *u = ASFixedRect{Clamp(W(c.right) - v.right), Clamp(W(c.top) - v.bottom), Clamp(W(c.right) - v.left),
                       Clamp(W(c.top) - v.top)};
      break;
    case 270:
      *u = ASFixedRect{Clamp(W(c.left) + v.bottom), Clamp(W(c.top) - v.left), Clamp(W(c.left) + v.top),
                       Clamp(W(c.top) - v.right)};
      break;
    default: break;
  }
}

void PDPageConvertRectToVisibleOrigin(PDPage page, const ASFixedRect* user, ASFixedRect* visible) {
  ASFixedRect crop{};
  // Crop box and rotation are read at the time of the call, so the result follows changes made to
  // the page since the area was drawn.
  GetPageRect(page, &crop, kSizeCropBox);
  MaskRectToVisible(crop, PDPageGetRotate(page), *user, visible);
}

void PDPageConvertRectToMediaOrigin(PDPage page, const ASFixedRect* visible, ASFixedRect* user) {
  ASFixedRect crop{};
  // The crop box is used here as well, to match PDPageConvertRectToVisibleOrigin; the result is in
  // the page's own coordinates.
  GetPageRect(page, &crop, kSizeCropBox);
  MaskRectToUser(crop, PDPageGetRotate(page), *visible, user);
}

ASFixed MaskPointsToFixed(double points) { return NupClampToInt(points * 65536.0); }

// ---- Parameter forms

std::vector<double> MaskListValues(SZvCab* cabinet, const char* key) {
  ASInt32 count = 0;
  // The first call passes no buffer and only asks for the count; the second fetches the values.
  // The list is then cut to the count that the second call reports.
  ZvCabGetDoubleArray(cabinet, key, nullptr, std::numeric_limits<ASInt32>::max(), &count);
  std::vector<double> values(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) ZvCabGetDoubleArray(cabinet, key, values.data(), count, &count);
  values.resize(static_cast<size_t>(std::max(count, 0)));
  return values;
}

void ZvCabPutPendingMasksAsXYWH(SZvCab* cabinet, const char* key) {
  std::vector<double> values;
  for (const SPendingMask& mask : Chain().masks) {
    ASFixedRect v = mask.visibleRect;
    // An area that still holds its page is converted afresh from its page rectangle; one without a
    // page uses the stored visible rectangle.
    if (mask.page != nullptr) PDPageConvertRectToVisibleOrigin(mask.page, &mask.userRect, &v);
    // Written as left, bottom, width, height: the visible area 200, 462 to 230, 512 becomes 200,
    // 462, 30, 50. These are measured from the lower left, which is why Apply sets the origin to
    // kAlignBL.
    values.push_back(FixedToPoints(v.left));
    values.push_back(FixedToPoints(v.bottom));
    values.push_back(FixedToPoints(v.right) - FixedToPoints(v.left));
    values.push_back(FixedToPoints(v.top) - FixedToPoints(v.bottom));
  }
  ZvCabPutDoubleArray(cabinet, key, values.data(), static_cast<ASInt32>(values.size()));
}

bool ZvCabGetPendingMasksAsXYWH(SZvCab* cabinet, const char* key) {
  const std::vector<double> values = MaskListValues(cabinet, key);
  // A list without one whole box leaves the present chain as it was.
  if (values.size() < 4) return false;
  // The loaded masks replace the chain: active masks would otherwise turn
  // into remembered ones that still hold page references.
  RemoveAllPendingMasks();
  for (size_t i = 0; i + 4 <= values.size(); i += 4) {
    const double x = values[i], y = values[i + 1], w = values[i + 2], h = values[i + 3];
    // The members run left, top, right, bottom, so y + h comes second: 10, 20, 30, 40 gives left
    // 10, top 60, right 40, bottom 20.
    const ASFixedRect rect{MaskPointsToFixed(x), MaskPointsToFixed(y + h), MaskPointsToFixed(x + w),
                           MaskPointsToFixed(y)};
    AddPendingMask(nullptr, nullptr, rect);
  }
  // Set only after the loop, because AddPendingMask resets the flag when it finds it set. The
  // chain would then end up active with no view or page.
  Chain().treatMaskAsEmpty = true;
  return true;
}

void ZvCabPutLastPendingMaskOnly(SZvCab* cabinet, const char* key) {
  if (Chain().masks.empty()) return;
  const ASFixedRect& u = Chain().masks.back().userRect;
  // Corners in page coordinates, not as seen, in the order left, bottom, right, top that the
  // kPositions form is read in. No origin applies to them.
  const double values[4] = {FixedToPoints(u.left), FixedToPoints(u.bottom), FixedToPoints(u.right),
                            FixedToPoints(u.top)};
  ZvCabPutDoubleArray(cabinet, key, values, 4);
}

// ---- Writing boxes

namespace {

template <typename WriteBox>
void ApplyBoxes(PDPage page, SPageMergeInfo* record, const std::vector<double>& values, WriteBox write) {
  // A page without a whole box is not touched at all, not even prepared for a merge.
  if (values.size() < 4) return;
  // One prepare and finish pair encloses all boxes of the page. The record can then be used again
  // for the next page of the run.
  PrepareForMergeToExistingPage(record, PDPageGetDoc(page), page, false);
  for (size_t i = 0; i + 4 <= values.size(); i += 4) write(&values[i]);
  FinishMergeToExistingPage(record);
  PDPageNotifyContentsDidChange(page);
}

}  // namespace

void MaskApplyBoxesToPage(PDPage page, SPageMergeInfo* record, SZvCab* params) {
  const SMaskParams p = SMaskParams::FromCab(params);
  const char* colour = p.ColourText();
  // Start picks its list by the same rule. If the two differed, Start could accept one list while
  // the other was drawn.
  if (ZvCabKnown(params, MaskKey::kXYWHList)) {
    const ASInt32 origin = p.OriginOrDefault();
    ApplyBoxes(page, record, MaskListValues(params, MaskKey::kXYWHList),
               [&](const double* box) { AddWhiteMaskBox2(record, box[0], box[1], box[2], box[3], origin, colour); });
  } else {
    ApplyBoxes(page, record, MaskListValues(params, MaskKey::kPositions),
               [&](const double* box) { AddWhiteMaskBox(record, box[0], box[1], box[2], box[3], colour); });
  }
}

// ---- Process callbacks

void AddMaskProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:CheckSource", VFCommandCheckSource);
  CmdPutCallback(manager, "Control:Start", AddMaskCallbackStart);
  CmdPutCallback(manager, "Control:PerPage", AddMaskCallbackPerPage);
  CmdPutCallback(manager, "Control:Finish", AddMaskCallbackFinish);
  CmdPutCallback(manager, "Control:Undo", AddMaskCallbackUndo);
}

EProcManOutcome AddMaskCallbackStart(SZvCab* process, SZvCab*) {
  // Parameters without a whole box (stored or replayed so) tape nothing:
  // said, and nothing is recorded.
  SZvCab* params = ZvCabGetCab(process, "Params");
  const char* listKey =
      params != nullptr && ZvCabKnown(params, MaskKey::kXYWHList) ? MaskKey::kXYWHList : MaskKey::kPositions;
  if (params == nullptr || MaskListValues(params, listKey).size() < 4) {
    ErrMessageUTF8(GetSystemMessage("uimask.err.1"));
    return kProcManStopped;
  }
  SPageMergeInfo* record = NewPageMergeInfo();
  // The cabinet gets the record together with the function that destroys it, so no callback here
  // frees it. PerPage must ask for it under the same key and type name.
  ZvCabPutPointerNamedType(process, "Work:Area", kTypeAddMaskInfo, record,
                           [](void* pointer) { DestroyPageMergeInfo(static_cast<SPageMergeInfo*>(pointer)); });
  char uuid[100] = "";
  PlatformMakeUUidString(uuid, sizeof uuid);
  // The same identifier goes into the marking of the boxes and into the process cabinet. Undo
  // needs both to match, as it looks for the boxes by this value.
  PageMergeSetBDCExtra(record, ("/GroupID(" + std::string(uuid) + ")").c_str());
  // (A range without a page of the document stops the run before Start.)
  ZvCabPutStringCopy(process, "Result:GroupID", uuid);
  return kProcManDone;
}

EProcManOutcome AddMaskCallbackPerPage(SZvCab* process, SZvCab* argument) {
  auto* record = static_cast<SPageMergeInfo*>(ZvCabGetPointerNamedType(process, "Work:Area", kTypeAddMaskInfo));
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  SZvCab* params = ZvCabGetCab(process, "Params");
  // Without the record from Start there is nothing to write with, so the run stops instead of
  // passing over the page.
  if (record == nullptr || page == nullptr || params == nullptr) return kProcManStopped;
  MaskApplyBoxesToPage(page, record, params);
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

// Nothing is left to close: each page's merge was finished in ApplyBoxes.
EProcManOutcome AddMaskCallbackFinish(SZvCab*, SZvCab*) { return kProcManDone; }

EProcManOutcome AddMaskCallbackUndo(SZvCab* process, SZvCab*) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const char* group = ZvCabGetString(process, "Result:GroupID");
  // The process is marked as undone only when the boxes were really removed; in the other cases
  // the user is told and the mark stays unset.
  if (doc != nullptr && group != nullptr && UndoStickOnMask(doc, group)) {
    ZvCabPutBool(process, "ProcMan:Undone", true);
    return kProcManDone;
  }
  ErrMessageUTF8(GetSystemMessage("common.err.undofailed"));
  return kProcManStopped;
}

// Start stores the identifier as its last step, so a run that it stopped for lack of boxes cannot
// be undone.
ASBool MaskCanUndoCallback(SZvCab* process, SZvCab*) { return ZvCabGetString(process, "Result:GroupID") != nullptr; }

// ---- The n-up in-place hook

void InstallPendingMaskImpositionHook() {
  // The plus sign turns the lambda, which captures nothing, into a plain function pointer. One
  // area on the given view is enough to cancel the whole chain, which stays remembered and can be
  // redone.
  SetInPlaceViewPendingMaskHook(+[](AVPageView view) {
    if (AreAnyPendingMasksThisPageView(view)) CancelPendingMask(true);
  });
}
