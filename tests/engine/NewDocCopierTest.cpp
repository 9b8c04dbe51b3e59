// The new-document copier run through the process manager: without "NewDoc"
// the command changes its source; with it the command works on a copy that
// opens in a window, is closed on cancel, and is refused when it ends empty.
#include <gtest/gtest.h>

#include "PageOrderTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "engine/NewDocCopier.h"
#include "host/HostDocument.h"
#include "host/api/HostException.h"

namespace {

// What the test command does in its start stage.
enum class Action { DeleteFirstPage, DeleteAllPages, Cancel, Raise };
// Runs a small page-deleting command through the process manager with the copier's callbacks
// around it, then looks at the source's pages, the active window and the recorded messages. Each
// test sets gAction before Run, and TestStart reads it to choose how the command behaves.
// gSawNewDoc carries the copier's answer back from TestStart to the test.
Action gAction = Action::DeleteFirstPage;
bool gSawNewDoc = false;

// The document comes from the process, not from the fixture, so the same deletion hits the source
// or the copy depending on NewDoc. Page ranges are zero-based and inclusive: for five pages,
// DeleteAllPages removes 0 to 4.
EProcManOutcome TestStart(SZvCab* process, SZvCab* argument) {
  gSawNewDoc = ProcessControlNewdocCopierIsNewDoc(process, argument);
  PDDoc doc = ProcManGetSourcePDDoc(process);
  switch (gAction) {
    case Action::DeleteFirstPage: PDDocDeletePages(doc, 0, 0, nullptr, nullptr); break;
    case Action::DeleteAllPages: PDDocDeletePages(doc, 0, PDDocGetNumPages(doc) - 1, nullptr, nullptr); break;
    case Action::Cancel: return kProcManStopped;
    case Action::Raise: ASRaise(ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange));
  }
  return kProcManDone;
}

// Wraps the copier's finish, which takes a third argument that a callback has no place for.
EProcManOutcome TestFinish(SZvCab* process, SZvCab* argument) {
  return ProcessControlNewdocCopierFinish(process, argument, "Copied result");
}

class NewDocCopierTest : public ::testing::Test {
 protected:
  // The message state is saved before messages are redirected into errors_, so that TearDown can
  // put the old destination back.
  void SetUp() override {
    UseEnglishMessages();
    SaveAutoMessageState(&savedMessages_);
    errors_ = ZvCabNewInner();
    AutoMessageSetZvCabListDest(errors_, 1);
    doc_ = OpenPdf(MakeNumberedPdf(TestFolder("copier") + "/five.pdf", 5));
  }
  // The message state is restored before errors_ is destroyed, because until then messages still
  // go to that cabinet. Windows are closed so that the next test does not find this one's copy
  // active.
  void TearDown() override {
    RestoreAutoMessageState(&savedMessages_);
    ZvCabDestroy(errors_);
    CloseAllWindows();
  }

  // Runs the test command; answers whether it ended without a cancel.
  bool Run(bool newDoc) {
    ZvCabPtr process(ZvCabNewInner());
    CmdPutCallback(process.get(), "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
    CmdPutCallback(process.get(), "Control:Cancelled", ProcessControlNewdocCopierCancelled);
    CmdPutCallback(process.get(), "Control:Start", TestStart);
    CmdPutCallback(process.get(), "Control:Finish", TestFinish);
    SZvCab* params = ZvCabNewInner();
    ProcManSetSourcePDDoc(params, doc_.get());
    ZvCabPutBool(params, "NewDoc", newDoc);
    // The process cabinet takes params here, so only process is released at the end.
    ZvCabPutCab(process.get(), "Params", params);
    ProcManRunProcess(process.get());
    // Not reached when the command raises: the exception leaves through ProcManRunProcess.
    EXPECT_FALSE(ZvCabKnown(process.get(), "Work:CopyPDDoc")) << "the copy is never left in the cabinet";
    return !ProcManIsCancelled(process.get());
  }

  int Messages() { return ZvCabNumEntries(errors_); }

  DocPtr doc_;
  SAutoMessageState savedMessages_{};
  SZvCab* errors_ = nullptr;
};

TEST_F(NewDocCopierTest, WithoutNewDocTheCommandChangesItsSource) {
  gAction = Action::DeleteFirstPage;
  EXPECT_TRUE(Run(false));
  EXPECT_FALSE(gSawNewDoc);
  EXPECT_EQ(PageNumbersOf(doc_.get()), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
}

TEST_F(NewDocCopierTest, WithNewDocTheCopyOpensAndTheSourceStays) {
  gAction = Action::DeleteFirstPage;
  EXPECT_TRUE(Run(true));
  EXPECT_TRUE(gSawNewDoc);
  EXPECT_EQ(PageNumbersOf(doc_.get()), Iota(5));
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  PDDoc copy = AVDocGetPDDoc(view);
  EXPECT_NE(copy, doc_.get());
  EXPECT_EQ(PageNumbersOf(copy), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(Messages(), 0);
}

// The start stage itself succeeds here; the refusal shows as a cancelled run with exactly one
// message.
TEST_F(NewDocCopierTest, ACopyLeftWithoutPagesIsAnErrorAndNoWindow) {
  gAction = Action::DeleteAllPages;
  EXPECT_FALSE(Run(true));
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(Messages(), 1);
  EXPECT_EQ(PageNumbersOf(doc_.get()), Iota(5));
}

TEST_F(NewDocCopierTest, AnErrorInTheCommandClosesTheCopy) {
  gAction = Action::Raise;
  // Counted with the source already open, so an equal count afterwards means the copy was closed.
  const std::size_t open = zvhost::OpenDocs().size();
  EXPECT_THROW(Run(true), HostException);
  EXPECT_EQ(zvhost::OpenDocs().size(), open) << "no copy is left open behind the error";
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(PageNumbersOf(doc_.get()), Iota(5));
}

TEST_F(NewDocCopierTest, CancellingAfterTheCopyClosesItAndLeavesTheSource) {
  gAction = Action::Cancel;
  EXPECT_FALSE(Run(true));
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(PageNumbersOf(doc_.get()), Iota(5));
}

}  // namespace

namespace {

// If the command ran on the source in spite of the escape, its pages would read 2 to 5 instead of
// 1 to 5. The inner block ends the key press before the checks.
TEST_F(NewDocCopierTest, EscapeWhileCopyingCancelsWithoutACopy) {
  gAction = Action::DeleteFirstPage;
  {
    PressEscape escape(1);
    EXPECT_FALSE(Run(true));
  }
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(PageNumbersOf(doc_.get()), Iota(5));
}

}  // namespace
