// Types shared by the command system: the procedure types stored in command
// managers and process cabinets (as named function pointers), the type names
// of the named pointers every command uses, and the record categories.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"

// What a stage callback of the process manager reports. kProcManDone: its
// part of the run was done, or there was nothing for it to do. kProcManStopped:
// the run ends here having done nothing the document's history or the
// remembered parameters may record (a question answered Cancel, a refusal,
// nothing placed); the stage has told the user why, or the user chose it.
// Every stage reports one of the two, so no stage can end a run as done by
// leaving its result unsaid.
enum EProcManOutcome : int { kProcManDone = 0, kProcManStopped = 1 };
// kProcManDone when done, else kProcManStopped.
inline EProcManOutcome ProcManOutcome(bool done) { return done ? kProcManDone : kProcManStopped; }
// A stage callback of the process manager: fn(process cabinet, argument cabinet).
using ProcManCallback = EProcManOutcome (*)(SZvCab* process, SZvCab* argument);
// A computed property: fn(cabinet holding "Control", parameters).
using ProcManBoolPropertyProc = ASBool (*)(SZvCab* cabWithControl, SZvCab* params);
// A command's dialog: edits the parameters in place; true when accepted.
using CmdMgrUIProc = ASBool (*)(SZvCab* manager, SZvCab* params);
// A command's describer: a new cabinet of description lines (the caller owns it).
using CmdMgrDescriberProc = SZvCab* (*)(SZvCab* manager, SZvCab* params);

// Type names of named pointers and function pointers.
inline constexpr char kTypeZvCab[] = "ZvCab";
inline constexpr char kTypeZvPDDoc[] = "ZvPDDoc";
inline constexpr char kTypeZvAVDoc[] = "ZvAVDoc";
inline constexpr char kTypePDPage[] = "PDPage";
inline constexpr char kTypeProcManCallback[] = "ProcManCallback";
inline constexpr char kTypeProcManBoolPropertyProc[] = "ProcManBoolPropertyProc";
inline constexpr char kTypeCmdMgrUIProc[] = "CmdMgrUIProc";
inline constexpr char kTypeCmdMgrDescriberProc[] = "CmdMgrDescriberProc";

// Record categories ("Category" of records and lists, stored as the name's atom).
enum ECmdItemCategory : int {
  kCmdCatInvalid = 0,
  kCmdCatHistoryItem = 1,
  kCmdCatHistoryList = 2,
  kCmdCatCommandList = 3,
  kCmdCatOneCommand = 4,
  kCmdCatVFCatCollection = 5,
  kCmdCatVFCmdCollection = 6,
  kCmdCatVFBackup = 7,
  kCmdCatBrisantBackup = 8,
  kCmdCatBrisantBackupRelease = 9,
};

// The category name of a value ("?" outside the table).
const char* CmdItemCategoryName(int category);
// The category of the record's "Category" atom (0 when missing or unknown).
ECmdItemCategory CmdItemCategoryOf(SZvCab* record);
// Sets the record's "Category" to the category's name.
void CmdItemSetCategory(SZvCab* record, ECmdItemCategory category);

// Stores a stage callback or a computed property under a key path.
void CmdPutCallback(SZvCab* cab, const char* key, ProcManCallback fn);
void CmdPutPropertyProc(SZvCab* cab, const char* key, ProcManBoolPropertyProc fn);
