// The booklet command: manager, parameters, describer and checks (see
// BookletCommand.h); the wizard's pages are in BookletWizard.cpp.
#include "imposition/BookletCommand.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "engine/Booklet.h"
#include "engine/BookletParams.h"
#include "engine/ImposeParamRanges.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/ImpositionServices.h"
#include "imposition/NupParams.h"
#include "pdf/Units.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"

namespace {

// The index comes from stored parameters and may hold any value, so one outside the list yields
// the "common.unknownorbad" key instead of reading past the end. The keys must stand in the
// numeric order of the setting's values: with three keys, 0 to 2 select one, while -1 and 3 give
// the fallback.
const char* Pick(int index, std::initializer_list<const char*> keys) {
  if (index < 0 || index >= static_cast<int>(keys.size())) return "common.unknownorbad";
  return keys.begin()[index];
}

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

}  // namespace

SZvCab* NewBookletDefaultParams() {
  const SBookletParams defaults{.sizing = kBookletSizeSufficient,
                                .paginate = kBookletConsec,
                                .backs = kBacksInline,
                                .align = kBookletCentrePages,
                                .fields = ASAtomFromString("None"),
                                .singleSided = false,
                                .addBlanks = false,
                                .pagesPerSig = 16,
                                .newDoc = true};
  ZvCabPtr params(ZvCabNewInner());
  defaults.ToCab(params.get());
  // Must follow ToCab, because the reset reads the cabinet back before changing it. It also
  // supplies the margin and noScale values that the initialiser above leaves out, and the
  // crop-mark defaults.
  BookletResetAdvancedParams(params.get(), true);
  return params.release();
}

SZvCab* NewCmdMgrForBooklet() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.booklet", "SimpleBooklet");
  ZvCabPutCab(manager, "DefaultParams", NewBookletDefaultParams());
  BookletFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrBookletUI);
  CmdMgrSetDescriber(manager, CmdMgrBookletDescriber);
  CmdMgrSetParamsCheck(manager, BookletCheckParams);
  // Registered as a procedure because the answer depends on the backs setting of the parameters at
  // hand; the two properties below are fixed.
  CmdPutPropertyProc(manager, "Control:Props:CanHandleAToA", BookletPropertyCanHandleAToA);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

// Both checks always run and add to the same refusals, so a range problem does not hide a
// crop-mark one. The document is not consulted.
void BookletCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  ImposeParamsCheckRanges(params, refusals);
  CropMarkCheckParams(params, refusals);
}

// Parameters without a backs setting count as inline, so the answer for them is true.
ASBool BookletPropertyCanHandleAToA(SZvCab*, SZvCab* params) {
  const ASInt32 backs = SBookletParams::FromCab(params).backs.value_or(kBacksInline);
  return backs != kBacksSeparate && backs != kBacksSeparateReverse;
}

// Each fallback equals the value BookletResetAdvancedParams sets, so an absent key does not count
// as advanced; keep the two in step. An absent newDoc counts as true here, whereas the describer
// takes it as false.
bool AnyAdvancedParams(SZvCab* params) {
  const SBookletParams p = SBookletParams::FromCab(params);
  return AnyPerImpositionOverrides(params) || !p.newDoc.value_or(true) || p.margin.value_or(0.0) != 0.0 ||
         p.noScale.value_or(false) || p.cropMarks.value_or(false);
}

void BookletResetAdvancedParams(SZvCab* params, bool withCropDefaults) {
  // Read, changed and written back: the other keys stay as they are stored.
  SBookletParams reset = SBookletParams::FromCab(params);
  reset.newDoc = true;
  reset.margin = 0.0;
  reset.noScale = false;
  // With crop defaults wanted, the stored value is left alone here, since InitialiseCropMarkParams
  // sets up the crop marks after the write-back.
  if (!withCropDefaults) reset.cropMarks = false;
  // Written before the crop defaults are laid down: the struct still holds the crop-mark value
  // read at the start, and writing it later would put that old value over the new one.
  reset.ToCab(params);
  if (withCropDefaults) InitialiseCropMarkParams(params, false);
  ClearPerImpositionPrefsInCab(params);
}

void Booklet2AppendPercent(std::string* text, bool noScale, double sheetWidth, double sheetHeight, double pageWidth,
                           double pageHeight, double margin) {
  // Two pages lie side by side, so the width is shared by two and the height is not, after a
  // margin is taken off at both edges. Pages of 612 x 792 on a 792 x 612 sheet without margin give
  // about 64.7 across and 77.3 down; the smaller one limits the scale.
  const double across = (sheetWidth - 2.0 * margin) * 100.0 / (2.0 * pageWidth);
  const double down = (sheetHeight - 2.0 * margin) * 100.0 / pageHeight;
  double percent = across < down ? across : down;
  // Pages larger than the room only by a rounding of their size fit at 100 %.
  if (percent > 0.0 && percent < 100.0 &&
      BookletPagesFitAtFullSize(sheetWidth, sheetHeight, margin, pageWidth, pageHeight))
    percent = 100.0;
  std::string fit;
  // The negated comparison also catches a NaN, besides margins that leave no room. With noScale,
  // pages that fit are reported at 100 even when the sheet has room for more.
  if (!(percent > 0.0) || (noScale && percent < 100.0)) fit = GetSystemMessage("uiimp.1.doesnotfit");
  else fit = FormatSystemMessage("uiimp.1.scalepercent", {noScale ? 100 : static_cast<int>(NupClampToInt(percent))});
  if (!text->empty()) *text += ' ';
  *text += fit;
  // The limit covers the text passed in together with the new part, so a long text already there
  // leaves less room for the fit text.
  text->resize(UTF8CutLength(text->c_str(), text->size(), 999));
}

const char* BookletSheetCheck(bool noScale, double sheetWidth, double sheetHeight, double pageWidth, double pageHeight,
                              double margin) {
  // Without scaling, the full-size fit alone decides. With scaling, pages can shrink, so their
  // size is ignored and only the margins can rule a sheet out: a margin of 310 on a sheet 612 high
  // needs 620 and is refused.
  if (noScale) {
    if (!BookletPagesFitAtFullSize(sheetWidth, sheetHeight, margin, pageWidth, pageHeight))
      return "dlg.bookletpagesize.nofit100";
    return nullptr;
  }
  if (2.0 * margin > sheetWidth || 2.0 * margin > sheetHeight) return "dlg.bookletpagesize.margintoobig";
  return nullptr;
}

// The key must not be null, so call this only after BookletSheetCheck has returned a refusal.
std::string BookletSheetRefusal(const char* key, double sheetWidth, double sheetHeight, double pageWidth,
                                double pageHeight, double margin) {
  if (std::string_view(key) != "dlg.bookletpagesize.nofit100") return GetSystemMessage(key);
  const auto size = [](double width, double height) {
    char text[200];
    FormatPageSize2(text, sizeof text, FloatToFixed(width), FloatToFixed(height), CurrentUnits());
    return std::string(text);
  };
  // The middle size is what the sheet would have to measure: pages of 612 x 792 with a margin of
  // 18 need 1260 x 828.
  return FormatSystemMessage(key, {size(pageWidth, pageHeight), size(2 * (pageWidth + margin), pageHeight + 2 * margin),
                                   size(sheetWidth, sheetHeight)});
}

// Zero, negative and NaN margins are all refused when crop marks are on; with them off, any margin
// passes.
const char* BookletMarginCheck(bool cropMarks, double margin) {
  return cropMarks && !(margin > 0.0) ? "dlg.bookletprepare.mustsetmargin" : nullptr;
}

ASInt32 BookletRoundedSignatureSize(ASInt32 n) {
  // Tested before the multiple-of-4 rule, which would otherwise return 0 or -8 unchanged.
  if (n <= 3) return 4;
  if (n % 4 == 0) return n;
  // Widened to 64 bits because adding 3 near the top of the range would overflow. 18 becomes 21 /
  // 4 * 4 = 20; 2147483645 would become 2147483648, so the largest multiple that fits is returned,
  // which is below n.
  const std::int64_t next = (static_cast<std::int64_t>(n) + 3) / 4 * 4;
  return next > 2147483647 ? 2147483644 : static_cast<ASInt32>(next);
}

SZvCab* CmdMgrBookletDescriber(SZvCab*, SZvCab* params) {
  const SBookletParams p = SBookletParams::FromCab(params);
  SZvCab* lines = ZvCabNewInner();
  // Without "NewDoc" the booklet run imposes in place, and the line says what the run does.
  if (p.newDoc.value_or(false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  const ASInt32 paginate = p.paginate.value_or(kBookletConsec);
  Line(lines, std::string(GetSystemMessage("uiimp.1.desc.order")) +
                  GetSystemMessage(Pick(paginate, {"uiimp.1.order.consec", "uiimp.1.order.saddle",
                                                   "uiimp.1.order.signatures", "uiimp.1.order.cutstacks"})));
  // Signature size and blanks are described only for the signatures order, and single-sided only
  // for cut stacks; values stored for another order are left out of the description.
  if (paginate == kBookletMultiple) {
    Line(lines, FormatSystemMessage("uiimp.1.desc.sigsize", {static_cast<int>(p.pagesPerSig.value_or(16))}));
    Line(lines, FormatSystemMessage("uiimp.1.desc.addblanks", {YesNoDescription(p.addBlanks.value_or(false))}));
  } else if (paginate == kBookletCutStacks) {
    Line(lines, FormatSystemMessage("uiimp.1.desc.singlesided", {YesNoDescription(p.singleSided.value_or(false))}));
  }
  const ASInt32 sizing = p.sizing.value_or(kBookletSizeSufficient);
  std::string sheet = GetSystemMessage("common.desc.sheetsize");
  // The custom size is handled before Pick, whose list names only the fixed sheet choices; its
  // text is formatted from the page size stored in the parameters.
  if (sizing == kBookletSizeCustom) {
    char size[1000];
    ExportedPageSizeFormat(params, booklet_key::kPage, 1, size, sizeof size);
    sheet += size;
  } else {
    sheet += GetSystemMessage(Pick(sizing, {"uiimp.1.sheet.fullsize", "uiimp.1.sheet.letter", "uiimp.1.sheet.a4"}));
  }
  Line(lines, sheet);
  Line(lines, std::string(GetSystemMessage("uiimp.1.desc.frontback")) +
                  GetSystemMessage(Pick(p.backs.value_or(kBacksInline),
                                        {"uiimp.1.frontback.1", "uiimp.1.frontback.2", "uiimp.1.frontback.3",
                                         "uiimp.1.frontback.4", "uiimp.1.frontback.5", "uiimp.1.frontback.6"})));
  Line(lines, std::string(GetSystemMessage("common.desc.align")) +
                  GetSystemMessage(Pick(p.align.value_or(kBookletCentrePages),
                                        {"uiimp.1.align.1", "uiimp.1.align.2", "uiimp.1.align.3"})));
  if (p.noScale.value_or(false)) Line(lines, GetSystemMessage("uiimp.1.noscale"));
  const double margin = p.margin.value_or(0.0);
  // Only a margin of exactly zero is left out.
  if (margin != 0.0) Line(lines, FormatSystemMessage("uiimp.2.desc.margin", {margin}));
  if (p.cropMarks.value_or(false)) CropMarkDescriber(lines, params);
  PerImpositionOverridesDescriber(lines, params);
  return lines;
}
