// The trim, shift and creep engine (see TrimShiftEngine.h).
#include "marking/TrimShiftEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposePrefs.h"
#include "engine/NewDocCopier.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PageTransforms.h"
#include "pdf/pdfx/PdfX.h"
#include "shell/ExportedPageSize.h"

namespace {

// Trims, shifts or creeps pages by changing their crop boxes, and in one creep method by scaling
// the page. The start callback turns the parameters into a record of fixed-point amounts and hangs
// it on the process cabinet; the page callback fetches it for each page, and the finish callback
// titles a new document. The record also carries state from page to page (the running total, the
// creep counter, the bleed question), so the start must come first and pages must come in order.
// Edges are chosen as the reader sees the page and mapped to its unrotated sides before a box
// changes.
constexpr char kTypeTrimShiftInfo[] = "PTrimShiftInfo";

// Titles of the new documents this engine opens count from 1 per load.
ASInt32 gTrimShiftDocCounter = 1;

// Box sums are made in 64 bits and cut to the 32-bit range here, so a large amount stops at the
// limit instead of wrapping round to the other side of the page.
ASFixed Clamp(ASInt64 value) {
  return static_cast<ASFixed>(std::clamp<ASInt64>(value, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}

// Fixed values hold 16 fraction bits: 98304 is 1.5 points.
double Points(ASFixed value) { return value / 65536.0; }

// Handed over together with the record, so that the process cabinet can free it.
void DestroyTrimShiftInfo(void* pointer) { delete static_cast<STrimShiftInfo*>(pointer); }

STrimShiftInfo* RecordOf(SZvCab* process) {
  return static_cast<STrimShiftInfo*>(ZvCabGetPointerNamedType(process, "Work:Area", kTypeTrimShiftInfo));
}

// Brings negative and large angles into 0 to 359, so -90 becomes 270 and meets the cases that
// compare with 90, 180 and 270.
ASInt32 RotationOf(PDPage page) { return ((PDPageGetRotate(page) % 360) + 360) % 360; }

// Moves one edge of the rectangle by the signed amount (positive: outwards),
// never past the opposite edge.
void MoveEdge(ASFixedRect* r, ASInt32 edge, ASFixed amount) {
  // With the top at 100 and the bottom at 0, an amount of -150 stops the top at 0: the box becomes
  // empty but does not turn inside out.
  switch (edge) {
    case kEdgeTop: r->top = Clamp(std::max<ASInt64>(static_cast<ASInt64>(r->top) + amount, r->bottom)); break;
    case kEdgeBottom: r->bottom = Clamp(std::min<ASInt64>(static_cast<ASInt64>(r->bottom) - amount, r->top)); break;
    case kEdgeLeft: r->left = Clamp(std::min<ASInt64>(static_cast<ASInt64>(r->left) - amount, r->right)); break;
    case kEdgeRight: r->right = Clamp(std::max<ASInt64>(static_cast<ASInt64>(r->right) + amount, r->left)); break;
    default:
      // For all edges the order decides where a box that shrinks too far ends. At height 100 and
      // amount -60 the top moves to 40 first, then the bottom stops there instead of reaching 60.
      for (ASInt32 e : {kEdgeTop, kEdgeBottom, kEdgeRight, kEdgeLeft}) MoveEdge(r, e, amount);
      break;
  }
}

void SetCropBox(PDPage page, const ASFixedRect& rect) { PDPageSetBox(page, ASAtomFromString("CropBox"), rect); }

// Moves the rectangle against the direction so that the content moves with it.
void ShiftRect(ASFixedRect* r, ASInt32 direction, ASFixed amount) {
  // The crop box is a window on content that stays put: lowering the window by 10 makes the
  // content appear 10 higher. Both edges move alike, so the size is kept unless one of them meets
  // the limit in Clamp.
  switch (direction) {
    case kEdgeTop:
      r->top = Clamp(static_cast<ASInt64>(r->top) - amount);
      r->bottom = Clamp(static_cast<ASInt64>(r->bottom) - amount);
      break;
    case kEdgeBottom:
      r->top = Clamp(static_cast<ASInt64>(r->top) + amount);
      r->bottom = Clamp(static_cast<ASInt64>(r->bottom) + amount);
      break;
    case kEdgeLeft:
      r->left = Clamp(static_cast<ASInt64>(r->left) + amount);
      r->right = Clamp(static_cast<ASInt64>(r->right) + amount);
      break;
    default:
      r->left = Clamp(static_cast<ASInt64>(r->left) - amount);
      r->right = Clamp(static_cast<ASInt64>(r->right) - amount);
      break;
  }
}

// The side a creep moves for the page's rotation: the spine side of a page
// as displayed.
ASInt32 CreepSide(ASInt32 rotation) {
  // Agrees with what EdgeAfterRotation gives for the left edge; keep the two in step.
  switch (rotation) {
    case 90: return kEdgeBottom;
    case 180: return kEdgeRight;
    case 270: return kEdgeTop;
    default: return kEdgeLeft;
  }
}

// The smallest rectangle holding both (normalised rectangles).
ASFixedRect Union(const ASFixedRect& a, const ASFixedRect& b) {
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The four amounts are signed coordinate changes in the order left, top, right, bottom, not
// distances outwards as in MoveEdge.
ASFixedRect Moved(const ASFixedRect& r, ASInt64 dl, ASInt64 dt, ASInt64 dr, ASInt64 db) {
  return {Clamp(r.left + dl), Clamp(r.top + dt), Clamp(r.right + dr), Clamp(r.bottom + db)};
}

}  // namespace

ASInt32 TrimModeFromParams(const STrimShiftParams& params) {
  // The value before the closing nullptr is the fallback: a missing or unknown atom means no trim.
  return ZvCabEkAtomToEnum(params.trim.value_or(ASAtomNull), kTrimNone, "None", kTrimSmaller, "Smaller", kTrimBigger,
                           "Bigger", kTrimUniform, "Uniform", kTrimNone, nullptr);
}
ASInt32 TrimEdgeFromParams(const STrimShiftParams& params) {
  return ZvCabEkAtomToEnum(params.trimEdge.value_or(ASAtomNull), kEdgeTop, "Top", kEdgeBottom, "Bottom", kEdgeLeft,
                           "Left", kEdgeRight, "Right", kEdgeAll, "All", kEdgeTop, nullptr);
}
ASInt32 ShiftModeFromParams(const STrimShiftParams& params) {
  // "AcroFixed" is a second spelling that runs as the fixed shift.
  return ZvCabEkAtomToEnum(params.shift.value_or(ASAtomNull), kShiftNone, "None", kShiftFixed, "Fixed", kShiftFixed,
                           "AcroFixed", kShiftVariable, "Variable", kShiftCreep, "Creep", kShiftNone, nullptr);
}
ASInt32 ShiftDirectionFromParams(const STrimShiftParams& params) {
  // Directions are expressed as edges, up being the top, so that EdgeAfterRotation can map them
  // like trim edges.
  return ZvCabEkAtomToEnum(params.shiftDir.value_or(ASAtomNull), kEdgeTop, "Up", kEdgeBottom, "Down", kEdgeLeft, "Left",
                           kEdgeRight, "Right", kEdgeTop, nullptr);
}
ASInt32 CreepMethodFromParams(const STrimShiftParams& params) {
  return ZvCabEkAtomToEnum(params.creep.value_or(ASAtomNull), kCreepShift, "Shift", kCreepHScale, "HScale", kCreepShift,
                           nullptr);
}

void TrimAndShiftFillProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:PerPage", TrimAndShiftCallBackPerPage);
  CmdPutCallback(manager, "Control:Start", TrimAndShiftCallBackStart);
  CmdPutCallback(manager, "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Finish", TrimAndShiftCallBackFinish);
}

// Creep runs on the same callbacks; the shift mode in the parameters sets it apart.
void CreepFillProcessControlCab(SZvCab* manager) { TrimAndShiftFillProcessControlCab(manager); }

ASInt32 EdgeAfterRotation(ASInt32 edge, ASInt32 rotation) {
  // Values beyond the four single edges, such as kEdgeAll, have no rotated counterpart and would
  // index outside the table.
  if (edge < kEdgeTop || edge > kEdgeRight) return edge;
  // Rows are rotations, columns the displayed edge in the order top, bottom, left, right. On a
  // page turned by 90 the edge seen at the top is the page's own left edge.
  static const ASInt32 kMapped[3][4] = {
      {kEdgeLeft, kEdgeRight, kEdgeBottom, kEdgeTop},  // 90
      {kEdgeBottom, kEdgeTop, kEdgeRight, kEdgeLeft},  // 180
      {kEdgeRight, kEdgeLeft, kEdgeTop, kEdgeBottom},  // 270
  };
  switch (rotation) {
    case 90: return kMapped[0][edge];
    case 180: return kMapped[1][edge];
    case 270: return kMapped[2][edge];
    default: return edge;
  }
}

bool TrimShiftPrepareCreep(STrimShiftInfo* info, ASInt32 pageCount) {
  if (info->creepEvery <= -4) {
    // The whole document is one signature: the amounts are per sheet of
    // four pages, so the total is that times the sheets less one.
    const ASInt64 n = pageCount >= 0 ? pageCount : -static_cast<ASInt64>(info->creepEvery);
    ASInt64 m = (n + 3) / 4 * 4;
    // An empty document counts as one sheet; otherwise m - 4 would be negative and reverse the
    // amounts.
    if (m == 0) m = 4;
    const ASInt64 k = -static_cast<ASInt64>(info->creepEvery);
    // The divisor tells what the amounts were given for: up to 4 it is one step between sheets,
    // for -16 it is the 12 pages beyond the first sheet. With 30 pages, m is 32: at -4 the factor
    // is 28 / 4 = 7, so -1 point becomes -7; at -16 it is 28 / 12, so -3 also becomes -7.
    const ASInt64 d = k <= 4 ? 4 : (k + 3) / 4 * 4 - 4;
    const double factor = static_cast<double>(m - 4) / static_cast<double>(d);
    info->shiftFrom = FloatToFixed(Points(info->shiftFrom) * factor);
    info->shiftTo = FloatToFixed(Points(info->shiftTo) * factor);
    // From here on the size is a positive page count, so a second call would not scale the amounts
    // again.
    info->creepEvery = static_cast<ASInt32>(std::min<ASInt64>(m, 0x7FFFFFFF));
  }
  // Fewer than three pages a signature have no outside and inside to creep
  // between, and the counter would never come back to the signature's start.
  if (info->creepEvery < 3) return false;
  const ASInt64 e = info->creepEvery;
  const ASInt64 even = e % 2 ? e + 1 : e;
  // The amount runs from the first page to the one before the middle fold, one step fewer than
  // half the pages: 8 pages have 3 steps, so 0 to -6 gives a step of -2. An odd size is counted as
  // the next even one.
  const double divisor = even < 6 ? 1.0 : static_cast<double>(even / 2 - 1);
  info->step = (Points(info->shiftTo) - Points(info->shiftFrom)) / divisor;
  info->creepCounter = 0;
  return true;
}

ASFixed TrimShiftNextCreepAmount(STrimShiftInfo* info) {
  // In 64 bits: a stored signature of 2147483647 pages rounds up to an even
  // count one past the 32-bit range.
  const ASInt64 e = info->creepEvery;
  const ASInt64 half = (e % 2 ? e + 1 : e) / 2;
  // Each call moves the counter on, so it must be made exactly once a page and in page order.
  ASInt64 c = ++info->creepCounter;
  ASFixed amount;
  // For 8 pages from 0 to -6 the results are 0, -2, 4, -6, 6, -4, 2, 0. Pages 4 and 5 form the
  // middle and take the full amount. Pages sharing a side of a sheet, such as 3 and 6, get the
  // same distance.
  if (c == half || (e % 2 == 0 && c == half + 1)) {
    amount = info->shiftTo;
  } else if (c == e) {
    // The last page closes the signature, and the zero counter makes the next page the first of a
    // new one. The zero in c also leaves this page's amount without a change of sign.
    info->creepCounter = 0;
    c = 0;
    amount = info->shiftFrom;
  } else if (c < half) {
    amount = Clamp(static_cast<ASInt64>(info->shiftFrom) + FloatToFixed(static_cast<double>(c - 1) * info->step));
  } else {
    amount = Clamp(static_cast<ASInt64>(info->shiftFrom) + FloatToFixed(static_cast<double>(e - c) * info->step));
  }
  // The spine lies on opposite sides of odd and even pages, so the same creep needs opposite
  // signs.
  return c % 2 ? Clamp(-static_cast<ASInt64>(amount)) : amount;
}

EProcManOutcome TrimAndShiftCallBackStart(SZvCab* process, SZvCab*) {
  auto* info = new STrimShiftInfo();
  // The record goes into the cabinet before the checks below, so the early returns do not leak it.
  ZvCabPutPointerNamedType(process, "Work:Area", kTypeTrimShiftInfo, info, DestroyTrimShiftInfo);
  SZvCab* cab = ZvCabGetCab(process, "Params");
  const STrimShiftParams params = STrimShiftParams::FromCab(cab);
  info->normalise = params.normalise.value_or(ASAtomNull) == ASAtomFromString("Full") ? 1 : 0;
  info->trimMode = TrimModeFromParams(params);
  info->trimEdge = TrimEdgeFromParams(params);
  info->trimBy = FloatToFixed(params.trimBy.value_or(0.0));
  double width = 0, height = 0;
  const bool haveSize = ExportedPageSizeGetBlankSizeWithForcedOrientation(cab, kTrimShiftFixedSizeKey, &width, &height);
  if (haveSize) {
    info->fixedWidth = FloatToFixed(width);
    info->fixedHeight = FloatToFixed(height);
  }
  info->shiftMode = ShiftModeFromParams(params);
  info->shiftDirection = ShiftDirectionFromParams(params);
  info->shiftFrom = FloatToFixed(params.shiftFrom.value_or(0.0));
  info->shiftTo = FloatToFixed(params.shiftTo.value_or(0.0));
  // A missing size is read as 0 here, which TrimShiftPrepareCreep refuses.
  info->creepEvery = params.creepEvery.value_or(0);
  info->keepBleedMargin = params.keepBleedMargin.value_or(false) ? 1 : 0;
  info->confirmBleedLoss = 1;
  info->creepMethod = CreepMethodFromParams(params);
  if (info->trimMode == kTrimUniform && (!haveSize || info->fixedWidth <= 0 || info->fixedHeight <= 0)) {
    // Without a size every crop box would shrink to nothing.
    ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
    return kProcManStopped;
  }
  if (info->shiftMode == kShiftVariable) {
    const ASInt32 pages = ProcManGetNumPagesToDo(process);
    info->runningTotal = 0;
    // The first page gets the first amount and the last page the second: 5 pages from 0 to 8 step
    // by 2. Two pages take the whole difference in one step, and a single page gets the first
    // amount.
    info->step = (Points(info->shiftTo) - Points(info->shiftFrom)) / (pages < 3 ? 1.0 : pages - 1.0);
  } else if (info->shiftMode == kShiftCreep) {
    PDDoc source = ProcManGetSourcePDDoc(process);
    // Without a source document the count is passed as -1, which makes the size in the parameters
    // decide.
    if (!TrimShiftPrepareCreep(info, source ? PDDocGetNumPages(source) : -1)) {
      ErrMessageUTF8(GetSystemMessage("uiimp.5.creeptoofewpages"));
      return kProcManStopped;
    }
  }
  return kProcManDone;
}

EProcManOutcome TrimAndShiftCallBackPerPage(SZvCab* process, SZvCab* argument) {
  STrimShiftInfo* info = RecordOf(process);
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  if (info == nullptr || page == nullptr) return kProcManStopped;
  if (!info->keepBleedMargin) {
    const ASInt32 number = PDPageGetNumber(page);
    // The bleed question answered No stops the run.
    if (!RemoveAnyBleed(PDPageGetDoc(page), number, number, info->confirmBleedLoss != 0, &info->bleedQuestionAsked))
      return kProcManStopped;
  }
  const ASInt32 rotation = RotationOf(page);
  // Amounts are given in points; the boxes are in the page's own units.
  const double unit = PageUserUnit(page);
  const auto inUnits = [unit](ASInt64 points) {
    // With a user unit of 2, a trim of 72 points moves the edge by 36 page units.
    return unit == 1.0 ? Clamp(points) : Clamp(std::llround(static_cast<double>(points) / unit));
  };
  // The crop box as it was before trimming serves twice more below: to measure how far the other
  // boxes must follow, and as the clip when normalising.
  ASFixedRect c0{};
  PDPageGetCropBox(page, &c0);
  NormaliseRect(&c0);
  // Marks a rectangle that is worked out but not yet on the page. It may reach beyond the media
  // box, so it is written at the end, after the shift and once the media box has grown.
  bool pending = false;
  ASFixedRect rect = c0;
  switch (info->trimMode) {
    case kTrimSmaller:
      MoveEdge(&rect, EdgeAfterRotation(info->trimEdge, rotation), inUnits(-static_cast<ASInt64>(info->trimBy)));
      // A smaller box needs no growth and is written at once; a shift then reads it back from the
      // page.
      SetCropBox(page, rect);
      break;
    case kTrimBigger:
      MoveEdge(&rect, EdgeAfterRotation(info->trimEdge, rotation), inUnits(info->trimBy));
      pending = true;
      break;
    case kTrimUniform: {
      // The wanted size is meant as displayed, so on a page turned by a quarter its width runs
      // along the page's own height.
      const bool quarter = rotation == 90 || rotation == 270;
      const ASInt64 width = inUnits(quarter ? info->fixedHeight : info->fixedWidth);
      const ASInt64 height = inUnits(quarter ? info->fixedWidth : info->fixedHeight);
      const ASInt64 dw = width - (static_cast<ASInt64>(c0.right) - c0.left);
      const ASInt64 dh = height - (static_cast<ASInt64>(c0.top) - c0.bottom);
      // The difference is split evenly to keep the centre: going from 600 to 500 wide moves the
      // left edge in by 50 and the right edge in by 50. An odd difference loses one fixed-point
      // unit to the halving.
      rect = Moved(c0, -(dw / 2), dh / 2, dw / 2, -(dh / 2));
      // If both directions shrink, the result stays inside the old crop box. When either one does
      // not, the new box may need a larger media box first.
      if (dw <= -2 && dh <= -2) SetCropBox(page, rect);
      else pending = true;
      break;
    }
    default: break;
  }
  bool write = pending;
  if (info->shiftMode != kShiftNone) {
    ASFixedRect moving{};
    if (pending) {
      moving = rect;
    } else {
      PDPageGetCropBox(page, &moving);
      NormaliseRect(&moving);
    }
    ASFixed amount = info->shiftFrom;
    if (info->shiftMode == kShiftVariable) {
      // The total is used before it grows, so the first page gets the plain first amount.
      amount = Clamp(static_cast<ASInt64>(info->shiftFrom) + FloatToFixed(info->runningTotal));
      info->runningTotal += info->step;
    } else if (info->shiftMode == kShiftCreep) {
      amount = TrimShiftNextCreepAmount(info);
    }
    amount = inUnits(amount);
    // A creep ignores the direction parameter and follows the spine side instead.
    const ASInt32 side =
        info->shiftMode == kShiftCreep ? CreepSide(rotation) : EdgeAfterRotation(info->shiftDirection, rotation);
    if (info->shiftMode == kShiftCreep && info->creepMethod == kCreepHScale) {
      // This method scales the page in place of moving the window, so the shift itself asks for no
      // crop box write; a pending trim is still written below.
      ScalePageForCreepRight(page, Clamp(-static_cast<ASInt64>(amount)), info->keepBleedMargin ? 1 : 0);
    } else {
      ShiftRect(&moving, side, amount);
      write = true;
    }
    rect = moving;
  }
  if (write) {
    // The media box grows first because a crop box counts only as far as it lies inside the media
    // box.
    GrowMediaBoxToHold(page, rect);
    SetCropBox(page, rect);
  }
  // The inner boxes follow edge by edge: if the crop box's left edge went from 0 to 10, each box
  // present gets 10 added to its left. The scaling method is left out, having received the bleed
  // setting in its own call.
  if (info->keepBleedMargin && info->creepMethod != kCreepHScale) {
    ASFixedRect now{};
    PDPageGetCropBox(page, &now);
    NormaliseRect(&now);
    for (const char* name : {"TrimBox", "BleedBox", "ArtBox"}) {
      ASFixedRect box{};
      if (!ZvPDPageGetBox(page, ASAtomFromString(name), &box)) continue;
      box = Moved(box, static_cast<ASInt64>(now.left) - c0.left, static_cast<ASInt64>(now.top) - c0.top,
                  static_cast<ASInt64>(now.right) - c0.right, static_cast<ASInt64>(now.bottom) - c0.bottom);
      ZvPDPageSetBox(page, ASAtomFromString(name), box);
    }
  }
  // Clipping to the crop box from before the trim keeps content that used to lie outside it from
  // showing in a page that was enlarged or shifted.
  if (info->normalise) NormalisePDPage(page, &c0, false, true);
  if (gPDFXMode == 1 && GetFilePDFXClassification(PDPageGetDoc(page)) != kPDFXNone) PDFXImpositionPageSetting(page);
  VFCommandProcessingPage(process, argument);
  PDPageNotifyContentsDidChange(page);
  return kProcManDone;
}

EProcManOutcome TrimAndShiftCallBackFinish(SZvCab* process, SZvCab* argument) {
  // A run that changes the document in place ends here and uses up no title number.
  if (!ProcessControlNewdocCopierIsNewDoc(process, argument)) return kProcManDone;
  const std::string title = FormatSystemMessage("pagemg.6.title.trimshift", {static_cast<int>(gTrimShiftDocCounter++)});
  return ProcessControlNewdocCopierFinish(process, argument, title.c_str());
}

void GrowMediaBoxToHold(PDPage page, const ASFixedRect& rect) {
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  NormaliseRect(&media);
  // The box is extended just on the sides that need it and does not shrink: a right edge at 620
  // widens a media box ending at 612 to 620. If the rectangle fits, the page is not written.
  if (rect.left < media.left || rect.right > media.right || rect.top > media.top || rect.bottom < media.bottom) {
    const ASFixedRect grown{std::min(rect.left, media.left), std::max(rect.top, media.top),
                            std::max(rect.right, media.right), std::min(rect.bottom, media.bottom)};
    PDPageSetMediaBox(page, grown);
  }
}

bool NormalisePDPage(PDPage page, const ASFixedRect* clipRect, bool keepPosition, bool moveBoxes) {
  ASFixedRect crop{};
  PDPageGetCropBox(page, &crop);
  NormaliseRect(&crop);
  struct Box {
    const char* name;
    bool present;
    ASFixedRect rect;
  } boxes[] = {{"TrimBox", false, {}}, {"BleedBox", false, {}}, {"ArtBox", false, {}}};
  // The area the page keeps: its crop box and, when the boxes move along,
  // every box it holds, so that a bleed kept outside the crop box stays
  // inside the new media box and is not clipped away.
  ASFixedRect kept = crop;
  std::optional<ASFixedRect> held;  // what the boxes hold together
  if (moveBoxes) {
    for (Box& box : boxes) {
      box.present = ZvPDPageGetBox(page, ASAtomFromString(box.name), &box.rect);
      if (!box.present) continue;
      kept = Union(kept, box.rect);
      held = held ? Union(*held, box.rect) : box.rect;
    }
  }
  // "At the origin" is judged by the whole kept area. A bleed box reaching to -10 makes the page
  // move even if its crop box starts at 0.
  const bool atOrigin = kept.left == 0 && kept.bottom == 0;
  // False means that the page was left as it was; true means that its content was rewritten.
  if (clipRect == nullptr && keepPosition) return false;
  if (atOrigin && (clipRect == nullptr || (clipRect->left == 0 && clipRect->bottom == 0))) return false;
  if (PageHasPatterns(page) && gImpositionUseFormXObjects != 1) {
    // A pattern keeps its placement relative to the page: wrapped in a form,
    // it follows the translation.
    ReplacePageWithXObjectReference(page, PrepareFormXObjectFromPage(page, 0));
  }
  std::string prefix;
  char buffer[160];
  if (!keepPosition) {
    // Subtracting from 0.0 avoids writing "-0.00" when one side is already at zero.
    std::snprintf(buffer, sizeof buffer, "1 0 0 1 %.2f %.2f cm ", 0.0 - Points(kept.left), 0.0 - Points(kept.bottom));
    prefix += buffer;
  }
  if (clipRect != nullptr) {
    // Content the kept boxes hold stays visible; the rest of the clip is the caller's.
    const ASFixedRect clip = held ? Union(*clipRect, *held) : *clipRect;
    // The clip comes after the translation in the prefix, so its figures are the page's old
    // coordinates. Put before it, the clip would miss the content by the distance moved.
    std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.2f %.2f re W n ", Points(clip.left), Points(clip.bottom),
                  Points(clip.right) - Points(clip.left), Points(clip.top) - Points(clip.bottom));
    prefix += buffer;
  }
  // The move to the origin carries the page's annotations along.
  TransformPageContent(page, prefix);
  if (gApplyTr2Fix && TestTr2InPage(page) == 1) RepairTr2InPage(page, false);
  // Without a translation the boxes still match the content and must stay.
  if (keepPosition || atOrigin) return true;
  for (const Box& box : boxes)
    if (box.present) CosDictRemove(PDPageGetCosObj(page), ASAtomFromString(box.name));
  // A single offset serves the boxes and the content: with the kept area starting at 20, 30, a
  // crop box from 20, 30 to 620, 830 becomes 0, 0 to 600, 800.
  const auto moved = [&kept](const ASFixedRect& r) {
    return Moved(r, -static_cast<ASInt64>(kept.left), -static_cast<ASInt64>(kept.bottom),
                 -static_cast<ASInt64>(kept.left), -static_cast<ASInt64>(kept.bottom));
  };
  PDPageSetMediaBox(page, moved(kept));
  SetCropBox(page, moved(crop));
  // Boxes the page did not hold are not created.
  for (const Box& box : boxes)
    if (box.present) ZvPDPageSetBox(page, ASAtomFromString(box.name), moved(box.rect));
  return true;
}
