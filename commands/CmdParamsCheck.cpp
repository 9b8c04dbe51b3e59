// The one check of a command's parameters and its pieces: see CmdParamsCheck.h.
#include "commands/CmdParamsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "commands/CmdColl.h"
#include "commands/CmdListReplay.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"

namespace {

// The refusals a run's message lists one by one; the rest are counted.
constexpr std::size_t kListedRefusals = 8;

// Ten significant digits without trailing zeros: 14400.0 becomes "14400" and 0.5 stays "0.5". A
// value only just past a limit can therefore print the same as the limit, as 14400.0000001 does.
std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Only looks the play control up, so asking for an origin adds nothing to the parameters; null
// when params is null.
SZvCab* PlayControlOf(SZvCab* params) {
  return params ? static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab)) : nullptr;
}

// The document the dialog's values act on: the one a replay put in them,
// else the front document.
PDDoc DialogDocument(SZvCab* values) {
  // "Source:Source" can hold either kind of document, and each lookup asks for one type name, so
  // both are tried before falling back to the front document.
  if (auto doc = static_cast<PDDoc>(ZvCabGetPointerNamedType(values, "Source:Source", kTypeZvPDDoc))) return doc;
  if (auto view = static_cast<AVDoc>(ZvCabGetPointerNamedType(values, "Source:Source", kTypeZvAVDoc)))
    return AVDocGetPDDoc(view);
  AVDoc front = AVAppGetActiveDoc();
  // Null when no document is open; the check then runs without its document part.
  return front ? AVDocGetPDDoc(front) : nullptr;
}

// The user data of a dialog's check: the command's key atom and whether the
// dialog takes the values for the run.
void* DialogCheckData(ASAtom command, bool last) {
  // Packs both values into the pointer itself, so nothing is allocated or has to outlive the
  // dialog. Atom 5 with last set gives (5 << 1) | 1 = 11, which DialogValuesCheck splits into 11
  // >> 1 = 5 and 11 & 1 = 1.
  return reinterpret_cast<void*>((static_cast<std::uintptr_t>(command) << 1) | (last ? 1U : 0U));
}

// Exports the dialog's current values, runs the command's check on them and turns the refusals
// into one answer: true lets the press go on, false holds it.
bool DialogValuesCheck(SMacDialogInfo* window, SZvCtlData* data, void* user) {
  const auto bits = reinterpret_cast<std::uintptr_t>(user);
  const auto command = static_cast<ASAtom>(bits >> 1);
  const bool last = (bits & 1U) != 0;
  SZvCab* manager = CmdCollFindCommand(nullptr, command);
  if (manager == nullptr) return true;
  // The values go into a fresh cabinet owned here, so every return below releases it.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  // A dialog without a user in front (a stored step edited) has no document to hold the values against.
  const bool interactive = ZvCabGetBool(data->runCab, "Interactive", ZvCabGetBool(values.get(), "Interactive", true));
  // "Interactive" in the run's cabinet wins over the one among the exported values, and with
  // neither the dialog counts as interactive. A null document leaves only the checks that need no
  // page count.
  const CmdParamRefusals refusals =
      CmdCheckParams(manager, values.get(), interactive ? DialogDocument(values.get()) : nullptr);
  if (refusals.empty()) return true;
  // Refusals are tried in the order the check appended them, and the first one a field accepts
  // ends the loop, so one press marks one field.
  for (const SCmdParamRefusal& refusal : refusals)
    if (ZvCtlRefuseKey(window, data, refusal.key.c_str(), refusal.reason.c_str())) return false;
  if (!last) return true;  // a page that shows none of them: the page that shows one refuses it
  DebugBeep();
  ErrMessageUTF8(
      CmdParamRefusalMessage(ZvCabGetString(manager, "Name"), refusals, GetSystemMessage("cmdcheck.origin.dialog"))
          .c_str());
  return false;
}

}  // namespace

// ---- The check of a command

void CmdMgrSetParamsCheck(SZvCab* manager, CmdParamsCheckProc check) {
  // The type name stored here must match the one CmdCheckParams asks for, since the pointer is
  // cast back to CmdParamsCheckProc on that basis.
  ZvCabPutFunctionPointerNamedType(manager, kCmdParamsCheckKey, kTypeCmdParamsCheckProc,
                                   reinterpret_cast<ZvCabFunctionPointer>(check), nullptr);
}

// An empty result means either that the check passed or that there was none to run. The document
// is handed on as it is, so each check must cope with null.
CmdParamRefusals CmdCheckParams(SZvCab* cabWithControl, SZvCab* params, PDDoc doc) {
  CmdParamRefusals refusals;
  auto check = reinterpret_cast<CmdParamsCheckProc>(
      ZvCabGetFunctionPointerNamedType(cabWithControl, kCmdParamsCheckKey, kTypeCmdParamsCheckProc));
  if (check != nullptr && params != nullptr) check(params, doc, &refusals);
  return refusals;
}

// A key with no registered command gives no refusals.
CmdParamRefusals CmdCheckParamsOfCommand(ASAtom key, SZvCab* params, PDDoc doc) {
  SZvCab* manager = CmdCollFindCommand(nullptr, key);
  return manager ? CmdCheckParams(manager, params, doc) : CmdParamRefusals();
}

// Writes a head line with the name and origin, then one line per refusal up to kListedRefusals.
// Ten refusals give the head, eight lines and a last line counting 2 more.
std::string CmdParamRefusalMessage(const char* commandName, const CmdParamRefusals& refusals,
                                   const std::string& origin) {
  const char* name = commandName && *commandName ? commandName : GetSystemMessage("cmdcheck.command");
  std::string message = FormatSystemMessage("cmdcheck.refused.head", {name, origin});
  for (std::size_t i = 0; i < refusals.size() && i < kListedRefusals; ++i) {
    const SCmdParamRefusal& r = refusals[i];
    // An empty value selects the wording without one, so no empty quotation reaches the user.
    message += "\n" + (r.value.empty() ? FormatSystemMessage("cmdcheck.refused.key", {r.key, r.reason})
                                       : FormatSystemMessage("cmdcheck.refused.setting", {r.key, r.value, r.reason}));
  }
  if (refusals.size() > kListedRefusals)
    message +=
        "\n" + FormatSystemMessage("cmdcheck.refused.more", {static_cast<int>(refusals.size() - kListedRefusals)});
  return message;
}

// ---- Where the parameters came from

void CmdParamsSetOrigin(SZvCab* params, const std::string& origin) {
  ZvCabPutStringCopy(ParamsGetOrCreatePlayControl(params), "Origin", origin.c_str());
}

// An explicit "Origin" comes first; otherwise the phrase is derived from "Caller", with fixed
// wordings for two known callers and for none.
std::string CmdParamsOrigin(SZvCab* params) {
  SZvCab* play = PlayControlOf(params);
  if (const char* origin = play ? ZvCabGetString(play, "Origin") : nullptr; origin && *origin) return origin;
  // The null test is needed because a std::string must not be built from a null pointer.
  const std::string caller = play && ZvCabGetString(play, "Caller") ? ZvCabGetString(play, "Caller") : "";
  if (caller == "Velm:ModelessClick") return GetSystemMessage("cmdcheck.origin.window");
  if (caller.empty() || caller == "Velm:Unknown") return GetSystemMessage("cmdcheck.origin.unknown");
  return FormatSystemMessage("cmdcheck.origin.caller", {caller});
}

// ---- Pieces of the checks

std::string CmdParamValueText(SZvCab* params, const std::string& key) {
  // Types not listed, such as a nested cabinet, give an empty text, which the message then treats
  // as no value.
  switch (ZvCabGetType(params, key.c_str())) {
    case zvCabTypeInt: return std::to_string(ZvCabGetInt(params, key.c_str(), 0));
    case zvCabTypeDouble: return NumberText(ZvCabGetDouble(params, key.c_str(), 0.0));
    case zvCabTypeString: {
      const char* text = ZvCabGetString(params, key.c_str());
      return text ? text : "";
    }
    case zvCabTypeAtom: {
      const ASAtom atom = ZvCabGetAtom(params, key.c_str(), ASAtomNull);
      const char* text = atom == ASAtomNull ? nullptr : ASAtomGetString(atom);
      return text ? text : "";
    }
    case zvCabTypeBool: return ZvCabGetBool(params, key.c_str(), false) ? "true" : "false";
    default: return {};
  }
}

void CmdRefuseParam(SZvCab* params, const std::string& key, const std::string& reason, CmdParamRefusals* refusals) {
  // Only a wholly blank text is cleared; " 5 " keeps its blanks in the message.
  std::string value = CmdParamValueText(params, key);
  // A text of blanks shows as none.
  if (value.find_first_not_of(" \t\r\n") == std::string::npos) value.clear();
  refusals->push_back({key, value, reason});
}

// Bounds of kWhole are cut to integers for display, so they should be whole numbers: 0.5 would
// show as 0.
std::string CmdParamRangeText(ECmdParamKind kind, double minimum, double maximum) {
  switch (kind) {
    case ECmdParamKind::kWhole:
      return FormatSystemMessage("common.field.range.int",
                                 {static_cast<long long>(minimum), static_cast<long long>(maximum)});
    case ECmdParamKind::kLength:
      return FormatSystemMessage("cmdcheck.range.length", {NumberText(minimum), NumberText(maximum)});
    case ECmdParamKind::kNumber:
    default: return FormatSystemMessage("common.field.range.real", {NumberText(minimum), NumberText(maximum)});
  }
}

void CmdCheckParamRange(SZvCab* params, const std::string& key, ECmdParamKind kind, double minimum, double maximum,
                        CmdParamRefusals* refusals) {
  const bool whole = kind == ECmdParamKind::kWhole;
  // Absent, or of another type: the readers use their defaults.
  if (ZvCabGetType(params, key.c_str()) != (whole ? zvCabTypeInt : zvCabTypeDouble)) return;
  // The stored type already matches the kind here, so a kNumber or kLength setting held as an int
  // has passed unchecked.
  const double value =
      whole ? static_cast<double>(ZvCabGetInt(params, key.c_str(), 0)) : ZvCabGetDouble(params, key.c_str(), 0.0);
  // Both ends are allowed: with 1 to 10, 10 passes and 11 is refused. The finite test also stops
  // infinity where a bound is itself infinite.
  if (std::isfinite(value) && value >= minimum && value <= maximum) return;
  CmdRefuseParam(params, key, CmdParamRangeText(kind, minimum, maximum), refusals);
}

// Goes through the whole table without stopping, so the refusals follow its order, which also
// decides the field a dialog marks first.
void CmdCheckParamRanges(SZvCab* params, std::span<const SCmdParamRange> ranges, CmdParamRefusals* refusals) {
  for (const SCmdParamRange& range : ranges)
    CmdCheckParamRange(params, range.key, range.kind, range.minimum, range.maximum, refusals);
}

void CmdCheckPageElem(SZvCab* params, const char* key, PDDoc doc, CmdParamRefusals* refusals) {
  const EZvCabValueType type = ZvCabGetType(params, key);
  if (type != zvCabTypeInt && type != zvCabTypeString) return;
  ASInt32 index = 0;
  // Reading comes before the document test, so an unreadable element is refused even without a
  // document.
  if (!ResolveSingleRangeElem(params, key, 1, &index, doc)) {
    CmdRefuseParam(params, key, GetSystemMessage("cmdcheck.page.unread"), refusals);
    return;
  }
  if (doc == nullptr) return;
  const ASInt32 count = PDDocGetNumPages(doc);
  // Indexes count from 0: in a document of 5 pages, 4 passes and 5 is refused.
  if (index >= 0 && index < count) return;
  CmdRefuseParam(params, key, FormatSystemMessage("cmdcheck.page.beyond", {count}), refusals);
}

// "From" and "To" are examined for the "SubDoc" range type alone; with another type, leftovers in
// them refuse nothing.
void CmdCheckSourceRange(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  const ASAtom type = ZvCabGetAtom(params, "Source:Range:RangeType", ASAtomNull);
  if (type != ASAtomFromString("SubDoc")) return;
  ASInt32 first = 0, last = 0, step = 1;
  ResolveRangeForSubDoc(params, &first, &last, &step, doc);
  // Only texts can fail to read, so numbers are skipped. Both ends are tried, and the resolved
  // index is discarded because only success matters here.
  for (const char* key : {"Source:Range:From", "Source:Range:To"}) {
    ASInt32 index = 0;
    if (ZvCabGetType(params, key) == zvCabTypeString && !ResolveSingleRangeElem(params, key, 1, &index, doc))
      CmdRefuseParam(params, key, GetSystemMessage("cmdcheck.page.unread"), refusals);
  }
  if (doc == nullptr) return;
  // As the page loop takes a range: a first page beyond the document is
  // refused unless the range ends at its last page; a last page beyond it
  // stops at the last page.
  const ASInt32 count = PDDocGetNumPages(doc);
  // With 5 pages, first 7 and last 9 is refused, while first 7 and last 4 passes. "From" must be
  // present, since the refusal names that setting.
  if (first >= count && last != count - 1 && ZvCabKnown(params, "Source:Range:From"))
    CmdRefuseParam(params, "Source:Range:From", FormatSystemMessage("cmdcheck.page.beyond", {count}), refusals);
}

void CmdForEachPageOfRange(SZvCab* params, PDDoc doc, const std::function<bool(ASInt32 index)>& visit) {
  if (doc == nullptr) return;
  const ASInt32 count = PDDocGetNumPages(doc);
  // These defaults cover the whole document and stay in force for any range type not handled
  // below.
  ASInt32 first = 0, last = count - 1, step = 1;
  // Read as text, so the type matches whether it is stored as an atom or as a string.
  const std::string type = CmdParamValueText(params, "Source:Range:RangeType");
  if (type == "SubDoc") {
    ResolveRangeForSubDoc(params, &first, &last, &step, doc);
  } else if (type == "CurrentPage") {
    auto view = static_cast<AVDoc>(ZvCabGetPointerNamedType(params, "Source:Source", kTypeZvAVDoc));
    // The front view stands in only when it shows this very document; otherwise its page number
    // would belong to another one.
    if (view == nullptr && AVAppGetActiveDoc() != nullptr && AVDocGetPDDoc(AVAppGetActiveDoc()) == doc)
      view = AVAppGetActiveDoc();
    AVPageView pageView = view != nullptr ? AVDocGetPageView(view) : nullptr;
    if (pageView == nullptr) return;
    first = last = AVPageViewGetPageNum(pageView);
  }
  // The page count goes along so that the shared page loop can limit the range, which is not
  // clipped here.
  ProcManForEachPageOfRange(params, first, last, step, count, visit);
}

// ---- Dialogs

void CmdDialogCheckParams(SZvCtlDialog* dialog, ASAtom command, bool last) {
  if (dialog != nullptr) ZvCtlDialogSetValuesCheck(dialog, DialogValuesCheck, DialogCheckData(command, last));
}
