// The host's table of names and the one budget that outside input and the
// cabinet store keep to. Each case fills the table of a child process (names
// are never freed, so the test program's own table stays as it was) and
// reports what it found through a pipe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/glue/HostNames.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/core/EnglishMessages.h"
#include "tests/support/InChildProcess.h"

namespace {

// Makes names until the table holds `names`.
void FillTableTo(std::size_t names) {
  for (std::size_t n = 0; ZvHostNamesInUse() < names; ++n) ASAtomFromString(("filler " + std::to_string(n)).c_str());
}

// A form of `count` entries whose keys are names the table lacks.
std::string FormOfNewNames(const std::string& prefix, std::size_t count) {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"") +
                     kZvCabXMLNamespace + "\">\n<ITEMS>\n";
  for (std::size_t k = 0; k < count; ++k) text += "<I N='" + prefix + std::to_string(k) + "'>1</I>\n";
  return text + "</ITEMS>\n</RIZOVUREZ>\n";
}

TEST(HostNames, TheCountIsTheTablesAndGrowsWithEveryNameMade) {
  const std::size_t before = ZvHostNamesInUse();
  EXPECT_GT(before, 0u);
  EXPECT_NE(ASAtomGetString(static_cast<ASAtom>(before - 1)), nullptr);
  EXPECT_EQ(ASAtomGetString(static_cast<ASAtom>(before)), nullptr);
  ZvNameMake(("counted " + std::to_string(::getpid())).c_str());
  EXPECT_EQ(ZvHostNamesInUse(), before + 1);
  ZvNameMake(("counted " + std::to_string(::getpid())).c_str());
  EXPECT_EQ(ZvHostNamesInUse(), before + 1) << "a name the table holds is not made again";
  EXPECT_EQ(ZvNamesLeftForInput(), kZvHostNamesCapacity - kZvNamesKeptForProgram - (before + 1));
}

// Forms read one after another, each within the limit of one file, are
// refused once the next would take the names kept for the program, naming
// what it would add and what is left; the program's own names and the forms
// that fit still work after.
TEST(HostNames, InputIsRefusedBeforeItTakesTheNamesKeptForTheProgram) {
  const std::string failures = InChildProcess([] {
    LoadEnglishMessagesForTest();
    std::string failed;
    const std::size_t limit = kZvHostNamesCapacity - kZvNamesKeptForProgram;
    FillTableTo(limit - 12000);
    ReportCollector reports;
    const std::string first = FormOfNewNames("first ", 10000);
    bool damaged = true;
    ZvCabPtr read(ZvCabReadFromBuffer(first.data(), first.size(), &damaged));
    if (!read || damaged) failed += "a form that fits was not read\n";
    const std::size_t left = ZvNamesLeftForInput();
    const std::string second = FormOfNewNames("second ", 5000);
    ZvCabPtr refused(ZvCabReadFromBuffer(second.data(), second.size(), &damaged));
    if (refused || !damaged) failed += "a form past the names left was read\n";
    if (ASAtomExistsForString("second 0")) failed += "the refused form made names\n";
    const std::string expected =
        "The file would add 5000 new names to the program's table of names, which has "
        "room for only " +
        std::to_string(left) + " more";
    if (reports.reports.size() != 1 || reports.reports[0].rfind(expected, 0) != 0)
      failed += "the refusal does not say what the file holds: " +
                (reports.reports.empty() ? std::string("nothing") : reports.reports[0]) + "\n";
    const std::string small = FormOfNewNames("third ", left);
    ZvCabPtr fits(ZvCabReadFromBuffer(small.data(), small.size(), &damaged));
    if (!fits || damaged) failed += "a form of as many names as are left was not read\n";
    ZvCabPtr own(ZvCabNewInner());
    ZvCabPutInt(own.get(), "the program's own new key", 1);
    if (ZvCabGetInt(own.get(), "the program's own new key", 0) != 1) failed += "the program could not make a name\n";
    return failed;
  });
  EXPECT_TRUE(failures.empty()) << failures;
}

// The cabinet store makes no new name once only the names kept for the host
// are left: it raises, saying so, and makes nothing; names the table holds
// still serve, and the host keeps room for its own.
TEST(HostNames, TheStoreMakesNoNameThatWouldLeaveTheHostShort) {
  const std::string failures = InChildProcess([] {
    LoadEnglishMessagesForTest();
    std::string failed;
    FillTableTo(kZvHostNamesCapacity - kZvNamesKeptForHost);
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutInt(cab.get(), "filler 7", 1);
    if (ZvCabGetInt(cab.get(), "filler 7", 0) != 1) failed += "a name the table holds was refused\n";
    const std::size_t before = ZvHostNamesInUse();
    for (const char* key : {"one new key", "a new level:key"}) {
      try {
        ZvCabPutInt(cab.get(), key, 2);
        failed += std::string("a new name was made for ") + key + "\n";
      } catch (const HostException& e) {
        char text[1000] = "";
        ASGetErrorString(e.code(), text, sizeof text);
        if (std::string(text).find("table of names is nearly full") == std::string::npos)
          failed += std::string("the refusal says: ") + text + "\n";
      }
    }
    if (ZvHostNamesInUse() != before) failed += "refused names were made\n";
    if (ZvCabNumEntries(cab.get()) != 1) failed += "a refused put stored something\n";
    ASAtomFromString("the host's own name");
    if (ZvHostNamesInUse() != before + 1) failed += "the host has no room left\n";
    return failed;
  });
  EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
