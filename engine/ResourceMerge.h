// Resource merging: builds one resource dictionary for a sheet out of the
// resource dictionaries of the pages placed on it, keeping names where it
// can and renaming clashing resources "Z%d", and rewrites the statements of a
// copied page to the new names. Also gives form XObjects that rely on their
// page's resources a minimal resource dictionary of their own.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "host/api/HostCalls.h"
#include "pdf/PageAccess.h"

// What a merger knows of one of its result's category dictionaries, so that a
// clash costs the same however many entries the dictionary already holds (a
// sheet of a hundred thousand copies of a label whose font is direct gets a
// new name for each): the first name each object stands under, and the
// numbers n whose name "Zn" is taken, each linked to a number at or after
// which to look for a free one. Filled from one enumeration of the dictionary
// when its first clash comes, then kept up by the merger's own puts (nothing
// else writes into the result until it is handed out).
struct SMergeCategoryIndex {
  std::unordered_map<std::uint64_t, ASAtom> nameOf;
  std::unordered_map<ASInt32, ASInt32> takenNext;
};

// The OPI workaround's answers (whether an XObject dictionary or a form holds
// OPI with fonts, remembered per indirect object), kept for a whole run: the
// record of the run (a page-merge record, a run of annotation flattening)
// holds one and lends it to every merger it makes. The table is made when the
// first XObject is asked about, once per run, never once per page or sheet;
// its objects are never changed in a way that changes the answer (object
// numbers are never reused, a repaired form is a new copy).
struct SMergeOPIAnswers {
  ElementSeenTablePtr table;
  // The last resources (indirect) a merge of the run started from, made
  // ready for the workaround (what draws with them given the resources it
  // lacks, the XObjects asked about), and whether the repair changes them:
  // the copies of a data merge's master all start from one, and a merge
  // never changes the resources it starts from (it adds to a copy).
  CosObj readyResources{};
  bool readyRepairChanges = false;
  // What of the run's resources already draws with resources of its own:
  // each form, tiling pattern, Type 3 font or soft mask looked at, and each
  // category dictionary (XObject, Font, Pattern, ExtGState) all of whose
  // entries were, both by document and object number (a document's serial
  // and its object numbers never go to another object), held when indirect.
  // A look gives what lacks resources its own, so a second look finds nothing
  // to do: the pages of a manual that share one dictionary of patterns and
  // graphics states, or one font, cost one look per run, not one per page.
  std::set<std::tuple<ASUns32, CosID, CosGeneration>> drawersLookedAt;
};

struct SMergeResourceInfo {
  CosObj source{};            // the resource dictionary being merged
  PDDoc targetDoc = nullptr;  // where every new object is made
  CosObj result{};            // the merged dictionary (indirect), made on first use
  ASInt32 nameCounter = 1;    // next number tried for a new name
  CosObj categoryDict{};      // result's dictionary of the category being merged
  ASAtom category = ASAtomNull;
  CosObj renames{};                        // renames of the current merge; null until one happens
  std::string foundName;                   // name under which an identical object was found
  CosObj sought{};                         // the object looked for in the current category
  bool handedOut = false;                  // the result belongs to a caller
  SMergeOPIAnswers* opiAnswers = nullptr;  // the run's, lent for the merger's life
  bool grown = false;                      // something went into the result since it held the base
  bool cloned = false;                     // an XObject dictionary was cloned for the OPI workaround
  CosObj base{};                           // resources the result stands for until it is first changed
  std::unordered_map<std::uint64_t, SMergeCategoryIndex> categoryIndexes;  // by category dictionary
  // Names that callers resolved through this merger, by a key of theirs:
  // valid while the merger lives, as a merge only adds to the result and
  // never renames or removes what it holds.
  std::unordered_map<std::string, const char*> knownNames;
};

// The OPI workaround preference: form XObjects with OPI information and fonts
// get cloned resources when merged. On unless the general preferences (or a
// run's own override, "Acro6OPIFix") turn it off, as a fresh settings file
// reads it.
extern bool gApplyOPIFix;

// A new merger for the document; its indirect result is made on first use.
// It asks the OPI test through the run's answers, which must outlive it.
// Never null.
SMergeResourceInfo* NewMergeResourceInfo(PDDoc doc, SMergeOPIAnswers* opiAnswers);
// Destroys the result unless handed out and the merger (the OPI answers stay
// with their run); null is ignored.
void DestroyMergeResourceInfo(SMergeResourceInfo* merger);
struct MergeResourceInfoDeleter {
  void operator()(SMergeResourceInfo* m) const { DestroyMergeResourceInfo(m); }
};
using MergeResourceInfoPtr = std::unique_ptr<SMergeResourceInfo, MergeResourceInfoDeleter>;

// Hands the result to the caller (who stores it in a page or stream).
CosObj MergeResultResourceDict(SMergeResourceInfo* merger);
// Merges every category of source into the result; *renames gets the rename
// dictionary { category: { old: /new } } or the null object when no name
// changed. The caller destroys a rename dictionary when done with it.
void MergeResourceDict(SMergeResourceInfo* merger, CosObj source, CosObj* renames);
// Merges one resource under the wanted name ("Q" when null); answers its name
// in the result as content text (atom table text; "#xx" for the bytes a name
// in content cannot hold as they are).
const char* MergeSingleResource(SMergeResourceInfo* merger, const char* category, const char* wanted, CosObj object);
// Makes sure the result's /ProcSet array holds the name.
void MergeResourceProcSet(SMergeResourceInfo* merger, const char* procSet);
// The name remembered under the caller's key with MergeResourceRememberName
// (atom table text), or null.
const char* MergeResourceKnownName(const SMergeResourceInfo* merger, const std::string& key);
void MergeResourceRememberName(SMergeResourceInfo* merger, const std::string& key, const char* name);
// A fresh merger takes a page's own resources as the base that later merges
// add to. They are copied into the result only when something has to go in
// (or something asks for the result): a merge that finds everything it names
// there copies nothing. Resources with XObjects are copied at once while the
// OPI workaround is on (the copy may change them).
void MergeResourceStartFrom(SMergeResourceInfo* merger, CosObj resources);
// True when a merge after the base put anything into the result, or the
// result is no plain copy of the base (OPI clones): otherwise the base's own
// dictionary serves as well as the result.
bool MergeResourceAddedToBase(SMergeResourceInfo* merger);
// The resources as they stand, to read: the base while nothing was added.
CosObj MergeResourceCurrent(SMergeResourceInfo* merger);

// True when the statement [start, end) with the operator text names a
// resource; *category gets its category, and the optional outs the name as an
// atom, as a copy (both decoded as readers decode names, "#xx" as its byte),
// and the position of its text in the statement.
bool StatementIsResource(const char* start, const char* end, const char* opText, ASAtom* category, ASAtom* name,
                         std::string* nameCopy, const char** nameStart, const char** nameEnd);
// Rewrites the statement held in *statement (operator at *opOffset) when the
// rename dictionary renames its resource; true when it changed.
bool SubstituteResourceInStatement(std::string* statement, std::size_t* opOffset, CosObj renames);
// The buffer form: the statement is buffer[0, *length) with a terminating
// zero, the operator at *opText. Raises the too-long error of the statement
// reader when the rewritten statement and its zero do not fit in capacity.
bool SubstituteResourceInStatement(char* buffer, ASInt32* length, ASInt32 capacity, char** opText, CosObj renames);

// A new name "Z%d" that the dictionary does not hold, counting from *counter
// (post-incremented; set back to 1 once above 200).
std::string CreateUniqueKeyString(CosObj dict, ASInt32* counter);

// True when the resource draws content with resources it does not carry: a
// form XObject (or appearance stream), tiling pattern, Type 3 font or
// graphics state with a soft-mask group, without /Resources of its own, whose
// content uses an operator that names a resource.
bool DoesSubstreamNeedResources(CosObj xobject);
// Gives such a resource a /Resources with /ProcSet, the parent's Default
// colour spaces and every resource of the parent its content names (looked up
// in the fallback when the parent lacks it); forms, patterns and fonts copied
// so that need resources themselves get theirs from the same parent.
void SubstreamGenerateMinimalResources(CosObj xobject, CosObj parentResources, CosObj fallbackResources = CosObj{});
