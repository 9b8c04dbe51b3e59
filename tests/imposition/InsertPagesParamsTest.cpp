// The insert pages command's parameter record: cabinets read and written
// back are the same cabinets, in both forms of the keys read in two (names
// as atoms or text, page numbers as numbers or text); records written and
// read back are the same records; the readers give what the command has
// always read for absent, unknown and text-stored names; the defaults are
// the cabinet the command has always made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "core/cabinet/ZvCabParams.h"
#include "imposition/InsertPagesCommand.h"
#include "imposition/InsertPagesParams.h"
#include "shell/InsertPages.h"
#include "tests/engine/ParamRecordsTestSupport.h"

namespace {

using namespace InsertKey;

// Equal names give equal atoms, so atoms made here can be compared with those the command stores.
ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// Every key in the form the dialog stores it.
void FillEveryKeyAsStored(SZvCab* c) {
  // Names go in as atoms, page numbers as integers and paths as text. FillOtherForms swaps these
  // forms, so the two fillings together reach both members of a key that can be read in two ways.
  ZvCabPutAtom(c, kAction, Atom("File"));
  ZvCabPutInt(c, kCount, 3);
  ZvCabPutAtom(c, kWhere, Atom("AfterNum"));
  ZvCabPutInt(c, kPageNum, 4);
  ZvCabPutAtom(c, kWhatSize, Atom("Custom"));
  ZvCabPutInt(c, kSizeAsPage, 2);
  ZvCabPutBool(c, kRepeat, true);
  ZvCabPutInt(c, kRepeatInterval, 5);
  ZvCabPutStringCopy(c, kPath, "/tmp/cover.pdf");
  ZvCabPutStringCopy(c, kDIPath, "/tmp/cover.pdf");
  ZvCabPutAtom(c, kRange, Atom("FromTo"));
  ZvCabPutInt(c, kFromPage, 1);
  ZvCabPutInt(c, kToPage, 2);
  ZvCabPutInt(c, kCopies, 2);
  // False is stored here and not left out: the record has to tell a stored false from an absent
  // key, or writing it back would drop the key and change the cabinet.
  ZvCabPutBool(c, kCollate, false);
  ZvCabPutBool(c, kInsertEntireFile, false);
  ZvCabPutInt(c, kPagesPerFileInsertion, 2);
  ZvCabPutBool(c, kRepeatFile, false);
  ZvCabPutAtom(c, kCondition, Atom("Unless"));
  ZvCabPutAtom(c, kConditionRelation, Atom("DivisibleBy"));
  ZvCabPutInt(c, kConditionNumber, 4);
  ZvCabPutBool(c, kAdvanced, true);
  // Carried through as plain text; the round trip only needs it to come back unchanged.
  ZvCabPutStringCopy(c, kRequires, "vf4alphabase[VF 4.0/VBF 4.0 alpha]");
  // The source type sits in the same cabinet as the parameters, so the record has to carry it
  // along with them.
  ZvCabPutAtom(c, kSourceType, Atom("None"));
}

// The keys read in two forms, in their other one.
void FillOtherForms(SZvCab* c) {
  // Keys with a single form, such as the place, the count and the switches, are left out here, as
  // they have no other form to be tried in.
  ZvCabPutStringCopy(c, kAction, "File");
  // "last" cannot be held by an integer member, so a page number needs a text member beside its
  // number and must be written back as the text it was.
  ZvCabPutStringCopy(c, kPageNum, "last");
  ZvCabPutStringCopy(c, kWhatSize, "SameAsCur");
  ZvCabPutStringCopy(c, kSizeAsPage, "last");
  // Paths go the opposite way to the other names: the dialog stores them as text, so their second
  // form is the atom.
  ZvCabPutAtom(c, kPath, Atom("/tmp/cover.pdf"));
  ZvCabPutAtom(c, kDIPath, Atom("/tmp/cover.pdf"));
  ZvCabPutStringCopy(c, kRange, "FromTo");
  ZvCabPutStringCopy(c, kFromPage, "2");
  ZvCabPutStringCopy(c, kToPage, "last");
  ZvCabPutStringCopy(c, kCondition, "If");
  ZvCabPutStringCopy(c, kConditionRelation, "Odd");
}

TEST(InsertPagesParams, CabinetsReadAndWrittenBackAreTheSame) {
  // The empty case matters most for absent keys: a record read from nothing must write nothing,
  // and not fill in the defaults its readers answer with.
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key as the dialog stores it", FillEveryKeyAsStored},
      {"the keys read in two forms, in the other", FillOtherForms},
  };
  // These calls append to the same list, so they have to come before the round trip below, which
  // runs whatever the list then holds.
  AddChoiceCases(&cases, kAction, kInsertActionNames);
  AddChoiceCases(&cases, kWhere, kInsertWhereNames);
  AddChoiceCases(&cases, kWhatSize, kInsertWhatSizeNames);
  AddChoiceCases(&cases, kCondition, kInsertConditionNames);
  AddChoiceCases(&cases, kConditionRelation, kInsertRelationNames);
  AddSwitchCases(&cases, {kRepeat, kCollate, kInsertEntireFile, kRepeatFile, kAdvanced});
  ExpectCabinetsRoundTrip<SInsertPagesParams>(cases);

  // Goes the other way, from record to cabinet and back. The first record has no member set. The
  // second sets one form for each key read in two, for example actionText for the action but the
  // atom for the size. Its count 0, repeat false and empty requiredVersion must come back as set
  // values, distinct from the unset ones of the first. Designated initialisers must follow the
  // order in which the members are declared, so a new member goes in at its place.
  ExpectRecordsRoundTrip<SInsertPagesParams>({{},
                                              {.actionText = "File",
                                               .count = 0,
                                               .where = kInsertAtEnd,
                                               .pageNumText = "last",
                                               .whatSize = Atom("SameAsPage"),
                                               .sizeAsPage = 3,
                                               .repeat = false,
                                               .repeatInterval = 2,
                                               .pathAtom = Atom("/a.pdf"),
                                               .diPath = "/a.pdf",
                                               .range = Atom("AllDoc"),
                                               .fromPage = 1,
                                               .toPageText = "last",
                                               .copies = 1,
                                               .collate = true,
                                               .insertEntireFile = true,
                                               .pagesPerFileInsertion = 1,
                                               .repeatFile = true,
                                               .conditionText = "Until",
                                               .relation = Atom("AtLeast"),
                                               .conditionNumber = 10,
                                               .advanced = false,
                                               .requiredVersion = "",
                                               .sourceType = Atom("Default")}});

  // A recorded 0 must survive as 0 and not turn into an absent key: it marks a run that inserted
  // nothing but did record its place.
  CabCases results = {{"nothing recorded", [](SZvCab*) {}}, {"a run's place and pages", [](SZvCab* c) {
                                                               ZvCabPutInt(c, kResultFirstPage, 3);
                                                               ZvCabPutInt(c, kResultPagesProcessed, 0);
                                                             }}};
  ExpectCabinetsRoundTrip<SInsertPagesResult>(results);
}

// The defaults are the cabinet the command has always made.
TEST(InsertPagesParams, DefaultsAreTheCommandsCabinet) {
  // The keys are spelled out here instead of using the InsertKey constants, so a changed constant
  // shows up as a difference from the stored format.
  ZvCabPtr expected(ZvCabNewInner());
  ZvCabPutAtom(expected.get(), "Source:SourceType", Atom("None"));
  ZvCabPutInt(expected.get(), "Count", 1);
  ZvCabPutAtom(expected.get(), "Where", Atom("BeforeCur"));
  ZvCabPutAtom(expected.get(), "WhatSize", Atom("SameAsPage"));
  ZvCabPutInt(expected.get(), "RepeatInterval", 1);
  ZvCabPtr defaults(NewInsertBlanksDefaultParams());
  // Comparing the XML of the whole cabinets also catches an extra default: a key such as
  // "Condition" or "PageNum" added to the defaults would fail here although the five expected ones
  // are right.
  EXPECT_EQ(ZvCabToXMLString(defaults.get()), ZvCabToXMLString(expected.get()));
}

// What the readers make of a name stored as an atom, as text, not at all,
// as the null atom or as another name, beside what the command read before.
TEST(InsertPagesParams, NamesReadAsAtomsOrTextWithTheCommandsDefaults) {
  // Each row stores at most one key, so the answers for the other names in that row are their
  // defaults: no file action, condition 0 and relation 1.
  struct Case {
    const char* name;
    const char* key;
    enum { kAbsent, kAtom, kText, kNullAtom } form;
    // Null for the absent and null-atom forms, which have no name to store.
    const char* value;
    bool file;                           // FileAction()
    ASInt32 whatSizeCustom, whatSizeV3;  // WhatSize({Custom, Custom}) and WhatSize({SameAsPage, unknown})
    // Numbers the readers answer with: condition 0 is none, 1 is "If" and 3 is "Until"; relation 0
    // is "Odd" and 4 is "DivisibleBy". An unknown name reads as the default of its key, 0 for the
    // condition and 1 for the relation.
    ASInt32 condition, relation;
  } const cases[] = {
      {"nothing stored", kAction, Case::kAbsent, nullptr, false, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"file as an atom", kAction, Case::kAtom, "File", true, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"file as text", kAction, Case::kText, "File", true, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"another action", kAction, Case::kAtom, "Both", false, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"the null atom action", kAction, Case::kNullAtom, nullptr, false, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"current size as text", kWhatSize, Case::kText, "SameAsCur", false, kInsertSameAsCur, kInsertSameAsCur, 0, 1},
      {"a page's size as an atom", kWhatSize, Case::kAtom, "SameAsPage", false, kInsertSameAsPage, kInsertSameAsPage, 0,
       1},
      {"an unknown size", kWhatSize, Case::kAtom, "Huge", false, kInsertCustom, kParamUnknownChoice, 0, 1},
      {"the null atom size", kWhatSize, Case::kNullAtom, nullptr, false, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"until as text", kCondition, Case::kText, "Until", false, kInsertCustom, kInsertSameAsPage, 3, 1},
      {"if as an atom", kCondition, Case::kAtom, "If", false, kInsertCustom, kInsertSameAsPage, 1, 1},
      {"an unknown condition", kCondition, Case::kAtom, "Sometimes", false, kInsertCustom, kInsertSameAsPage, 0, 1},
      {"odd as text", kConditionRelation, Case::kText, "Odd", false, kInsertCustom, kInsertSameAsPage, 0, 0},
      {"divisible as an atom", kConditionRelation, Case::kAtom, "DivisibleBy", false, kInsertCustom, kInsertSameAsPage,
       0, 4},
      {"an unknown relation", kConditionRelation, Case::kText, "Prime", false, kInsertCustom, kInsertSameAsPage, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab(ZvCabNewInner());
    // kAbsent matches none of the branches and leaves the cabinet empty, which is the case it
    // stands for.
    if (c.form == Case::kAtom) ZvCabPutAtom(cab.get(), c.key, Atom(c.value));
    else if (c.form == Case::kText) ZvCabPutStringCopy(cab.get(), c.key, c.value);
    else if (c.form == Case::kNullAtom) ZvCabPutAtom(cab.get(), c.key, ASAtomNull);
    const SInsertPagesParams p = SInsertPagesParams::FromCab(cab.get());
    EXPECT_EQ(p.FileAction(), c.file);
    // The first of the pair is the answer for an absent key, the second for an unknown name. With
    // Custom for both, a missing size and "Huge" give the same answer.
    EXPECT_EQ(p.WhatSize({kInsertCustom, kInsertCustom}), c.whatSizeCustom);
    // Here the two differ: nothing stored reads as SameAsPage but "Huge" as kParamUnknownChoice.
    // The null atom gives SameAsPage and so counts as absent, not as an unknown name.
    EXPECT_EQ(p.WhatSize({kInsertSameAsPage, kParamUnknownChoice}), c.whatSizeV3);
    EXPECT_EQ(p.Condition(), c.condition);
    EXPECT_EQ(p.Relation(), c.relation);
  }
}

TEST(InsertPagesParams, TextsAndNumbersOfAbsentKeys) {
  ZvCabPtr cab(ZvCabNewInner());
  SInsertPagesParams p = SInsertPagesParams::FromCab(cab.get());
  EXPECT_FALSE(p.Repeat());
  // The interval falls back to 1 and not 0, the same value the command's defaults store.
  EXPECT_EQ(p.RepeatInterval(), 1);
  EXPECT_EQ(p.PathText(), nullptr);
  EXPECT_EQ(p.DIPathText(), nullptr);
  EXPECT_EQ(p.RangeText(), nullptr);
  // One path is stored as an atom and the other as text; both readers answer plain text, so
  // callers need not know which form was stored.
  ZvCabPutAtom(cab.get(), kPath, Atom("/x.pdf"));
  ZvCabPutStringCopy(cab.get(), kDIPath, "/y.pdf");
  // The key exists but holds the null atom, which the reader treats like an absent key and answers
  // with null.
  ZvCabPutAtom(cab.get(), kRange, ASAtomNull);
  // The record is a snapshot of the cabinet at the time of reading, so it has to be read again to
  // see the three keys put in since.
  p = SInsertPagesParams::FromCab(cab.get());
  EXPECT_STREQ(p.PathText(), "/x.pdf");
  EXPECT_STREQ(p.DIPathText(), "/y.pdf");
  EXPECT_EQ(p.RangeText(), nullptr);
}

// A key read in two forms changes form when one member is set and the other
// cleared; the cabinet's other keys stay as they are.
TEST(InsertPagesParams, UpdateChangesAFormAndLeavesTheRest) {
  ZvCabPtr cab(ZvCabNewInner());
  FillOtherForms(cab.get());
  // A key that neither filling writes stands for what other code keeps in the same cabinet; an
  // update must not drop it.
  ZvCabPutInt(cab.get(), "Offset", 2);
  UpdateParamRecord<SInsertPagesParams>(cab.get(), [](SInsertPagesParams& p) {
    // The page number was stored as the text "last". Setting the number alone would leave both
    // members set for one key, so the text member is cleared in the same update.
    p.pageNum = 7;
    p.pageNumText.reset();
  });
  ZvCabPtr expected(ZvCabNewInner());
  FillOtherForms(expected.get());
  ZvCabPutInt(expected.get(), "Offset", 2);
  // Putting the integer over the text "last" replaces it, so the expected cabinet has one
  // "PageNum", now a number, and everything else as it was filled.
  ZvCabPutInt(expected.get(), kPageNum, 7);
  EXPECT_EQ(ZvCabToXMLString(cab.get()), ZvCabToXMLString(expected.get()));
}

}  // namespace
