// The files that the stored sequences and the page sizes refer to: the scan
// that finds every file reference of each kind of command (also inside the
// sub-lists of composite steps, and in the stored parameters of commands that
// are not registered), the same walk re-pointing references at another file
// or folder, the file tree of the sequences manager's files page, and collect
// (every referenced file copied into one new folder with a backup whose
// references point at the copies).
//
// Commands and their references (page-size keys hold a page-size cabinet;
// only a background size refers to a file, through its "Path"/"DIPath"):
//   Nup, StepAndRepeat: "Page"; SimpleBooklet: "Page" (stored when "Sizing"
//   is Custom); TrimAndShift: "FixedSize" (when "Trim" is Uniform);
//   PageSizes: "FixedSize" (when "WhatSize" is Custom); ManualImpositionStart:
//   "Size" (when "NewTarget", default true); StickOnPages: "Path"/"DIPath";
//   InsertBlanks: "Path"/"DIPath" and "Page" (which of them is kept depends on
//   "Action" being File); VariableData: "File" and "Fields:n:Path".
// A reference whose store flag is off is removed, not re-pointed.
#pragma once

#include "core/cabinet/ZvCab.h"

// Modes of the walk.
enum EVFCommandListFindAllFilesMode : int {
  kFindAllFilesFind = 0,           // build the file tree
  kFindAllFilesReplaceFile = 1,    // re-point references equal to the old file
  kFindAllFilesReplaceFolder = 2,  // re-point references lying in the old folder
};

// Caption used for references held by the page-size collection.
inline constexpr char kPageSizeCaptionMarker[] = "!!VELM%PgsZ";
// Requirement added to a re-pointed record (not to StickOnPages or VariableData).
inline constexpr char kRepointedRecordRequirement[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";

// The file tree of the library's categories (a library cabinet as under
// "Memory"; none: no sequences) and of the collection's named background
// sizes (none: no page sizes). The caller owns the result:
//   "A", "B": references whose file exists / is missing;
//   numbered folder entries sorted by "D" in smart-digit order: "D" folder,
//   "E" (0 exists, 1 missing, 2 an unresolved device-independent path), "A",
//   "B", and numbered file entries sorted by "F": "F" name, "N" full path,
//   "E" (1 missing), "A", "B", and the arrays "W" (place shown), "C"
//   (category caption or kPageSizeCaptionMarker), "Z" (sequence or size name).
SZvCab* VFCommandListFindAllFiles(SZvCab* library, SZvCab* pageSizes);

// What a replace changed.
struct SFindAllFilesChanges {
  int references = 0;
  int sequences = 0;
  int pageSizes = 0;
};
// Re-points references (mode kFindAllFilesReplaceFile or ...Folder) from
// oldPath to newPath over copies of the library and the collection. Changed
// sequences are stored into receiving (a library cabinet, such as an open
// write of the library or the library itself) with VFMemoryAddItem2;
// changed page sizes are written into pageSizes, which is saved when it is
// the running collection.
SFindAllFilesChanges UpdateSequencesForSingleNewFile(SZvCab* library, SZvCab* pageSizes, const char* oldPath,
                                                     const char* newPath, int mode, SZvCab* receiving);
// Mode kFindAllFilesReplaceFile for one sequence of the library, stored back
// into it; true when a reference changed. The category is named by its
// caption in the library's category list ("C" of a reference): the name,
// numbered " 2", " 3" where names repeat, so each caption finds its own.
bool VFCommandListUpdateOneFileInOneSequence(const char* oldPath, const char* newPath, const char* categoryCaption,
                                             const char* sequenceName, SZvCab* library);

// The files page's tree item list over the library and the collection (see
// the headings "uivf.seq.rpt.10", ".11", ".12"). Folder items carry "D" and
// "E" (exists); file items (collapsed) "P", "E" and "K" (pointer of type
// "ZvCab" to the file's entry in *result); reference items (collapsed) "C"
// and "Q". *result receives the tree the items point into (the caller keeps
// it as long as the list).
SZvCab* SequencesFilesMakeItemList(SZvCab* library, SZvCab* pageSizes, SZvCab** result);

// Collect: creates the folder, copies every existing referenced file into it
// (a taken name gets "-2", "-3", ... before its type), re-points the
// references of the library and the collection (both changed in place: pass
// copies) and writes "collect.xml" there, a backup with "Collected:ToDir" and
// "Collected:TotalFiles". True when "collect.xml" was written. Failures are
// reported; a file that cannot be copied keeps its references.
bool DoCollect(SZvCab* library, SZvCab* pageSizes, const char* folder);
// Checks the collect page's folder and name and runs collect on copies of the
// stored library and the running collection after the confirmation; the name
// must be one path component. True when collected.
bool SequencesCollectInto(const char* folder, const char* name);
