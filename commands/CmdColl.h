// The command collection and command managers.
//
// A command manager (CmdMgr) is a cabinet: "Name" (display name), "Key"
// (atom), "DefaultParams", "Control" (stage callbacks and "Props"), "UI"
// (CmdMgrUIProc), "Describer" (CmdMgrDescriberProc), "BatchGroup" and
// "Version". The collection owns every registered manager under the text of
// its key, plus "_CollectionIdentity" ("Code", "Name", "FullName",
// "Version") and "_Features" (feature name -> display text). One default
// collection exists per process, built by InitVFCommands and never destroyed.
#pragma once

#include "commands/CmdTypes.h"

// The provider code of this product's command lists.
inline constexpr char kVFProviderCode[] = "VELM_VelmarFolidorPlus5";

// ---- The default collection
// Builds the default collection once (identity, history controller, the
// registered commands, the supported features); later calls return it.
SZvCab* InitVFCommands();
// True when the command of that key has a constructor, so that InitVFCommands
// registers it (asked before the registry is built, by the menus).
bool VFCommandIsBuilt(ASAtom key);
// Fills the constructor of the registry's row for the key (null empties it);
// false when the registry has no row of that key. Commands built in
// libraries above this one are installed so, before the menus and
// InitVFCommands ask for them; the registry's order stays its own.
// A key without a row is remembered for VFCommandConstructorFailure.
bool SetVFCommandConstructor(const char* key, SZvCab* (*construct)());
// The first key SetVFCommandConstructor had no row for, or null: start-up
// stops with a message rather than run without that command.
const char* VFCommandConstructorFailure();
// Forgets the failure (for tests that try an unknown key on purpose).
void ResetVFCommandConstructorFailure();
// Registers the commands of the registry's table, in its order, for every
// constructor that has been built.
void InitCommonVFCommands();
// Adds "VF2.9", "vf3alphabase", "vf4alphabase" and "vf5base2".
void AddExtraSupportedFeatures();
// The default collection; null before InitVFCommands.
SZvCab* GetDefaultCmdColl();

// ---- Identity
// A new identity cabinet (texts copied); the caller owns it.
SZvCab* NewCmdCollIdentity(const char* code, const char* name, const char* fullName, ASInt32 version);
// Builds the default identity once.
void PrepareDefaultCmdCollIdentity(const char* code, const char* name, const char* fullName, ASInt32 version);
// Creates the default collection once, holding the default identity.
void PrepareDefaultCmdColl();
// A copy of the default identity, or a new empty cabinet; the caller owns it.
ZvCabPtr NewCopyDefaultCmdCollIdentity();

// ---- Managers (a null collection means the default one)
// A new manager with "Name" (text of the message key), "Key", an empty
// "DefaultParams" and "Control", "BatchGroup" and "Version" 1; the caller owns it.
SZvCab* NewCmdMgr(const char* nameKey, const char* key);
// Sets the manager's dialog and describer procedures.
void CmdMgrSetUI(SZvCab* manager, CmdMgrUIProc ui);
void CmdMgrSetDescriber(SZvCab* manager, CmdMgrDescriberProc describer);
// Registers (adopts) the manager under its "Key", replacing an earlier one.
// Without a key (or collection) nothing is registered: the caller keeps it and
// false is answered.
bool CmdCollAddCommand(SZvCab* collection, SZvCab* manager);
// The manager under the key (owned by the collection), or null.
SZvCab* CmdCollFindCommand(SZvCab* collection, ASAtom key);
// A new cabinet of command key atoms under anonymous keys, ascending by "Name"
// (each distinct non-empty name once); the caller owns it.
SZvCab* GetSortedIndexToCmdColl(SZvCab* collection);

// ---- Features
void CmdCollAddSupportedFeature(SZvCab* collection, const char* feature, const char* text);
// True when supported; *text (when given) gets the display text, owned by the collection.
bool CmdCollSupportsFeature(SZvCab* collection, const char* feature, const char** text);

// ---- Running a manager
// Runs the dialog on the parameters: the parameters back when accepted (or
// when there is no dialog); null when cancelled or when the dialog raised
// (the parameters are then destroyed). An error is reported, then counts as
// a cancel.
SZvCab* CmdMgrRunUI(SZvCab* manager, SZvCab* params);
// Runs the process on the parameters (adopted); true when not cancelled.
// *result (when asked) receives "Result" (null when none). The process
// cabinet is destroyed also when an error passes through.
bool CmdMgrRunProcess(SZvCab* manager, SZvCab* params, SZvCab** result, SZvCab* oldResult, SZvCab* controller);
