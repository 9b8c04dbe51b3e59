// The PDF-version check and mirrored alignments (see ImpositionChecks.h).
#include "shell/ImpositionChecks.h"

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"

namespace {

// The mirror images of BL BC BR TL TC TR L R C.
constexpr EWhatPageAlign kHorizontalMirror[] = {kAlignBR, kAlignBC, kAlignBL, kAlignTR, kAlignTC,
                                                kAlignTL, kAlignR,  kAlignL,  kAlignC};
// Indexed by the alignment's own value, so the entries must keep the enum's order; L, R and C map
// to themselves.
constexpr EWhatPageAlign kVerticalMirror[] = {kAlignTL, kAlignTC, kAlignTR, kAlignBL, kAlignBC,
                                              kAlignBR, kAlignL,  kAlignR,  kAlignC};

}  // namespace

bool ImpositionCompatibleDocument(PDDoc doc, bool ask) {
  ASInt16 major = 0, minor = 0;
  PDDocGetVersion(doc, &major, &minor);
  // The minor number counts only when the major is equal: 1.7 passes, while 2.0 does not, although
  // its minor is below 7.
  if (major < kImpositionCompatMajorVersion ||
      (major == kImpositionCompatMajorVersion && minor <= kImpositionCompatMinorVersion))
    return true;
  // Without ask, the && stops before the message, so a newer document is refused silently.
  return ask && ConfirmMessageUTF8(GetSystemMessage("imputil1.confirm.toonew"), 1) == 1;
}

EWhatPageAlign PossibleMirrorWhatPageAlign(EWhatPageAlign align, bool leftRight, bool topBottom) {
  // Keeps the index inside the nine-entry tables.
  if (align < kAlignBL || align > kAlignC) return align;
  if (leftRight) align = kHorizontalMirror[align];
  // Works on the result of the first mirror: with both flags BL becomes BR, then TR.
  if (topBottom) align = kVerticalMirror[align];
  return align;
}
