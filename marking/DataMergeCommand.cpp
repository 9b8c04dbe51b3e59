// The data merge command's manager, dialog procedure and describer (see
// DataMergeCommand.h).
#include "marking/DataMergeCommand.h"

#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersParams.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"
#include "marking/DataMergeWizard.h"
#include "marking/StickOnArtPlacement.h"

namespace {

// Connects the data merge to the command framework: a manager is built with default parameters and
// three callbacks, which check the parameters, run the wizard and describe the settings as text
// lines. Each callback first asks for a damaged key and stops there if one is found, since the
// later steps walk the field list. The parameters travel in a cabinet and are read through the
// record, while the fields are visited in the cabinet itself. A confirmed wizard also leaves its
// open data source for the run that follows.
constexpr size_t kLineBytes = 999;

void Line(SZvCab* lines, std::string text) {
  // Cuts the by-value copy, so the caller's text is untouched; the cut length comes from the UTF-8
  // helper so that a long line does not end inside a character.
  text.resize(UTF8CutLength(text.data(), text.size(), kLineBytes));
  ZvCabPutStringCopy(lines, "", text.c_str());
}

// The lines of a field's own describer (the text's or the placement's),
// each after one space.
void FieldDetailLines(SZvCab* lines, SZvCab* field, bool placement) {
  // The describers fill a cabinet of their own, so that each line can be indented before it joins
  // the others. The added space counts towards the limit: a detail line of 999 bytes becomes 1000
  // and is cut again.
  ZvCabPtr own(ZvCabNewInner());
  if (placement) StickOnArtCommonParamsDescriber(own.get(), field);
  else AddNumbersCommonParamsDesriber(own.get(), field);
  for (const SZvCabArrayString& text : ZvCabArrayStrings(own.get())) Line(lines, std::string(" ") + text.text);
}

}  // namespace

SZvCab* NewCmdMgrForDataMerge() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.datamerge", kDataMergeCommandKey);
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  // The defaults are read, changed and written back into the manager's own cabinet, so values
  // already there survive unless set here.
  SDataMergeParams p = SDataMergeParams::FromCab(defaults);
  p.newDoc = true;
  p.sourceType = kZvDataSourceCSV;
  p.encoding = ASAtomFromString(kZvDataSourceEncodingNames[kZvDataSourceUnicode]);
  p.masterMode = kDataMergeExisting;
  p.ToCab(defaults);
  DataMergeFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrDataMergeUI);
  CmdMgrSetDescriber(manager, CmdMgrDataMergeDescriber);
  CmdMgrSetParamsCheck(manager, DataMergeCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  return manager;
}

void DataMergeCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  const std::string damaged = DataMergeParamsDamagedKey(params);
  if (!damaged.empty()) {
    CmdRefuseParam(params, damaged, GetSystemMessage("cmdcheck.damaged"), refusals);
    return;
  }
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  const bool master = p.IsMaster();
  // The pages of a record, as the wizard's field takes them (a count near
  // the int limit would make no record's pages).
  if (!master) CmdCheckParamRange(params, DataMergeKey::kPagesPerRecord, ECmdParamKind::kWhole, 1, 999999, refusals);
  // Taken before the loop, because the field checks append refusals of their own. A refused page
  // count cannot serve as the upper limit for a field's target page, so that check is then left
  // out.
  const bool perRecordOk = refusals->empty();
  const ASInt32 perRecord = p.PagesPerRecordOrDefault();
  for (const SZvCabArrayCab& field : ZvCabArrayCabs(ZvCabGetCab(params, DataMergeKey::kFields))) {
    // Uses the entry's own index and not a counter, so that a refusal points at the key the field
    // is really stored under.
    const std::string prefix = std::string(DataMergeKey::kFields) + ":" + std::to_string(field.index) + ":";
    AddNumbersCheckTextParams(params, prefix, refusals);
    // The record's page a field goes on, where the field dialog asks for one.
    const std::string target = prefix + DataMergeFieldKey::kTargetPage;
    // A master with several pages takes any target from 1 to 999999. Without a master the limit is
    // the record's page count: with 3 pages per record, 3 passes and 4 is refused. Where a record
    // has a single page there is no choice to check.
    if (master && !p.SinglePageMasterOrDefault())
      CmdCheckParamRange(params, target, ECmdParamKind::kWhole, 1, 999999, refusals);
    else if (!master && perRecordOk && perRecord > 1)
      CmdCheckParamRange(params, target, ECmdParamKind::kWhole, 1, perRecord, refusals);
    for (const char* length : {DataMergeFieldKey::kBlockWidth, DataMergeFieldKey::kBlockHeight,
                               DataMergeFieldKey::kBlockMargin, DataMergeFieldKey::kLineSpacing})
      CmdCheckParamRange(params, prefix + length, ECmdParamKind::kLength, 0, kCmdMaxLength, refusals);
  }
}

ASBool CmdMgrDataMergeUI(SZvCab*, SZvCab* params) {
  // A damaged field list is refused before the wizard makes a row per field.
  const std::string damaged = DataMergeParamsDamagedKey(params);
  if (!damaged.empty()) {
    ErrMessageUTF8(FormatSystemMessage("common.err.damagedparam", {damaged}).c_str());
    return false;
  }
  ZvDataSourcePtr source(RunDataMergeDialogSequence(params));
  // No source means that the wizard did not finish; the command then stops before the version
  // label is set or a source is kept.
  if (!source) return false;
  // Read only now, because the wizard has worked on the cabinet; a record taken earlier would
  // write old values back over its changes.
  SDataMergeParams p = SDataMergeParams::FromCab(params);
  p.requiredVersion = kDataMergeRequires;
  p.ToCab(params);
  // The run that follows merges from the file as the wizard read it.
  DataMergeKeepWizardSource(source.release());
  return true;
}

// The caller receives the new cabinet of lines, also for damaged parameters, where it holds just
// the one line naming the key.
SZvCab* CmdMgrDataMergeDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const std::string damaged = DataMergeParamsDamagedKey(params);
  if (!damaged.empty()) {
    Line(lines, FormatSystemMessage("common.desc.damagedparam", {damaged}));
    return lines;
  }
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  if (p.IsMaster()) {
    Line(lines, GetSystemMessage(p.SinglePageMasterOrDefault() ? "dlg.datamerge1.22" : "dlg.datamerge1.23"));
  } else {
    Line(lines, FormatSystemMessage("dlg.datamerge1.29", {static_cast<int>(p.PagesPerRecordOrDefault())}));
    if (p.CheckPageCountOrDefault()) Line(lines, GetSystemMessage("dlg.datamerge1.26"));
  }
  const char* file = p.FileText();
  Line(lines,
       std::string(GetSystemMessage("common.desc.source.prefix")) +
           FormatSystemMessage("common.desc.file", {file != nullptr ? file : GetSystemMessage("common.unknownorbad")}));
  static const char* const kTypes[] = {"merge.filetype.csv", "merge.filetype.tabbed", "merge.filetype.semicolon"};
  Line(lines, std::string(GetSystemMessage("dlg.datamerge2.5")) + GetSystemMessage(kTypes[p.SourceTypeOrDefault()]));
  static const char* const kEncodings[] = {"merge.encoding.csv", "merge.encoding.mac", "merge.encoding.windows"};
  // A negative value stands for an encoding that cannot be named; it must be caught before it is
  // used as an index.
  const ASInt32 encoding = p.DescribedEncoding();
  const char* encodingKey = encoding >= 0 ? kEncodings[encoding] : "common.unknownorbad";
  Line(lines, std::string(GetSystemMessage("dlg.datamerge2.6")) + GetSystemMessage(encodingKey));
  SZvCab* fields = ZvCabGetCab(params, DataMergeKey::kFields);
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(fields)) {
    SZvCab* field = item.cab;
    const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
    // A field of unknown mode gets neither a summary nor detail lines.
    if (mode == kDataMergeFieldUnknown) continue;
    // Starts empty so that it is a valid string in any case; 1000 bytes hold the 999 a line may
    // have and the closing zero.
    char summary[1000] = "";
    DataMergeParamsFormatFieldCab(field, params, summary, sizeof summary);
    Line(lines, summary);
    // Only fields that place PDF pages by number are described by their placement; the other known
    // modes are described by their text settings.
    FieldDetailLines(lines, field, mode == kDataMergePDFByPageNumber);
  }
  return lines;
}
