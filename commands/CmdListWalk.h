// Walking command lists and checking them before they are replayed, saved
// or offered: categories, registered commands, required features ("Requires"
// lists such as "vf5base2[VF 5.0/VBF 5.0 alpha];vf3alphabase"), playable
// records, and whether the commands can work on a document in place.
// Lists come from documents and files of others: nested sub-lists are
// followed to a depth of kCommandListMaxNesting only.
#pragma once

#include <cstddef>
#include <string>

#include "commands/CmdTypes.h"

inline constexpr int kCommandListMaxNesting = 16;

// Walk flags.
enum : ASInt32 {
  kEnumItems = 1,         // call for items (categories 1 and 4)
  kEnumLists = 2,         // call for lists (categories 2 and 3, index -1)
  kEnumOthers = 4,        // call for records of any other category
  kEnumRaiseOthers = 8,   // raise "cmd.list.3.a.11" for a record of another category
  kEnumSubcommands = 16,  // descend into "Params:Subcommands" of items
};
using CmdListEnumProc = bool (*)(ECmdItemCategory category, SZvCab* record, ASInt32 index, void* userData);

// Walks the record; false as soon as the procedure answers false, a record of
// another category is met, or sub-lists nest deeper than the limit.
bool EnumCommandListInner(SZvCab* record, ASInt32 index, ASInt32 flags, CmdListEnumProc proc, void* userData);
bool EnumCommandList(SZvCab* list, ASInt32 flags, CmdListEnumProc proc, void* userData);
// Registers the message as a host error and raises it.
[[noreturn]] void CmdListError(const char* message);

// ---- Features
// Item n (0-based) of a feature list: its name and bracket text (from "[",
// without "]"); false at the end, and with *malformed set for a malformed item.
bool FeaturesListGetNthFeature(const char* list, ASInt32 n, std::string* name, std::string* text, bool* malformed);
// True when a name of the list equals the feature's name (the part before "[").
bool FeaturesListContainsName(const char* list, const char* feature);
// Puts the feature in front of the cabinet's "Requires" unless it names it already.
bool AddFeature(SZvCab* cab, const char* feature);
// True when every feature of the list is supported; reports the first failure.
bool FeaturesListChecker(SZvCab* collection, const char* list);

// ---- Checks (each reports its own message and answers false)
bool VerifyCommandListRequirements(SZvCab* collection, SZvCab* list);
bool CommandListCheckSomePlayableElements(SZvCab* list);
bool CommandListVerifySomePlayableElements(SZvCab* list);
// Status values of the in-place check.
enum ECommandListAtoMStatus : ASInt32 {
  kAtoMNothing = 1,
  kAtoMMixed = 2,
  kAtoMOneToMany = 3,
  kAtoMInPlace = 4,
};
bool CheckAllCommandsSupportPDDocInplace(SZvCab* list, SZvCab* playControl, ASInt32* status);
// True when the list may be replayed; *oneToMany (when asked) tells whether
// it turns one document into many.
bool VerifyCommandListUsable(SZvCab* collection, SZvCab* list, SZvCab* playControl, bool* oneToMany);
bool VerifyCommandListUsableFromXML(SZvCab* collection, const char* text, std::size_t length, SZvCab* playControl,
                                    bool* oneToMany);

// ---- Questions about lists and records
SZvCab* CommandListContainsJustOneSpecificCommand(SZvCab* list, const char* keyText);
bool CommandListHasNoOtherCommands(SZvCab* list, const char* keyText);
// The record under the last key of the list (and that key); null without records.
SZvCab* CommandListGetLastCommand(SZvCab* list, ASInt32* index);
// The registered command's "Name", else the text of "Command", else "?".
const char* CmdRecGetNameFromCmdRec(SZvCab* record);
// A description of the record: *owned tells whether the caller must destroy it.
SZvCab* CmdRecGetDescriptionFromCmdRec(SZvCab* record, bool* owned);
