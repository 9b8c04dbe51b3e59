// The operations by control number over the platform seam: neutral answers
// for missing elements, text buffers cut by whole characters, numbering.
#include <gtest/gtest.h>

#include <cstring>

#include "FakePlatform.h"

namespace {

TEST(PlatformSeam, ByNumberOperations) {
  FakePlatform platform;
  FakeHost host;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* fixed = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 7, "", nullptr);
  SZvCtlElem* automatic = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlSetExportKey("A", fixed);
  ZvCtlSetExportKey("B", automatic);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  EXPECT_EQ(ZvCtlPlatformGetElemControlId(data.get(), automatic), 100);  // highest fixed id 7: from 100
  // Missing numbers answer the neutral values.
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 555), -1);
  EXPECT_EQ(MacCocoaDialogGetTextUTF8MaxBytesNeeded(w, 555), 1);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 555), 0);
  MacCocoaDialogSetItemText(w, 7, "h\xC3\xA9llo");
  char buffer[8];
  std::strcpy(buffer, "keep");
  EXPECT_EQ(MacCocoaDialogGetItemText(w, 7, buffer, 0), buffer);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_STREQ(MacCocoaDialogGetItemText(w, 7, buffer, 3), "");  // does not fit: empty, never cut
  EXPECT_STREQ(MacCocoaDialogGetItemText(w, 7, buffer, 6), "");  // one byte short of the terminator
  EXPECT_STREQ(MacCocoaDialogGetItemText(w, 7, buffer, sizeof buffer), "h\xC3\xA9llo");
  EXPECT_EQ(MacCocoaDialogGetTextUTF8MaxBytesNeeded(w, 7), 7);
  int marker = 0;
  EXPECT_EQ(MacCocoaMenuEtcGetAttachedData(w, 7, 0), reinterpret_cast<void*>(-1));
  MacCocoaMenuEtcAttachData(w, 7, 0, &marker);
  EXPECT_EQ(MacCocoaMenuEtcGetAttachedData(w, 7, 0), &marker);
  // Enabling by key list, with one key excepted.
  const char* keys[] = {"A", "B", nullptr};
  ZvCtlEnableOrDisableElemGroupByKey(w, data.get(), false, keys, "B");
  EXPECT_FALSE(ControlOf(w, 7)->enabled);
  EXPECT_TRUE(ControlOf(w, 100)->enabled);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST(PlatformSeam, NoPlatformAnswersNeutrally) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "text", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ZvCtlDialogSizeCalculations(data.get(), false, 0, 0);
  EXPECT_EQ(data->sized, 1);
  EXPECT_EQ(data->contentWidth, 0);  // nothing measured: the layout takes no room
  EXPECT_EQ(data->scrolls, 0);
}

}  // namespace
