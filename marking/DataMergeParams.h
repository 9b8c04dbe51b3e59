// The data merge command's parameters ("VariableData") as records, one for
// each level of its cabinet: the command's own keys, each field of its
// "Fields" array, and each item of a text-block field's "TextBlock" array.
// This module is the only code that names their keys. Every member is empty
// when its key is absent (or holds another type), so each reader keeps the
// default it has always had (the ...OrDefault readers below), and ToCab
// writes back what FromCab read. Change a setting by reading the record,
// changing it and writing it back.
//
// The arrays themselves ("Fields", "TextBlock") are sub-cabinets the code
// walks under the keys below. A field also carries the text keys of the add
// page numbers and text command ("Font", "Size", "Align", "XOff", ...), which
// marking/AddNumbersParams.h names, and the placement keys of stick-on art.
#pragma once

#include <optional>
#include <string>

#include "host/api/ASTypes.h"
#include "marking/DataMergeSource.h"

struct SZvCab;

// The command's key and the version label its parameters need.
inline constexpr char kDataMergeCommandKey[] = "VariableData";
inline constexpr char kDataMergeRequires[] = "vf5base2[VF 5.0/VBF 5.0 alpha]";

// The command's keys.
namespace DataMergeKey {
inline constexpr char kNewDoc[] = "NewDoc";
inline constexpr char kMasterMode[] = "MasterMode";
inline constexpr char kSinglePageMaster[] = "SinglePageMaster";
inline constexpr char kPagesPerRecord[] = "PagesPerRecord";
inline constexpr char kCheckPageCount[] = "CheckPageCount";
inline constexpr char kFile[] = "File";
inline constexpr char kSourceType[] = "SourceType";
inline constexpr char kEncoding[] = "Encoding";
inline constexpr char kSkipBlankRecords[] = "SkipBlankRecords";
inline constexpr char kRequires[] = "Requires";
inline constexpr char kInteractive[] = "Interactive";
inline constexpr char kFields[] = "Fields";  // the array of fields
}  // namespace DataMergeKey

// A field's keys.
namespace DataMergeFieldKey {
inline constexpr char kFieldMode[] = "FieldMode";
inline constexpr char kFieldName[] = "FieldName";          // a simple text's column
inline constexpr char kPageFieldName[] = "PageFieldName";  // the column of page numbers
inline constexpr char kPath[] = "Path";                    // the PDF file the pages come from
inline constexpr char kTargetPage[] = "TargetPage";
inline constexpr char kBlockWidth[] = "BlockWidth";
inline constexpr char kBlockHeight[] = "BlockHeight";
inline constexpr char kBlockMargin[] = "BlockMargin";
inline constexpr char kLineSpacing[] = "LineSpacing";
inline constexpr char kBlockJustify[] = "BlockJustify";
inline constexpr char kBlockShrinkToFit[] = "BlockShrinkToFit";
inline constexpr char kPreviewText[] = ".PreviewText";
inline constexpr char kNoPreview[] = ".NoPreview";
inline constexpr char kShowPreview[] = ".ShowPreview";  // the text-block dialog's preview group is open
inline constexpr char kInteractive[] = "Interactive";
inline constexpr char kTextBlock[] = "TextBlock";  // the array of a text block's items
}  // namespace DataMergeFieldKey

// A text-block item's keys.
namespace TextBlockItemKey {
inline constexpr char kFieldName[] = "FieldName";
inline constexpr char kText[] = "Text";
inline constexpr char kSameLine[] = "SameLine";
inline constexpr char kNoSpace[] = "NoSpace";
inline constexpr char kCloseGap[] = "CloseGap";
inline constexpr char kChoice[] = ".Choice";  // the text-block dialog's working mark of the row's choice
inline constexpr char kOpen[] = ".Open";      // the row's disclosure group is open
}  // namespace TextBlockItemKey

// "MasterMode": the records' pages are the document's next pages, or copies
// of its pages as a master.
enum EDataMergeMasterMode : ASInt32 { kDataMergeExisting = 0, kDataMergeMaster = 1 };
inline constexpr const char* kDataMergeMasterModeNames[] = {"Existing", "Master"};

// "FieldMode", by its position in kDataMergeFieldModeNames.
enum EZvDataMergeFieldMode : ASInt32 {
  kDataMergeFieldUnknown = 0,
  kDataMergeSimpleText = 1,
  kDataMergePDFByPageNumber = 2,
  kDataMergeTextBlock = 3
};
inline constexpr const char* kDataMergeFieldModeNames[] = {"Unknown", "SimpleText", "PDFByPageNumber", "TextBlock"};

// "BlockJustify": the lines of a text block.
enum ETextBlockJustify : ASInt32 { kTextBlockLeft = 0, kTextBlockRight = 1, kTextBlockCentre = 2 };
inline constexpr const char* kTextBlockJustifyNames[] = {"Left", "Right", "Centre"};

struct SDataMergeParams {
  std::optional<bool> newDoc{};
  std::optional<ASInt32> masterMode{};  // EDataMergeMasterMode; kParamUnknownChoice for another atom
  std::optional<bool> singlePageMaster{};
  std::optional<ASInt32> pagesPerRecord{};
  std::optional<bool> checkPageCount{};
  std::optional<std::string> file{};    // the data file's path
  std::optional<ASInt32> sourceType{};  // EZvDataSourceType; kParamUnknownChoice for another atom
  // A name of kZvDataSourceEncodingNames; kept as the atom, since the
  // describer tells the null atom from an absent key.
  std::optional<ASAtom> encoding{};
  std::optional<bool> skipBlankRecords{};
  std::optional<std::string> requiredVersion{};
  std::optional<bool> interactive{};  // a user answers the wizard's questions

  static SDataMergeParams FromCab(SZvCab* params);
  // Writes the members that are set (an unknown choice leaves its key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SDataMergeParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  // The readers' values, with the defaults of absent keys.
  bool IsMaster() const { return masterMode == kDataMergeMaster; }  // "Existing" otherwise
  bool NewDocOrDefault() const { return newDoc.value_or(true); }
  bool SinglePageMasterOrDefault() const { return singlePageMaster.value_or(true); }
  ASInt32 PagesPerRecordOrDefault() const { return pagesPerRecord.value_or(1); }
  bool CheckPageCountOrDefault() const { return checkPageCount.value_or(true); }
  bool SkipBlankRecordsOrDefault() const { return skipBlankRecords.value_or(true); }
  bool InteractiveOrDefault() const { return interactive.value_or(false); }
  // The file's path; null when absent.
  const char* FileText() const { return file ? file->c_str() : nullptr; }
  // The source's type and encoding as the run reads them: the first value
  // when absent or naming none.
  EZvDataSourceType SourceTypeOrDefault() const;
  EZvDataSourceEncoding EncodingOrDefault() const;
  // The encoding as the describer names it: Unicode when absent, -1 for an
  // atom that names none (the null atom too).
  ASInt32 DescribedEncoding() const;
};

struct SDataMergeFieldParams {
  std::optional<ASAtom> fieldMode{};  // a name of kDataMergeFieldModeNames (see Mode)
  std::optional<std::string> fieldName{}, pageFieldName{}, path{};
  std::optional<ASInt32> targetPage{};  // the record's page the field goes on, from 1
  // A text block: its size and margin in points, the distance of its lines.
  std::optional<double> blockWidth{}, blockHeight{}, blockMargin{}, lineSpacing{};
  std::optional<ASInt32> blockJustify{};  // ETextBlockJustify; kParamUnknownChoice for another atom
  std::optional<bool> blockShrinkToFit{};
  std::optional<std::string> previewText{};  // the field dialog's sample text
  std::optional<bool> noPreview{};           // the field dialog shows no text preview
  std::optional<bool> showPreview{};         // the text-block dialog shows its preview
  std::optional<bool> interactive{};         // a user answers the field dialogs

  static SDataMergeFieldParams FromCab(SZvCab* field);
  void ToCab(SZvCab* field) const;
  bool operator==(const SDataMergeFieldParams&) const = default;
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  // The mode: simple text when absent (or not an atom), unknown for an atom
  // that names no mode (the null atom too).
  EZvDataMergeFieldMode Mode() const;
  ASInt32 TargetPageOrDefault() const { return targetPage.value_or(1); }
  double BlockWidthOrDefault() const { return blockWidth.value_or(0.0); }
  double BlockHeightOrDefault() const { return blockHeight.value_or(0.0); }
  double BlockMarginOrDefault() const { return blockMargin.value_or(2.0); }
  // Two points more than the text's size.
  double LineSpacingOrDefault(double size) const { return lineSpacing.value_or(size + 2); }
  ETextBlockJustify JustifyOrDefault() const;  // left
  bool ShrinkToFitOrDefault() const { return blockShrinkToFit.value_or(false); }
  bool InteractiveOrDefault() const { return interactive.value_or(true); }
};

// ".Choice": the text-block dialog's own choices, the first items of a
// row's column pull-down, stored while the dialog edits the block.
inline constexpr const char* kTextBlockItemChoiceNames[] = {"Choose", "AddText", "AddAll"};

struct STextBlockItemParams {
  std::optional<std::string> fieldName{};  // a column item's column
  std::optional<std::string> text{};       // a fixed text
  std::optional<bool> sameLine{}, noSpace{}, closeGap{};
  std::optional<ASInt32> choice{};  // index into kTextBlockItemChoiceNames; kParamUnknownChoice for another atom
  std::optional<bool> open{};

  static STextBlockItemParams FromCab(SZvCab* item);
  void ToCab(SZvCab* item) const;
  bool operator==(const STextBlockItemParams&) const = default;
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  // A column and no fixed text.
  bool IsColumnItem() const;
};
