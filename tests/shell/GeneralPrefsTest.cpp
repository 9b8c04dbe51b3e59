// The general preferences: defaults of an empty cabinet, the per-imposition
// keys (applied, written, cleared, counted, described), classic mode.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/fonts/PlatFont.h"
#include "pdf/stamps/AutoStamping.h"
#include "engine/ImposePrefs.h"
#include "engine/ResourceMerge.h"
#include "engine/SheetWriting.h"
#include "shell/GeneralPrefs.h"

namespace {

// Preferences live in global variables, and the tests move them between cabinets and those globals
// in both directions. VFPrefsFromCab applies a complete cabinet, SetPerImpositionPrefsFromCab
// applies the per-imposition keys, and FillCabForPerImpositionPrefs writes the globals back out.
// Because the globals outlast a test, the fixture resets them before and after each one, and some
// tests also restore values by hand. The cabinet is a fixture member, so each test starts with a
// new, empty one.
class Prefs : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeneralPrefsForTest(); }
  void TearDown() override { ResetGeneralPrefsForTest(); }
  ZvCabPtr cab{ZvCabNewInner()};
  void Atom(const char* key, const char* value) { ZvCabPutAtom(cab.get(), key, ASAtomFromString(value)); }
};

TEST_F(Prefs, AnEmptyCabinetGivesTheDefaults) {
  // Both globals are set to 0 first, so the 1 expected later can only come from applying the empty
  // cabinet.
  gRemoveStructureInNewDoc = 0;
  gApplyPageSizeBleedBugFix = 0;
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(gImpositionFieldsOption, 3);
  EXPECT_DOUBLE_EQ(gNupSheetTolerance, 0.01);
  EXPECT_EQ(gRemoveStructureInNewDoc, 1);
  EXPECT_EQ(gApplyPageSizeBleedBugFix, 1);
  EXPECT_EQ(gCloneBlankPageBoxes, 1);
  EXPECT_EQ(gNoToolButtonMenu, 0);
  EXPECT_EQ(gVFClassic, 0);
  // The return value is read as the state before this call.
  EXPECT_TRUE(SetAutoStamping(true));  // the empty cabinet switched automatic stamping on
  // The applied cabinet gets the spare keys.
  EXPECT_TRUE(ZvCabGetBool(cab.get(), "SpareBT", false));
  // The type is checked because reading the value as false would look the same as a missing key.
  EXPECT_EQ(ZvCabGetType(cab.get(), "SpareBF"), zvCabTypeBool);
}

TEST_F(Prefs, ValuesOfTheTableAndTheirFallbacks) {
  Atom("BleedPromptDefault", "Prompt");
  ZvCabPutDouble(cab.get(), "NupSheetTolerance", 0.5);
  ZvCabPutBool(cab.get(), "NoToolButtonMenu", true);
  ZvCabPutInt(cab.get(), "NoTooltips", 1);  // wrong type: keeps the current value
  ZvCabPutInt(cab.get(), "UIOptions", 6);
  ZvCabPutInt(cab.get(), "EmbedXML", 2);
  ZvCabPutBool(cab.get(), "ClassicV3", true);
  // A value other than the expected 1, so that the check proves the key was applied.
  gBleedImposingPromptDefault = 2;
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(gBleedImposingPromptDefault, 1);
  EXPECT_DOUBLE_EQ(gNupSheetTolerance, 0.5);
  EXPECT_EQ(gNoToolButtonMenu, 1);
  EXPECT_EQ(gNoTooltips, 0);
  EXPECT_EQ(gUIOptions, 6);
  // EmbedXML and UIOptions are plain numbers that reach their globals unchanged, unlike the named
  // values, which are translated.
  EXPECT_EQ(gXMLEmbedMode, 2);
  EXPECT_EQ(gVFClassic3, 1);
  // ClassicV3 false leaves it on.
  ZvCabPutBool(cab.get(), "ClassicV3", false);
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(gVFClassic3, 1);
  // Set back so that later tests do not start with mode 2.
  gXMLEmbedMode = 0;
}

// "FontFlags" reaches the font lookup: a number applies; a value of
// another type, or none, leaves the hints as they are.
TEST_F(Prefs, FontFlagsSetTheFontLookupHints) {
  // Taken before anything is applied, to compare with at the end.
  const ASInt32 defaults = PlatFontGetControlFlags();
  ZvCabPutInt(cab.get(), "FontFlags", 0x11);
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(PlatFontGetControlFlags(), 0x11);
  ZvCabPutBool(cab.get(), "FontFlags", true);
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(PlatFontGetControlFlags(), 0x11);
  ZvCabRemove(cab.get(), "FontFlags");
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(PlatFontGetControlFlags(), 0x11);
  // Removing the key does not undo the hints, so -1 is passed to return to the defaults; otherwise
  // 0x11 would stay in force for later tests.
  PlatFontSetControlFlagHints(-1);
  EXPECT_EQ(PlatFontGetControlFlags(), defaults);
}

// The globals as the program starts (the reset restores them): the bleed
// mode asks ("Prompt"), the prompt offers "Use", the workarounds are on.
TEST_F(Prefs, InitialValuesBeforeAnyPreference) {
  EXPECT_EQ(gBleedImposingMode, 0);
  EXPECT_EQ(gBleedImposingPromptDefault, 1);
  EXPECT_EQ(gImpositionFieldsOption, 3);
  EXPECT_EQ(gPDFXMode, 0);
  EXPECT_EQ(gRegistrationColour, kRegAllSeps);
  EXPECT_EQ(gImpositionUseFormXObjects, 0);
  EXPECT_EQ(gApplyTr2Fix, 1);
  EXPECT_TRUE(gApplyOPIFix);
  EXPECT_EQ(gApplyPageSizeBleedBugFix, 1);
  // Fresh settings (nothing stored) keep the bleed question.
  ReadGeneralPrefs();
  EXPECT_EQ(gBleedImposingMode, 0);
}

TEST_F(Prefs, ClassicModeOverridesFieldsAndPdfxOnceAndNotesWhenInteractive) {
  // "PreserveAll" alone would give PDF/X mode 1; switching classic mode on in the same call forces
  // it to 0.
  Atom("PDFX", "PreserveAll");
  Atom("Flatten", "FormsAndFields");
  ZvCabPutBool(cab.get(), "Classic", true);
  {
    CollectShellMessages messages;
    VFPrefsFromCab(cab.get(), true);
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
  EXPECT_EQ(gVFClassic, 1);
  EXPECT_EQ(gPDFXMode, 0);
  EXPECT_EQ(gImpositionFieldsOption, 3);
  // Classic mode also narrows the sheet tolerance, from the default 0.01 to about 0.00012.
  EXPECT_DOUBLE_EQ(gNupSheetTolerance, 1.0 / 8092.0);
  {
    // Each block has its own collector, so the second count does not include the note from the
    // first.
    CollectShellMessages messages;  // already on: no second note
    VFPrefsFromCab(cab.get(), true);
    EXPECT_TRUE(messages.Texts().empty());
  }
  // The override belongs to the change from off to on. With classic already on, the same cabinet
  // now gives 1 where the first call gave 0.
  EXPECT_EQ(gPDFXMode, 1);  // the key applies again while classic stays on
  ZvCabPutBool(cab.get(), "Classic", false);
  // An explicit false switches classic mode off, whereas a false "ClassicV3" has no such effect.
  VFPrefsFromCab(cab.get(), false);
  EXPECT_EQ(gVFClassic, 0);
  gPDFXMode = 0;
}

TEST_F(Prefs, PerImpositionKeysRoundTripClearAndCount) {
  // Each row names a key, a value, the global it reaches and the number expected there. A valid
  // value stands before its "Bogus" row, so the fallback is seen to replace something: "OnlyForms"
  // sets 0, then "Bogus" brings back 3.
  const std::tuple<const char*, const char*, ASInt32*, ASInt32> atoms[] = {
      {"Flatten", "OnlyForms", &gImpositionFieldsOption, 0},
      {"Flatten", "Bogus", &gImpositionFieldsOption, 3},

      {"PDFX", "PreserveAll", &gPDFXMode, 1},
      {"PDFX", "Bogus", &gPDFXMode, 0},
      {"BleedMode", "Ignore", &gBleedImposingMode, 2},
      {"BleedMode", "Bogus", &gBleedImposingMode, 0}};
  // Kept apart from the other rows because the colour global is an ERegColour, which an ASInt32
  // pointer cannot refer to.
  const std::pair<const char*, ERegColour> colours[] = {{"Black", kRegBlack}, {"Bogus", kRegAllSeps}};
  for (const auto& [value, expected] : colours) {
    ZvCabPtr c(ZvCabNewInner());
    ZvCabPutAtom(c.get(), "RegColour", ASAtomFromString(value));
    SetPerImpositionPrefsFromCab(c.get());
    EXPECT_EQ(gRegistrationColour, expected) << value;
  }
  for (const auto& [key, value, global, expected] : atoms) {
    // A new cabinet for each row keeps the key of one case from affecting the next.
    ZvCabPtr c(ZvCabNewInner());
    ZvCabPutAtom(c.get(), key, ASAtomFromString(value));
    SetPerImpositionPrefsFromCab(c.get());
    EXPECT_EQ(*global, expected) << key << "=" << value;
  }
  ZvCabPutInt(cab.get(), "Acro5Tr2Fix", 0);  // wrong type: 1
  // Starting from 0 shows that a value of the wrong type sets the workaround to 1 instead of
  // leaving the global alone.
  gApplyTr2Fix = 0;
  ZvCabPutBool(cab.get(), "PageSizeBleedBugFix", false);
  SetPerImpositionPrefsFromCab(cab.get());
  EXPECT_EQ(gApplyTr2Fix, 1);
  EXPECT_EQ(gApplyPageSizeBleedBugFix, 0);
  ZvCabPtr noFix(ZvCabNewInner());
  SetPerImpositionPrefsFromCab(noFix.get());
  EXPECT_EQ(gApplyPageSizeBleedBugFix, 1);  // missing: on, whatever was said before

  // Now the other direction: the globals are set first, then written into an empty cabinet as
  // names.
  SetRegColour(kRegCMYK);
  gPDFXMode = 1;
  ZvCabPtr filled(ZvCabNewInner());
  FillCabForPerImpositionPrefs(filled.get());
  EXPECT_EQ(ZvCabGetAtom(filled.get(), "RegColour", ASAtomNull), ASAtomFromString("CMYK"));
  EXPECT_EQ(ZvCabGetAtom(filled.get(), "PDFX", ASAtomNull), ASAtomFromString("PreserveAll"));
  // The bug-fix setting is applied from a cabinet but not written to one, so filling leaves no
  // such key.
  EXPECT_FALSE(ZvCabKnown(filled.get(), "PageSizeBleedBugFix"));
  EXPECT_TRUE(AnyPerImpositionOverrides(filled.get()));
  // Added by hand to show that clearing leaves it in place and that it does not count as an
  // override.
  ZvCabPutBool(filled.get(), "PageSizeBleedBugFix", true);
  ClearPerImpositionPrefsInCab(filled.get());
  EXPECT_EQ(ZvCabNumEntries(filled.get()), 1);  // only the bug-fix key stays
  EXPECT_FALSE(AnyPerImpositionOverrides(filled.get()));
  ZvCabPutInt(filled.get(), "UseFormXObjects", 1);  // not counted
  EXPECT_FALSE(AnyPerImpositionOverrides(filled.get()));
  gPDFXMode = 0;
}

TEST_F(Prefs, DescriberPhrases) {
  // The describer works from the stored name, not from the globals. A name it has no phrase for,
  // such as "UsePrefs", gets the damaged-document text instead of being left out.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"RegColour", "CMYK", "Registration colour: CMYK"},
      {"RegColour", "UsePrefs", "Registration colour: unknown or damaged document"},
      {"PDFX", "IgnoreAll", "PDF/X: ignore"},
      {"BleedMode", "Prompt", "Bleeds: Prompt"},
      {"Flatten", "None", "Annotations: ignore"},
      {"Flatten", "OnlyForms", "Annotations: unknown or damaged document"}};
  for (const auto& [key, value, text] : cases) {
    ZvCabPtr params(ZvCabNewInner()), description(ZvCabNewInner());
    ZvCabPutAtom(params.get(), key, ASAtomFromString(value));
    PerImpositionOverridesDescriber(description.get(), params.get());
    // One key gives exactly one line; missing keys add nothing.
    ASSERT_EQ(ZvCabNumEntries(description.get()), 1) << key;
    EXPECT_STREQ(ZvCabGetString(description.get(), "0"), text);
  }
  // Order: RegColour, PDFX, BleedMode, Flatten, whatever the cabinet's order.
  ZvCabPtr description(ZvCabNewInner());
  Atom("Flatten", "FormsAndFields");
  Atom("RegColour", "AllSeps");
  PerImpositionOverridesDescriber(description.get(), cab.get());
  ASSERT_EQ(ZvCabNumEntries(description.get()), 2);
  EXPECT_STREQ(ZvCabGetString(description.get(), "0"), "Registration colour: all separations");
  // Lines are numbered as they are added, so the absent PDFX and BleedMode leave no gap and
  // Flatten follows directly as "1".
  EXPECT_STREQ(ZvCabGetString(description.get(), "1"), "Annotations: flatten forms and fields");
}

TEST_F(Prefs, ReadGeneralPrefsRunsOnceAndStoresThroughTheSettings) {
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutBool(stored.get(), "NoCollapseMenus", true);
  // The commit has to come before the first read, since later reads no longer apply what is
  // stored.
  CommitGeneralPrefsCab(stored.get());
  EXPECT_TRUE(ReadGeneralPrefs());
  EXPECT_EQ(gVFPrefsLoaded, 1);
  EXPECT_EQ(gNoCollapseMenus, 1);
  // Changed behind the reader's back: had the second read applied the stored true again, this
  // would be 1.
  gNoCollapseMenus = 0;
  EXPECT_TRUE(ReadGeneralPrefs());  // the earlier result, nothing applied again
  EXPECT_EQ(gNoCollapseMenus, 0);
  // The loaded cabinet is held by a ZvCabPtr, so the test frees it.
  ZvCabPtr copy(LoadGeneralPrefsCab());
  EXPECT_TRUE(ZvCabGetBool(copy.get(), "NoCollapseMenus", false));
  // Stored settings are not part of the globals, so the value is committed back to false for the
  // tests that follow.
  ZvCabPutBool(copy.get(), "NoCollapseMenus", false);
  CommitGeneralPrefsCab(copy.get());
}

}  // namespace
