// The script of pdfhost's headless face: one step per line, run from the
// event loop one after another, so that a step can answer a dialog that the
// previous step opened in a modal run (the modal run's own loop executes the
// next step). The format is described in README.md ("Headless scripts").
#pragma once

#include <string>
#include <vector>

namespace zvhost {

class QtHostUi;

struct ScriptStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

// Splits a script into steps: blank lines and lines starting with "#" are
// skipped; arguments are separated by blanks, and a double-quoted argument
// may hold blanks ("\"" and "\\" inside quotes). False with a message naming
// the line when a step is unknown or has the wrong number of arguments.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// Reads and parses a script file; false with a message.
bool LoadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error);

// Runs the steps inside the application's event loop, then quits the host.
// Answers the exit status: 0 when every step succeeded, 1 otherwise (the
// failing step's message goes to standard error). Needs a QApplication and
// the host's Qt face.
int RunScript(QtHostUi& ui, const std::string& scriptName, const std::vector<ScriptStep>& steps);

}  // namespace zvhost
