// The headless script reader, shared by pdfhost and the installer: one step
// per line, run from the event loop one after another, so that a step can
// answer a dialog that the previous step opened in a modal run (the modal
// run's own loop executes the next step). The format is described in
// README.md ("Headless scripts").
//
// The reader itself runs the steps that work on any Qt window (answer, press,
// choose, rightclick, windows, shot, layout, wait); a program adds its own
// steps, its main window and its error alerts through ScriptProgram.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/HostPrompts.h"

class QImage;
class QWidget;

namespace zvhost {

class QtHostUi;

struct ScriptStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

// What a program adds to the steps the reader runs itself. The default has
// no steps of its own, no main window, no error alerts, no modifier keys,
// and keeps the queued answers and popup choices itself.
class ScriptProgram {
 public:
  virtual ~ScriptProgram() = default;
  // The start of every message about the script ("pdfhost").
  virtual std::string Name() const = 0;
  // Runs a step of the program's own: *handled false when the step is not
  // one of them. False with a message when the step failed.
  virtual bool RunOwnStep(const ScriptStep& step, std::string* error, bool* handled);
  // True while the step must wait before it runs, as `wait` waits for the
  // steps before it (pdfhost's saves while a command runs): it is held and
  // tried again from the event loop, and fails when a dialog nobody answers
  // keeps it waiting.
  virtual bool StepWaits(const ScriptStep&) { return false; }
  // The program's main window: not listed by `windows`, and the window in
  // front for `shot` and `layout` when MainWindowInFront (a document is open).
  virtual QWidget* MainWindow() { return nullptr; }
  virtual bool MainWindowInFront() { return false; }
  // The number of error alerts shown so far and the last one's text: a step
  // during which one showed failed.
  virtual int ErrorAlerts() { return 0; }
  virtual std::string LastErrorAlert() { return {}; }
  // The times the program ran out of memory so far: a step that fails after
  // it grew in the run failed for want of memory, however the failure was told.
  virtual unsigned long OutOfMemoryCount() { return 0; }
  // The modifier keys the events of a step carry.
  virtual Qt::KeyboardModifiers HeldModifiers() { return Qt::NoModifier; }
  // Answers and popup choices queued for prompts to come, oldest first.
  virtual void QueueAnswer(PromptAnswer answer) { answers_.push_back(std::move(answer)); }
  virtual bool TakeAnswer(PromptAnswer* answer);
  virtual std::size_t QueuedAnswers() { return answers_.size(); }
  virtual void QueueChoice(PopupChoice choice) { choices_.push_back(std::move(choice)); }
  virtual bool TakeChoice(PopupChoice* choice);
  virtual std::size_t QueuedChoices() { return choices_.size(); }
  // A queued choice that a popup of the program took but that named none of
  // its items; false when there is none.
  virtual bool TakeChoiceFault(PopupChoice*) { return false; }

 private:
  std::deque<PromptAnswer> answers_;
  std::deque<PopupChoice> choices_;
};

// Splits a script into steps: blank lines and lines starting with "#" are
// skipped; arguments are separated by blanks, and a double-quoted argument
// may hold blanks ("\"" and "\\" inside quotes). False with a message naming
// the line when a step is unknown or has the wrong number of arguments.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// Reads and parses a script file; false with a message.
bool LoadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error);

// A number argument of a step, always with "." decimals; false when the text
// is no number.
bool ParseScriptNumber(const std::string& text, double* out);

// Whether the reader runs the step itself (a program without steps of its own
// refuses the others before it starts).
bool IsSharedScriptStep(const std::string& verb);

// Writes the picture as PNG to file through the safe writer (no link another
// user could have put on the path is followed); empty, or the reason. The
// one writer of the script's pictures (shot).
std::string ScriptWritePng(const QImage& image, const std::string& file);

// Headless runs write only the system's own messages on the standard error
// stream: drops Qt's notices that say nothing about the run (see the source)
// and passes every other message of Qt on to Qt's own handler.
void InstallHeadlessMessageFilter();

// Runs the steps inside the application's event loop. Without a body, the
// loop is the application's own and ends with the steps. With a body (a
// program that runs its own modal dialogs one after another), the steps run
// from the loops of those dialogs while the body runs, and then from the
// application's loop until they are done; a modal dialog that shows when no
// step is left to answer it fails the run and is closed, so that nothing
// waits for a person. Answers the exit status: 0 when every step succeeded,
// 1 otherwise (the failing step's message goes to standard error). Needs a
// QApplication.
int RunScript(ScriptProgram& program, const std::string& scriptName, const std::vector<ScriptStep>& steps,
              const std::function<void()>& body = {});

// pdfhost's steps (open, menu, click, drag, modifiers, idle, save, saveas,
// close, dump, shot of the page) on the host's Qt face; defined with them in
// QtHostScript.cpp (library zv_hostqt).
int RunScript(QtHostUi& ui, const std::string& scriptName, const std::vector<ScriptStep>& steps);

}  // namespace zvhost
