// The history controller and the command history inside documents: a logged
// run seen from outside with qpdf (attachment, cabinet XML, provider, time),
// the stream without the attachment, runs that are not logged, appending,
// emptying, compression and lists that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/docinfo/FileAttachments.h"

namespace {

// Fixture for tests that run commands on one document and then read the history stored in it. The
// call log and the two modes are globals, so SetUp resets them before each test; otherwise a value
// set by an earlier test would decide whether and how a run is logged. The folder is named after
// the running test, which keeps files with the same name in different tests apart.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gXMLEmbedMode = 0;
    gPDFXMode = 0;
    folder_ = CommandsTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    doc_ = OpenPdf(MakePagesPdf(folder_ + "/ten.pdf", 10));
  }
  // Runs even when an ASSERT has left the test early, so a changed embed mode does not reach tests
  // outside this fixture.
  void TearDown() override { gXMLEmbedMode = 0; }

  // Takes ownership of params, so callers hand over release(); without params the command gets an
  // empty cabinet. The run always goes to doc_, which is why tests that need a second document
  // swap it into doc_ first. Only a result of exactly 1 counts as success.
  bool RunLogged(const char* key, SZvCab* params = nullptr) {
    ZvCabPtr owned(params ? params : ZvCabNewInner());
    return ExecuteVFCommandWithSource(nullptr, doc_.get(), ASAtomFromString(key), owned.get(), false, false, nullptr,
                                      nullptr, nullptr) == 1;
  }
  // Writes doc_ as it is now and returns the path, so that qpdf or a second OpenPdf looks at the
  // saved bytes and not at the open document.
  std::string Save(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    SavePdf(doc_.get(), path);
    return path;
  }
  // Reads the list afresh from doc_ on each call; the cabinet that comes back is owned here and
  // freed after the count.
  ASInt32 RecordCount() {
    ZvCabPtr list(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
    return ZvCabArrayCount(list.get());
  }

  std::string folder_;
  DocPtr doc_;
};

// Checks the same record three ways: by qpdf on the saved file, by parsing the extracted XML, and
// by opening the file again. A record that existed only in the open document would not pass.
TEST_F(HistoryTest, ALoggedRunIsAnAttachmentOfCabinetXML) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  // Both ends of the range belong to it: 2 to 3 is 3 - 2 + 1 = 2 pages, the PagesProcessed
  // expected below.
  ZvCabPutInt(params.get(), "Source:Range:From", 2);
  ZvCabPutInt(params.get(), "Source:Range:To", 3);
  ASSERT_TRUE(RunLogged("TestRecorder", params.release()));
  const std::string path = Save("logged.pdf");

  EXPECT_TRUE(QpdfCheck(path));
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --list-attachments '" + path + "'", &out), 0);
  EXPECT_NE(out.find("VELM.command.history"), std::string::npos) << out;
  ASSERT_EQ(RunCommand("qpdf --show-attachment=VELM.command.history '" + path + "'", &out), 0);
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the XML declaration.
  EXPECT_EQ(out.rfind("<?xml", 0), 0u) << out;
  EXPECT_NE(out.find("RIZOVUREZ"), std::string::npos);
  // Starts as true so that the check below passes only if the reader has cleared it.
  bool damaged = true;
  ZvCabPtr list(ZvCabReadFromBuffer(out.data(), out.size(), &damaged));
  ASSERT_TRUE(list);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(CmdItemCategoryOf(list.get()), kCmdCatHistoryList);
  SZvCab* record = ZvCabGetCabNumKey(list.get(), 0);
  ASSERT_NE(record, nullptr);
  // Records are numbered from 0, so an empty place 1 means that the single run left a single
  // record.
  EXPECT_EQ(ZvCabGetCabNumKey(list.get(), 1), nullptr);
  EXPECT_EQ(CmdItemCategoryOf(record), kCmdCatHistoryItem);
  EXPECT_STREQ(ZvCabGetString(record, "Provider:Code"), "VELM_VelmarFolidorPlus5");
  EXPECT_EQ(ZvCabGetAtom(record, "Command", ASAtomNull), ASAtomFromString("TestRecorder"));
  EXPECT_EQ(ZvCabGetInt(record, "Version", 0), 1);
  // The command was given "Source:Range:To" at the top level; the record keeps the parameters one
  // level down, under "Params".
  EXPECT_EQ(ZvCabGetInt(record, "Params:Source:Range:To", 0), 3);
  EXPECT_EQ(ZvCabGetInt(record, "Result:PagesProcessed", 0), 2);
  EXPECT_STREQ(ZvCabGetStringNumKey(ZvCabGetCab(record, "Desc"), 0), "Test command");
  const char* time = ZvCabGetString(record, "Instance:Time");
  ASSERT_NE(time, nullptr);
  // A PDF date without a time zone: "D:" and the 14 digits of YYYYMMDDHHMMSS make 16 characters.
  // Only the century is compared, since the clock is the real one here.
  EXPECT_EQ(std::string(time).size(), 16u);
  EXPECT_EQ(std::string(time).rfind("D:20", 0), 0u);
  // The attachment's description names the list.
  DocPtr again = OpenPdf(path);
  std::string description;
  EXPECT_TRUE(PDDocHasCommandList(again.get()));
  ZvCabPtr back(PDDocGetCommandListAsZvCab(again.get(), &description));
  EXPECT_EQ(description, "Commands run on this document");
}

// Switches the mode between runs on one document. The history has to move from the attachment to
// the bare stream and back without losing records, so each state is saved and looked at
// separately.
TEST_F(HistoryTest, WithTheEmbedSettingOffTheStreamStandsAlone) {
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  // The first run was stored with mode 0, as an attachment. With mode 1 the second run has to read
  // that list, add to it and drop the attachment entry.
  gXMLEmbedMode = 1;
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  const std::string path = Save("stream.pdf");
  EXPECT_TRUE(QpdfCheck(path));
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --list-attachments '" + path + "'", &out), 0);
  EXPECT_EQ(out.find("VELM.command.history"), std::string::npos) << out;
  ASSERT_EQ(RunCommand("qpdf --json '" + path + "'", &out), 0);
  // The list is no longer among the attachments, so its key is looked for in qpdf's dump of the
  // PDF objects instead.
  EXPECT_NE(out.find("\"/CommandHistory\""), std::string::npos);
  EXPECT_NE(out.find("\"/VELM_DocInfo\""), std::string::npos);
  DocPtr again = OpenPdf(path);
  // Filled beforehand, so that the empty result shows that the call overwrites the description
  // when the stream has none.
  std::string description = "x";
  ZvCabPtr list(PDDocGetCommandListAsZvCab(again.get(), &description));
  ASSERT_TRUE(list);
  EXPECT_EQ(description, "");
  ASSERT_NE(ZvCabGetCabNumKey(list.get(), 1), nullptr);  // both runs, the first from the attachment
  // Storing with the attachment again brings the entry back.
  gXMLEmbedMode = 0;
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  const std::string path2 = Save("again.pdf");
  ASSERT_EQ(RunCommand("qpdf --list-attachments '" + path2 + "'", &out), 0);
  EXPECT_NE(out.find("VELM.command.history"), std::string::npos);
  EXPECT_TRUE(QpdfCheck(path2));
}

// The unlogged runs come first and share one document. The order matters: once a list has been
// stored, PDDocHasCommandList stays true even after emptying, and the checks would no longer tell
// a logged run from an unlogged one.
TEST_F(HistoryTest, RunsThatAreNotLogged) {
  ASSERT_TRUE(RunLogged("TestIgnored"));
  EXPECT_FALSE(PDDocHasCommandList(doc_.get()));
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "Params:SuppressLog", true);
  // release() leaves params empty, hence the reset with a new cabinet before the next case.
  ASSERT_TRUE(RunLogged("TestRecorder", params.release()));
  EXPECT_FALSE(PDDocHasCommandList(doc_.get()));
  params.reset(ZvCabNewInner());
  // Makes the test command cancel in its "Start" call. The run then reports no success, and a
  // cancelled run leaves no record either.
  ZvCabPutStringCopy(params.get(), "Test:CancelIn", "Start");
  EXPECT_FALSE(RunLogged("TestRecorder", params.release()));
  EXPECT_FALSE(PDDocHasCommandList(doc_.get()));
  gXMLEmbedMode = 4;  // nothing is stored
  // The command itself still succeeds in this mode; only the storing is left out.
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  EXPECT_FALSE(PDDocHasCommandList(doc_.get()));
  gXMLEmbedMode = 0;
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  // Two logged runs give two records, which shows that none of the four runs before them was
  // recorded late.
  EXPECT_EQ(RecordCount(), 2);
  // The default of -1 tells a missing key from a stored 0. The token has to be back at 0 after
  // logged, suppressed and cancelled runs alike.
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), 0);
}

// Gives two documents different histories, appends one to the other, then empties the result.
TEST_F(HistoryTest, AppendingAndEmptyingLists) {
  DocPtr other = OpenPdf(MakePagesPdf(folder_ + "/other.pdf", 2));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(RunLogged("TestNoUndo"));
  // RunLogged works on doc_, so the second document takes its place for three runs; the swap after
  // the loop puts the first one back.
  std::swap(doc_, other);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunLogged("TestUndoable"));
  std::swap(doc_, other);
  // The first argument is the source and the second the receiver. The receiver's own records stay
  // in front: places 0 and 1 are its TestNoUndo runs, 2 to 4 the three TestUndoable runs from the
  // other document.
  PDDocAppendCommandList(other.get(), doc_.get(), false);
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
  ASSERT_TRUE(list);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ZvCabGetAtom(ZvCabGetCabNumKey(list.get(), i), "Command", ASAtomNull),
              ASAtomFromString(i < 2 ? "TestNoUndo" : "TestUndoable"))
        << i;
  EXPECT_EQ(ZvCabGetCabNumKey(list.get(), 5), nullptr);
  PDDocRemoveCommandList(doc_.get());
  // Emptying keeps the list in place with no records, so the document still counts as having one.
  EXPECT_TRUE(PDDocHasCommandList(doc_.get()));
  ZvCabPtr emptied(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
  ASSERT_TRUE(emptied) << "an emptied list is an empty list, not a damaged one";
  EXPECT_EQ(ZvCabArrayCount(emptied.get()), 0);
  EXPECT_TRUE(QpdfCheck(Save("emptied.pdf")));
}

// An emptied history (the empty text that emptying writes, or blanks) is an
// empty list: the next command on the document succeeds and records itself,
// and nothing is set aside as unreadable or reported.
TEST_F(HistoryTest, AnEmptiedHistoryTakesTheNextCommand) {
  for (const std::string& text : {std::string(), std::string(" \n\t \r\n")}) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    // Gives the document a record first, so that there is something to empty and a count of 1
    // below proves that the old record is gone.
    ASSERT_TRUE(RunLogged("TestNoUndo"));
    if (text.empty()) PDDocRemoveCommandList(doc_.get());
    else PDDocStoreCommandListFromXML(doc_.get(), text.data(), text.size(), "blank", false);
    {
      // The block limits the collector to this one run. The front() below is evaluated only when
      // the check fails, so it never touches an empty vector.
      CollectMessages messages;
      ASSERT_TRUE(RunLogged("TestNoUndo"));
      EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    }
    EXPECT_EQ(RecordCount(), 1);
    CosObj info = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc_.get())), ASAtomFromString("VELM_DocInfo"));
    EXPECT_FALSE(CosDictKnown(info, ASAtomFromString("CommandHistoryUnreadable")));
    // Leaves an emptied list behind, so the first run of the next pass also starts from one.
    PDDocRemoveCommandList(doc_.get());
  }
  // A list file that is empty or blank holds an empty list too.
  for (const char* text : {"", "  \n"}) {
    // Both passes write the same path, and opening the stream truncates it. The braces around the
    // stream close it, and so flush it, before the file is read.
    const std::string path = folder_ + "/blank.xml";
    { std::ofstream(path) << text; }
    ZvCabPtr list = Utf8FileNameGetCommandListAsZvCab(path.c_str());
    ASSERT_TRUE(list) << "\"" << text << "\"";
    EXPECT_EQ(ZvCabArrayCount(list.get()), 0);
  }
}

// Compression is asked for each time, but 30 bytes is the longest text left plain: 20 and 30 get
// no Filter, 31 and 4000 do. The texts are not XML, so this also shows that storing and reading
// back as text does not parse them.
TEST_F(HistoryTest, ShortTextsStayUncompressed) {
  for (std::size_t length : {std::size_t(20), std::size_t(30), std::size_t(31), std::size_t(4000)}) {
    const std::string text(length, 'x');
    PDDocStoreCommandListFromXML(doc_.get(), text.data(), text.size(), "", true);
    CosObj stream = PDDocGetCommandListHistoryObj(doc_.get(), nullptr);
    ASSERT_EQ(CosObjGetType(stream), CosStream);
    // The Filter key in the stream's dictionary shows whether the stored bytes are encoded; the
    // text read back is the same either way.
    const bool flate = CosDictKnown(CosStreamDict(stream), ASAtomFromString("Filter"));
    EXPECT_EQ(flate, length > 30) << length;
    std::string back;
    ASSERT_TRUE(PDDocGetCommandListAsXML(doc_.get(), &back, nullptr));
    EXPECT_EQ(back, text);
  }
}

// An unreadable history must not block the command. The run succeeds, starts a new list and moves
// the old text to a key of its own, from where it can still be recovered.
TEST_F(HistoryTest, AListThatCannotBeReadIsKeptBeside) {
  const std::string junk = "this is not a command list at all";
  PDDocStoreCommandListFromXML(doc_.get(), junk.data(), junk.size(), "old", false);
  {
    CollectMessages messages;
    ASSERT_TRUE(RunLogged("TestNoUndo"));
    // An ASSERT, because the second half relies on this report having been made: only then does
    // silence there mean that it is not repeated.
    ASSERT_EQ(messages.Texts().size(), 1u);
  }
  // The new list holds just this run; nothing from the junk is counted.
  EXPECT_EQ(RecordCount(), 1);
  CosObj info = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc_.get())), ASAtomFromString("VELM_DocInfo"));
  CosObj kept = CosDictGet(info, ASAtomFromString("CommandHistoryUnreadable"));
  std::string text;
  ASSERT_TRUE(ReadStreamDecoded(kept, 1000, &text));
  EXPECT_EQ(text, junk);
  // Damaged again in the same run: kept beside once more, told only once.
  PDDocStoreCommandListFromXML(doc_.get(), junk.data(), junk.size(), "old", false);
  {
    CollectMessages messages;
    ASSERT_TRUE(RunLogged("TestNoUndo"));
    EXPECT_TRUE(messages.Texts().empty());
  }
  EXPECT_EQ(RecordCount(), 1);
  // The second text gets a numbered key, so it does not replace the one kept first.
  EXPECT_TRUE(CosDictKnown(info, ASAtomFromString("CommandHistoryUnreadable2")));
  EXPECT_TRUE(QpdfCheck(Save("kept.pdf")));
}

// A history past the limits of a stored form (a key path that nests far
// deeper than a form may, more names than one file may add, each part of a
// key path one) is refused before anything is made and kept beside as a
// damaged one is, the report naming the limit it passes; the command records
// itself in a new history, and the next document's command works.
TEST_F(HistoryTest, AHistoryPastTheLimitsOfAStoredFormIsKeptBesideNamingThem) {
  const std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"") +
                           kZvCabXMLNamespace + "\">\n<ITEMS>\n";
  const std::string tail = "</ITEMS>\n</RIZOVUREZ>\n";
  // The key starts with one part and the loop adds 19,999 more, 20,000 in all. The last part names
  // the value and the others each nest a cabinet, which gives the 19999 in the expected message.
  auto deepKey = [&] {
    std::string key = "a";
    for (int part = 1; part < 20000; ++part) key += ":a";
    return head + "<I N='" + key + "'>1</I>\n" + tail;
  };
  // Numbers the parts by k * 10 + part so that none repeats: the first key is h0 to h9, the last
  // h69990 to h69999. That makes 7,000 * 10 = 70,000 different names while each key nests only ten
  // parts, so the names are the limit it meets.
  auto tenPartKeys = [&] {
    std::string items;
    for (int k = 0; k < 7000; ++k) {
      std::string key;
      for (int part = 0; part < 10; ++part) key += (part ? ":h" : "h") + std::to_string(k * 10 + part);
      items += "<I N='" + key + "'>1</I>\n";
    }
    return head + items + tail;
  };
  struct Case {
    const char* what;
    std::string history;
    std::string named;
  } const cases[] = {
      {"a key of 20,000 parts", deepKey(), "which would nest cabinets 19999 deep"},
      {"7,000 keys of ten parts", tenPartKeys(), "The file would add 70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new document, swapped into doc_ for RunLogged. The swap back further down
    // returns the fixture's document, which serves as the next one.
    DocPtr doc = OpenPdf(MakePagesPdf(folder_ + "/limits.pdf", 3));
    std::swap(doc_, doc);
    PDDocStoreCommandListFromXML(doc_.get(), c.history.data(), c.history.size(), "old", false);
    {
      CollectMessages messages;
      ASSERT_TRUE(RunLogged("TestNoUndo"));
      std::string said;
      for (const std::string& text : messages.Texts()) said += text + "\n";
      EXPECT_NE(said.find(c.named), std::string::npos) << said;
    }
    EXPECT_EQ(RecordCount(), 1);
    CosObj info = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc_.get())), ASAtomFromString("VELM_DocInfo"));
    std::string kept;
    // The size passed is above the longer history: an item has at most 83 bytes, so 7,000 of them
    // stay below 581,000 bytes, and 1 << 20 is 1,048,576.
    ASSERT_TRUE(ReadStreamDecoded(CosDictGet(info, ASAtomFromString("CommandHistoryUnreadable")), 1 << 20, &kept));
    EXPECT_EQ(kept, c.history);
    // h0 is the first name the ten-part keys would add. The lookup does not create the atom,
    // whereas ASAtomFromString would and so would spoil the check.
    EXPECT_FALSE(ASAtomExistsForString("h0")) << "a refused history costs no names";
    std::swap(doc_, doc);
    CollectMessages messages;
    ASSERT_TRUE(RunLogged("TestNoUndo"));
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
}

TEST_F(HistoryTest, XMLAndPDFFilesGiveTheirLists) {
  ASSERT_TRUE(RunLogged("TestNoUndo"));
  const std::string pdf = Save("withlist.pdf");
  std::string text;
  bool isPDF = false;
  // Passing isPDF asks about the kind of file: a PDF is then reported through the flag and no list
  // is returned. With nullptr, as in the next call, the list is taken out of the PDF.
  EXPECT_FALSE(Utf8FileNameGetCommandListAsXML(pdf.c_str(), &text, &isPDF));
  EXPECT_TRUE(isPDF);
  ASSERT_TRUE(Utf8FileNameGetCommandListAsXML(pdf.c_str(), &text, nullptr));
  EXPECT_NE(text.find("HistoryItem_V1"), std::string::npos);
  const std::string xml = folder_ + "/list.xml";
  { std::ofstream(xml) << text; }
  std::string again;
  // Still true from the PDF above, so it is cleared before the XML file is tried.
  isPDF = false;
  ASSERT_TRUE(Utf8FileNameGetCommandListAsXML(xml.c_str(), &again, &isPDF));
  EXPECT_FALSE(isPDF);
  EXPECT_EQ(again, text);

  // A FIFO or a device is refused at once: never waited on, never read
  // without end.
  const std::string fifo = folder_ + "/list.fifo";
  // Opening a FIFO for reading normally waits for a writer, and this one has none; /dev/zero has
  // no end. Either would hang a reader that does not look at the file type first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", folder_ + "/zero.xml");
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : {fifo, folder_ + "/zero.xml"}) {
    isPDF = false;
    EXPECT_FALSE(Utf8FileNameGetCommandListAsXML(path.c_str(), &again, &isPDF)) << path;
    EXPECT_EQ(Utf8FileNameGetCommandListAsZvCab(path.c_str()), nullptr) << path;
  }
  // Covers four calls, two for each path. The bound is generous because a refusal needs no reading
  // at all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
