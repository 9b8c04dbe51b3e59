// The headless script: parsing errors name the line, and pdfhost runs a
// script end to end (open, Save As through the host's own menu item, dump)
// with a clear message and a non-zero exit for a missing file or an unknown
// menu item.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PdfFixtures.h"
#include "host/qt/QtScript.h"

namespace {

struct ParseCase {
  const char* text;
  const char* error;  // part of the message; empty when the script is good
  size_t steps;
};

const ParseCase kParseCases[] = {
    {"# a comment\n\nopen \"my file.pdf\"\nmenu SaveAs\n", "", 2},
    {"open a.pdf\r\nclick 10 20 2\r\nmodifiers shift control\r\n", "", 3},
    {"answer Save file=/tmp/x.pdf\nidle 60\nsave\nsaveas out.pdf\nclose\ndump\n", "", 6},
    {"open a.pdf\nfrobnicate\n", "line 2: unknown step \"frobnicate\"", 0},
    {"open\n", "line 1: wrong number of arguments for \"open\"", 0},
    {"click 1 2 3 4\n", "line 1: wrong number of arguments for \"click\"", 0},
    {"open \"unclosed.pdf\n", "line 1: a quoted argument is not closed", 0},
};

TEST(Script, ParsingTableOfGoodAndBadScripts) {
  for (const ParseCase& c : kParseCases) {
    std::vector<zvhost::ScriptStep> steps;
    std::string error;
    const bool ok = zvhost::ParseScript(c.text, &steps, &error);
    EXPECT_EQ(ok, *c.error == '\0') << c.text << error;
    if (ok) {
      EXPECT_EQ(steps.size(), c.steps) << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(zvhost::ParseScript("open \"a \\\"b\\\" c.pdf\"\n", &steps, &error));
  EXPECT_EQ(steps[0].args[0], "a \"b\" c.pdf");
  // A NUL inside a path would cut it to another file's name: refused, not cut.
  steps.clear();
  const std::string withNul("open in.pdf\nsaveas \"out.pdf\0.sh\"\n", 33);
  EXPECT_FALSE(zvhost::ParseScript(withNul, &steps, &error));
  EXPECT_NE(error.find("line 2: the line holds a NUL character"), std::string::npos) << error;
}

// Runs pdfhost --headless with the script text; answers the exit status and
// the output (standard output and error together).
int RunHost(const std::string& dir, const std::string& script, std::string* out) {
  const std::string path = dir + "/script.txt";
  std::ofstream(path) << script;
  return pdftest::RunCommand("cd '" + dir + "' && '" ZV_BIN_DIR "/pdfhost' --headless --script script.txt 2>&1", out);
}

TEST(Script, HeadlessRunSavesThroughTheHostsOwnSaveAsItem) {
  const std::string dir = pdftest::ScratchDir("script-saveas");
  pdftest::MakePdf(dir + "/in.pdf", 3);
  std::string out;
  const int status = RunHost(dir,
                             "open in.pdf\n"
                             "idle 10\n"
                             "answer Save file=" +
                                 dir +
                                 "/out.pdf\n"
                                 "menu SaveAs\n"
                                 "dump\n"
                                 "close\n",
                             &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(pdftest::QpdfCheck(dir + "/out.pdf")) << out;
  EXPECT_NE(out.find("menu Extensions \"Plug-ins\""), std::string::npos) << out;
  EXPECT_NE(out.find("item SaveAs \"Save As...\""), std::string::npos) << out;
}

TEST(Script, ErrorsGiveAClearMessageAndANonZeroExit) {
  const std::string dir = pdftest::ScratchDir("script-errors");
  pdftest::MakePdf(dir + "/in.pdf", 1);
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {"open missing.pdf\n", "script.txt:1: open: Cannot open \"missing.pdf\""},
      {"open in.pdf\nmenu NoSuchItem\n", "script.txt:2: menu: no menu item or toolbar button named \"NoSuchItem\""},
      {"menu Save\n", "script.txt:1: menu: menu item \"Save\": the item is disabled"},
      {"saveas out.pdf\n", "script.txt:1: saveas: no document is open"},
      {"open in.pdf\nmodifiers hyper\n", "unknown modifier key \"hyper\""},
      {"open in.pdf\nbogus step\n", "script.txt: line 2: unknown step \"bogus\""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_NE(RunHost(dir, c.script, &out), 0) << c.script;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  std::string out;
  EXPECT_NE(pdftest::RunCommand("'" ZV_BIN_DIR "/pdfhost' --headless --script /no/such/script.txt 2>&1", &out), 0);
  EXPECT_NE(out.find("cannot read the script /no/such/script.txt"), std::string::npos) << out;
  out.clear();
  EXPECT_NE(pdftest::RunCommand("'" ZV_BIN_DIR "/pdfhost' --headless --script '" + dir + "' 2>&1", &out), 0);
  EXPECT_NE(out.find("the script " + dir + " is a folder"), std::string::npos) << out;
}

// With no dialog open, shot pictures the front document's window.
TEST(Script, ShotWithoutADialogPicturesTheDocumentWindow) {
  const std::string dir = pdftest::ScratchDir("script-shot");
  pdftest::MakePdf(dir + "/in.pdf", 1);
  std::string out;
  EXPECT_EQ(RunHost(dir, "open in.pdf\nshot window.png\n", &out), 0) << out;
  std::string header;
  std::ifstream(dir + "/window.png", std::ios::binary) >> std::noskipws >> header;
  EXPECT_EQ(header.substr(0, 4), "\x89PNG") << out;
}

}  // namespace
