// Stock buttons and numeric inputs: see ZvCtlStockInputs.h.
#include "dialogs/ZvCtlStockInputs.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/mfutil/PageUnits.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"

namespace {

// Trace data key under which a shown dialog keeps its page unit.
constexpr int kTraceKeyPageUnits = 4;

// Without the command layers only plain page numbers are accepted.
bool PlainPageNumber(const char* text) {
  if (!text) return false;
  // The accepted form is blanks, one or more digits, blanks, and then the end of the text. " 12 "
  // passes, while "-3", "1 2" and "12a" are refused.
  const char* p = text;
  while (*p == ' ') ++p;
  // At least one digit is needed, so an empty text or blanks alone are refused. The cast matters
  // because isdigit is undefined for the negative values that bytes above 127 have where char is
  // signed.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  while (*p == ' ') ++p;
  return *p == 0;
}

// Does nothing, so the default table has a function in its second slot too and can be called
// without a null test.
void NoRangeDescription(SZvCab*, SZvCab*, ASAtom, ASAtom, const char*, const char*) {}

// Filled by position, so the order here must follow the member order of SZvCtlStockRangeServices.
const SZvCtlStockRangeServices kDefaultRangeServices = {PlainPageNumber, NoRangeDescription};
// Only the pointer is kept, so an installed table must stay alive until another one, or null,
// replaces it. Null selects kDefaultRangeServices.
const SZvCtlStockRangeServices* gRangeServices = nullptr;

// The field's text, at most limit bytes (never cut inside a character).
std::string FieldText(SMacDialogInfo* window, int controlId, std::size_t limit) {
  std::string text = MacCocoaDialogGetItemTextString(window, controlId);
  // The limit counts bytes, not characters. A longer text is shortened silently and its head goes
  // on to the caller, so the limits passed in decide how much of a field is ever looked at.
  text.resize(UTF8CutLength(text.c_str(), text.size(), limit));
  return text;
}

// Reads the field as one number (up to 30 characters); the no-value mark
// does not count as a number.
bool ReadFieldNumber(SMacDialogInfo* window, int controlId, double* value) {
  const std::string text = FieldText(window, controlId, 30);
  // The number is compared only after the conversion succeeded. *value may have been written even
  // when the answer is false, so callers use it only on true.
  return StringToFloat(text.c_str(), value) != 0 && *value != kZvCtlNoValue;
}

// What a converted-number field takes, for its refusal.
enum class ENumberKind { kLength, kPositiveLength, kNonNegativeLength, kPercentage };

// The reason a converted-number field gives when it refuses its text.
std::string NumberRefusal(SMacDialogInfo* window, ENumberKind kind) {
  // The length refusals name the unit kept for this dialog, the same one the field converts with,
  // so the message fits the number the user has to type. A percentage has no unit to name.
  switch (kind) {
    case ENumberKind::kPercentage: return GetSystemMessage("common.field.refused.percent");
    case ENumberKind::kPositiveLength:
      return FormatSystemMessage("common.field.refused.positivelength",
                                 {PageSizeUnitLongString2(PageUnitsForDialog(window))});
    case ENumberKind::kNonNegativeLength:
      return FormatSystemMessage("common.field.refused.nonnegativelength",
                                 {PageSizeUnitLongString2(PageUnitsForDialog(window))});
    case ENumberKind::kLength:
    default:
      return FormatSystemMessage("common.field.refused.length", {PageSizeUnitLongString2(PageUnitsForDialog(window))});
  }
}

// An export procedure for a number shown converted: load shows
// toShown(stored, unit) (nothing for the no-value mark, which is also the
// value of an absent key when given as its default), store writes
// toStored(typed, unit) for a number; verify asks for a number (above 0 for
// a positive length, 0 or more for a margin), and the refusal says so.
int ConvertedNumberExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                          double defaultValue, double (*toShown)(double, ASInt32), double (*toStored)(double, ASInt32),
                          ENumberKind kind) {
  double value = 0;
  switch (callType) {
    case zvCtlExportLoad:
      // The default stands in for an absent key. With 1.0, as the percentage passes it, the field
      // shows 100; with kZvCtlNoValue the test below skips the field and its text stays.
      value = ZvCabGetDouble(cab, key, defaultValue);
      if (value != kZvCtlNoValue)
        SetControlTextFromDouble4p(window, controlId, toShown(value, PageUnitsForDialog(window)));
      return 0;
    case zvCtlExportStore:
      // A text that is no number leaves the key in the cabinet untouched. The sign is not looked
      // at here: only the verify calls apply the rule of the kind.
      if (ReadFieldNumber(window, controlId, &value))
        ZvCabPutDouble(cab, key, toStored(value, PageUnitsForDialog(window)));
      return 0;
    case zvCtlExportVerify:
    case zvCtlExportVerifyOwnFeedback:
      if (!ReadFieldNumber(window, controlId, &value)) return 1;
      if (kind == ENumberKind::kPositiveLength && !(value > 0)) return 1;
      return kind == ENumberKind::kNonNegativeLength && !(value >= 0) ? 1 : 0;
    case zvCtlExportRefusal:
      // In this call the cabinet and key name the place where the reason is to be put, not the
      // field's stored value. Both may be null when the caller wants no text.
      if (cab != nullptr && key != nullptr) ZvCabPutStringCopy(cab, key, NumberRefusal(window, kind).c_str());
      return 0;
    default: return 0;
  }
}

// The counts of a list-of-lengths field, and whether its lengths are 0 or more.
struct SListCounts {
  // This struct is allocated as raw memory and released with ASfree, so no constructor or
  // destructor runs: keep it to plain data. The minimum is tested only when verifying, whereas the
  // maximum also sizes the buffers and the text that is read.
  int minimum;
  int maximum;
  // Starts false and is switched on by ZvCtlStockNonNegativeLengthList once the input exists. The
  // export procedure reads it on each call, so the later change takes effect.
  bool nonNegative;
};

// Reads the field of a list of lengths into values (in the field's unit);
// false when the text is not a list of at most maximum numbers.
bool ReadFieldList(SMacDialogInfo* window, int controlId, const SListCounts& counts, std::vector<double>* values) {
  // A negative maximum becomes 0 before it is turned into a size; converted directly, -1 would ask
  // for an enormous vector.
  const int maximum = std::max(counts.maximum, 0);
  // Allows 30 bytes for each number, so a maximum of 4 reads at most 120 bytes of the field.
  std::string text = FieldText(window, controlId, 30 * static_cast<std::size_t>(maximum));
  // A comma counts as a decimal mark and not as a separator: "1,5" becomes "1.5", one number.
  std::replace(text.begin(), text.end(), ',', '.');
  ZvCabPtr temp(ZvCabNewInner());
  // The text is put in a temporary cabinet and read back as an array, so the cabinet does the
  // splitting and number parsing. ZvCabPtr releases that cabinet on each return path. Loading goes
  // the opposite way through the same key.
  ZvCabPutStringCopy(temp.get(), "L", text.c_str());
  values->assign(static_cast<std::size_t>(maximum), 0.0);
  ASInt32 count = 0;
  if (!ZvCabGetDoubleArray(temp.get(), "L", values->data(), maximum, &count)) return false;
  // Shrinks the buffer to the numbers actually read, so that size() is the count which verify
  // compares with the minimum and store writes out.
  values->resize(static_cast<std::size_t>(count));
  // One negative entry refuses the whole list, and the negated test catches a NaN too; 0 is
  // accepted.
  if (counts.nonNegative && std::any_of(values->begin(), values->end(), [](double v) { return !(v >= 0); }))
    return false;
  return true;
}

// An edit text sized for the sizing text.
SZvCtlElem* AddEdit(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id, const char* sizer) {
  return ZvCtlAddNewElement(dialog, zvCtlEditText, flags, id, sizer, parent);
}

// Initialise callback of the unit text (user data: the element).
int SetUnitTextAtInit(SMacDialogInfo* window, int, int, void* userData) {
  // The description was built with the unit current at that time. This replaces the text with the
  // unit kept for the dialog, so the label agrees with what the fields convert to. Without run
  // data the built text stays.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data)
    ZvCtlPlatformSetControlText(window, data, static_cast<SZvCtlElem*>(userData),
                                PageSizeUnitLongString2(PageUnitsForDialog(window)));
  return zvCtlCbGoOn;
}

}  // namespace

// ---- Range services ----

const SZvCtlStockRangeServices* ZvCtlStockSetRangeServices(const SZvCtlStockRangeServices* services) {
  // The table installed before is handed back so that a caller can put it in place again when it
  // is done.
  const SZvCtlStockRangeServices* previous = gRangeServices;
  gRangeServices = services;
  return previous;
}

const SZvCtlStockRangeServices& ZvCtlStockRangeServices() {
  // Looked up at each use instead of being stored in the inputs, so a table installed later also
  // serves fields that already exist.
  return gRangeServices ? *gRangeServices : kDefaultRangeServices;
}

// ---- Dialog buttons ----

SZvCtlElem* ZvCtlStock_OkButton(SZvCtlDialog* dialog) {
  return ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, 1,
                            GetSystemMessage("common.button.ok"), nullptr);
}

SZvCtlElem* ZvCtlStock_CancelButton(SZvCtlDialog* dialog) {
  // ZvCtlStock_ChangeCancelButtonToClose finds this button by its id 2, so the two must change
  // together.
  return ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, 2,
                            GetSystemMessage("common.button.cancel"), nullptr);
}

void ZvCtlStock_ChangeCancelButtonToClose(SMacDialogInfo* window, const char* tooltip) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // A window without run data, or a dialog without an element of id 2, is left as it is.
  SZvCtlElem* cancel = data ? ZvCtlElemFromId(data, 2) : nullptr;
  if (!cancel) return;
  // Only the caption and, when given, the tooltip change. The id and flags set by
  // ZvCtlStock_CancelButton stay, so the button works as before.
  ZvCtlPlatformSetControlText(window, data, cancel, GetSystemMessage("common.button.undomodeless.close"));
  if (tooltip) ZvCtlSetTooltipForElem(window, data, cancel, tooltip);
}

// ---- Page units ----

ASInt32 PageUnitsForDialog(SMacDialogInfo* window) {
  // The unit is fixed for a dialog at the first request and kept in its trace. If it followed
  // CurrentUnits while the dialog is open, 72 points loaded as 6 picas could be stored as 6 points
  // after a switch to points.
  SDialogTrace* trace = window ? FindDialogTrace(window) : nullptr;
  // Without a window or a trace there is nowhere to keep a unit, so points are answered and
  // nothing is remembered.
  if (!trace) return kUnitPoints;
  if (auto* kept = static_cast<ASInt32*>(DialogTraceGetData(trace, kTraceKeyPageUnits))) return *kept;
  const ASInt32 unit = CurrentUnits();
  DialogTraceSetData(trace, kTraceKeyPageUnits, sizeof unit, &unit);
  return unit;
}

SZvCab* PageUnitsListZvCab() {
  // Built on the first call and then shared by every caller, so it must be neither changed nor
  // freed by them. The unit names are those in effect at that first call.
  static SZvCab* list = [] {
    SZvCab* cab = ZvCabNewInner();
    // Relies on the unit constants being consecutive from kUnitPoints to kUnitPicas; item 0 is the
    // first of them.
    for (ASInt32 unit = kUnitPoints; unit <= kUnitPicas; ++unit)
      ZvCtlAddListItemToCab(cab, PageSizeUnitLongString2(unit), ASAtomNull);
    return cab;
  }();
  return list;
}

SZvCtlElem* ZvCtlStock_CurrentPageUnitText(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent) {
  SZvCtlElem* text = ZvCtlAddNewElement(dialog, zvCtlStaticText, flags | 0xc00000, -1,
                                        PageSizeUnitLongString2(CurrentUnits()), parent);
  // No window exists while the description is built, so the text above can only use the current
  // unit. The callback gets the element itself as user data and corrects the text when the dialog
  // starts.
  ZvCtlSetActionCallback(text, zvCtlTrigInit, SetUnitTextAtInit, text);
  return ZvCtlElemSetItemList(PageUnitsListZvCab(), text);
}

// ---- Numeric inputs ----

SZvCtlElem* ZvCtlStock_PercentageAsScaleInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                              const char* key) {
  SZvCtlElem* edit = AddEdit(dialog, flags, parent, id, "99999");
  ZvCtlSetExportKeyEditString(key, 0, edit);
  // The procedure is bound after the plain string export of the same key.
  // ZvCtlStockNonNegativeLength later expects to find such a procedure in exportInfo, so keep this
  // order when adding inputs.
  return ZvCtlSetExportKeyProc(key, ZvCtlPercentageAsScaleExportCallback, nullptr, edit);
}

SZvCtlElem* ZvCtlStock_PageUnitInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                     const char* key) {
  return ZvCtlStock_PageUnitInputWithSizer(dialog, flags, parent, id, key, "99999");
}

SZvCtlElem* ZvCtlStock_NonNegativePageUnitInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                                const char* key) {
  return ZvCtlStockNonNegativeLength(ZvCtlStock_PageUnitInput(dialog, flags, parent, id, key));
}

SZvCtlElem* ZvCtlStockNonNegativeLengthList(SZvCtlElem* input) {
  // The procedure is compared before the user data is used, because only
  // ZvCtlPageUnitsListExportCallback guarantees that it points to an SListCounts. Other inputs,
  // and null, come back unchanged.
  if (input && input->exportInfo && input->exportInfo->kind == zvCtlExportProc &&
      input->exportInfo->proc == ZvCtlPageUnitsListExportCallback && input->exportInfo->userData)
    static_cast<SListCounts*>(input->exportInfo->userData)->nonNegative = true;
  return input;
}

// Swaps the procedure only on an input bound to ZvCtlPageUnitsExportCallback. A percentage, list
// or page range input passes through unchanged, as does null, so the call can wrap a creation
// directly.
SZvCtlElem* ZvCtlStockNonNegativeLength(SZvCtlElem* input) {
  // The key stays as bound (with the dialog's prefix): only the procedure changes.
  if (input && input->exportInfo && input->exportInfo->kind == zvCtlExportProc &&
      input->exportInfo->proc == ZvCtlPageUnitsExportCallback)
    input->exportInfo->proc = ZvCtlNonNegativePageUnitsExportCallback;
  return input;
}

SZvCtlElem* ZvCtlStock_PageUnitInputWithSizer(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                              const char* key, const char* sizer) {
  SZvCtlElem* edit = AddEdit(dialog, flags, parent, id, sizer);
  ZvCtlSetExportKeyEditString(key, 0, edit);
  return ZvCtlSetExportKeyProc(key, ZvCtlPageUnitsExportCallback, nullptr, edit);
}

SZvCtlElem* ZvCtlStock_PageUnitListInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                         int minimumCount, int maximumCount, int forcedWidth, const char* key) {
  SZvCtlElem* edit = AddEdit(dialog, flags, parent, -1, "99999");
  ZvCtlForceElementSize(forcedWidth, 0, edit);
  // Owned by the element's export binding from here on: ZvCtlPageUnitsListExportCallback frees it
  // when called with zvCtlExportDestroy. It must therefore come from the allocator that ASfree
  // belongs to, not from new.
  auto* counts = static_cast<SListCounts*>(ASmallocWithException(sizeof(SListCounts)));
  counts->minimum = minimumCount;
  counts->maximum = maximumCount;
  counts->nonNegative = false;
  ZvCtlSetExportKeyEditString(key, 0, edit);
  return ZvCtlSetExportKeyProc(key, ZvCtlPageUnitsListExportCallback, counts, edit);
}

SZvCtlElem* ZvCtlStock_PageRangeIntOrStringInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                                 short id, const char* key) {
  SZvCtlElem* edit = AddEdit(dialog, flags, parent, id, "999999999");
  ZvCtlSetExportKeyEditString(key, 0, edit);
  return ZvCtlSetExportKeyProc(key, ZvCtlPageRangeIntOrStringExportProc, nullptr, edit);
}

// ---- Export procedures ----

int ZvCtlPercentageAsScaleExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                         const char* key, void*) {
  // The cabinet holds a factor and the field a percentage: 0.5 is shown as 50, and a typed 25 is
  // stored as 0.25. The lambdas ignore the unit and capture nothing, which lets them convert to
  // the plain function pointers expected. Negative percentages pass the check.
  return ConvertedNumberExport(
      window, controlId, callType, cab, key, 1.0, [](double scale, ASInt32) { return scale * 100.0; },
      [](double percent, ASInt32) { return percent * 0.01; }, ENumberKind::kPercentage);
}

int ZvCtlPageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                 void*) {
  // An absent key leaves the field as it is.
  return ConvertedNumberExport(window, controlId, callType, cab, key, kZvCtlNoValue, ConvertPointsToPageDim2,
                               ConvertPageDimToPoints2, ENumberKind::kLength);
}

int ZvCtlPositivePageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                         const char* key, void*) {
  // Converts exactly like ZvCtlPageUnitsExportCallback; the difference is that verify refuses 0
  // and below and the refusal text says so.
  return ConvertedNumberExport(window, controlId, callType, cab, key, kZvCtlNoValue, ConvertPointsToPageDim2,
                               ConvertPageDimToPoints2, ENumberKind::kPositiveLength);
}

int ZvCtlNonNegativePageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                            const char* key, void*) {
  return ConvertedNumberExport(window, controlId, callType, cab, key, kZvCtlNoValue, ConvertPointsToPageDim2,
                               ConvertPageDimToPoints2, ENumberKind::kNonNegativeLength);
}

int ZvCtlPageUnitsListExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                     void* userData) {
  auto* counts = static_cast<SListCounts*>(userData);
  // Handled before anything else because this call ends the life of the counts; no window or
  // cabinet is needed for it.
  if (callType == zvCtlExportDestroy) {
    ASfree(counts);
    return 0;
  }
  if (!counts) return 0;
  // Taken once per call, so all lengths of the list are converted with the same unit.
  const ASInt32 unit = PageUnitsForDialog(window);
  std::vector<double> values;
  switch (callType) {
    // The braces are required: without them the later case labels would jump past the
    // initialisation of these locals, which C++ forbids.
    case zvCtlExportLoad: {
      const int maximum = std::max(counts->maximum, 0);
      values.assign(static_cast<std::size_t>(maximum), 0.0);
      // Starts at 0 because the result of the read below is not tested; the count then has a
      // defined value for the resize in any case.
      ASInt32 count = 0;
      ZvCabGetDoubleArray(cab, key, values.data(), maximum, &count);
      values.resize(static_cast<std::size_t>(count));
      for (double& v : values) v = ConvertPointsToPageDim2(v, unit);
      ZvCabPtr temp(ZvCabNewInner());
      ZvCabPutDoubleArray(temp.get(), "L", values.data(), count);
      // The string is fetched from the temporary cabinet, which lives until the end of this block,
      // so the text must be used here and not kept.
      MacCocoaDialogSetItemText(window, controlId, ZvCabGetString(temp.get(), "L"));
      return 0;
    }
    case zvCtlExportStore:
      // A text that is not a valid list leaves the stored array alone. The minimum count plays no
      // part here; only verify tests it.
      if (ReadFieldList(window, controlId, *counts, &values)) {
        for (double& v : values) v = ConvertPageDimToPoints2(v, unit);
        ZvCabPutDoubleArray(cab, key, values.data(), static_cast<ASInt32>(values.size()));
      }
      return 0;
    case zvCtlExportVerify:
    case zvCtlExportVerifyOwnFeedback:
      // The size is looked at only after a successful read. With a minimum of 2 and a maximum of
      // 4, one number is refused and two to four pass.
      return ReadFieldList(window, controlId, *counts, &values) && static_cast<int>(values.size()) >= counts->minimum
                 ? 0
                 : 1;
    // The message gives the counts limited to 0 or more, the maximum being limited the same way
    // when the field is read.
    case zvCtlExportRefusal:
      if (cab != nullptr && key != nullptr)
        ZvCabPutStringCopy(
            cab, key,
            FormatSystemMessage(
                counts->nonNegative ? "common.field.refused.nonnegativelengthlist" : "common.field.refused.lengthlist",
                {std::max(counts->minimum, 0), std::max(counts->maximum, 0), PageSizeUnitLongString2(unit)})
                .c_str());
      return 0;
    default: return 0;
  }
}

int ZvCtlPageRangeIntOrStringExportProc(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                        const char* key, void*) {
  switch (callType) {
    case zvCtlExportVerify:
    case zvCtlExportVerifyOwnFeedback: {
      // Uses the same limit of 1000 bytes as the string branch of store, so the text that was
      // checked is the text that gets stored.
      const std::string text = FieldText(window, controlId, 1000);
      // The installed range services decide what counts as a page. With the default table only a
      // plain number passes, so "3-5" is refused.
      if (ZvCtlStockRangeServices().checkPageElemText(text.c_str())) return 0;
      // For this call type the procedure itself must beep and put the user back in the field. For
      // a plain verify it only reports the failure.
      if (callType == zvCtlExportVerifyOwnFeedback) {
        DebugBeep();
        MacCocoaDialogSelectEditItem(window, controlId);
      }
      return 1;
    }
    case zvCtlExportRefusal:
      if (cab != nullptr && key != nullptr) ZvCabPutStringCopy(cab, key, GetSystemMessage("common.err.badpagenumber"));
      return 0;
    case zvCtlExportStore: {
      // Twenty bytes are enough to recognise and read the number: a sign and 19 digits already
      // reach the end of the long long range.
      const std::string head = FieldText(window, controlId, 20);
      const char* p = head.c_str();
      while (*p == ' ') ++p;
      // This walk only finds out whether a digit follows the blanks and one sign. strtoll starts
      // again at the head and skips them itself, so "-5" gives -5, while "- 5" fails the digit
      // test and is stored as a string.
      if (*p == '-' || *p == '+') ++p;
      if (std::isdigit(static_cast<unsigned char>(*p))) {
        // A leading decimal integer wins over whatever follows it ("12abc" stores 12).
        const long long number = std::strtoll(head.c_str(), nullptr, 10);
        // strtoll stops at the limits of long long, and the clamp then fits the result to 32 bits:
        // "3000000000" is stored as 2147483647 instead of wrapping round to a negative number.
        ZvCabPutInt(cab, key, static_cast<ASInt32>(std::clamp<long long>(number, INT32_MIN, INT32_MAX)));
      } else {
        // The field is read again because head was cut to 20 bytes, which would lose the end of a
        // longer text.
        ZvCabPutStringCopy(cab, key, FieldText(window, controlId, 1000).c_str());
      }
      return 0;
    }
    case zvCtlExportLoad:
      if (const char* text = ZvCabGetString(cab, key)) {
        MacCocoaDialogSetItemText(window, controlId, text);
      } else {
        // Store may have written either a string or an integer, so the string is tried first. An
        // absent key ends up here and shows 1.
        const std::string number = std::to_string(ZvCabGetInt(cab, key, 1));
        MacCocoaDialogSetItemText(window, controlId, number.c_str());
      }
      return 0;
    default: return 0;
  }
}

// ---- Prompt rows ----

SZvCtlElem* ZvCtlStock_PromptPageUnits(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                       const char* prompt, const char* key, SZvCtlElem** input) {
  // Every element of the row but the last carries zvCtlFlag_SameRow, and the unit text without it
  // ends the row. An element added behind it would need the flags adjusted.
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  if (prompt) ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, prompt, group);
  SZvCtlElem* edit = ZvCtlStock_PageUnitInput(dialog, zvCtlFlag_SameRow, group, id, key);
  ZvCtlStock_CurrentPageUnitText(dialog, 0, group);
  // The return value is the group, so this optional pointer is how a caller reaches the edit
  // field, for example to pass it to ZvCtlStockNonNegativeLength.
  if (input) *input = edit;
  return group;
}

SZvCtlElem* ZvCtlStock_Prompt2PageUnits(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                        const char* prompt1, const char* prompt2, const char* key1, const char* key2,
                                        SZvCtlElem** input1, SZvCtlElem** input2) {
  // One row holds both prompts and fields, with a single unit text at the end for the two. Unlike
  // the single row, both prompts are added without a null test.
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, prompt1, group);
  SZvCtlElem* first = ZvCtlStock_PageUnitInput(dialog, zvCtlFlag_SameRow, group, -1, key1);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, prompt2, group);
  SZvCtlElem* second = ZvCtlStock_PageUnitInput(dialog, zvCtlFlag_SameRow, group, -1, key2);
  SZvCtlElem* unit = ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, PageSizeUnitLongString2(CurrentUnits()), group);
  ZvCtlElemSetItemList(PageUnitsListZvCab(), unit);
  if (input1) *input1 = first;
  if (input2) *input2 = second;
  return group;
}

SZvCtlElem* ZvCtlStock_PromptCount(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* prompt,
                                   const char* suffix, const char* key, int minimum, int maximum, SZvCtlElem** input) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  if (prompt && *prompt) ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, prompt, group);
  // The edit field asks for no gap behind it and stays on the row, so an element must follow in
  // both branches below.
  SZvCtlElem* edit = AddEdit(dialog, zvCtlFlag_SameRow | zvCtlFlag_NoHGapAfter, group, -1, "999999");
  // A count has no unit, so it uses the integer export with its limits instead of one of the
  // conversion procedures above.
  ZvCtlSetExportKeyEditInt(key, minimum, maximum, edit);
  if (suffix && *suffix) {
    ZvCtlAddNewElement(dialog, zvCtlSpacer, zvCtlFlag_SameRow, -1, "", group);
    ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_NoWrap, -1, suffix, group);
  } else {
    // Without a suffix this spacer, which lacks zvCtlFlag_SameRow, closes the row that the edit
    // field left open.
    ZvCtlAddNewElement(dialog, zvCtlSpacer, 0, -1, "", group);
  }
  if (input) *input = edit;
  return group;
}

SZvCtlElem* ZvCtlStock_PromptPageCount(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                       const char* prompt, const char* key, int minimum, int maximum,
                                       SZvCtlElem** input) {
  return ZvCtlStock_PromptCount(dialog, flags, parent, prompt, GetSystemMessage("common.pages"), key, minimum, maximum,
                                input);
}
