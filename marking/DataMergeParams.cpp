// The data merge command's parameter records (see DataMergeParams.h).
#include "marking/DataMergeParams.h"

#include <cstring>

#include "core/cabinet/ZvCabParams.h"
#include "host/api/HostCalls.h"

namespace {

// An absent text and an empty one count alike as no text.
bool HasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// ---- The command

template <class Self, class Visit>
void SDataMergeParams::ForEachField(Self& p, Visit&& visit) {
  using namespace DataMergeKey;
  // One list of key and member pairs serves both FromCab and ToCab, so a member left out here
  // would be neither read nor written.
  visit(kNewDoc, p.newDoc);
  // The name table makes the visitor hold the atom as an index into it, so the order of the names
  // must match the enum.
  visit(kMasterMode, p.masterMode, kDataMergeMasterModeNames);
  visit(kSinglePageMaster, p.singlePageMaster);
  visit(kPagesPerRecord, p.pagesPerRecord);
  visit(kCheckPageCount, p.checkPageCount);
  visit(kFile, p.file);
  visit(kSourceType, p.sourceType, kZvDataSourceTypeNames);
  visit(kEncoding, p.encoding);
  visit(kSkipBlankRecords, p.skipBlankRecords);
  visit(kRequires, p.requiredVersion);
  visit(kInteractive, p.interactive);
}

SDataMergeParams SDataMergeParams::FromCab(SZvCab* params) { return ReadParamRecord<SDataMergeParams>(params); }

void SDataMergeParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

// An absent type and an unknown name both end as CSV.
EZvDataSourceType SDataMergeParams::SourceTypeOrDefault() const {
  return static_cast<EZvDataSourceType>(ParamChoiceOr(sourceType, kZvDataSourceCSV));
}

// The describer's -1 is folded into Unicode here, so a run goes on with an encoding name it does
// not know, while DescribedEncoding still lets a caller tell the two apart.
EZvDataSourceEncoding SDataMergeParams::EncodingOrDefault() const {
  const ASInt32 described = DescribedEncoding();
  return static_cast<EZvDataSourceEncoding>(described >= 0 ? described : kZvDataSourceUnicode);
}

ASInt32 SDataMergeParams::DescribedEncoding() const {
  if (!encoding) return kZvDataSourceUnicode;
  // The null atom is sorted out before its name is asked for, as there is no name to compare.
  if (*encoding == ASAtomNull) return -1;
  const char* name = ASAtomGetString(*encoding);
  // The position found is returned as the enum value, so the names must stay in enum order and the
  // bound of 3 must follow the table's length.
  for (ASInt32 i = 0; i < 3; ++i)
    if (std::strcmp(name, kZvDataSourceEncodingNames[i]) == 0) return i;
  return -1;
}

// ---- A field

template <class Self, class Visit>
void SDataMergeFieldParams::ForEachField(Self& p, Visit&& visit) {
  using namespace DataMergeFieldKey;
  // Visited without a name table, so the member keeps the raw atom and Mode does the matching.
  visit(kFieldMode, p.fieldMode);
  visit(kFieldName, p.fieldName);
  visit(kPageFieldName, p.pageFieldName);
  visit(kPath, p.path);
  visit(kTargetPage, p.targetPage);
  visit(kBlockWidth, p.blockWidth);
  visit(kBlockHeight, p.blockHeight);
  visit(kBlockMargin, p.blockMargin);
  visit(kLineSpacing, p.lineSpacing);
  visit(kBlockJustify, p.blockJustify, kTextBlockJustifyNames);
  visit(kBlockShrinkToFit, p.blockShrinkToFit);
  visit(kPreviewText, p.previewText);
  visit(kNoPreview, p.noPreview);
  visit(kShowPreview, p.showPreview);
  visit(kInteractive, p.interactive);
}

SDataMergeFieldParams SDataMergeFieldParams::FromCab(SZvCab* field) {
  return ReadParamRecord<SDataMergeFieldParams>(field);
}

void SDataMergeFieldParams::ToCab(SZvCab* field) const { WriteParamRecord(*this, field); }

// An absent mode means simple text, but a mode that is present and not recognised gives unknown,
// so it is not mistaken for text.
EZvDataMergeFieldMode SDataMergeFieldParams::Mode() const {
  if (!fieldMode) return kDataMergeSimpleText;
  if (*fieldMode == ASAtomNull) return kDataMergeFieldUnknown;
  const char* name = ASAtomGetString(*fieldMode);
  // The search starts at 1, past "Unknown"; an atom of that name falls through to the same result
  // below. "PDFByPageNumber" matches at 2, which is kDataMergePDFByPageNumber.
  for (ASInt32 i = kDataMergeSimpleText; i <= kDataMergeTextBlock; ++i)
    if (std::strcmp(name, kDataMergeFieldModeNames[i]) == 0) return static_cast<EZvDataMergeFieldMode>(i);
  return kDataMergeFieldUnknown;
}

ETextBlockJustify SDataMergeFieldParams::JustifyOrDefault() const {
  return static_cast<ETextBlockJustify>(ParamChoiceOr(blockJustify, kTextBlockLeft));
}

// ---- A text block's item

template <class Self, class Visit>
void STextBlockItemParams::ForEachField(Self& p, Visit&& visit) {
  using namespace TextBlockItemKey;
  visit(kFieldName, p.fieldName);
  visit(kText, p.text);
  visit(kSameLine, p.sameLine);
  visit(kNoSpace, p.noSpace);
  visit(kCloseGap, p.closeGap);
  // Held as an index into kTextBlockItemChoiceNames, unlike the plain flags around it.
  visit(kChoice, p.choice, kTextBlockItemChoiceNames);
  visit(kOpen, p.open);
}

STextBlockItemParams STextBlockItemParams::FromCab(SZvCab* item) { return ReadParamRecord<STextBlockItemParams>(item); }

void STextBlockItemParams::ToCab(SZvCab* item) const { WriteParamRecord(*this, item); }

// A fixed text wins over a column: "City" with an empty text is a column item, "City" with the
// text "Dear" is not.
bool STextBlockItemParams::IsColumnItem() const { return HasText(fieldName) && !HasText(text); }
