// Host glue and text helpers: caseless search, trimmed numbers, table
// lookups, and the newer view calls doing nothing when the host lacks them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/glue/HostGlue.h"
#include "core/text/CaseFold.h"
#include "core/glue/Holders.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"

namespace {

TEST(HostGlueText, TrimmedNumbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{2.5, "2.5"},     {3.0, "3"},   {0.00001, "0"},      {-0.00001, "0"},
               {-1.25, "-1.25"}, {100, "100"}, {0.12345, "0.1235"}, {1e20, "100000000000000000000"}};
  for (const auto& c : cases) EXPECT_STREQ(TrimDouble(c.value), c.text) << c.value;

  char small[4];
  EXPECT_STREQ(TrimDouble(123.5, small, sizeof small), "123");  // cut, always terminated
  char buffer[32];
  EXPECT_EQ(TrimDouble(1.5, buffer, sizeof buffer), buffer);

  const struct {
    const char* in;
    const char* out;
  } trims[] = {{"12.500", "12.5"}, {"12.000", "12"}, {".000", "0"}, {"100", "100"}, {"0.0", "0"}, {"", ""}};
  for (const auto& t : trims) {
    std::string text = t.in;
    EXPECT_STREQ(HPFTrim(text.data()), t.out) << t.in;
  }
}

TEST(HostGlueText, CaselessSearch) {
  const char* text = "Crop Marks";
  EXPECT_EQ(StrIStr(text, ""), text);
  EXPECT_EQ(StrIStr(text, "MARK"), text + 5);
  EXPECT_EQ(StrIStr(text, "marks and more"), nullptr);
  EXPECT_EQ(StrIStr("ab", "abc"), nullptr);
  EXPECT_EQ(StrIStr(text, "x"), nullptr);
  EXPECT_EQ(StrIStr(nullptr, "x"), nullptr);
  EXPECT_EQ(StrIChar(text, 'm'), text + 5);
  EXPECT_EQ(StrIChar(text, 'R'), text + 1);  // the earlier of either case
  EXPECT_EQ(StrIChar(text, 'z'), nullptr);
}

// The caseless search folds case in every script, with full case folding;
// a match answers the character of the text it starts at.
TEST(HostGlueText, CaselessSearchInEveryScript) {
  const struct {
    const char* text;
    const char* pattern;
    int at;  // byte offset of the match, -1 for none
  } cases[] = {
      {"Ärger quiet", "ärger", 0}, {"Ärger quiet", "ÄRGER", 0}, {"über Ärger", "ärg", 6}, {"Straße", "STRASSE", 0},
      {"Die Straße", "sse", 8},    {"ΣΟΦΙΑ", "σοφια", 0},       {"ΟΔΟΣ", "οδος", 0},      {"Ǆemal", "ǆ", 0},
      {"ПРИВЕТ мир", "привет", 0}, {"İstanbul", "i̇stanbul", 0}, {"Ärger", "arger", -1},   {"ab\xff\xfe", "\xfe", 3},
  };
  for (const auto& c : cases) {
    const char* found = StrIStr(c.text, c.pattern);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text), c.at) << c.text << " / " << c.pattern;
  }
  EXPECT_EQ(UTF8FoldCase("ÄÖÜ Σ ß"), "äöü σ ss");
  EXPECT_EQ(FoldCodePoint(0x00C4), 0x00E4u);
  EXPECT_EQ(FoldCodePoint(0x03C2), 0x03C3u);  // final sigma folds to sigma
}

TEST(HostGlueTables, TablesAreFoundAndCachedAndPositionsChecked) {
  HFT cache = nullptr;
  EXPECT_TRUE(ZvHFTLoaded("Core", kHostTableVersion, 0, &cache));
  EXPECT_EQ(cache, gCoreHFT);
  EXPECT_TRUE(ZvHFTLoaded("Core", kHostTableVersion, CoreSel_ASmalloc, &cache));
  zvhost::HostSetProcOffered("Core", CoreSel_ASGetConfiguration, false);
  EXPECT_FALSE(ZvHFTLoaded("Core", kHostTableVersion, CoreSel_ASGetConfiguration, &cache));
  zvhost::HostSetProcOffered("Core", CoreSel_ASGetConfiguration, true);
  EXPECT_FALSE(ZvHFTLoaded("Core", kHostTableVersion, 60000, &cache));

  HFT missing = nullptr;
  EXPECT_FALSE(ZvHFTLoaded("NoSuchTable", kHostTableVersion, 0, &missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(ZvHFTLoaded("Core", 0x00FF0000, 0, &missing));  // newer than the host offers
}

TEST(HostGlueView, NewerViewCallsDoNothingWhenTheHostLacksThem) {
  // Withheld here, so the test holds whether or not this host offers them.
  for (ASUns32 position :
       {kAVSelAppGetVersionEx, kAVSelDocBringToFront, kAVSelIconCreateFromPDF, kAVSelToolBarSetIcon}) {
    zvhost::HostSetProcOffered("AcroView", position, false);
  }
  ASUns32 major = 77;
  EXPECT_FALSE(ZvGlueAVAppGetVersionEx(&major, nullptr, nullptr, nullptr));
  EXPECT_EQ(major, 77u);
  EXPECT_FALSE(ZvGlue_AVMethodsDec2015_Available());
  EXPECT_FALSE(ZvGlueAVDocBringToFront(nullptr));
  EXPECT_EQ(ZvGlueAVIconCreateFromPDF(nullptr, 0, 16, 16), nullptr);
  EXPECT_FALSE(ZvGlueAVToolBarSetIcon(nullptr, nullptr, nullptr));
  for (ASUns32 position :
       {kAVSelAppGetVersionEx, kAVSelDocBringToFront, kAVSelIconCreateFromPDF, kAVSelToolBarSetIcon}) {
    zvhost::HostSetProcOffered("AcroView", position, true);
  }
}

TEST(HostGlueView, NewerViewCallsAreMadeWhenTheHostOffersThem) {
  if (!HostClientHasProc(HostClientFindTable("AcroView", kAVVersionDec2015), kAVSelAppGetVersionEx)) {
    GTEST_SKIP() << "this host has no newer view calls";
  }
  ASUns32 major = 0, minor = 99, micro = 99, build = 99;
  EXPECT_TRUE(ZvGlueAVAppGetVersionEx(&major, &minor, &micro, &build));
  EXPECT_GT(major, 0u);
  EXPECT_TRUE(ZvGlueAVAppGetVersionEx(nullptr, nullptr, nullptr, nullptr));  // every pointer optional
  EXPECT_TRUE(ZvGlue_AVMethodsDec2015_Available());
}

TEST(HostGlueView, AMissingViewTableIsNotCalled) {
  zvhost::HostSetTableOffered("AcroView", false);
  HFT cache = nullptr;
  EXPECT_FALSE(ZvHFTLoaded("AcroView", kAVVersionDec2015, kAVSelDocBringToFront, &cache));
  zvhost::HostSetTableOffered("AcroView", true);
}

TEST(HostGlueErrors, UTF8ErrorStringsPassUnchanged) {
  const ASErrorCode code = ASRegisterErrorStringUTF8(ErrAlways, "Fläche zu groß");
  char text[64];
  EXPECT_STREQ(ASGetErrorString(code, text, sizeof text), "Fläche zu groß");
}

// The undo of an unfinished step runs only when an error leaves the scope,
// and the first error is the one the caller sees even when the undo fails.
TEST(HostGlueHolders, OnFailureRunsOnlyOnErrorAndKeepsTheFirstError) {
  int undone = 0;
  const auto step = [&](bool fail, bool undoFails) {
    auto undo = OnFailure([&] {
      ++undone;
      if (undoFails) throw std::logic_error("undo");
    });
    if (fail) throw std::runtime_error("step");
  };
  step(false, false);
  EXPECT_EQ(undone, 0);
  EXPECT_THROW(step(true, false), std::runtime_error);
  EXPECT_EQ(undone, 1);
  EXPECT_THROW(step(true, true), std::runtime_error);  // not the undo's logic_error
  EXPECT_EQ(undone, 2);

  // A guard made while another error is already on its way (in a destructor
  // during unwinding) runs only for a new error of its own scope.
  struct SUnwinding {
    int* ran;
    ~SUnwinding() {
      auto undo = OnFailure([this] { ++*ran; });
    }
  };
  int ran = 0;
  try {
    SUnwinding unwinding{&ran};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ran, 0);
}

}  // namespace
