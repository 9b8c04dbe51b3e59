// The data merge command's parameter records, one per level of its cabinet
// (the command, a field, a text block's item), against their cabinets: a
// cabinet read into a record and written back is the same cabinet (every
// key, every choice, values of another type, keys that are not the
// record's), a record written and read back is the same record, and the
// readers take the defaults they have always taken for absent keys.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "StoredFormTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "core/cabinet/ZvCabParams.h"
#include "marking/DataMergeCommand.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"

namespace {

// ---- The command

TEST(DataMergeParams, CommandCabinetsReadAndWrittenBackAreTheSame) {
  using namespace DataMergeKey;
  // Only cabinets whose values the record takes go in this list, because it feeds the round-trip
  // check as well as the stored-form check. Values the record leaves alone belong in the separate
  // list further down.
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key",
       [](SZvCab* c) {
         // Most of these values are the opposite of what the readers give for a missing key:
         // kNewDoc is false where the default is true, kPagesPerRecord is 3 where it is 1, and the
         // source type is TabbedFile where it is CSV. A key lost on the way through the record
         // therefore can't be hidden by its default.
         ZvCabPutBool(c, kNewDoc, false);
         ZvCabPutAtom(c, kMasterMode, ASAtomFromString("Master"));
         ZvCabPutBool(c, kSinglePageMaster, false);
         ZvCabPutInt(c, kPagesPerRecord, 3);
         ZvCabPutBool(c, kCheckPageCount, false);
         ZvCabPutStringCopy(c, kFile, "/data/addresses.csv");
         ZvCabPutAtom(c, kSourceType, ASAtomFromString("TabbedFile"));
         ZvCabPutAtom(c, kEncoding, ASAtomFromString("WinAnsiEncoding"));
         ZvCabPutBool(c, kSkipBlankRecords, false);
         ZvCabPutStringCopy(c, kRequires, kDataMergeRequires);
         ZvCabPutBool(c, kInteractive, true);
       }},
  };
  // The choices come from the command's own name tables, not from literals repeated here. These
  // additions have to come before the two checks, which see the list only as it stands when they
  // are called.
  AddChoiceCases(&cases, kMasterMode, kDataMergeMasterModeNames);
  AddChoiceCases(&cases, kSourceType, kZvDataSourceTypeNames);
  AddChoiceCases(&cases, kEncoding, kZvDataSourceEncodingNames);
  // The case with every key holds just one value of each switch: false for four of them and true
  // for kInteractive.
  AddSwitchCases(&cases, {kNewDoc, kSinglePageMaster, kCheckPageCount, kSkipBlankRecords, kInteractive});
  ExpectCabinetsRoundTrip<SDataMergeParams>(cases);
  ExpectStoredFormsKept<SDataMergeParams>(cases);

  // Values the record does not take stay as they are stored.
  const CabCases kept = {
      {"values of another type than the readers take",
       [](SZvCab* c) {
         // An integer 0 is not a stored false. Were it converted on reading and written back as a
         // boolean, the cabinet would change its form although nobody edited it.
         ZvCabPutInt(c, kNewDoc, 0);
         ZvCabPutStringCopy(c, kMasterMode, "Master");
         ZvCabPutDouble(c, kPagesPerRecord, 2.0);
         ZvCabPutAtom(c, kFile, ASAtomFromString("a.csv"));
         ZvCabPutStringCopy(c, kSourceType, "TabbedFile");
         ZvCabPutStringCopy(c, kEncoding, "Unicode");
         ZvCabPutInt(c, kSkipBlankRecords, 0);
       }},
      {"atoms that name no choice, and the null atom",
       [](SZvCab* c) {
         // An atom has the right type for these keys, yet "Template" is none of the master modes.
         // The null atom is a different state again from an absent key, since the key is present
         // and has to stay so.
         ZvCabPutAtom(c, kMasterMode, ASAtomFromString("Template"));
         ZvCabPutAtom(c, kSourceType, ASAtomNull);
         ZvCabPutAtom(c, kEncoding, ASAtomNull);
       }},
      {"the fields and keys that are not the record's",
       [](SZvCab* c) {
         // These entries belong to the level below, which SDataMergeFieldParams reads, or to
         // another part of the command. Writing the command's record must not disturb them.
         ZvCabPutStringCopy(c, "Fields:0:FieldName", "Name");
         ZvCabPutAtom(c, "Fields:0:FieldMode", ASAtomFromString("SimpleText"));
         ZvCabPutAtom(c, "Source:Range:RangeType", ASAtomFromString("AllDoc"));
       }},
  };
  // This list goes to the stored-form check alone: a record that doesn't take a value has nothing
  // of its own to write back for it.
  ExpectStoredFormsKept<SDataMergeParams>(kept);

  // The first record has nothing set. The second sets a value for each key, some of them equal to
  // the readers' defaults (checkPageCount true, interactive false) and one an empty string; those
  // must come back as set, not as absent. In the third, a null encoding likewise differs from an
  // unset one. Designated initializers have to follow the order in which the members are declared.
  ExpectRecordsRoundTrip<SDataMergeParams>({{},
                                            {.newDoc = false,
                                             .masterMode = kDataMergeMaster,
                                             .singlePageMaster = false,
                                             .pagesPerRecord = 4,
                                             .checkPageCount = true,
                                             .file = "",
                                             .sourceType = kZvDataSourceSemiColon,
                                             .encoding = ASAtomFromString("MacRomanEncoding"),
                                             .skipBlankRecords = true,
                                             .requiredVersion = kDataMergeRequires,
                                             .interactive = false},
                                            {.masterMode = kDataMergeExisting, .encoding = ASAtomNull}});
}

// The defaults the run, the describer and the wizard have always given a
// missing key, or one of another type.
TEST(DataMergeParams, CommandReadersTakeTheOldDefaults) {
  using namespace DataMergeKey;
  // A plain function pointer is enough because the lambdas capture nothing; one that captured a
  // variable would not convert to it.
  struct Case {
    const char* name;
    void (*fill)(SZvCab*);
  };
  const Case cases[] = {
      {"nothing stored", [](SZvCab*) {}},
      {"values of another type",
       [](SZvCab* c) {
         // Each wrong value would give a different answer if it were converted: 0 would turn
         // kNewDoc false where true is expected, 2.0 would give 2 pages instead of 1, and 1 would
         // make kInteractive true instead of false. The row thus tells ignoring a value from
         // converting it.
         ZvCabPutInt(c, kNewDoc, 0);
         ZvCabPutStringCopy(c, kMasterMode, "Master");
         ZvCabPutInt(c, kSinglePageMaster, 0);
         ZvCabPutDouble(c, kPagesPerRecord, 2.0);
         ZvCabPutInt(c, kCheckPageCount, 0);
         ZvCabPutAtom(c, kFile, ASAtomFromString("a.csv"));
         ZvCabPutStringCopy(c, kSourceType, "TabbedFile");
         ZvCabPutStringCopy(c, kEncoding, "WinAnsiEncoding");
         ZvCabPutInt(c, kSkipBlankRecords, 0);
         ZvCabPutInt(c, kInteractive, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab(ZvCabNewInner());
    c.fill(cab.get());
    const SDataMergeParams p = SDataMergeParams::FromCab(cab.get());
    EXPECT_FALSE(p.IsMaster());
    EXPECT_TRUE(p.NewDocOrDefault());
    EXPECT_TRUE(p.SinglePageMasterOrDefault());
    EXPECT_EQ(p.PagesPerRecordOrDefault(), 1);
    EXPECT_TRUE(p.CheckPageCountOrDefault());
    EXPECT_TRUE(p.SkipBlankRecordsOrDefault());
    EXPECT_FALSE(p.InteractiveOrDefault());
    // An absent file reads as a null pointer, not as an empty string, so a caller has to test for
    // null before using the text. The atom "a.csv" is not turned into text either.
    EXPECT_EQ(p.FileText(), nullptr);
    EXPECT_EQ(p.SourceTypeOrDefault(), kZvDataSourceCSV);
    EXPECT_EQ(p.EncodingOrDefault(), kZvDataSourceUnicode);
    // For an absent key or a string, the describer's encoding agrees with the run's. The two part
    // only when an atom is stored that names no encoding, as the next test shows.
    EXPECT_EQ(p.DescribedEncoding(), kZvDataSourceUnicode);
  }
}

// The run reads the source's type and encoding as the source module does;
// the describer names an encoding atom it does not know (the null atom
// too) as unknown, while the run takes Unicode for it.
TEST(DataMergeParams, TypeAndEncodingReadAsTheSourceModuleReadsThem) {
  using namespace DataMergeKey;
  struct Case {
    const char* name;
    ASAtom type, encoding;
    ASInt32 described;
  };
  const Case cases[] = {
      {"named", ASAtomFromString("SemiColonFile"), ASAtomFromString("MacRomanEncoding"), kZvDataSourceMacRoman},
      {"unknown names", ASAtomFromString("XLSFile"), ASAtomFromString("Latin9"), -1},
      {"null atoms", ASAtomNull, ASAtomNull, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab(ZvCabNewInner());
    // The atoms are put even when they are null, so the third row tests a key that is present with
    // a null value, not a missing one.
    ZvCabPutAtom(cab.get(), kSourceType, c.type);
    ZvCabPutAtom(cab.get(), kEncoding, c.encoding);
    const SDataMergeParams p = SDataMergeParams::FromCab(cab.get());
    // The expected values come from the source module reading the same cabinet. This holds the two
    // readers together: a change to the fallback in one of them alone fails here.
    EXPECT_EQ(p.SourceTypeOrDefault(), ZvDataSourceTypeFromParams(cab.get(), kSourceType));
    EXPECT_EQ(p.EncodingOrDefault(), ZvDataSourceEncodingFromParams(cab.get(), kEncoding));
    EXPECT_EQ(p.DescribedEncoding(), c.described);
  }
}

// The command manager's defaults keep their stored form.
TEST(DataMergeParams, ManagerDefaultsKeepTheirStoredForm) {
  ZvCabPtr manager(NewCmdMgrForDataMerge());
  ZvCabPtr expected(ZvCabNewInner());
  // The keys are spelled out instead of taken from the constants, so changing a constant's text
  // shows up as a changed stored form.
  ZvCabPutBool(expected.get(), "NewDoc", true);
  ZvCabPutAtom(expected.get(), "SourceType", ASAtomFromString("CSVFile"));
  ZvCabPutAtom(expected.get(), "Encoding", ASAtomFromString("Unicode"));
  ZvCabPutAtom(expected.get(), "MasterMode", ASAtomFromString("Existing"));
  // The whole cabinets are compared as XML text, so a key added to the defaults fails just as a
  // lost one does. The inner cabinet is not put in a ZvCabPtr of its own; only the manager is held
  // by one.
  EXPECT_EQ(ZvCabToXMLString(ZvCabGetCab(manager.get(), "DefaultParams")), ZvCabToXMLString(expected.get()));
}

// ---- A field

TEST(DataMergeParams, FieldCabinetsReadAndWrittenBackAreTheSame) {
  using namespace DataMergeFieldKey;
  // The null mode can stand in the round-trip list because the record keeps fieldMode as an atom,
  // not as one of the mode constants. Null, like a name it doesn't know, can then be written back
  // as it was read.
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key",
       [](SZvCab* c) {
         ZvCabPutAtom(c, kFieldMode, ASAtomFromString("TextBlock"));
         ZvCabPutStringCopy(c, kFieldName, "Name");
         ZvCabPutStringCopy(c, kPageFieldName, "Page");
         ZvCabPutStringCopy(c, kPath, "/art/logos.pdf");
         ZvCabPutInt(c, kTargetPage, 2);
         ZvCabPutDouble(c, kBlockWidth, 200.5);
         ZvCabPutDouble(c, kBlockHeight, 80);
         // A margin of 0 is a real setting. If it were treated as unset, the reader's default of
         // 2.0 would take its place.
         ZvCabPutDouble(c, kBlockMargin, 0);
         ZvCabPutDouble(c, kLineSpacing, 13.5);
         ZvCabPutAtom(c, kBlockJustify, ASAtomFromString("Centre"));
         ZvCabPutBool(c, kBlockShrinkToFit, true);
         // The two escaped bytes are the UTF-8 form of a capital E with an acute accent. A
         // hexadecimal escape runs on for as long as hexadecimal digits follow; the letter l ends
         // this one, but a letter from a to f there would be swallowed.
         ZvCabPutStringCopy(c, kPreviewText, "Jane \xC3\x89lise");
         ZvCabPutBool(c, kNoPreview, false);
         ZvCabPutBool(c, kShowPreview, true);
         // False is the telling value here: a field's default for this key is true, while the
         // command's key of the same name defaults to false.
         ZvCabPutBool(c, kInteractive, false);
       }},
      {"the null mode", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomNull); }},
  };
  AddChoiceCases(&cases, kFieldMode, kDataMergeFieldModeNames);
  AddChoiceCases(&cases, kBlockJustify, kTextBlockJustifyNames);
  AddSwitchCases(&cases, {kBlockShrinkToFit, kNoPreview, kShowPreview, kInteractive});
  ExpectCabinetsRoundTrip<SDataMergeFieldParams>(cases);
  ExpectStoredFormsKept<SDataMergeFieldParams>(cases);

  const CabCases kept = {
      {"values of another type than the readers take",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, kFieldMode, "TextBlock");
         ZvCabPutAtom(c, kFieldName, ASAtomFromString("Name"));
         ZvCabPutDouble(c, kTargetPage, 2);
         // An integer is not widened to a floating-point width. The defaults test below reads a
         // stored integer 100 as a width of 0.0.
         ZvCabPutInt(c, kBlockWidth, 200);
         ZvCabPutStringCopy(c, kBlockJustify, "Right");
         ZvCabPutInt(c, kBlockShrinkToFit, 1);
       }},
      {"a justification that names none", [](SZvCab* c) { ZvCabPutAtom(c, kBlockJustify, ASAtomFromString("Full")); }},
      {"the block's items and the text keys",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, "TextBlock:0:FieldName", "Street");
         ZvCabPutAtom(c, "Font", ASAtomFromString("TR"));
         ZvCabPutDouble(c, "Size", 9);
         ZvCabPutDouble(c, "XOff", 18);
       }},
  };
  ExpectStoredFormsKept<SDataMergeFieldParams>(kept);

  // The second record again sets each member, with values at the edges: empty strings, and a
  // target page of 0, which must not be replaced by the default of 1 when written or read back.
  ExpectRecordsRoundTrip<SDataMergeFieldParams>({{},
                                                 {.fieldMode = ASAtomFromString("PDFByPageNumber"),
                                                  .fieldName = "",
                                                  .pageFieldName = "P",
                                                  .path = "x.pdf",
                                                  .targetPage = 0,
                                                  .blockWidth = 1,
                                                  .blockHeight = 2,
                                                  .blockMargin = 3,
                                                  .lineSpacing = 4,
                                                  .blockJustify = kTextBlockRight,
                                                  .blockShrinkToFit = false,
                                                  .previewText = "",
                                                  .noPreview = true,
                                                  .showPreview = false,
                                                  .interactive = true}});
}

// The mode as every reader has always taken it: simple text for an absent
// key (or one of another type), unknown for an atom that names no mode.
TEST(DataMergeParams, FieldModeOfEveryStoredForm) {
  using DataMergeFieldKey::kFieldMode;
  struct Case {
    const char* name;
    void (*fill)(SZvCab*);
    EZvDataMergeFieldMode mode;
  };
  // The type is judged before the name: the string "TextBlock" counts as no mode stored and gives
  // simple text, while the atom of the same spelling gives the text block. The null atom is a
  // stored atom, so it gives unknown instead of the simple text of an absent key.
  const Case cases[] = {
      {"absent", [](SZvCab*) {}, kDataMergeSimpleText},
      {"a string", [](SZvCab* c) { ZvCabPutStringCopy(c, kFieldMode, "TextBlock"); }, kDataMergeSimpleText},
      {"SimpleText", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomFromString("SimpleText")); },
       kDataMergeSimpleText},
      {"PDFByPageNumber", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomFromString("PDFByPageNumber")); },
       kDataMergePDFByPageNumber},
      {"TextBlock", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomFromString("TextBlock")); }, kDataMergeTextBlock},
      {"Unknown", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomFromString("Unknown")); }, kDataMergeFieldUnknown},
      {"another atom", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomFromString("Barcode")); },
       kDataMergeFieldUnknown},
      {"the null atom", [](SZvCab* c) { ZvCabPutAtom(c, kFieldMode, ASAtomNull); }, kDataMergeFieldUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr field(ZvCabNewInner());
    c.fill(field.get());
    EXPECT_EQ(SDataMergeFieldParams::FromCab(field.get()).Mode(), c.mode);
    // The free function and the record are two ways to the same answer, and both are held to the
    // same table so that they can't drift apart.
    EXPECT_EQ(DataMergeFieldMode(field.get()), c.mode);
  }
}

// An empty cabinet and one filled with unusable values must give the same answers, so both run
// through one set of expectations.
TEST(DataMergeParams, FieldReadersTakeTheOldDefaults) {
  using namespace DataMergeFieldKey;
  ZvCabPtr wrong(ZvCabNewInner());
  ZvCabPutDouble(wrong.get(), kTargetPage, 3);
  ZvCabPutInt(wrong.get(), kBlockWidth, 100);
  ZvCabPutInt(wrong.get(), kBlockHeight, 100);
  ZvCabPutInt(wrong.get(), kBlockMargin, 5);
  ZvCabPutInt(wrong.get(), kLineSpacing, 20);
  // This value does have the right type, an atom, but names no justification. The others in this
  // cabinet fail by their type.
  ZvCabPutAtom(wrong.get(), kBlockJustify, ASAtomFromString("Full"));
  ZvCabPutInt(wrong.get(), kBlockShrinkToFit, 1);
  ZvCabPutInt(wrong.get(), kInteractive, 0);
  ZvCabPtr empty(ZvCabNewInner());
  // The loop borrows raw pointers; the two ZvCabPtr objects outside it keep the cabinets alive
  // throughout.
  for (SZvCab* cab : {empty.get(), wrong.get()}) {
    SCOPED_TRACE(cab == empty.get() ? "nothing stored" : "values of another type");
    const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(cab);
    EXPECT_EQ(f.TargetPageOrDefault(), 1);
    EXPECT_EQ(f.BlockWidthOrDefault(), 0.0);
    EXPECT_EQ(f.BlockHeightOrDefault(), 0.0);
    EXPECT_EQ(f.BlockMarginOrDefault(), 2.0);
    // The default line spacing is the argument plus 2, not a fixed number or a proportion: 12
    // gives 14 and 7.5 gives 9.5, where scaling by 14/12 would give 8.75. One call alone could not
    // tell these apart.
    EXPECT_EQ(f.LineSpacingOrDefault(12.0), 14.0);
    EXPECT_EQ(f.LineSpacingOrDefault(7.5), 9.5);
    EXPECT_EQ(f.JustifyOrDefault(), kTextBlockLeft);
    EXPECT_FALSE(f.ShrinkToFitOrDefault());
    EXPECT_TRUE(f.InteractiveOrDefault());
  }
}

// ---- A text block's item

TEST(DataMergeParams, ItemCabinetsReadAndWrittenBackAreTheSame) {
  using namespace TextBlockItemKey;
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, kFieldName, "City");
         ZvCabPutStringCopy(c, kText, ", ");
         ZvCabPutAtom(c, kChoice, ASAtomFromString("AddText"));
         ZvCabPutBool(c, kOpen, true);
       }},
  };
  AddChoiceCases(&cases, kChoice, kTextBlockItemChoiceNames);
  // kSameLine, kNoSpace and kCloseGap enter the list here.
  AddSwitchCases(&cases, {kSameLine, kNoSpace, kCloseGap, kOpen});
  ExpectCabinetsRoundTrip<STextBlockItemParams>(cases);
  ExpectStoredFormsKept<STextBlockItemParams>(cases);
  ExpectStoredFormsKept<STextBlockItemParams>(
      {{"values of another type",
        [](SZvCab* c) {
          ZvCabPutAtom(c, kFieldName, ASAtomFromString("City"));
          ZvCabPutInt(c, kSameLine, 1);
          ZvCabPutStringCopy(c, kChoice, "AddAll");
        }},
       {"a choice that names none", [](SZvCab* c) { ZvCabPutAtom(c, kChoice, ASAtomFromString("Remove")); }}});
  // The record holds the choice as a number, although the cabinet stores an atom for it. The empty
  // text and the false noSpace must come back as set values.
  ExpectRecordsRoundTrip<STextBlockItemParams>(
      {{}, {.fieldName = "Zip", .text = "", .sameLine = true, .noSpace = false, .closeGap = true, .choice = 2}});
}

// An item counts as a column only with a non-empty column name and a text that is absent or empty.
// "Name" with the text "Dear " is therefore not a column item, and neither is an empty name
// without any text.
TEST(DataMergeParams, AColumnItemHasAColumnAndNoText) {
  struct Case {
    const char* name;
    STextBlockItemParams item;
    bool column;
  };
  const Case cases[] = {
      {"a column", {.fieldName = "Name"}, true},
      {"a column and an empty text", {.fieldName = "Name", .text = ""}, true},
      {"a column and a text", {.fieldName = "Name", .text = "Dear "}, false},
      {"an empty column", {.fieldName = ""}, false},
      {"a text only", {.text = "x"}, false},
      {"nothing", {}, false},
  };
  // The row's name is attached to the message because there is no trace scope here, and a failing
  // row doesn't stop the rest.
  for (const Case& c : cases) EXPECT_EQ(c.item.IsColumnItem(), c.column) << c.name;
}

}  // namespace
