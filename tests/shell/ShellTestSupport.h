// Helpers of the shell's tests: a settings folder of the tests' own, the
// English messages, and collected messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "host/api/HostCalls.h"

// Collects every message while alive (texts in order).
class CollectShellMessages {
 public:
  CollectShellMessages();
  ~CollectShellMessages();
  std::vector<std::string> Texts() const;

 private:
  ZvCabPtr cab_;
  std::unique_ptr<SAutoMessageState> saved_;
};

// Runs pdfhost headless with the plug-in and a script; answers its exit
// status, and its standard output and error together in *out.
int RunPdfhostScript(const std::string& name, const std::string& script, std::string* out);
// The same in a folder the caller keeps: its settings ("config", "data")
// stay from one run to the next. `windowed`: the windowed face instead (on
// the offscreen platform), with its event loop and real-time idle clock.
int RunPdfhostScriptIn(const std::string& dir, const std::string& script, std::string* out, bool windowed = false);
// Opens the file in a document window of the in-process host (the test
// fails when it cannot) and lets the window's events run.
AVDoc OpenInHostWindow(const std::string& path);
// The folder of a test's files (fresh and empty).
std::string ShellTestFolder(const std::string& name);

// An X server (Xvfb) with a window manager (openbox) for one test, where the
// machine has them; Display() is empty when none could start. Both end with
// the object.
class XServer {
 public:
  explicit XServer(const std::string& dir);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& Display() const { return display_; }

 private:
  int server_ = 0;
  int manager_ = 0;
  std::string display_;
};

// Runs the folder's script.txt in the windowed pdfhost on the X server, with
// the folder's own settings; the exit status, and the output in *out.
int RunScriptUnderX(const std::string& dir, const XServer& x, std::string* out);

// Whether the text holds the part.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The decoded bytes of the page's (1-based) content when it is exactly one
// stream; else a text saying how many streams it has.
std::string SinglePageStream(const std::string& path, int page);

// The exact content stream of a Letter sample page (612 x 792 points, with
// rulers, English labels) showing the page number `number`.
std::string LetterSamplePageStream(const char* number);
