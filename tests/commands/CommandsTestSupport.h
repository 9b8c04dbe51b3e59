// Helpers shared by the command system's tests: a settings folder of the
// tests' own, the English messages, the default collection with recording
// test commands registered, generated documents, and collected messages.
#pragma once

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"

// Every stage call of the recording commands, in order ("Start",
// "PerPage:3", ...).
extern std::vector<std::string> gCalls;
// Stages of the recording command that ran without the host's busy mark.
extern int gStagesNotBusy;

// The recording command "TestRecorder": every stage is recorded. Parameters
// steer it: "Test:CancelIn" (stage name) cancels the run there, "Test:RaiseIn"
// (stage name) raises a host error there ("Test:RaiseAtPage" picks the page
// index for "PerPage"). PerPage also does the per-page bookkeeping.
// "TestUndoable": Start only, "CanUndo" true, its Undo sets "ProcMan:Undone".
// "TestNoUndo": Start only, no undo. "TestIgnored": Start only, "IgnoreInList".
// "TestDialog": Start only; its dialog accepts unless "Test:Refuse" is set, and
// raises when "Test:DialogRaises" is set.
void RegisterTestCommands();

// The error code the recording command raises.
ASErrorCode TestRaisedError();

// The folder of a test's files (fresh and empty).
std::string CommandsTestFolder(const std::string& name);
// Writes a PDF of that many pages (each showing its number) and answers its path.
std::string MakePagesPdf(const std::string& path, int pages);

// A parameter cabinet whose source is the document (the caller owns it).
SZvCab* ParamsForDoc(PDDoc doc);

// Collects every message while alive.
class CollectMessages {
 public:
  CollectMessages();
  ~CollectMessages();
  // The texts collected, in order.
  std::vector<std::string> Texts() const;

 private:
  SZvCab* cab_;
  struct SAutoMessageState* saved_;
};

// Reads a whole file.
std::string ReadFile(const std::string& path);
