// Replaying a list on a PDF file, running a record's dialog, and the helpers
// that "CheckSource" and "PerPage" callbacks share.
#include <gtest/gtest.h>

#include "CommandsTestSupport.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/files/ZvPathConv.h"

namespace {

// Gives the caller a new list cabinet to own, holding one record for the command named by key. The
// record starts from an empty parameter cabinet that belongs to this function and is released when
// it returns.
SZvCab* OneCommandList(const char* key) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutCabAnon(list, CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, key, params.get()));
  return list;
}

// Replays the same list twice: on an existing file, where the document comes back through the out
// parameter, and on a missing one, where the call must fail, report once and hand out nothing.
TEST(ReplayFile, TheListRunsOnTheFileAndTheDocumentGoesToTheCaller) {
  gCalls.clear();
  const std::string folder = CommandsTestFolder("replayfile");
  const std::string path = MakePagesPdf(folder + "/three.pdf", 3);
  ZvCabPtr list(OneCommandList("TestRecorder"));
  ZvCabPtr play(ZvCabNewInner());
  ASFileSys fileSys = ASGetDefaultFileSys();
  ASPathName pathName = PathConv_PlatformPath_To_ASPathName(fileSys, path.c_str());
  PDDoc doc = nullptr;
  EXPECT_TRUE(ReplayCommandListOnASPathName(list.get(), pathName, fileSys, &doc, play.get()));
  ASFileSysReleasePath(fileSys, pathName);
  ASSERT_NE(doc, nullptr);
  // Taken into ownership before the next checks, so the document is released however the test
  // ends.
  DocPtr owned(doc);
  EXPECT_TRUE(PDDocHasCommandList(doc));
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Start"), 1);

  CollectMessages messages;
  ASPathName missing = PathConv_PlatformPath_To_ASPathName(fileSys, (folder + "/missing.pdf").c_str());
  // Starts as a junk value that is not null, so the check for null below proves that the failing
  // call wrote to the out parameter.
  PDDoc none = reinterpret_cast<PDDoc>(1);
  EXPECT_FALSE(ReplayCommandListOnASPathName(list.get(), missing, fileSys, &none, play.get()));
  ASFileSysReleasePath(fileSys, missing);
  EXPECT_EQ(none, nullptr);
  // This must be an ASSERT, because the next line reads element 0.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("missing.pdf"), std::string::npos);
}

// The flag "Test:Refuse" sits in the record's own parameters and makes the second dialog refuse.
// Both calls reach the dialog, so gCalls holds two entries, but "Test:Runs" stays at 1 because a
// refused dialog must not change the record.
TEST(RecordDialog, AcceptedDialogsChangeTheParameters) {
  gCalls.clear();
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPtr record(CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "TestDialog", params.get()));
  EXPECT_TRUE(CmdRecRunUIFromCmdRecOwnParams(record.get(), "Velm:EditItem"));
  EXPECT_EQ(ZvCabGetInt(record.get(), "Params:Test:Runs", 0), 1);
  // The dialog run must not leave its "Interactive" flag behind in the stored parameters.
  EXPECT_FALSE(ZvCabKnown(record.get(), "Params:Interactive"));
  ZvCabPutBool(record.get(), "Params:Test:Refuse", true);
  EXPECT_FALSE(CmdRecRunUIFromCmdRecOwnParams(record.get(), "Velm:EditItem"));
  EXPECT_EQ(ZvCabGetInt(record.get(), "Params:Test:Runs", 0), 1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Dialog", "Dialog"}));
}

class CheckSourceTest : public ::testing::Test {
 protected:
  // Builds a fresh document and process cabinet, then runs the stage on a "CurrentPage" range. The
  // remembered page is a zero-based index, and a negative value leaves the key out altogether.
  void Check(int pages, int remembered) {
    doc_ = OpenPdf(MakePagesPdf(CommandsTestFolder("checksource") + "/doc.pdf", pages));
    process_.reset(ZvCabNewInner());
    ZvCabPutPointerNamedType(process_.get(), "ProcMan:PDDoc", "ZvPDDoc", doc_.get(), nullptr);
    ZvCabPutAtom(process_.get(), "Source:Range:RangeType", ASAtomFromString("CurrentPage"));
    if (remembered >= 0) ZvCabPutInt(process_.get(), "OldResult:CurrentPage", remembered);
    ZvCabPtr argument(ZvCabNewInner());
    // Called as the process manager calls a stage: a stage that stops
    // marks the run cancelled.
    CmdPutCallback(process_.get(), "Control:CheckSource", VFCommandCheckSource);
    ProcManDoCallback(process_.get(), argument.get(), "Control:CheckSource");
  }
  DocPtr doc_;
  // Holds a plain pointer to the document of doc_. Members are destroyed in reverse order, so
  // declaring it after doc_ makes the cabinet go first.
  ZvCabPtr process_;
};

// Indexes count from 0 while messages and ranges count from 1. With 5 pages, index 2 becomes a
// "SubDoc" range ending at page 3; with 3 pages, index 5 means page 6, which does not exist, so
// the run is cancelled.
TEST_F(CheckSourceTest, TheRememberedPageStandsInForTheCurrentOne) {
  {
    CollectMessages messages;
    Check(1, -1);
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(ZvCabGetInt(process_.get(), "Source:Range:From", 0), 1);
  }
  {
    CollectMessages messages;
    Check(5, 2);
    EXPECT_NE(messages.Texts().at(0).find("page 3"), std::string::npos);
    EXPECT_EQ(ZvCabGetAtom(process_.get(), "Source:Range:RangeType", 0), ASAtomFromString("SubDoc"));
    EXPECT_EQ(ZvCabGetInt(process_.get(), "Source:Range:To", 0), 3);
  }
  {
    CollectMessages messages;
    Check(3, 5);
    EXPECT_NE(messages.Texts().at(0).find("Page 6"), std::string::npos);
    EXPECT_TRUE(ProcManIsCancelled(process_.get()));
    // The stage has already shown its own message, so the run is cancelled without a stored
    // reason, unlike a parameter error.
    EXPECT_FALSE(ZvCabKnown(process_.get(), "ProcMan:CancelReason"));
  }
  {
    CollectMessages messages;
    Check(4, -1);  // nothing remembered on a longer document: the range stays
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(ZvCabGetAtom(process_.get(), "Source:Range:RangeType", 0), ASAtomFromString("CurrentPage"));
  }
}

}  // namespace
