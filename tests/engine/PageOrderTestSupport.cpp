// Helpers of the page-order tests.
#include "PageOrderTestSupport.h"

#include <sstream>

#include "core/messages/MessageOutput.h"
#include "dialogs/status/StatusBox.h"

std::string MakeNumberedPdf(const std::string& path, int count, const std::vector<int>& rotations, int first) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    page.dict = "<< /MediaBox [0 0 300 400]";
    if (static_cast<std::size_t>(i) <= rotations.size()) page.dict += " /Rotate " + std::to_string(rotations[i - 1]);
    page.dict += " >>";
    page.contents = {"BT /F1 24 Tf 60 200 Td (Page " + std::to_string(first + i - 1) + ") Tj ET"};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages);
}

namespace {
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
std::vector<std::string> gRecorded;
bool gAnswer = true;
SAutoMessageState gSavedState{};

int RecordAlert(const char*, const char* text, const char* const*, int) {
  gRecorded.push_back(std::string("E:") + text);
  return 1;
}
int RecordConfirm(const char* question, const char*, const char*, const char*) {
  gRecorded.push_back(std::string("Q:") + (question ? question : ""));
  return gAnswer ? 1 : 0;
}
}  // namespace

RecordMessages::RecordMessages(bool answer) {
  UseEnglishMessages();
  gRecorded.clear();
  gAnswer = answer;
  SaveAutoMessageState(&gSavedState);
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
  CloseStatusBox();
  ZvCancelClearFlag();
  StatusBoxSetKeySource(nullptr, nullptr);
  StatusBoxSetClock(nullptr);
}
int PressEscape::Looks() const { return gLooks; }
