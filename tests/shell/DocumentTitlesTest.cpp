// The document title list over the real host: the shell's host interface
// registers the notifications, and opening, saving under a new name and
// closing windows keep the list as the user sees the documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/ZvCtlHost.h"
#include "host/api/HostCalls.h"
#include "shell/ShellStart.h"

namespace {

// Documents are opened, saved and closed through the host's own calls, and the title list is then
// read back to see that it followed. The test does not update the list itself after
// InitAVDocTitleList, so each change has to arrive through the host's notifications. Titles copies
// the strings out, giving an empty vector when there is no list, so a result stays valid while
// later calls change the list.
std::vector<std::string> Titles() {
  std::vector<std::string> titles;
  SZvCab* list = AVDocTitleListGet();
  // The list has no separate count here: the first index that yields no cabinet ends the loop.
  for (ASInt32 i = 0; list && ZvCabArrayGetCab(list, i); ++i)
    titles.push_back(ZvCabGetString(ZvCabArrayGetCab(list, i), "S"));
  return titles;
}

void SaveAs(PDDoc doc, const std::string& path) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  PDDocSave(doc, PDSaveFull, p, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, p);
}

TEST(DocumentTitles, FollowTheHostsWindowsThroughOpenSaveAsAndClose) {
  InstallShellCtlHost();
  // Dropping any list left by an earlier test makes the indexes below start from 0.
  AVDocTitleListDestroy();
  InitAVDocTitleList();
  ASSERT_NE(AVDocTitleListGet(), nullptr);
  const std::string dir = ShellTestFolder("titles");
  // release() gives up the test's hold on the document, which from then on is closed through its
  // window.
  AVDoc first = AVDocOpenFromPDDoc(OpenPdf(MakeFixturePdf(dir + "/first.pdf", {FixturePage{}})).release(), nullptr);
  AVDoc second = AVDocOpenFromPDDoc(
      OpenPdf(MakeFixturePdf(dir + "/second.pdf", {FixturePage{}, FixturePage{}})).release(), nullptr);
  AVDoc third = AVDocOpenFromPDDoc(OpenPdf(MakeFixturePdf(dir + "/third.pdf", {FixturePage{}})).release(), nullptr);
  ASSERT_EQ(Titles().size(), 3u);
  EXPECT_NE(Titles()[0].find("first"), std::string::npos) << Titles()[0];
  EXPECT_EQ(AVDocTitleListFindAVDocKey(second), 1);
  EXPECT_EQ(ZvCtlGetHost().DocPageCount(second), 2);

  // Only the document is saved; the third title must change without the list being touched.
  SaveAs(AVDocGetPDDoc(third), dir + "/renamed third.pdf");
  EXPECT_EQ(Titles()[2], "renamed third.pdf");

  AVDocClose(second, true);
  EXPECT_EQ(AVDocTitleListFindAVDocKey(second), -1);
  // Closing the middle window moves the third document from index 2 to 1.
  EXPECT_EQ(AVDocTitleListFindAVDocKey(third), 1);
  // Third is now the last entry, so the one following it wraps round to the first.
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(third), first);
  EXPECT_EQ(Titles()[1], "renamed third.pdf");  // kept through the front-window change the close made

  AVDocClose(first, true);
  AVDocClose(third, true);
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(nullptr), nullptr);
  AVDocTitleListDestroy();
}

}  // namespace
