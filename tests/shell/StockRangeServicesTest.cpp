// The range services the shell gives the stock page fields: page words the
// command system's resolver reads, and the describer's phrase for a range.
#include <gtest/gtest.h>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"
#include "shell/DescriberPhrases.h"
#include "shell/ShellStart.h"

namespace {

// Checks the two callbacks that the installed shell services supply to page fields. The text check
// has to accept page numbers and "last" expressions, including spaces around the words, and reject
// trailing letters, empty text and an unfinished subtraction. The range describer has to write the
// same phrase under key "0" as a direct call with empty custom data.
TEST(StockRangeServices, PageFieldsAcceptWhatTheResolverReadsAndScopesAreDescribed) {
  const SZvCtlStockRangeServices* previous = ZvCtlStockSetRangeServices(nullptr);
  InstallShellCtlHost();
  const SZvCtlStockRangeServices& services = ZvCtlStockRangeServices();
  for (const char* good : {"12", "last", " last - 2 ", "1"}) EXPECT_TRUE(services.checkPageElemText(good)) << good;
  for (const char* bad : {"12abc", "", "last -", "first"}) EXPECT_FALSE(services.checkPageElemText(bad)) << bad;

  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutInt(values.get(), "From", 3);
  ZvCabPutInt(values.get(), "To", 9);
  const ASAtom even = ASAtomFromString("Even"), subDoc = ASAtomFromString("SubDoc");
  ZvCabPtr described(ZvCabNewInner());
  services.describeRange(described.get(), values.get(), even, subDoc, "From", "To");
  ZvCabPtr expected(ZvCabNewInner());
  DescribeRangeWithCustomData(expected.get(), values.get(), "", even, subDoc, "From", "To", "", "");
  // EXPECT_STREQ counts two null pointers as equal, so without this check a describer that wrote
  // nothing could still pass.
  ASSERT_NE(ZvCabGetString(described.get(), "0"), nullptr);
  EXPECT_STREQ(ZvCabGetString(described.get(), "0"), ZvCabGetString(expected.get(), "0"));
  ZvCtlStockSetRangeServices(previous);
}

}  // namespace
