// PDF/X checks by mode with their reason messages, class descriptions,
// preserving PDF/X into a new document, per-imposition overrides, the bleed
// check and its prompt, and page sizes by the bleed mode.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeSettings.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "pdf/pdfx/PdfX.h"

namespace {

// Collects the messages shown while it lives.
class Messages {
 public:
  Messages() : cab_(ZvCabNewInner()) {
    SaveAutoMessageState(&saved_);
    AutoMessageSetZvCabListDest(cab_.get(), 0);
  }
  ~Messages() { RestoreAutoMessageState(&saved_); }
  // Every collected line (the collector keeps one entry per line), joined by line feeds.
  std::string Texts() {
    std::string all;
    for (ASInt32 i = 0; i < 100; ++i) {
      if (!ZvCabKnownNumKey(cab_.get(), i)) continue;
      const std::string key = std::to_string(i) + ":S";
      if (!all.empty()) all += "\n";
      const char* text = ZvCabGetString(cab_.get(), key.c_str());
      all += text != nullptr ? text : "";
    }
    return all;
  }

 private:
  ZvCabPtr cab_;
  SAutoMessageState saved_{};
};

// Message texts joined as the collector shows them: without the last line feed.
std::string Shown(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class ImposeSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    folder_ =
        TestFolder("imposesettings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    gPDFXMode = 1;
    gBleedImposingMode = 0;
  }
  void TearDown() override {
    gPDFXMode = 0;
    gBleedImposingMode = 1;
    SetImposeSettingsHooks(nullptr);
  }
  DocPtr Doc(const std::string& name,
             const std::vector<FixturePage>& pages = {{"<< /MediaBox [0 0 200 200] >>", {"0 g"}}}) {
    return OpenPdf(MakeFixturePdf(folder_ + "/" + name + ".pdf", pages));
  }
  static void MakePDFX3(PDDoc doc, const char* intent, const char* trapped) {
    const std::string version = "PDF/X-3:2002";
    PDDocSetInfo(doc, "GTS_PDFXVersion", version.data(), static_cast<ASInt32>(version.size()));
    CosDoc cos = PDDocGetCosDoc(doc);
    CosDictPut(CosDocGetInfoDict(cos), ASAtomFromString("Trapped"), CosNewName(cos, false, ASAtomFromString(trapped)));
    CosObj dict = CosNewDict(cos, true, 3);
    CosDictPut(dict, atom.S, CosNewName(cos, false, ASAtomFromString("GTS_PDFX")));
    CosDictPut(dict, ASAtomFromString("OutputConditionIdentifier"),
               CosNewString(cos, false, intent, std::strlen(intent)));
    CosObj intents = CosNewArray(cos, false, 1);
    CosArrayPut(intents, 0, dict);
    CosDictPut(CosDocGetRoot(cos), atom.OutputIntents, intents);
  }
  std::string folder_;
};

TEST_F(ImposeSettingsTest, PDFXChecksFollowTheMode) {
  DocPtr source = Doc("source");
  MakePDFX3(source.get(), "FOGRA39", "False");
  DocPtr plain = Doc("plain");
  DocPtr empty(PDDocCreate());
  {
    // Mode 0 allows everything and says nothing.
    gPDFXMode = 0;
    Messages messages;
    EXPECT_TRUE(VerifyPDFBeforeImposition(source.get(), plain.get()));
    EXPECT_TRUE(AllowPDFXBreakingOperation(source.get()));
    EXPECT_EQ(messages.Texts(), "");
    gPDFXMode = 1;
  }
  {
    Messages messages;
    EXPECT_TRUE(VerifyPDFBeforeImposition(source.get(), empty.get()));
    EXPECT_EQ(messages.Texts(), "");
    EXPECT_FALSE(VerifyPDFBeforeImposition(source.get(), plain.get()));
    EXPECT_EQ(messages.Texts(), Shown(Msg("pdfx.error.header") + Msg("pdfx.line.targetnotpdfx")));
  }
  {
    Messages messages;
    EXPECT_FALSE(AllowPDFXBreakingOperation(source.get()));
    EXPECT_TRUE(AllowPDFXBreakingOperation(plain.get()));
    EXPECT_EQ(messages.Texts(), Msg("pdfx.error.notallowed"));
  }
  {
    // Different intents and Trapped values: the trap line comes first.
    DocPtr other = Doc("other");
    MakePDFX3(other.get(), "SWOP", "True");
    Messages messages;
    EXPECT_FALSE(VerifyPDFBeforeImposition(source.get(), other.get()));
    EXPECT_EQ(messages.Texts(),
              Shown(Msg("pdfx.error.header") + Msg("pdfx.line.mismatch.trap.2") + Msg("pdfx.line.mismatch.intent.2")));
    // As a background the source lines change and a plain target is no reason.
    EXPECT_TRUE(VerifyBackgroundBeforeImposition(plain.get(), source.get()));
    EXPECT_FALSE(VerifyBackgroundBeforeImposition(other.get(), plain.get()));
    EXPECT_NE(messages.Texts().find(Shown(Msg("pdfx.error.backgroundunusable") + Msg("pdfx.line.bgnotpdfx"))),
              std::string::npos)
        << messages.Texts();
  }
}

TEST_F(ImposeSettingsTest, ClassDescriptionsAndNewDocuments) {
  DocPtr source = Doc("source");
  MakePDFX3(source.get(), "FOGRA39", "False");
  char text[64] = "untouched";
  EXPECT_TRUE(PDFXClassFormat(source.get(), false, text, sizeof text));
  EXPECT_EQ(std::string(text), Msg("pdfx.shortfileinfo.pdfx3"));
  DocPtr plain = Doc("plain");
  EXPECT_FALSE(PDFXClassFormat(plain.get(), true, text, sizeof text));
  EXPECT_EQ(std::string(text), Msg("pdfx.shortfileinfo.notpdfx"));
  DocPtr empty(PDDocCreate());
  EXPECT_FALSE(PDFXClassFormat(empty.get(), true, text, sizeof text));
  EXPECT_EQ(std::string(text), Msg("pdfx.shortfileinfo.empty"));
  // A small buffer gets a terminated start of the text.
  char small[4];
  PDFXClassFormat(source.get(), false, small, sizeof small);
  EXPECT_EQ(std::string(small), Msg("pdfx.shortfileinfo.pdfx3").substr(0, 3));

  // A new document from a PDF/X source becomes PDF/X in mode 1 only.
  DocPtr clone(PDDocCreatePerhapsClonePDFX(source.get()));
  ASSERT_NE(clone.get(), nullptr);
  EXPECT_EQ(GetFilePDFXClassification(clone.get()), kPDFX32002);
  gPDFXMode = 0;
  DocPtr unrelated(PDDocCreatePerhapsClonePDFX(source.get()));
  EXPECT_EQ(GetFilePDFXClassification(unrelated.get()), kPDFXNone);

  // A template's background passes its PDF/X on; a blank template has none.
  gPDFXMode = 1;
  static PDDoc background = nullptr;
  background = source.get();
  static const SImposeSettingsHooks hooks{nullptr, nullptr, nullptr, [](STemplateInfo*) { return background; }};
  SetImposeSettingsHooks(&hooks);
  STemplateInfo blank{};
  blank.blank = true;
  PreservePDFXFromTemplateUsedToCreateDocument(&blank, unrelated.get());
  EXPECT_EQ(GetFilePDFXClassification(unrelated.get()), kPDFXNone);
  STemplateInfo file{};
  PreservePDFXFromTemplateUsedToCreateDocument(&file, unrelated.get());
  EXPECT_EQ(GetFilePDFXClassification(unrelated.get()), kPDFX32002);
}

// The per-imposition hooks see the saved values and the overrides in turn.
std::vector<std::string> gPrefsLog;
ASInt32 gFakePref = 1;
void FillPrefs(SZvCab* cab) { ZvCabPutInt(cab, "Fake", gFakePref); }
void SetPrefs(SZvCab* cab) {
  gFakePref = ZvCabGetInt(cab, "Fake", gFakePref);
  gPrefsLog.push_back(std::to_string(gFakePref));
}
int gPromptCalls = 0;
const char* gPromptAnswer = nullptr;
bool Prompt(SZvCab* values) {
  ++gPromptCalls;
  if (gPromptAnswer == nullptr) return false;
  ZvCabPutAtom(values, "BleedMode", ASAtomFromString(gPromptAnswer));
  return true;
}

TEST_F(ImposeSettingsTest, OverridesAreUndoneEvenWhenTheRunFails) {
  // Without hooks nothing changes, and the saved cabinet is still made and freed.
  PerImpositionPrefsEnd(PerImpositionPrefsStart(nullptr));
  static const SImposeSettingsHooks hooks{FillPrefs, SetPrefs, nullptr, nullptr};
  SetImposeSettingsHooks(&hooks);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "Fake", 7);
  try {
    PerImpositionPrefsRestorer restore{PerImpositionPrefsStart(params.get())};
    EXPECT_EQ(gFakePref, 7);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(gFakePref, 1);
}

TEST_F(ImposeSettingsTest, BleedModeCheckAsksOnlyWhenNeeded) {
  static const SImposeSettingsHooks hooks{nullptr, nullptr, Prompt, nullptr};
  SetImposeSettingsHooks(&hooks);
  DocPtr noBleed = Doc("nobleed", {{"<< /MediaBox [0 0 200 200] >>", {"0 g"}},
                                   {"<< /MediaBox [0 0 200 200] /TrimBox [0 0 200 200] >>", {"0 g"}}});
  DocPtr bleed = Doc("bleed", {{"<< /MediaBox [0 0 200 200] >>", {"0 g"}},
                               {"<< /MediaBox [0 0 200 200] /TrimBox [10 10 190 190] >>", {"0 g"}}});
  ZvCabPtr params(ZvCabNewInner());
  gPromptCalls = 0;
  // Prompt, but no page has a bleed.
  EXPECT_EQ(ImpositionBleedModeCheck(noBleed.get(), nullptr, params.get()), 1);
  // "Use" in the parameters never asks.
  ZvCabPutAtom(params.get(), "BleedMode", ASAtomFromString("Use"));
  EXPECT_EQ(ImpositionBleedModeCheck(bleed.get(), nullptr, params.get()), 1);
  // The first page alone has no bleed either.
  ZvCabPutAtom(params.get(), "BleedMode", ASAtomFromString("Prompt"));
  PagePtr first(PDDocAcquirePage(bleed.get(), 0));
  EXPECT_EQ(ImpositionBleedModeCheck(bleed.get(), first.get(), params.get()), 1);
  EXPECT_EQ(gPromptCalls, 0);
  // Asked: the answer goes into the parameters; a cancel answers 0.
  gPromptAnswer = "Ignore";
  EXPECT_EQ(ImpositionBleedModeCheck(bleed.get(), nullptr, params.get()), 1);
  EXPECT_STREQ(ASAtomGetString(ZvCabGetAtom(params.get(), "BleedMode", ASAtomNull)), "Ignore");
  ZvCabPutAtom(params.get(), "BleedMode", ASAtomFromString("Nonsense"));  // counts as Prompt
  gPromptAnswer = nullptr;
  EXPECT_EQ(ImpositionBleedModeCheck(bleed.get(), nullptr, params.get()), 0);
  EXPECT_EQ(gPromptCalls, 2);
  // While messages are collected no one is asked.
  {
    Messages messages;
    EXPECT_EQ(ImpositionBleedModeCheck(bleed.get(), nullptr, params.get()), 1);
  }
  EXPECT_EQ(gPromptCalls, 2);
}

TEST_F(ImposeSettingsTest, PageSizesByBleedMode) {
  // Widths 100, 100 + 1/512 (the next 1/256 step up), 100.1 turned (100.1 high).
  DocPtr doc = Doc("sizes", {{"<< /MediaBox [0 0 100 200] /TrimBox [10 10 90 190] >>", {"0 g"}},
                             {"<< /MediaBox [0 0 100.001953125 200] >>", {"0 g"}},
                             {"<< /MediaBox [0 0 100.1 200] /Rotate 90 >>", {"0 g"}}});
  ASFixedPoint size{};
  gBleedImposingMode = 1;
  GetTranslatedPageSizeByPageNumX(doc.get(), 0, &size, kSizeTrimBox);
  EXPECT_EQ(size.h, Fx(80));
  gBleedImposingMode = 2;
  GetTranslatedPageSizeByPageNumX(doc.get(), 0, &size, kSizeTrimBox);
  EXPECT_EQ(size.h, Fx(100));

  ASFixedPoint smallest{}, largest{};
  GetPageSizesForRangeX(doc.get(), kSizeCropBox, 0, 2, &smallest, &largest, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(smallest.h, Fx(100));
  EXPECT_NEAR(smallest.v, Fx(100.1), 1);
  EXPECT_EQ(largest.h, Fx(200));
  EXPECT_EQ(largest.v, Fx(200));

  ASFixedPoint* sizes = nullptr;
  ASBool same = false;
  // 100 + 1/1024 and 100 + 1/512 round up to the same 1/256 step.
  DocPtr two = Doc("two", {{"<< /MediaBox [0 0 100.0009765625 200] >>", {"0 g"}},
                           {"<< /MediaBox [0 0 100.001953125 200] >>", {"0 g"}}});
  EXPECT_EQ(GetAllPageSizesWithStatusX(two.get(), &sizes, &same, kSizeCropBox), 1);
  EXPECT_TRUE(same);
  ASfree(sizes);
  EXPECT_EQ(GetAllPageSizesWithStatusX(doc.get(), &sizes, &same, kSizeCropBox), 1);
  EXPECT_FALSE(same);
  EXPECT_EQ(sizes[2].h, Fx(200));
  ASfree(sizes);
}

}  // namespace
