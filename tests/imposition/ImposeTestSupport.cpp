// Helpers of the imposition commands' end-to-end tests: see ImposeTestSupport.h.
#include "ImposeTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "commands/CmdListDoc.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/xml/ZvCabXML.h"
#include "PdfTestSupport.h"
#include "../shell/ShellTestSupport.h"

// Makes numbered PDFs, drives pdfhost over them in a test's folder and reads back what the run
// left there. A test puts in.pdf into the folder, and any preferences before the run;
// RunImposition then hands back a ScriptRun whose folder leads RememberedParams to the settings
// and whose result names the saved PDF. Page numbers and history records are read from such saved
// files, not from a document still open in pdfhost.
std::string MakeNumberedPdf(const std::string& path, int count, double width, double height) {
  return MakeNumberedTextPdf(path, count, width, height);
}

// Extracts one page at a time, so text cannot run over from a neighbour. atoi turns a page without
// text into 0, and a page past the end reads 0 too.
std::vector<int> PageNumbersOf(const std::string& path, int pages) {
  std::vector<int> numbers;
  for (int page = 1; page <= pages; ++page) {
    std::string text;
    RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -", &text);
    numbers.push_back(std::atoi(text.c_str()));
  }
  return numbers;
}

int RunHeadlessScript(const std::string& folder, const std::string& script, std::string* out) {
  out->clear();
  return RunPdfhostScriptIn(folder, script, out);
}

ScriptRun RunImposition(const std::string& folder, const std::string& steps) {
  ScriptRun run;
  run.folder = folder;
  run.result = run.folder + "/out.pdf";
  // The steps are pasted in front of "wait", so non-empty steps must end with a newline or their
  // last line would swallow it.
  run.status = RunHeadlessScript(folder, "open in.pdf\n" + steps + "wait\nsaveas out.pdf\n", &run.output);
  return run;
}

void WriteInterfacePreferences(const std::string& folder, bool classic) {
  // The directories come first because an ofstream creates the file but not its parents.
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  for (const char* key : {"Classic", "ClassicV2", "ClassicV3", "ClassicV4"})
    ZvCabPutBool(settings.get(), (std::string("Last:General:") + key).c_str(), classic);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
}

ZvCabPtr RememberedParams(const ScriptRun& run, const char* key) {
  std::ifstream in(run.folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  bool damaged = true;
  ZvCabPtr settings(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  if (!settings) return nullptr;
  SZvCab* last = ZvCabGetCab(settings.get(), (std::string("Last:") + key).c_str());
  // The answer is a copy because last points into settings, which is destroyed on return.
  return ZvCabPtr(last ? ZvCabDup(last) : nullptr);
}

ZvCabPtr ExpectOneHistoryRecord(const std::string& path, const char* key) {
  DocPtr doc = OpenPdf(path);
  EXPECT_TRUE(doc);
  if (!doc) return nullptr;
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  EXPECT_TRUE(list) << "no command history in " << path;
  // EXPECT failures do not leave the function, hence the explicit returns; callers assert the
  // answer before using it.
  if (!list || ZvCabGetCabNumKey(list.get(), 0) == nullptr) return nullptr;
  EXPECT_EQ(ZvCabGetCabNumKey(list.get(), 1), nullptr);
  SZvCab* record = ZvCabGetCabNumKey(list.get(), 0);
  EXPECT_EQ(ZvCabGetAtom(record, "Command", ASAtomNull), ASAtomFromString(key));
  return ZvCabPtr(ZvCabDup(record));
}

void ExpectPicture(const std::string& path) {
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path))) << path;
  EXPECT_GT(image.width(), 250) << path;
  EXPECT_GT(image.height(), 200) << path;
  EXPECT_LT(image.width(), 1400) << path;
  EXPECT_LT(image.height(), 1200) << path;
  const QRgb first = image.pixel(0, 0);
  int differing = 0;
  // Every fourth pixel both ways is compared with the corner: the smallest accepted picture, 251 x
  // 201, gives 63 x 51 = 3213 samples.
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) differing += image.pixel(x, y) != first;
  EXPECT_GT(differing, 200) << path << " looks empty";
  std::filesystem::copy_file(path, std::string(ZV_BIN_DIR) + "/../" + std::filesystem::path(path).filename().string(),
                             std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> DescriptionLines(SZvCab* description) {
  std::vector<std::string> lines;
  for (ASInt32 i = 0;; ++i) {
    const char* line = ZvCabGetStringNumKey(description, i);
    if (line == nullptr) break;
    lines.push_back(line);
  }
  // The strings are copied into lines by now, so the cabinet that owns the texts can go.
  ZvCabDestroy(description);
  return lines;
}
