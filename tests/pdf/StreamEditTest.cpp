// The content-stream editors on fixture PDFs, the contents streamer and the
// temporary stream file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/mfutil/MfContentsStreamer.h"
#include "core/mfutil/MfFiles.h"
#include "pdf/PdfAtoms.h"
#include "pdf/StreamEdit.h"

namespace {

// Collects a stream's bytes until a read delivers nothing. A short read does not end the loop:
// with the 7-byte block, "q 1 0 0" fills one read exactly and the line feed after it comes with
// the next.
std::string ReadAll(ASStm stm) {
  std::string all;
  char block[7];  // small reads cross stream boundaries
  for (;;) {
    const ASTArraySize got = ASStmRead(block, 1, sizeof block, stm);
    if (got == 0) break;
    all.append(block, got);
  }
  return all;
}

// Gives a page's content as one string by handing its Contents entry to the streamer. The tests
// compare pages through it, so joining, decoding and the size limit all apply to what it returns.
std::string PageContentsViaStreamer(PDPage page) {
  InitGlobalAtomTable();
  ContentsStreamerPtr streamer(NewContentsStreamer());
  ASStm stm = ContentsStreamerMakeStm(streamer.get(), CosDictGet(PDPageGetCosObj(page), atom.Contents));
  // Closes the stream on every way out, including when ReadAll throws as the limit test expects.
  // Being declared after the streamer, it is destroyed first, so the stream is closed while its
  // streamer still exists.
  struct Close {
    ASStm stm;
    ~Close() { ASStmClose(stm); }
  } close{stm};
  return ReadAll(stm);
}

// What Record saw: entry i of both vectors belongs to the same statement, in the order of the
// calls.
struct Recorded {
  std::vector<std::string> statements;
  std::vector<EPDFVerb> verbs;
};

// Edit callback that notes each statement and returns false, which tells the editor that nothing
// changed. Its data argument must point to a Recorded.
ASBool Record(void* data, PDPage, char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb) {
  auto* r = static_cast<Recorded*>(data);
  // The buffer must hold at least twice the statement, which leaves a callback room to lengthen it
  // in place: a statement of 40 bytes needs a capacity of 80 or more.
  EXPECT_GE(capacity, 2 * *length);
  // Copied by length, not as a C string, since inline image data may hold zero bytes.
  r->statements.emplace_back(buffer, *length);
  r->verbs.push_back(verb);
  EXPECT_EQ(ClassifyPDFVerb(opText), verb);
  // The operator stands in the buffer, last: the operands are the bytes
  // before it, so callbacks read them with opText as the end.
  EXPECT_TRUE(opText >= buffer && opText + std::strlen(opText) == buffer + *length)
      << "the operator text is not the statement's last token in the buffer";
  return false;
}

// Drops every statement from BT to ET.
ASBool DropText(void* data, PDPage, char*, ASInt32* length, ASInt32, char* opText) {
  // The flag lives with the caller because it has to last from one statement's call to the next.
  // It must start as false for each run.
  bool* inText = static_cast<bool*>(data);
  const std::string op = opText;
  if (op == "BT") *inText = true;
  // Read after BT sets the flag and before ET clears it, so both operators go along with the text
  // between them. For "BT (x) Tj ET 0 g" the first three statements are dropped and " 0 g" stays.
  const bool drop = *inText;
  if (op == "ET") *inText = false;
  // Returning true with length 0 replaces the statement by nothing; returning true alone would
  // report a change but leave the length as it was.
  if (drop) *length = 0;
  return drop;
}

// Writes "/Mark BMC " before every Tj, as its own piece, then the statement.
ASBool MarkTj(void*, PDPage, char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb) {
  // Holds the statement between the two calls made for it, as the first call overwrites the
  // buffer. Being static, it is shared by all runs, so two edits with this callback must not
  // overlap.
  static std::string saved;
  if (verb != kVerb_Tj) return false;
  // A length of zero or more marks the first call for a statement. Setting it negative asks for
  // that many bytes to be written and for another call, which arrives here with a negative length
  // and takes the other branch. The prefix has 11 bytes, so the first call leaves -11.
  if (*length >= 0) {
    saved.assign(buffer, *length);
    const std::string prefix = "\n/Mark BMC ";
    std::memcpy(buffer, prefix.data(), prefix.size());
    *length = -static_cast<ASInt32>(prefix.size());
  } else {
    // Checks the room before copying: the saved bytes, the four of " EMC" and one to spare. For "
    // (a) Tj" that is 7 + 5 = 12, and the positive length set below is 11, which ends the pieces.
    EXPECT_LE(saved.size() + 5, static_cast<std::size_t>(capacity));
    std::memcpy(buffer, saved.data(), saved.size());
    std::memcpy(buffer + saved.size(), " EMC", 4);
    *length = static_cast<ASInt32>(saved.size() + 4);
  }
  return true;
}

// Claims a change without touching the buffer, to provoke the error of read-only editors.
ASBool ReportChange(void*, PDPage, char*, ASInt32*, ASInt32, char*, EPDFVerb) { return true; }

class StreamEditTest : public ::testing::Test {
 protected:
  // The tests use members of atom as dictionary keys, so the table has to be filled before any of
  // them runs.
  void SetUp() override { InitGlobalAtomTable(); }
};

TEST_F(StreamEditTest, ContentsStreamerJoinsArraysWithLineFeeds) {
  const std::string folder = TestFolder("streamer");
  // Each page lists its content pieces. The "flate:" mark is no part of the content: that piece
  // reads back as "1 0 0 cm".
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {
                                             {"<< /MediaBox [0 0 612 792] >>", {"q 1 0 0", "flate:1 0 0 cm", "Q"}},
                                             {"<< /MediaBox [0 0 612 792] >>", {"0 g"}},
                                             {"<< /MediaBox [0 0 612 792] >>", {}},
                                         });
  DocPtr doc = OpenPdf(path);
  PagePtr first(PDDocAcquirePage(doc.get(), 0));
  EXPECT_EQ(PageContentsViaStreamer(first.get()), "q 1 0 0\n1 0 0 cm\nQ");
  PagePtr second(PDDocAcquirePage(doc.get(), 1));
  EXPECT_EQ(PageContentsViaStreamer(second.get()), "0 g");
  PagePtr third(PDDocAcquirePage(doc.get(), 2));
  // A page given no pieces reads as empty text and raises no error.
  EXPECT_EQ(PageContentsViaStreamer(third.get()), "");
  // An array element that is not a stream is skipped without a line feed.
  const CosObj contents = CosDictGet(PDPageGetCosObj(first.get()), atom.Contents);
  // Index 1 puts the number between the first two streams, where a stray line feed would show up
  // as "q 1 0 0\n\n1 0 0 cm".
  CosArrayInsert(contents, 1, CosNewInteger(PDDocGetCosDoc(doc.get()), false, 5));
  EXPECT_EQ(PageContentsViaStreamer(first.get()), "q 1 0 0\n1 0 0 cm\nQ");
}

TEST_F(StreamEditTest, ContentsBeyondTheLimitAreRefusedWhileRead) {
  // The limit counts a page's content as a whole: three streams of 40 bytes
  // and their two line feeds are 122 bytes.
  const std::string forty(40, ' ');
  const std::string folder = TestFolder("streamer_limit");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf", {
                              {"<< /MediaBox [0 0 612 792] >>", {forty, "flate:" + forty, forty}},
                              {"<< /MediaBox [0 0 612 792] >>", {"flate:" + forty + forty + forty + "  "}},
                          });
  DocPtr doc = OpenPdf(path);
  struct Case {
    ASUns64 limit;
    // The limit itself is still allowed: 122 bytes pass at 122 and fail at 121. The second page
    // holds the same 122 bytes in a single stream, 3 * 40 + 2 blanks, so both the sum over streams
    // and the size of one decoded stream are tested.
    bool refused;
  } cases[] = {{122, false}, {121, true}, {1, true}};
  for (int index = 0; index < 2; ++index) {
    PagePtr page(PDDocAcquirePage(doc.get(), index));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(index) + " " + std::to_string(c.limit));
      // This setting outlives the call and the test, hence the reset to the default by 0 after the
      // loops.
      SetContentStreamLimit(c.limit);
      if (c.refused) {
        try {
          PageContentsViaStreamer(page.get());
          ADD_FAILURE() << "no error";
        } catch (const HostException& e) {
          EXPECT_EQ(e.code(), ContentErrorStreamTooLarge());
        }
      } else {
        EXPECT_EQ(PageContentsViaStreamer(page.get()).size(), 122u);
      }
    }
  }
  SetContentStreamLimit(0);
  EXPECT_EQ(ContentStreamLimit(), kDefaultContentStreamLimit);
}

TEST_F(StreamEditTest, ReadOnlyEditorSeesEveryStatementAcrossStreams) {
  const std::string folder = TestFolder("readonly");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf",
      {
          {"<< /MediaBox [0 0 612 792] >>",
           {"q 1 0 0 1 72", "72 cm BT /F1 12 Tf (Hi) Tj ET", "BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI Q\n"}},
      });
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  // Taken before the run, to compare with the page's entry afterwards.
  const CosObj before = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  // A read-only editor has nothing to write, so it gets no temporary file.
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(true));
  EXPECT_EQ(editor->tempFile, nullptr);
  Recorded r;
  EXPECT_FALSE(PageStreamEdit(editor.get(), page.get(), nullptr, &Record, &r));
  // Eight operators from three streams: the image counts once, as EI, and the line feed after Q
  // has no operator, so no call is made for it.
  const std::vector<EPDFVerb> expected = {kVerb_q, kVerb_cm, kVerb_BT, kVerb_Tf, kVerb_Tj, kVerb_ET, kVerb_EI, kVerb_Q};
  EXPECT_EQ(r.verbs, expected);
  ASSERT_EQ(r.statements.size(), expected.size());
  EXPECT_EQ(r.statements[1], " 1 0 0 1 72\n72 cm") << "a statement split across two streams is seen whole";
  // The leading line feed is the one put between the second and third streams; bytes before an
  // operator belong to its statement.
  EXPECT_EQ(r.statements[6], "\nBI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI");
  EXPECT_TRUE(CosObjEqual(before, CosDictGet(PDPageGetCosObj(page.get()), atom.Contents)));

  // A read-only editor refuses a change.
  try {
    // The same editor is used again after a complete run. The callback reports a change at its
    // first call, which is enough for the refusal.
    PageStreamEdit(editor.get(), page.get(), nullptr, &ReportChange, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const HostException& e) {
    char text[100];
    ASGetErrorString(e.code(), text, sizeof text);
    EXPECT_STREQ(text, "Internal error - attempt to edit read-only stream");
  }
}

TEST_F(StreamEditTest, UnchangedRunLeavesThePageAlone) {
  const std::string folder = TestFolder("unchanged");
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g 0 0 10 10 re f"}}});
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  const CosObj before = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  // This editor may write, unlike the one in the test before, so the page stays as it was only
  // because no callback returned true.
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(false));
  Recorded r;
  EXPECT_FALSE(PageStreamEdit(editor.get(), page.get(), nullptr, &Record, &r));
  EXPECT_TRUE(CosObjEqual(before, CosDictGet(PDPageGetCosObj(page.get()), atom.Contents)));
}

TEST_F(StreamEditTest, DroppingTextObjectsLeavesNoText) {
  const std::string folder = TestFolder("droptext");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf", {
                              {"<< /MediaBox [0 0 612 792] >>",
                               {"BT /F1 24 Tf 72 700 Td (First words) Tj ET 0 0 1 rg 100 100 200 80 re f",
                                "BT /F1 24 Tf 72 600 Td (More words) Tj ET\n% trailing comment"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"BT /F1 24 Tf 72 700 Td (Second page) Tj ET"}},
                          });
  // Makes sure the text can be found before the edit; otherwise the empty result at the end would
  // prove nothing.
  ASSERT_NE(PdfText(path).find("First words"), std::string::npos);
  DocPtr doc = OpenPdf(path);
  StreamEditInfoPtr editor(NewStreamEditInfo(false));
  for (ASInt32 i = 0; i < 2; ++i) {  // one editor serves several runs
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    // Starts afresh for each page, though the editor is carried over.
    bool inText = false;
    EXPECT_TRUE(StreamEdit(editor.get(), page.get(), &DropText, &inText));
    const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    // A changed page gets an array holding one new stream without a filter, even where it had two
    // streams before.
    ASSERT_EQ(CosObjGetType(contents), CosArray);
    ASSERT_EQ(CosArrayLength(contents), 1u);
    const CosObj stream = CosArrayGet(contents, 0);
    EXPECT_FALSE(CosDictKnown(CosStreamDict(stream), atom.Filter));
  }
  PagePtr first(PDDocAcquirePage(doc.get(), 0));
  // The blank before "0 0 1 rg" belongs to that statement and stays. The line feed between the
  // streams goes with the second BT, and the trailing comment, having no operator, is not written
  // back.
  EXPECT_EQ(PageContentsViaStreamer(first.get()), " 0 0 1 rg 100 100 200 80 re f");
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  std::string text = PdfText(out);
  // Blanks, line ends and form feeds may remain for empty pages, so they are removed before
  // comparing with the empty string.
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\f'; }),
             text.end());
  EXPECT_EQ(text, "");
}

TEST_F(StreamEditTest, NegativeLengthWritesPiecesInOrder) {
  const std::string folder = TestFolder("pieces");
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"BT /F1 12 Tf 72 700 Td (a) Tj ET"}}});
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(false));
  EXPECT_TRUE(PageStreamEdit(editor.get(), page.get(), nullptr, &MarkTj, nullptr));
  // Two blanks follow BMC: one ends the prefix, the other begins the saved statement " (a) Tj".
  EXPECT_EQ(PageContentsViaStreamer(page.get()), "BT /F1 12 Tf 72 700 Td\n/Mark BMC  (a) Tj EMC ET");
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PdfText(out).find("a"), std::string::npos);
}

TEST_F(StreamEditTest, EditingAFilteredFormGivesAnUnfilteredCopy) {
  const std::string folder = TestFolder("form");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"q /Fm0 Do Q"}}});
  DocPtr doc = OpenPdf(path);
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const CosObj dict = CosNewDict(cos, false, 8);
  CosDictPut(dict, atom.Type, CosNewName(cos, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
  CosDictPut(dict, atom.BBox, CosNewArray(cos, false, 0));
  CosDictPut(dict, atom.Matrix, CosNewArray(cos, false, 0));
  CosDictPut(dict, atom.Resources, CosNewDict(cos, false, 1));
  // Names a filter so that the edit has to decode the form's data first and then leave Filter out
  // of the new dictionary.
  CosDictPut(dict, atom.Filter, CosNewName(cos, false, atom.FlateDecode));
  const std::string text = "BT /F1 12 Tf (x) Tj ET 0 g";
  ASStm data = ASMemStmRdOpen(text.data(), text.size());
  const CosObj form = CosNewStream(cos, true, data, 0, false, dict, CosNewNull(), static_cast<ASInt32>(text.size()));
  ASStmClose(data);
  ASSERT_TRUE(CosDictKnown(CosStreamDict(form), atom.Filter));
  // The editor replaces the object through this pointer, so a second variable keeps the original
  // form for comparison.
  CosObj handle = form;
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(false));
  bool inText = false;
  // Fits DropText, which takes no verb, to the callback type with one. It captures nothing, so it
  // converts to a plain function pointer.
  auto drop = [](void* d, PDPage p, char* b, ASInt32* l, ASInt32 c, char* o, EPDFVerb) {
    return DropText(d, p, b, l, c, o);
  };
  EXPECT_TRUE(PageStreamEdit(editor.get(), nullptr, &handle, drop, &inText));
  EXPECT_FALSE(CosObjEqual(handle, form));
  const CosObj newDict = CosStreamDict(handle);
  for (ASAtom kept : {atom.Type, atom.Subtype, atom.BBox, atom.Matrix, atom.Resources})
    EXPECT_TRUE(CosDictKnown(newDict, kept)) << ASAtomGetString(kept);
  EXPECT_FALSE(CosDictKnown(newDict, atom.Filter));
  EXPECT_FALSE(CosDictKnown(newDict, atom.DecodeParms));
  // Opened raw to see the bytes as stored: reading " 0 g" here shows that they really are
  // unfiltered.
  ASStm stm = CosStreamOpenStm(handle, cosOpenRaw);
  EXPECT_EQ(ReadAll(stm), " 0 g");
  ASStmClose(stm);
  // Neither a page nor a form: nothing happens.
  EXPECT_FALSE(PageStreamEdit(editor.get(), nullptr, nullptr, drop, &inText));
}

TEST(StreamEditBytes, EditsBytesInMemory) {
  std::string out;
  EXPECT_TRUE(EditContentBytes("q BT (a) Tj ET Q\n% end", &MarkTj, nullptr, false, &out));
  // Like the page editors, the version in memory leaves out the trailing text "\n% end" when it
  // writes a changed result.
  EXPECT_EQ(out, "q BT\n/Mark BMC  (a) Tj EMC ET Q");
  Recorded r;
  // A read-only run yields no output, so the result pointer may be null.
  EXPECT_FALSE(EditContentBytes("q Q", &Record, &r, true, nullptr));
  EXPECT_EQ(r.verbs.size(), 2u);
  EXPECT_THROW(EditContentBytes("q Q", &ReportChange, nullptr, true, nullptr), HostException);
}

TEST(TempFile, SectionsAndChecks) {
  GenFileInfoPtr temp(NewTempFile());
  StartTempStream(temp.get());
  ASFileWriteWithException(TempStreamGetASFile(temp.get()), "hello", 5);
  EndTempStream(temp.get());
  EXPECT_EQ(TempStreamStartPos(temp.get()), 0);
  EXPECT_EQ(TempStreamLength(temp.get()), 5);
  StartTempStream(temp.get());
  ASFileWriteWithException(TempStreamGetASFile(temp.get()), "abc", 3);
  // Start and length describe the latest section: the 3 bytes of "abc" begin at 5, right behind
  // "hello".
  EndTempStream(temp.get());
  EXPECT_EQ(TempStreamStartPos(temp.get()), 5);
  EXPECT_EQ(TempStreamLength(temp.get()), 3);
  EXPECT_EQ(TempStreamReset2(temp.get()), TempStreamGetASFile(temp.get())) << "small files are kept";
  // Not made by NewTempFile, so starting a section on it has to throw.
  SGenFileInfo bad;
  EXPECT_THROW(StartTempStream(&bad), HostException);
  // Closing through a pointer to a null stream must be harmless; closing a real one also sets the
  // caller's variable to null, so a second close does nothing.
  ASStm none = nullptr;
  SafeASStmClose(&none);
  ASStm mem = ASMemStmRdOpen("x", 1);
  SafeASStmClose(&mem);
  EXPECT_EQ(mem, nullptr);
}

}  // namespace
