// Tests of the cabinet XML form: the exact written text, reading it back,
// damaged and foreign input, and the digest.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/mfutil/MFUtil.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/platform/ZvUuid.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "host/files/SafeFiles.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/ScratchFolder.h"

namespace {

const std::string kHead =
    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"") + kZvCabXMLNamespace + "\">\n";

std::string FormOf(const std::string& items) { return kHead + "<ITEMS>\n" + items + "</ITEMS>\n</RIZOVUREZ>\n"; }

// Sets LC_NUMERIC for the life of the object and puts the old one back.
class NumericLocale {
 public:
  explicit NumericLocale(const char* name) : old_(std::setlocale(LC_NUMERIC, nullptr)) {
    active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string old_;
  bool active_ = false;
};

ZvCabPtr ReadXML(const std::string& text, bool* damaged = nullptr) {
  return ZvCabPtr(ZvCabReadFromBuffer(text.data(), text.size(), damaged));
}

}  // namespace

TEST(ZvCabXML, NestedCabinetMatchesGoldenFile) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "sub:a", 1);
  const std::string golden = ReadWholeFile(std::string(ZV_SOURCE_DIR) + "/tests/core/golden/NestedCabinet.xml");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ZvCabToXMLString(cab.get()), golden);
}

TEST(ZvCabXML, DoublesIgnoreTheLocale) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.005, "0.0050000"}, {0.5, "0.5000"},           {0.0, "0.0000"},     {-0.001, "-0.0010000"},
      {0.01, "0.0100"},     {1234.56789, "1234.5679"}, {-72.0, "-72.0000"}, {1e-9, "0.0000000"},
  };
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    NumericLocale numeric(locale);
    if (!numeric.active()) {
      ADD_FAILURE() << "locale " << locale << " is missing (scripts/setup.sh generates it)";
      continue;
    }
    for (const Case& c : cases) {
      ZvCabPtr cab(ZvCabNewInner());
      ZvCabPutDouble(cab.get(), "d", c.value);
      EXPECT_EQ(ZvCabToXMLString(cab.get()), FormOf(std::string("<F N='d'>") + c.text + "</F>\n"))
          << locale << " " << c.text;
      ZvCabPtr back = ReadXML(ZvCabToXMLString(cab.get()));
      ASSERT_TRUE(back);
      EXPECT_NEAR(ZvCabGetDouble(back.get(), "d", -99), c.value, 5e-5) << locale << " " << c.text;
    }
  }
}

TEST(ZvCabXML, EveryValueTypeSurvivesTheRoundTrip) {
  ScratchFolder scratch;
  ZvCabPtr cab(ZvCabNewInner());
  SZvCab* c = cab.get();
  ZvCabPutBool(c, "bool", 1);
  ZvCabPutInt(c, "int", std::numeric_limits<ASInt32>::min());
  ZvCabPutUns(c, "uns", std::numeric_limits<ASUns32>::max());
  ZvCabPutInt64(c, "i64", std::numeric_limits<ASInt64>::min());
  ZvCabPutInt64(c, "minus5", -5);
  ZvCabPutUns64(c, "u64", std::numeric_limits<ASUns64>::max());
  ZvCabPutDouble(c, "double", 2.5);
  ZvCabPutAtom(c, "atom", ASAtomFromString("Some Atom & <more>"));
  ZvCabPutStringCopy(c, "string", "caf\xC3\xA9 \"quoted\" 'single' <tag> & amp");
  ZvCabPutStringCopy(c, "empty", "");
  ZvCabPutNull(c, "null");
  const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x7F};
  void* copy = ASmallocWithException(sizeof bytes);
  std::memcpy(copy, bytes, sizeof bytes);
  ZvCabPutBinary(c, "bin", copy, sizeof bytes);
  ZvCabPutStringCopy(c, "it's a \"key\" & more", "odd key");
  ZvCabPutInt(c, "7", 7);
  ZvCabPutCab(c, "emptysub", ZvCabNewInner());
  ZvCabPutStringCopy(c, "deep:er:est", "down");

  const std::string path = scratch / "all.xml";
  const SZvFileName fileName{path};
  ASSERT_TRUE(WriteZvCabToXMLPZvFileName(c, &fileName, kZvfopenDefault, true));
  EXPECT_TRUE(XmllintAccepts(path));
  bool damaged = true;
  ZvCabPtr back(ZvCabReadFromZvFileName(&fileName, kZvfopenDefault, &damaged));
  ASSERT_TRUE(back);
  EXPECT_FALSE(damaged);
  SZvCab* b = back.get();
  EXPECT_EQ(ZvCabGetType(b, "bool"), zvCabTypeBool);
  EXPECT_EQ(ZvCabGetBool(b, "bool", 0), 1);
  EXPECT_EQ(ZvCabGetInt(b, "int", 0), std::numeric_limits<ASInt32>::min());
  EXPECT_EQ(ZvCabGetUns(b, "uns", 0), std::numeric_limits<ASUns32>::max());
  EXPECT_EQ(ZvCabGetInt64(b, "i64", 0), std::numeric_limits<ASInt64>::min());
  EXPECT_EQ(ZvCabGetType(b, "minus5"), zvCabTypeInt64);
  EXPECT_EQ(ZvCabGetInt64(b, "minus5", 0), -5);
  EXPECT_EQ(ZvCabGetUns64(b, "u64", 0), std::numeric_limits<ASUns64>::max());
  EXPECT_EQ(ZvCabGetDouble(b, "double", 0), 2.5);
  EXPECT_EQ(ZvCabGetAtom(b, "atom", ASAtomNull), ASAtomFromString("Some Atom & <more>"));
  EXPECT_STREQ(ZvCabGetString(b, "string"), "caf\xC3\xA9 \"quoted\" 'single' <tag> & amp");
  EXPECT_STREQ(ZvCabGetString(b, "empty"), "");
  EXPECT_EQ(ZvCabGetType(b, "null"), zvCabTypeNull);
  ASUns64 length = 0;
  const void* readBytes = ZvCabGetBinary(b, "bin", &length);
  ASSERT_EQ(length, sizeof bytes);
  EXPECT_EQ(std::memcmp(readBytes, bytes, sizeof bytes), 0);
  EXPECT_STREQ(ZvCabGetString(b, "it's a \"key\" & more"), "odd key");
  EXPECT_EQ(ZvCabGetInt(b, "7", 0), 7);
  ASSERT_TRUE(ZvCabGetCab(b, "emptysub"));
  EXPECT_EQ(ZvCabNumEntries(ZvCabGetCab(b, "emptysub")), 0);
  EXPECT_STREQ(ZvCabGetString(b, "deep:er:est"), "down");

  // The form is stable: writing what was read gives the same text.
  EXPECT_EQ(ZvCabToXMLString(b), ReadWholeFile(path));
  EXPECT_TRUE(ZvCabIdentical(c, b));
}

TEST(ZvCabXML, WorkingKeysAndPrivateCabinetsAreNotWritten) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), ".Width", 5);
  ZvCabPutInt(cab.get(), "kept", 1);
  ZvCabPutInt(cab.get(), "sub:.PlayControl", 2);
  ZvCabPutInt(cab.get(), "private:x", 3);
  ZvCabPutBool(cab.get(), "private:VELMNoExport", 1);
  ZvCabPutPointerNamedType(cab.get(), "pointer", "Thing", cab.get(), nullptr);
  const std::string form = ZvCabToXMLString(cab.get());
  EXPECT_EQ(form, FormOf("<I N='kept'>1</I>\n"
                         "\n"  // the named pointer leaves its line feed
                         "\n"  // and so does the private cabinet
                         "<DICT N='sub'>  <ITEMS>\n  </ITEMS></DICT>\n\n"));
  EXPECT_EQ(form.find("Width"), std::string::npos);
  ZvCabPtr back = ReadXML(form);
  ASSERT_TRUE(back);
  EXPECT_FALSE(ZvCabKnown(back.get(), ".Width"));
  EXPECT_FALSE(ZvCabKnown(back.get(), "sub:.PlayControl"));
  EXPECT_FALSE(ZvCabKnown(back.get(), "private"));
}

TEST(ZvCabXML, RootMustBeTheFormWithOurNamespace) {
  const std::string body = "<ITEMS><I N='a'>1</I></ITEMS></RIZOVUREZ>";
  struct Case {
    std::string text;
    bool read;
  } cases[] = {
      {"<RIZOVUREZ>" + body, true},
      {std::string("<RIZOVUREZ xmlns=\"") + kZvCabXMLNamespace + "\">" + body, true},
      {"<RIZOVUREZ xmlns=\"http://other.invalid/\">" + body, false},
      {"<OTHER>" + body, false},
      {"<RIZOVUREZ><I N='a'>1</I></RIZOVUREZ>", false},                       // no ITEMS
      {"<RIZOVUREZ>" + std::string("<ITEMS><I N='a'>1</I></ITEMS>"), false},  // unpaired root
      {"not xml at all", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ZvCabPtr cab = ReadXML(c.text);
    EXPECT_EQ(cab != nullptr, c.read) << c.text;
    if (cab) {
      EXPECT_EQ(ZvCabGetInt(cab.get(), "a", 0), 1);
    }
  }
}

TEST(ZvCabXML, DamagedElementsStopOnlyTheirOwnName) {
  bool damaged = false;
  ZvCabPtr cab = ReadXML(FormOf("<I N='a'>1</I>\n<I N='b'>word</I>\n<I N='c'>3</I>\n"
                                "<S N='s'>text</S>\n<U N='u'> 42 </U>\n<I64 N='big'>99999999999999999999</I64>\n"
                                "<I64 N='ok'>-5</I64>\n<DICT N='d'><ITEMS/></DICT>\n<DICT N='nodict'></DICT>\n"
                                "<B N='flag'>1</B>\n<F N='f'>nan-ish</F>\n<U N='plus'>+7</U>\n"
                                "<F N='g'>+-1</F>\n"),
                         &damaged);
  ASSERT_TRUE(cab);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "a", 0), 1);
  EXPECT_FALSE(ZvCabKnown(cab.get(), "b"));
  EXPECT_FALSE(ZvCabKnown(cab.get(), "c"));  // reading I stopped at b
  EXPECT_STREQ(ZvCabGetString(cab.get(), "s"), "text");
  EXPECT_EQ(ZvCabGetUns(cab.get(), "u", 0), 42u);
  // I64 elements are read in document order: the overflowing one stops them.
  EXPECT_FALSE(ZvCabKnown(cab.get(), "ok"));
  ASSERT_TRUE(ZvCabGetCab(cab.get(), "d"));
  EXPECT_EQ(ZvCabGetBool(cab.get(), "flag", 0), 1);
  EXPECT_EQ(ZvCabGetType(cab.get(), "f"), zvCabTypeDouble);  // "nan" is a number to scanf too
  EXPECT_EQ(ZvCabGetUns(cab.get(), "plus", 0), 7u);
  EXPECT_FALSE(ZvCabKnown(cab.get(), "g"));

  bool cleanFormDamaged = true;
  ZvCabPtr fine = ReadXML(FormOf("<I N='a'>1</I>\n"), &cleanFormDamaged);
  EXPECT_FALSE(cleanFormDamaged);
}

// A key the cabinet being read holds already cannot be read: the same key
// twice (a put would replace the first value) or two keys naming one index
// (a read by index reaches only one). The form is damaged and the reader names
// the key not written as an index, in whichever order the form holds them.
TEST(ZvCabXML, AKeyHeldAlreadyMakesTheFormDamagedNamingIt) {
  const struct {
    const char* items;
    const char* firstBad;
  } cases[] = {
      {"<S N='7'>a</S>\n<S N='007'>b</S>\n", "<S N=\"007\">"},
      {"<S N='007'>a</S>\n<S N='7'>b</S>\n", "<S N=\"007\">"},
      {"<I N='7'>1</I>\n<DICT N='007'><ITEMS/></DICT>\n", "<DICT N=\"007\">"},
      // Neither written as an index: the one read second (strings before cabinets).
      {"<DICT N='07'><ITEMS/></DICT>\n<S N='007'>b</S>\n", "<DICT N=\"07\">"},
      {"<S N='name'>a</S>\n<I N='name'>1</I>\n", "<S N=\"name\">"},
      {"<S N='0'>a</S>\n<S N='1'>b</S>\n<S N=''>c</S>\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const std::string form = FormOf(c.items);
    bool damaged = false;
    std::string firstBad;
    ZvCabPtr cab(ZvCabReadFromBuffer(form.data(), form.size(), &damaged, &firstBad));
    ASSERT_TRUE(cab);
    EXPECT_EQ(damaged, *c.firstBad != '\0');
    EXPECT_EQ(firstBad, c.firstBad);
    EXPECT_EQ(ZvCabFirstBadSentence(firstBad).empty(), *c.firstBad == '\0');
  }
}

// A stored list's text that is empty or blank is an empty list (what
// emptying a document's history writes); any other text reads as a form.
TEST(ZvCabXML, AnEmptyOrBlankListTextIsAnEmptyList) {
  for (const char* text : {"", " ", "\n\t\r\n "}) {
    bool damaged = true;
    std::string firstBad = "x";
    ZvCabPtr list(ZvCabReadListFromBuffer(text, std::strlen(text), &damaged, &firstBad));
    ASSERT_TRUE(list) << "\"" << text << "\"";
    EXPECT_FALSE(damaged);
    EXPECT_EQ(firstBad, "");
    EXPECT_EQ(ZvCabNumEntries(list.get()), 0);
  }
  bool damaged = false;
  ZvCabPtr junk(ZvCabReadListFromBuffer(" x", 2, &damaged));
  EXPECT_EQ(junk, nullptr) << "text that is not a form is no list";
}

// A key whose path has a part longer than the store takes is not stored and
// not reported by the store once per element: the form is damaged and the
// reader names the first such element for the caller's one report.
TEST(ZvCabXML, OverLongKeyPartsMakeTheFormDamagedWithoutAReportEach) {
  ReportCollector reports;
  const std::string part(kZvCabMaxPathPart + 1, 'p');
  const std::string fits(kZvCabMaxPathPart, 'q');
  std::string items;
  for (int i = 0; i < 3; ++i) items += "<S N='" + part + ":" + std::to_string(i) + "'>t</S>\n";
  items += "<I N='" + fits + ":n'>5</I>\n<I N='tail:" + part + "'>6</I>\n";
  const std::string form = FormOf(items);
  bool damaged = false;
  std::string firstBad;
  ZvCabPtr cab(ZvCabReadFromBuffer(form.data(), form.size(), &damaged, &firstBad));
  ASSERT_TRUE(cab);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(firstBad, "<S N=\"" + part.substr(0, 60) + "...\">");
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front();
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 2) << "the keys that fit are read, a long last part fits";
  EXPECT_EQ(ZvCabGetInt(cab.get(), (fits + ":n").c_str(), 0), 5);
  EXPECT_EQ(ZvCabGetInt(cab.get(), ("tail:" + part).c_str(), 0), 6);
}

TEST(ZvCabXML, NestingIsLimited) {
  auto nested = [](int depth) {
    std::string items;
    for (int i = 0; i < depth; ++i) items += "<DICT N='d'><ITEMS>";
    items += "<I N='leaf'>1</I>";
    for (int i = 0; i < depth; ++i) items += "</ITEMS></DICT>";
    return FormOf(items);
  };
  bool damaged = true;
  ZvCabPtr shallow = ReadXML(nested(kZvCabXMLMaxNesting), &damaged);
  ASSERT_TRUE(shallow);
  EXPECT_FALSE(damaged);
  std::string path = "d";
  for (int i = 1; i < kZvCabXMLMaxNesting; ++i) path += ":d";
  EXPECT_EQ(ZvCabGetInt(shallow.get(), (path + ":leaf").c_str(), 0), 1);

  // A little deeper: read as far as the limit, the rest counts as damaged.
  ZvCabPtr deeper = ReadXML(nested(kZvCabXMLMaxNesting + 50), &damaged);
  ASSERT_TRUE(deeper);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(ZvCabGetInt(deeper.get(), (path + ":leaf").c_str(), 0), 0);

  // Far deeper than any form the writer makes: refused while it is parsed.
  ZvCabPtr deep = ReadXML(nested(100000), &damaged);
  EXPECT_FALSE(deep);
  EXPECT_TRUE(damaged);
}

TEST(ZvCabXML, BufferHoldsWholePiecesAndCountsAll) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "k", "value");
  const std::string form = ZvCabToXMLString(cab.get());
  EXPECT_EQ(ZvCabToXMLBufferBytesNeeded(cab.get()), form.size());
  std::vector<char> exact(form.size() + 1);
  std::size_t count = 0;
  WriteZvCabToXMLBuffer(exact.data(), exact.size(), cab.get(), &count);
  EXPECT_EQ(count, form.size());
  EXPECT_EQ(std::string(exact.data()), form);
  for (std::size_t size : {1u, 10u, 60u, 100u}) {
    std::vector<char> small(size, 'x');
    WriteZvCabToXMLBuffer(small.data(), small.size(), cab.get(), &count);
    EXPECT_EQ(count, form.size());
    const std::string prefix(small.data());  // terminated inside the buffer
    EXPECT_LT(prefix.size(), size);
    EXPECT_EQ(form.compare(0, prefix.size(), prefix), 0);
  }
}

TEST(ZvCabXML, DigestFollowsTheForm) {
  ZvCabPtr a(ZvCabNewInner());
  ZvCabPutInt(a.get(), "x", 1);
  ZvCabPutStringCopy(a.get(), "y", "two");
  ZvCabPtr b(ZvCabNewInner());
  ZvCabPutStringCopy(b.get(), "y", "two");
  ZvCabPutInt(b.get(), "x", 1);
  ZvCabPutInt(b.get(), ".working", 9);
  char digest[33];
  ZvCabGetHexDigest(a.get(), digest);
  EXPECT_EQ(std::strlen(digest), 32u);
  EXPECT_EQ(std::string(digest).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_TRUE(ZvCabIdentical(a.get(), b.get()));
  ZvCabPutInt(b.get(), "x", 2);
  EXPECT_FALSE(ZvCabIdentical(a.get(), b.get()));
  EXPECT_TRUE(ZvCabIdentical(nullptr, nullptr));
  EXPECT_FALSE(ZvCabIdentical(a.get(), nullptr));

  // The digest covers the form and its terminator.
  const std::string form = ZvCabToXMLString(a.get());
  ZvMD5StatePtr state(NewZvMD5State());
  ZvMD5Update(state.get(), form.c_str(), form.size() + 1);
  char expected[33];
  ZvMD5HashGetHexDigest(state.get(), expected);
  EXPECT_STREQ(digest, expected);
}

TEST(ZvCabXML, FileWriterReportsFailure) {
  ScratchFolder scratch;
  ZvCabPtr cab(ZvCabNewInner());
  const std::string blocked = scratch / "file";
  WriteWholeFile(blocked, "x");
  const SZvFileName impossible{blocked + "/sub.xml"};
  EXPECT_FALSE(WriteZvCabToXMLPZvFileName(cab.get(), &impossible, kZvfopenDefault, false));
  EXPECT_FALSE(WriteZvCabToXMLPZvFileName(cab.get(), nullptr, kZvfopenDefault, false));
  const SZvFileName missing{scratch / "missing.xml"};
  EXPECT_EQ(ZvCabReadFromZvFileName(&missing, kZvfopenDefault, nullptr), nullptr);

  // Written through an open file, the form is the same.
  const SZvFileName target{scratch / "open.xml"};
  SZvOpenFile* file = OpenZvFileToWrite(&target, nullptr, 0);
  ASSERT_TRUE(file);
  EXPECT_TRUE(WriteZvCabToXMLZvFile(file, cab.get()));
  EXPECT_EQ(CloseAndDestroyZvFile(file), 1);
  EXPECT_EQ(ReadWholeFile(target.path), ZvCabToXMLString(cab.get()));
}

namespace {
int gWriteCalls = 0;
int gFailingCall = 0;  // the call that finds the disk full; 0 for none
ssize_t CountedWrite(int fd, const void* data, std::size_t size) {
  if (++gWriteCalls == gFailingCall) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, size);
}
}  // namespace

TEST(ZvCabXML, DescriptorWriterGathersPiecesIntoBlocksAndKeepsTheFirstFailure) {
  ScratchFolder scratch;
  // A form of several blocks: many entries, each of a few small pieces.
  ZvCabPtr cab(ZvCabNewInner());
  for (int i = 0; i < 4000; ++i)
    ZvCabPutStringCopy(cab.get(), ("key" + std::to_string(i)).c_str(), "a value & some text");
  const std::string form = ZvCabToXMLString(cab.get());
  ASSERT_GT(form.size(), 2 * kSafeFileWriteBlock);
  SafeFileCalls counted;
  counted.write = CountedWrite;
  SafeFileCallsForTesting() = counted;
  struct Restore {
    ~Restore() { SafeFileCallsForTesting() = SafeFileCalls{}; }
  } restore;

  for (int failing : {0, 1, 2}) {
    gWriteCalls = 0;
    gFailingCall = failing;
    const std::string path = scratch / ("form" + std::to_string(failing) + ".xml");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    errno = 0;
    const bool written = WriteZvCabToXMLFd(fd, cab.get());
    const int error = errno;
    ::close(fd);
    if (failing == 0) {
      EXPECT_TRUE(written);
      EXPECT_EQ(ReadWholeFile(path), form) << "the same bytes as the text form";
      EXPECT_LE(gWriteCalls, static_cast<int>(form.size() / kSafeFileWriteBlock) + 1) << "one write per block";
    } else {
      EXPECT_FALSE(written) << failing;
      EXPECT_EQ(error, ENOSPC) << failing;
      EXPECT_EQ(gWriteCalls, failing) << "nothing is written after the failed write";
    }
  }
}

namespace {
std::string gProposedName;
std::string gSaveAnswer;
int SavePanel(const char*, std::string* path, unsigned) {
  gProposedName = *path;
  if (gSaveAnswer.empty()) return 0;
  *path = gSaveAnswer;
  return 1;
}
}  // namespace

TEST(ZvCabXML, PromptedFileGetsTheForm) {
  ScratchFolder scratch;
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "n", 3);
  ZvPlatformUIHooks hooks;
  hooks.getSaveFileName = &SavePanel;
  ZvSetPlatformUIHooks(hooks);
  gSaveAnswer = scratch / "chosen.xml";
  EXPECT_TRUE(WriteZvCabToXMLPrompt(cab.get(), "Export", "Sequence", kZvfopenDefault));
  EXPECT_EQ(gProposedName, "Sequence.xml");
  EXPECT_EQ(ReadWholeFile(gSaveAnswer), ZvCabToXMLString(cab.get()));
  gSaveAnswer.clear();
  EXPECT_FALSE(WriteZvCabToXMLPrompt(cab.get(), "Export", nullptr, kZvfopenDefault));
  EXPECT_EQ(gProposedName, "");
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
}

namespace {

// Reads a form and prints how long it took (a benchmark line, not a limit).
ZvCabPtr TimedRead(const char* what, const std::string& text, bool* damaged) {
  const auto start = std::chrono::steady_clock::now();
  ZvCabPtr cab(ZvCabReadFromBuffer(text.data(), text.size(), damaged));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ benchmark ] %s: %zu bytes read in %.3f s\n", what, text.size(), seconds);
  return cab;
}

}  // namespace

TEST(CabinetXMLLarge, ManyKeysAndUnmatchedTagsReadInLinearTime) {
  // 100,000 keys: 100 sub-cabinets of 1,000 keys that share their names.
  std::string text = kHead + "<ITEMS>\n";
  for (int d = 0; d < 100; ++d) {
    text += "<DICT N=\"d" + std::to_string(d) + "\"><ITEMS>\n";
    for (int k = 999; k >= 0; --k)  // against the key order: every insert finds its place
      text += "<I N=\"shared" + std::to_string(k) + "\">" + std::to_string(k) + "</I>\n";
    text += "</ITEMS></DICT>\n";
  }
  text += "</ITEMS></RIZOVUREZ>\n";
  bool damaged = true;
  ZvCabPtr cab = TimedRead("100,000 keys in 100 sub-cabinets", text, &damaged);
  ASSERT_TRUE(cab);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 100);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "d99:shared123", -1), 123);
  EXPECT_EQ(ZvCabToXMLString(cab.get()).size(), ZvCabToXMLBufferBytesNeeded(cab.get()));

  // 15,000 distinct keys in one cabinet, read in the order opposite to the
  // key order.
  const std::string prefix = "one" + std::to_string(::getpid()) + "_";
  text = kHead + "<ITEMS>\n";
  for (int k = 14999; k >= 0; --k) text += "<I N=\"" + prefix + std::to_string(k) + "\">1</I>\n";
  text += "</ITEMS></RIZOVUREZ>\n";
  cab = TimedRead("15,000 keys in one cabinet", text, &damaged);
  ASSERT_TRUE(cab);
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 15000);
  EXPECT_EQ(KeysOf(cab.get()).front(), prefix + "0");

  // 280 KB of tags that are never closed, and end tags that close nothing.
  text = kHead + "<ITEMS>" + std::string(0, ' ');
  for (int i = 0; i < 20000; ++i) text += "<a><b x='1'>";
  for (int i = 0; i < 20000; ++i) text += "</c></d>";
  text += "</ITEMS></RIZOVUREZ>\n";
  ASSERT_GE(text.size(), 280000u);
  // Tags never closed pile up as nesting: refused while parsed.
  cab = TimedRead("280 KB of unmatched tags", text, &damaged);
  EXPECT_FALSE(cab);
  EXPECT_TRUE(damaged);

  // 20,000 atom elements nested in each other: each text is made once.
  text = kHead + "<ITEMS>";
  for (int i = 0; i < 20000; ++i) text += "<A N=\"nested\">";
  for (int i = 0; i < 20000; ++i) text += "</A>";
  text += "</ITEMS></RIZOVUREZ>\n";
  cab = TimedRead("20,000 nested atom elements", text, &damaged);
  EXPECT_FALSE(cab);
  EXPECT_TRUE(damaged);
}

TEST(CabinetXMLLarge, AFormThatWouldFillTheAtomTableIsRefused) {
  const std::string prefix = "many" + std::to_string(::getpid()) + "_";
  std::string text = kHead + "<ITEMS>\n";
  for (std::size_t k = 0; k <= kZvCabXMLMaxNewNames; ++k)
    text += "<A N=\"" + prefix + "k" + std::to_string(k) + "\">" + prefix + "v" + std::to_string(k) + "</A>\n";
  text += "</ITEMS></RIZOVUREZ>\n";
  LoadEnglishMessagesForTest();
  ReportCollector reports;
  bool damaged = false;
  ZvCabPtr cab(ZvCabReadFromBuffer(text.data(), text.size(), &damaged));
  EXPECT_FALSE(cab);
  EXPECT_TRUE(damaged);
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_NE(reports.reports[0].find("was not read"), std::string::npos) << reports.reports[0];
  EXPECT_FALSE(ASAtomExistsForString((prefix + "k0").c_str())) << "a refused form costs no atoms";
  EXPECT_FALSE(ASAtomExistsForString((prefix + "v0").c_str()));

  // Entries without names (N="") take the next numbers of their cabinet as
  // keys: counted too, in a cabinet of their own or among named entries.
  struct Case {
    const char* what;
    std::string items;
    bool refused;
  };
  auto anonymous = [](std::size_t count) {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) items += "<I N=\"\">0</I>\n";
    return items;
  };
  // Numbers that other tests of the program made names already cost
  // nothing: the form holds enough entries that those not yet names pass
  // the limit.
  std::size_t past = 0;
  for (std::size_t fresh = 0; fresh <= kZvCabXMLMaxNewNames + 100; ++past)
    if (!ASAtomExistsForString(std::to_string(past).c_str())) ++fresh;
  const Case cases[] = {
      {"only entries without names", anonymous(past), true},
      {"in a sub-cabinet", "<DICT N=\"sub\"><ITEMS>" + anonymous(past) + "</ITEMS></DICT>", true},
      {"a few", anonymous(100), false},
  };
  for (const Case& c : cases) {
    const std::string form = kHead + "<ITEMS>\n" + c.items + "</ITEMS></RIZOVUREZ>\n";
    const std::string last = std::to_string(past - 1);
    const bool lastWasAName = ASAtomExistsForString(last.c_str());
    ReportCollector quiet;
    bool bad = false;
    ZvCabPtr read(ZvCabReadFromBuffer(form.data(), form.size(), &bad));
    EXPECT_EQ(read == nullptr, c.refused) << c.what;
    EXPECT_EQ(bad, c.refused) << c.what;
    if (c.refused && !lastWasAName) {
      EXPECT_FALSE(ASAtomExistsForString(last.c_str())) << c.what << ": names made";
    }
  }

  // Each part of a key path is a name of its own (the cabinet it tunnels
  // through is stored under it): keys of ten parts count ten names each, so
  // a tenth of the limit in such keys passes it.
  std::string paths;
  for (std::size_t k = 0; k < kZvCabXMLMaxNewNames / 10 + 100; ++k) {
    std::string key;
    for (int part = 0; part < 10; ++part)
      key += (part ? ":" : "") + prefix + "p" + std::to_string(k) + "_" + std::to_string(part);
    paths += "<I N='" + key + "'>1</I>\n";
  }
  const std::string pathForm = kHead + "<ITEMS>\n" + paths + "</ITEMS></RIZOVUREZ>\n";
  reports.reports.clear();
  ZvCabPtr pathCab(ZvCabReadFromBuffer(pathForm.data(), pathForm.size(), &damaged));
  EXPECT_FALSE(pathCab);
  EXPECT_TRUE(damaged);
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_NE(reports.reports[0].find(std::to_string((kZvCabXMLMaxNewNames / 10 + 100) * 10)), std::string::npos)
      << reports.reports[0];
  EXPECT_FALSE(ASAtomExistsForString((prefix + "p0_0").c_str())) << "a refused form costs no atoms";
}

// Each part of a key path in front of a colon makes a cabinet, one level
// deeper, under a name of its own: the measure of a form counts both, and
// the writer's measure of what the reading made agrees. An element whose path
// would nest cabinets deeper than the limit is not read, and the report of
// the damaged form names its depth.
TEST(CabinetXMLLimits, EachPartOfAKeyPathIsALevelAndAName) {
  LoadEnglishMessagesForTest();
  auto path = [](const std::string& part, int parts) {
    std::string text = part;
    for (int i = 1; i < parts; ++i) text += ":" + part;
    return text;
  };
  auto dicts = [](int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<DICT N='n'><ITEMS>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</ITEMS></DICT>";
    return text;
  };
  struct Case {
    const char* what;
    std::string items;
    std::size_t names;
    int nesting;
    int refusedAt;  // the depth the report names; 0: read whole
  } const cases[] = {
      {"a plain key", "<I N='a'>1</I>", 1, 0, 0},
      {"a key of three parts", "<I N='a:b:c'>1</I>", 3, 2, 0},
      {"paths sharing their first part", "<I N='x:y'>1</I><I N='x:z'>2</I>", 3, 1, 0},
      {"a path inside a DICT", "<DICT N='d'><ITEMS><I N='a:b'>1</I></ITEMS></DICT>", 3, 2, 0},
      {"a DICT at the end of a path", "<DICT N='a:b'><ITEMS><I N='c'>1</I></ITEMS></DICT>", 3, 2, 0},
      {"empty parts take numbers", "<I N=':v'>1</I><I N=':v'>2</I>", 3, 1, 0},
      {"as many parts as a path may have", "<I N='" + path("a", kZvCabMaxPathParts) + "'>1</I>", 1,
       static_cast<int>(kZvCabMaxPathParts) - 1, 0},
      {"one part more", "<I N='" + path("a", kZvCabMaxPathParts + 1) + "'>1</I>", 1,
       static_cast<int>(kZvCabMaxPathParts), static_cast<int>(kZvCabMaxPathParts)},
      {"DICTs and a path as deep as the limit together", dicts(60, "<I N='" + path("a", 41) + "'>1</I>"), 2, 100, 0},
      {"one level deeper", dicts(60, "<I N='" + path("a", 42) + "'>1</I>"), 2, 101, 101},
      {"a DICT one level deeper", dicts(60, "<DICT N='" + path("a", 40) + "'><ITEMS/></DICT>"), 2, 100, 0},
      {"a DICT past the limit", dicts(60, "<DICT N='" + path("a", 41) + "'><ITEMS/></DICT>"), 2, 101, 101},
      {"a key of 20,000 parts", "<I N='" + path("a", 20000) + "'>1</I>", 1, 19999, 19999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string form = FormOf(c.items);
    const SZvCabFormMeasure read = ZvCabFormMeasureText(form);
    EXPECT_EQ(read.names, c.names);
    EXPECT_EQ(read.nesting, c.nesting);
    ReportCollector reports;
    bool damaged = false;
    std::string firstBad;
    ZvCabPtr cab(ZvCabReadFromBuffer(form.data(), form.size(), &damaged, &firstBad));
    ASSERT_TRUE(cab);
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front();
    EXPECT_EQ(damaged, c.refusedAt != 0);
    if (c.refusedAt != 0) {
      EXPECT_NE(firstBad.find("nest cabinets " + std::to_string(c.refusedAt) + " deep"), std::string::npos) << firstBad;
      continue;
    }
    SZvCabFormMeasure written;
    ZvCabToXMLString(cab.get(), &written);
    EXPECT_EQ(written.names, c.names);
    EXPECT_EQ(written.nesting, c.nesting);
  }
}

// The writer measures the form as it writes it, and the measure is the one
// the reader's walk takes of the written text: the names (keys and atom
// values, each once, private and working entries left out) and the deepest
// nesting. A commit refuses by the first; a start reads by the second.
TEST(CabinetXMLLimits, TheWritersMeasureIsTheReadersOfTheSameText) {
  struct Case {
    const char* what;
    std::function<void(SZvCab*)> fill;
    std::size_t names;
    int nesting;
  } cases[] = {
      {"empty", [](SZvCab*) {}, 0, 0},
      {"keys and an atom value",
       [](SZvCab* c) {
         ZvCabPutInt(c, "a", 1);
         ZvCabPutAtom(c, "b", ASAtomFromString("value"));
         ZvCabPutStringCopy(c, "s", "a string is no name");
       },
       4, 0},
      {"a null atom writes an empty text", [](SZvCab* c) { ZvCabPutAtom(c, "n", ASAtomNull); }, 2, 0},
      {"keys shared by sub-cabinets count once",
       [](SZvCab* c) {
         for (const char* key : {"0", "1", "2"}) {
           SZvCab* sub = ZvCabNewInner();
           ZvCabPutStringCopy(sub, "Name", key);
           ZvCabPutCab(c, key, sub);
         }
       },
       4, 1},
      {"working values and private cabinets are not written",
       [](SZvCab* c) {
         ZvCabPutInt(c, ".working", 1);
         SZvCab* hidden = ZvCabNewInner();
         ZvCabPutBool(hidden, "VELMNoExport", true);
         ZvCabPutInt(hidden, "secret", 1);
         ZvCabPutCab(c, "hidden", hidden);
         ZvCabPutInt(c, "shown", 1);
       },
       1, 0},
      {"nesting",
       [](SZvCab* c) {
         SZvCab* inner = ZvCabNewInner();
         ZvCabPutInt(inner, "leaf", 1);
         for (int level = 0; level < 4; ++level) {
           SZvCab* outer = ZvCabNewInner();
           ZvCabPutCab(outer, "d", inner);
           inner = outer;
         }
         ZvCabPutCab(c, "top", inner);
       },
       3, 5},
  };
  for (const Case& c : cases) {
    ZvCabPtr cab(ZvCabNewInner());
    c.fill(cab.get());
    SZvCabFormMeasure written;
    const std::string form = ZvCabToXMLString(cab.get(), &written);
    EXPECT_EQ(form, ZvCabToXMLString(cab.get())) << c.what;
    const SZvCabFormMeasure read = ZvCabFormMeasureText(form);
    EXPECT_TRUE(read.parsed) << c.what;
    EXPECT_EQ(written.names, c.names) << c.what;
    EXPECT_EQ(read.names, c.names) << c.what;
    EXPECT_EQ(written.nesting, c.nesting) << c.what;
    EXPECT_EQ(read.nesting, c.nesting) << c.what;
    EXPECT_EQ(written.bytes, form.size()) << c.what;
    EXPECT_EQ(read.bytes, form.size()) << c.what;
    EXPECT_TRUE(ZvCabFormOverLimits(written).empty()) << c.what;
  }
}
