// Helpers shared by the imposition commands' tests: numbered fixture
// documents, pdfhost headless runs of a script on fresh settings, what such a
// run leaves behind (the command's remembered parameters, the history record
// in the result, dialog pictures) and the lines of a describer.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"

// A document of count pages of width x height points, each showing its
// number (from 1) as 48-point text in its middle. Answers the path.
std::string MakeNumberedPdf(const std::string& path, int count, double width, double height);

// The page number each of the first pages of the file shows (0 for none).
std::vector<int> PageNumbersOf(const std::string& path, int pages);

// Runs pdfhost headless in the folder on fresh settings (kept in the folder)
// with the script (RunPdfhostScriptIn of the shell's test support); answers
// its exit status, its output in *out (replacing what it held).
int RunHeadlessScript(const std::string& folder, const std::string& script, std::string* out);

struct ScriptRun {
  int status = -1;
  std::string output, folder, result;
};
// Runs the steps after opening in.pdf; the script ends by waiting and saving out.pdf.
ScriptRun RunImposition(const std::string& folder, const std::string& steps);

// Writes the interface's general preferences into the folder's settings,
// where the plug-in reads them before a run: the classic interface turns on
// every classic preference.
void WriteInterfacePreferences(const std::string& folder, bool classic);

// The remembered parameters of the command (its "Last:" key in the settings); null when absent.
ZvCabPtr RememberedParams(const ScriptRun& run, const char* key);
// The history records of the result: exactly one, of the command; answers a copy of it.
ZvCabPtr ExpectOneHistoryRecord(const std::string& path, const char* key);

// The lines of a describer's cabinet, in order; destroys the cabinet.
std::vector<std::string> DescriptionLines(SZvCab* description);

// The picture exists, is dialog-sized and is not one flat colour; a copy goes
// to the build folder for people to look at.
void ExpectPicture(const std::string& path);
