// Runs of the n-up command in-process that stop before any sheet is made:
// the defaults have no sheet size, and "ExactFit" refuses a grid other than
// the one asked for (a count of 0 is not compared). The document keeps its
// pages and the reason is reported once. A run stopped by Escape says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposeRun.h"
#include "imposition/NupCommand.h"
#include "imposition/NupParams.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "PdfTestSupport.h"

namespace {

// Collects the messages shown while alive.
class Messages {
 public:
  Messages() : cab_(ZvCabNewInner()) {
    SaveAutoMessageState(&saved_);
    AutoMessageSetZvCabListDest(cab_.get(), 1);
  }
  ~Messages() { RestoreAutoMessageState(&saved_); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (ASInt32 i = 0;; ++i) {
      const char* s = ZvCabGetString(cab_.get(), (std::to_string(i) + ":S").c_str());
      if (s == nullptr) break;
      texts.emplace_back(s);
    }
    return texts;
  }

 private:
  ZvCabPtr cab_;
  SAutoMessageState saved_{};
};

class NupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    path_ = MakeFixturePdf(TestFolder("nup-run") + "/letter.pdf", std::vector<FixturePage>(3));
    doc_ = OpenPdf(path_);
    ASSERT_TRUE(doc_);
  }
  DocPtr doc_;
  std::string path_;
};

TEST_F(NupRun, TheDefaultsHaveNoSheetSize) {
  ZvCabPtr params(NupDefaultParams());
  Messages messages;
  ZvCabPtr result(ZvCabNewInner());
  EXPECT_FALSE(DoNupFromCab(nullptr, doc_.get(), params.get(), result.get(), false));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("common.err.nopagesize")});
  EXPECT_EQ(PDDocGetNumPages(doc_.get()), 3);
  EXPECT_EQ(ZvCabNumEntries(result.get()), 0);
}

TEST_F(NupRun, ExactFitRefusesAnotherGrid) {
  // Letter pages on a Letter sheet at full size: one column, one row.
  struct Case {
    int across, down;
    bool refused;
  } cases[] = {{3, 1, true}, {1, 2, true}, {0, 2, true}, {1, 1, false}, {0, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.across) + " x " + std::to_string(c.down));
    ZvCabPtr params(NupDefaultParams());
    ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, 612, 792));
    ZvCabPutAtom(params.get(), "PageOrientation", ASAtomFromString("Tall"));
    ZvCabPutBool(params.get(), "ExactFit", true);
    ZvCabPutBool(params.get(), "NewDoc", false);
    ZvCabPutInt(params.get(), "FitAcross", c.across);
    ZvCabPutInt(params.get(), "FitDown", c.down);
    Messages messages;
    ZvCabPtr result(ZvCabNewInner());
    const bool ran = DoNupFromCab(nullptr, doc_.get(), params.get(), result.get(), false);
    if (c.refused) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatSystemMessage("uiimp.3.nofit", {c.across, c.down})});
    } else {
      EXPECT_TRUE(ran);
      EXPECT_TRUE(messages.Texts().empty()) << (messages.Texts().empty() ? "" : messages.Texts()[0]);
      EXPECT_EQ(ZvCabGetInt(result.get(), "NupNumInputPages", 0), 3);
      EXPECT_EQ(ZvCabGetInt(result.get(), "NupNumSheets", 0), 3);
      EXPECT_NEAR(ZvCabGetDouble(result.get(), "NupMaxSheetWidth", 0), 612, 0.01);
    }
    EXPECT_EQ(PDDocGetNumPages(doc_.get()), 3);  // in place: three sheets replace three pages
  }
}

// Margins that meet or cross on the sheet, and a gutter as wide as the room
// between the margins, are refused with the reason before anything is made
// (400-point margins on US Letter made 800 x 800 sheets of specks before);
// in both orientations, step and repeat as n-up.
TEST_F(NupRun, MarginsOrGuttersThatLeaveNoRoomAreRefused) {
  struct Case {
    const char* name;
    double margin;
    const char* gutters;
    const char* message;  // null: accepted
  } cases[] = {
      {"400-point margins", 400, "0 ", "uiimp.3.nomarginroom"},
      {"margins that meet across", 306, "0 ", "uiimp.3.nomarginroom"},
      {"a gutter as wide as the room", 10, "10 700 ", "uiimp.3.nogutterroom"},
      {"margins and gutters with room", 10, "5 ", nullptr},
  };
  for (const Case& c : cases) {
    for (const bool stepAndRepeat : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stepAndRepeat ? ", step and repeat" : ", n-up"));
      ZvCabPtr params(NupDefaultParams());
      ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, 612, 792));
      ZvCabPutBool(params.get(), "NewDoc", false);
      ZvCabPutBool(params.get(), "UseMgn", true);
      for (const char* key : {"LMgn", "RMgn", "TMgn", "BMgn"}) ZvCabPutDouble(params.get(), key, c.margin);
      ZvCabPutStringCopy(params.get(), "HSpace", c.gutters);
      ZvCabPutStringCopy(params.get(), "VSpace", "0 ");
      Messages messages;
      ZvCabPtr result(ZvCabNewInner());
      const bool ran = DoNupFromCab(nullptr, doc_.get(), params.get(), result.get(), stepAndRepeat);
      if (c.message != nullptr) {
        EXPECT_FALSE(ran);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage(c.message)});
        EXPECT_EQ(PDDocGetNumPages(doc_.get()), 3) << "nothing made";
      } else {
        EXPECT_TRUE(ran);
        EXPECT_TRUE(messages.Texts().empty());
      }
      doc_ = OpenPdf(path_);
    }
  }
}

// Escape while the page sizes are read or while the sheets are made stops
// the run: the command answers false (so it ends as cancelled, with no
// history record or remembered parameters), puts no result, asks nothing
// more and leaves the pages as they were; in place and into a new document.
bool gEscapePressed = false;
bool EscapeInBox(void*) { return gEscapePressed; }
ASBool EscapeInBatch(void*) { return true; }

TEST_F(NupRun, AStoppedRunIsNotReportedAsDone) {
  static const SCmdStatusBox box = {nullptr, nullptr, nullptr, nullptr, EscapeInBox};
  struct Case {
    const char* name;
    bool whileReadingSizes;
  } cases[] = {{"while the sizes are read", true}, {"while the sheets are made", false}};
  for (const Case& c : cases) {
    for (const bool newDoc : {false, true}) {
      for (const bool stepAndRepeat : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (newDoc ? ", new document" : ", in place") +
                     (stepAndRepeat ? ", step and repeat" : ", n-up"));
        ZvCabPtr params(NupDefaultParams());
        ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, 612, 792));
        ZvCabPutBool(params.get(), "NewDoc", newDoc);
        SetCmdStatusBox(&box);
        gEscapePressed = c.whileReadingSizes;
        if (!c.whileReadingSizes) ImposeSetBatchCancelProc(EscapeInBatch, nullptr);
        Messages messages;
        ZvCabPtr result(ZvCabNewInner());
        const bool ran = DoNupFromCab(nullptr, doc_.get(), params.get(), result.get(), stepAndRepeat);
        ImposeSetBatchCancelProc(nullptr, nullptr);
        SetCmdStatusBox(nullptr);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
        EXPECT_EQ(ZvCabNumEntries(result.get()), 0);
        EXPECT_EQ(PDDocGetNumPages(doc_.get()), 3);
        EXPECT_EQ(AVAppGetActiveDoc(), nullptr) << "no new document";
      }
    }
  }
}

}  // namespace
