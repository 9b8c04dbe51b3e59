// Helpers of the page-order tests.
#include "PageOrderTestSupport.h"

#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>

#include "core/messages/MessageOutput.h"
#include "engine/ImposePrefs.h"
#include "dialogs/status/StatusBox.h"

// Builds PDFs whose pages draw their own number and reads numbers, turns, labels and link targets
// back, so a test can tell which page ended up where. The drawn number stands for the page's
// identity: destinations are followed to a page object first and then reported as the number that
// page shows. The message and Escape helpers work through process-wide hooks backed by variables
// in this file; their constructors put the hooks in and their destructors take them out, so only
// one object of each kind may be alive at a time. The fixture ties this together for tests run
// under both settings of page duplication.
std::string MakeNumberedPdf(const std::string& path, int count, const std::vector<int>& rotations, int first) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    page.dict = "<< /MediaBox [0 0 300 400]";
    // The list may be shorter than the document: with {90} and three pages only page 1 gets a
    // /Rotate entry, the others carry none.
    if (static_cast<std::size_t>(i) <= rotations.size()) page.dict += " /Rotate " + std::to_string(rotations[i - 1]);
    page.dict += " >>";
    // NumberIn searches for this exact wording, so the two must change together. With first = 5
    // the second page draws "Page 6" (5 + 2 - 1).
    page.contents = {"BT /F1 24 Tf 60 200 Td (Page " + std::to_string(first + i - 1) + ") Tj ET"};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages);
}

namespace {
// Takes the first "Page " in the text, skips its five characters and lets atoi stop at the first
// non-digit. So "(Page 12) Tj" and the plain extracted text "Page 12" both give 12.
int NumberIn(const std::string& text) {
  const auto at = text.find("Page ");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 5);
}
}  // namespace

std::vector<int> PageNumbersOf(PDDoc doc) {
  std::vector<int> numbers;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) numbers.push_back(NumberIn(PageContents(doc, i)));
  return numbers;
}

namespace {

ASAtom A(const char* name) { return ASAtomFromString(name); }

CosObj PageObject(PDDoc doc, ASInt32 index) {
  // PagePtr gives the acquired page back on return; the Cos object belongs to the document and
  // stays usable.
  PagePtr page(PDDocAcquirePage(doc, index));
  return PDPageGetCosObj(page.get());
}

// [page /Fit]
CosObj DestTo(PDDoc doc, ASInt32 index) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  CosObj dest = CosNewArray(cos, false, 2);
  CosArrayPut(dest, 0, PageObject(doc, index));
  CosArrayPut(dest, 1, CosNewName(cos, false, A("Fit")));
  return dest;
}

// The number of the page a destination array names, -1 when that is none of the document's pages.
int NumberOfDest(PDDoc doc, CosObj dest) {
  // A destination can also be a dictionary that holds the array under D; both shapes end up as the
  // array here.
  if (CosObjGetType(dest) == CosDict) dest = CosDictGet(dest, A("D"));
  if (CosObjGetType(dest) != CosArray) return -1;
  const CosObj target = CosArrayGet(dest, 0);
  const std::vector<int> numbers = PageNumbersOf(doc);
  // Pages are matched by object, not by drawn number. A copy showing the same number therefore
  // does not count as the target, and a destination still naming a removed original gives -1.
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i)
    if (CosObjEqual(PageObject(doc, i), target)) return numbers[static_cast<std::size_t>(i)];
  return -1;
}

}  // namespace

void AddDestinations(PDDoc doc, ASInt32 linkOn, ASInt32 linkTo, ASInt32 actionTo, ASInt32 outlineTo, ASInt32 namedTo) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  CosObj annots = CosNewArray(cos, false, 2);
  // Link 0 holds a plain Dest and link 1 a go-to action. DestinationNumbers reads them by these
  // positions.
  for (int k = 0; k < 2; ++k) {
    CosObj link = CosNewDict(cos, true, 4);
    CosDictPut(link, A("Subtype"), CosNewName(cos, false, A("Link")));
    if (k == 0) {
      CosDictPut(link, A("Dest"), DestTo(doc, linkTo));
    } else {
      CosObj action = CosNewDict(cos, false, 2);
      CosDictPut(action, A("S"), CosNewName(cos, false, A("GoTo")));
      CosDictPut(action, A("D"), DestTo(doc, actionTo));
      CosDictPut(link, A("A"), action);
    }
    CosArrayPut(annots, static_cast<ASTArraySize>(k), link);
  }
  // Replaces whatever annotations the page had, as the entries put in the catalogue below replace
  // its Outlines and Dests.
  CosDictPut(PageObject(doc, linkOn), A("Annots"), annots);
  const CosObj root = CosDocGetRoot(cos);
  CosObj outlines = CosNewDict(cos, true, 3);
  CosObj item = CosNewDict(cos, true, 3);
  CosDictPut(item, A("Dest"), DestTo(doc, outlineTo));
  // The item and the outline root point at each other, which works only because both are indirect
  // objects.
  CosDictPut(item, A("Parent"), outlines);
  CosDictPut(outlines, A("First"), item);
  CosDictPut(outlines, A("Last"), item);
  CosDictPut(root, A("Outlines"), outlines);
  CosObj dests = CosNewDict(cos, true, 1);
  CosDictPut(dests, A("Here"), DestTo(doc, namedTo));
  CosDictPut(root, A("Dests"), dests);
}

void AddChapterLabels(PDDoc doc) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  CosObj nums = CosNewArray(cos, false, 4);
  const char* styles[] = {"r", "D"};
  for (int k = 0; k < 2; ++k) {
    CosObj range = CosNewDict(cos, false, 1);
    CosDictPut(range, A("S"), CosNewName(cos, false, A(styles[k])));
    // A number tree lists key and value in turn, keys ascending: 0 with roman style, then 2 with
    // decimal. Neither range has a start value, so each counts from 1.
    CosArrayInsert(nums, CosArrayLength(nums), CosNewInteger(cos, false, 2 * k));
    CosArrayInsert(nums, CosArrayLength(nums), range);
  }
  CosObj tree = CosNewDict(cos, true, 1);
  CosDictPut(tree, A("Nums"), nums);
  CosDictPut(CosDocGetRoot(cos), A("PageLabels"), tree);
}

std::string PageLabelsAfterSave(PDDoc doc, const std::string& path) {
  SavePdf(doc, path);
  QPDF q;
  q.processFile(path.c_str());
  QPDFPageLabelDocumentHelper labels(q);
  if (!labels.hasPageLabels()) return "-";
  // Subtracts the largest fitting value again and again: 14 gives "x", leaving 4, which gives
  // "iv". The table stops at ten, which is enough up to 39.
  const auto roman = [](long long n) {
    static const std::pair<int, const char*> digits[] = {{10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& [value, text] : digits)
      for (; n >= value; n -= value) out += text;
    return out;
  };
  std::string out;
  const auto count = static_cast<long long>(q.getAllPages().size());
  for (long long i = 0; i < count; ++i) {
    QPDFObjectHandle label = labels.getLabelForPage(i);
    // The helper adjusts /St to the page asked for, so no offset within the range is added here; a
    // missing /St means 1.
    const long long n = label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1;
    const std::string style = label.getKey("/S").isName() ? label.getKey("/S").getName() : "";
    // A style other than roman or decimal adds no text but keeps its separating blank. Four pages
    // labelled by AddChapterLabels give "i ii 1 2".
    out += (i == 0 ? "" : " ") + (style == "/r" ? roman(n) : style == "/D" ? std::to_string(n) : std::string());
  }
  return out;
}

std::vector<int> DestinationNumbers(PDDoc doc) {
  std::vector<int> numbers;
  // The page with the links may have moved, so the search takes the first page that has an Annots
  // array.
  CosObj links = CosNewNull();
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc) && CosObjGetType(links) != CosArray; ++i)
    links = CosDictGet(PageObject(doc, i), A("Annots"));
  // Without both links the answer is empty, which differs from four entries of -1.
  if (CosObjGetType(links) != CosArray || CosArrayLength(links) < 2) return numbers;
  numbers.push_back(NumberOfDest(doc, CosDictGet(CosArrayGet(links, 0), A("Dest"))));
  numbers.push_back(NumberOfDest(doc, CosDictGet(CosDictGet(CosArrayGet(links, 1), A("A")), A("D"))));
  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  numbers.push_back(NumberOfDest(doc, CosDictGet(CosDictGet(CosDictGet(root, A("Outlines")), A("First")), A("Dest"))));
  numbers.push_back(NumberOfDest(doc, CosDictGet(CosDictGet(root, A("Dests")), A("Here"))));
  return numbers;
}

std::vector<int> RotationsOf(PDDoc doc) {
  std::vector<int> rotations;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) {
    PagePtr page(PDDocAcquirePage(doc, i));
    rotations.push_back(PDPageGetRotate(page.get()));
  }
  return rotations;
}

std::vector<int> PageNumbersInFile(const std::string& path) {
  std::vector<int> numbers;
  // The last page ends with a form feed too, and getline adds no empty page after it.
  std::stringstream pages(PdfText(path));
  // pdftotext ends every page with a form feed.
  for (std::string page; std::getline(pages, page, '\f');) numbers.push_back(NumberIn(page));
  return numbers;
}

std::vector<int> Iota(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

namespace {
// The hooks are plain functions without a context argument, so what they record and answer lives
// here.
std::vector<std::string> gRecorded;
bool gAnswer = true;
SAutoMessageState gSavedState{};

int RecordAlert(const char*, const char* text, const char* const*, int) {
  gRecorded.push_back(std::string("E:") + text);
  return 1;
}
// Reads gAnswer when asked, so a call of Answer affects the questions that follow it.
int RecordConfirm(const char* question, const char*, const char*, const char*) {
  gRecorded.push_back(std::string("Q:") + (question ? question : ""));
  return gAnswer ? 1 : 0;
}
}  // namespace

RecordMessages::RecordMessages(bool answer) {
  UseEnglishMessages();
  gRecorded.clear();
  gAnswer = answer;
  // Saved before the hooks and the mode change, so the destructor brings back the state from
  // before this object.
  SaveAutoMessageState(&gSavedState);
  // Static, so the pointer handed over stays valid after the constructor returns.
  static const SMessageAlertHooks hooks{RecordAlert, RecordConfirm, nullptr};
  SetMessageAlertHooks(&hooks);
  SetAlertZvCtlMode("test");
}
RecordMessages::~RecordMessages() {
  SetMessageAlertHooks(nullptr);
  RestoreAutoMessageState(&gSavedState);
}
const std::vector<std::string>& RecordMessages::Texts() const { return gRecorded; }
void RecordMessages::Answer(bool yes) { gAnswer = yes; }

namespace {
int gLooks = 0, gEscapeAt = 0;
long long gClock = 0;
// Counts before comparing, so the first look is 1. With gEscapeAt = 3 the third look alone reports
// Escape, and 0 never matches.
bool TakeKeys(void*) { return ++gLooks == gEscapeAt; }
long long Tick() { return gClock += 3; }
}  // namespace

PressEscape::PressEscape(int atLook) {
  gLooks = 0;
  gEscapeAt = atLook;
  StatusBoxSetClock(Tick);
  StatusBoxSetKeySource(TakeKeys, nullptr);
  StatusBoxSetDisplay(true);
}
PressEscape::~PressEscape() {
  // The box closes while the clock and key source are still in place; clearing the cancel flag
  // keeps this Escape from reaching the next test.
  CloseStatusBox();
  ZvCancelClearFlag();
  StatusBoxSetKeySource(nullptr, nullptr);
  StatusBoxSetClock(nullptr);
}
int PressEscape::Looks() const { return gLooks; }

void BothExecutionsTest::SetUp() {
  // The old preference must be read before the parameter overwrites it; TearDown puts it back even
  // when the test failed.
  saved_ = gAllowPageDuplication;
  gAllowPageDuplication = GetParam() ? 1 : 0;
  folder_ = TestFolder(folderName_);
}

void BothExecutionsTest::TearDown() {
  gAllowPageDuplication = saved_;
  CloseAllWindows();
}

DocPtr BothExecutionsTest::Numbered(int pages, const std::vector<int>& rotations, int first) {
  // The counter gives each document its own file (in1.pdf, in2.pdf), so a second one does not
  // overwrite a file that is still open.
  return OpenPdf(MakeNumberedPdf(folder_ + "/in" + std::to_string(++made_) + ".pdf", pages, rotations, first));
}
