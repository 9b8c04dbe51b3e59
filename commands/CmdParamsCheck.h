// One check of a command's parameters, wherever they come from.
//
// A command's parameters reach its run from its dialog, from the settings
// remembered from its last run, from the window of a palette, and from
// stored lists: a document's history, a sequence of the library or one
// imported from a file, a custom panel's button, the steps of Condition,
// split and merge and imported sequences. Each command has one check of
// them (ranges, page numbers against the document the run acts on,
// combinations), stored in its manager under "Control:CheckParams". The
// process manager runs it on every run before any stage works (so every way
// in passes through it), and the command's dialogs run the same check when a
// button verifies them (CmdDialogCheckParams), refusing the value beside its
// field. A value the dialog would refuse is refused by the run too, naming
// the command, the setting and its value, and where the value came from;
// nothing is clamped or guessed unsaid.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "commands/CmdTypes.h"
#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

// One setting a check refuses.
struct SCmdParamRefusal {
  std::string key;     // the setting's key path ("Margin", "PageList:2")
  std::string value;   // what it holds, as text ("-5", "12"); empty for none (blanks, a list)
  std::string reason;  // what the command takes instead, a sentence
};
using CmdParamRefusals = std::vector<SCmdParamRefusal>;

// A command's check: appends a refusal for each setting of params that its
// dialog would refuse. doc is the document the run acts on; without one the
// checks against a document are left out.
using CmdParamsCheckProc = void (*)(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
inline constexpr char kTypeCmdParamsCheckProc[] = "CmdParamsCheckProc";
inline constexpr char kCmdParamsCheckKey[] = "Control:CheckParams";

// ---- The check of a command
// Stores the check in the manager under "Control:CheckParams".
void CmdMgrSetParamsCheck(SZvCab* manager, CmdParamsCheckProc check);
// The refusals of the check that the cabinet (a manager, or a process cabinet
// holding a copy of its "Control") holds; none when it holds no check.
CmdParamRefusals CmdCheckParams(SZvCab* cabWithControl, SZvCab* params, PDDoc doc);
// The same for the registered command of that key.
CmdParamRefusals CmdCheckParamsOfCommand(ASAtom key, SZvCab* params, PDDoc doc);
// The message a run shows for its refusals: the command's name, each
// setting with its value and reason, and where the values came from.
std::string CmdParamRefusalMessage(const char* commandName, const CmdParamRefusals& refusals,
                                   const std::string& origin);

// ---- Where the parameters came from
// The play control of the parameters (".PlayControl") carries "Origin", a
// phrase the refusal ends with ("the dialog", "step 2 of the sequence
// "Daily""). The runs by key and the replays set it; a run without one
// says that the values came from its caller.
void CmdParamsSetOrigin(SZvCab* params, const std::string& origin);
std::string CmdParamsOrigin(SZvCab* params);

// ---- Pieces the commands' checks are built of
// The longest length a setting takes, in points: 14,400 (200 inches), the
// largest page side a PDF page can have.
inline constexpr double kCmdMaxLength = 14400.0;
enum class ECmdParamKind {
  kWhole,   // an int
  kNumber,  // a double
  kLength,  // a double, in points
};
// One numeric setting and the values it takes (inclusive).
struct SCmdParamRange {
  const char* key;
  ECmdParamKind kind;
  double minimum;
  double maximum;
};
// Refuses each setting of the table whose value lies outside its range (or
// is not a number). A key that is absent, or holds a value of another type
// (which the readers do not take: they use their defaults), passes.
void CmdCheckParamRanges(SZvCab* params, std::span<const SCmdParamRange> ranges, CmdParamRefusals* refusals);
// The same for one setting, under a key path made at run time ("Fields:2:TargetPage").
void CmdCheckParamRange(SZvCab* params, const std::string& key, ECmdParamKind kind, double minimum, double maximum,
                        CmdParamRefusals* refusals);
// The reason a ranged setting gives ("A whole number from 1 to 999999.").
std::string CmdParamRangeText(ECmdParamKind kind, double minimum, double maximum);
// Appends a refusal of the setting under key, its value read from params.
void CmdRefuseParam(SZvCab* params, const std::string& key, const std::string& reason, CmdParamRefusals* refusals);
// The value under the key as text ("12", "-5", "last", "abc"); empty when absent.
std::string CmdParamValueText(SZvCab* params, const std::string& key);
// The page range "Source:Range:..." against the document: a page element
// that does not read, and a first page beyond the document (unless the range
// ends at its last page, as the process manager's page loop takes it).
void CmdCheckSourceRange(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// One page element (a page number or word) under the key, against the
// document: refused when it does not read or names no page of it.
void CmdCheckPageElem(SZvCab* params, const char* key, PDDoc doc, CmdParamRefusals* refusals);

// Calls visit with the index of each page of the document that the range
// "Source:Range:..." of params selects (as the page loop visits them: a
// last page beyond the document stops at its last page), until visit
// answers false. The current page is the source view's, else the front
// view's when it shows the document; without either no page is visited.
void CmdForEachPageOfRange(SZvCab* params, PDDoc doc, const std::function<bool(ASInt32 index)>& visit);

// ---- Dialogs
// Makes the dialog run the command's check whenever a button verifies it
// (after its fields passed): a refused setting that a field of the dialog
// shows is refused beside that field. One that no field shows refuses the
// press with an alert when last is set (the dialog, or a wizard's page, that
// takes the values for the run); else it is left to the page that shows it.
// The check runs on the dialog's values against the front document.
void CmdDialogCheckParams(SZvCtlDialog* dialog, ASAtom command, bool last);
