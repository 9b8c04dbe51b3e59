// The referenced-files scan and its replace modes: see SequencesFiles.h.
#include "sequences/SequencesFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/files/ZvFiles.h"
#include "core/files/ZvPathConv.h"
#include "core/files/ZvPathText.h"
#include "core/messages/MessageTable.h"
#include "core/text/TextCompare.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"

namespace {

// Walks the command lists stored in a library and the background sizes of a page-size collection,
// and either gathers the file references into a tree or re-points the matching ones. One state
// struct passes through both walks, and each walk sets the caption and name there before it hands
// a reference to HandleReference, which branches on the mode. Find mode collects folders, files
// and references in vectors that TreeOf sorts and writes to a cabinet, which the item list is then
// built from. Replace modes edit copies and store only the changed sequences in the receiving
// cabinet.
struct SFileRef {
  std::string place;    // "W"
  std::string caption;  // "C"
  std::string name;     // "Z"
};

// One file name within a folder. The counters count references, not files: a file used by three
// sequences has found 3 and three refs.
struct SFoundFile {
  std::string name;  // "F"
  std::string path;  // "N"
  // Set anew by each reference to this file, so it holds the answer of the latest disk check.
  bool missing = false;
  int found = 0;
  int lost = 0;
  std::vector<SFileRef> refs;
};

struct SFoundFolder {
  std::string folder;  // "D"
  int state = 0;       // "E": 0 exists, 1 missing, 2 unresolved
  int found = 0;
  int lost = 0;
  std::vector<SFoundFile> files;
};

// The state of one walk.
struct SVFCommandListFindAllFiles {
  // Decides in HandleReference whether a reference is recorded or changed; the find entry point
  // relies on this default.
  int mode = kFindAllFilesFind;
  SZvCab* library = nullptr;    // walked (lent)
  SZvCab* pageSizes = nullptr;  // walked (lent)
  std::string oldPath;          // replace modes: the old file or folder
  std::string newPath;          // the new file or folder
  std::string caption;          // of the category walked, or kPageSizeCaptionMarker
  // Reset before each command list is walked; a value above 0 afterwards is what gets the list
  // stored.
  int changesInSequence = 0;
  int sequencesChanged = 0;
  int pageSizesChanged = 0;
  // May be the very library the caller passed in, which is why Replace walks a copy.
  SZvCab* receiving = nullptr;        // receives changed sequences
  SZvCab* pageSizesTarget = nullptr;  // receives changed page sizes
  std::string categoryName;
  std::string sequenceName;  // or the page size's name
  std::string failedVolume;  // first component of the last unconvertible device-independent path
  // Mode kFindAllFilesFind: the tree being built.
  std::vector<SFoundFolder> folders;
  // Totals over all folders, counted per reference like the counters below them.
  int found = 0;
  int lost = 0;
};

// Strips trailing slashes so that a folder compares equal to the folder part Split yields:
// "/a/b//" becomes "/a/b". The size test leaves the root "/" whole.
std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Splits a path at its last "/".
void Split(const std::string& path, std::string* folder, std::string* name) {
  // "/a/x.pdf" gives "/a" and "x.pdf"; "/x.pdf" gives "/" and "x.pdf", since an empty folder is
  // kept for paths without a slash.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// The file path of a reference; false for a device-independent path that
// cannot be turned into one (*path then holds that path).
bool ResolvePath(SVFCommandListFindAllFiles* s, const char* plain, const char* di, std::string* path) {
  // A plain path wins and is taken as stored; the device-independent one is converted only when
  // there is no plain path.
  if (plain != nullptr) {
    *path = plain;
    return true;
  }
  *path = di;
  // The result keys the memory of failures, so one unavailable volume costs one conversion attempt
  // for a run of paths on it.
  const std::string volume = FirstComponentOfDIPath(di);
  // A volume that failed is not tried again while the following paths share it.
  if (!s->failedVolume.empty() && volume == s->failedVolume) return false;
  // The path whole, however long: a cut one would name another file.
  std::string converted;
  if (!PathConv_Utf8DIPath_To_Utf8Path(di, &converted, kPathConvFailEmpty)) {
    // Only the last failed volume is remembered: after failures on A, then B, a further path on A
    // is tried again.
    s->failedVolume = volume;
    return false;
  }
  *path = converted;
  return true;
}

// Adds one reference to the tree, creating its folder and file entries on first sight. Two
// references to an existing "/a/x.pdf" leave one folder and one file, each with found 2, and two
// refs. An unresolved path is split and filed the same way, under its device-independent text.
void RecordInTree(SVFCommandListFindAllFiles* s, const std::string& path, bool resolved) {
  std::string folder, name;
  Split(path, &folder, &name);
  auto at =
      std::find_if(s->folders.begin(), s->folders.end(), [&](const SFoundFolder& f) { return f.folder == folder; });
  if (at == s->folders.end()) {
    SFoundFolder added;
    added.folder = folder;
    s->folders.push_back(std::move(added));
    // push_back may reallocate the vector and invalidate the iterator, so it is taken again from
    // the end.
    at = s->folders.end() - 1;
  }
  SFoundFolder& entry = *at;
  // An unresolved path gets state 2 without a look at the disk, as its text is no file path.
  entry.state = !resolved ? 2 : (FolderExistsUtf8(folder.c_str()) ? 0 : 1);
  auto fileAt =
      std::find_if(entry.files.begin(), entry.files.end(), [&](const SFoundFile& f) { return f.name == name; });
  if (fileAt == entry.files.end()) {
    SFoundFile added;
    added.name = name;
    added.path = path;
    entry.files.push_back(std::move(added));
    fileAt = entry.files.end() - 1;
  }
  SFoundFile& file = *fileAt;
  // A folder standing at the path counts as missing too, because a reference needs a file there.
  file.missing = entry.state != 0 || !FileExistsUtf8(path.c_str()) || FolderExistsUtf8(path.c_str());
  // Exactly one of the two counters rises at each of the three levels, so a folder's counts stay
  // the sums of its files' and the totals the sums of the folders'.
  ++(file.missing ? file.lost : file.found);
  ++(file.missing ? entry.lost : entry.found);
  ++(file.missing ? s->lost : s->found);
  const bool pageSize = s->caption == kPageSizeCaptionMarker;
  // The text shown to the user: caption "Booklets" and sequence "A5" give "Booklets / A5". Caption
  // and name are also kept apart, because the joined text could not be split reliably.
  const std::string place =
      pageSize ? GetSystemMessage("uivf.seq.rpt.50") + s->sequenceName : s->caption + " / " + s->sequenceName;
  file.refs.push_back(SFileRef{place, s->caption, s->sequenceName});
}

// The new path of a reference in the replace modes; false when it does not match.
bool Replacement(const SVFCommandListFindAllFiles* s, const std::string& path, std::string* newPath) {
  if (s->mode == kFindAllFilesReplaceFile) {
    // The comparison is exact, byte for byte; another spelling of the same file does not match.
    if (path != s->oldPath) return false;
    *newPath = s->newPath;
    return true;
  }
  std::string folder, name;
  Split(path, &folder, &name);
  // Only files directly in the old folder match: with "/old" as the old folder, "/old/x.pdf" is
  // re-pointed and "/old/sub/x.pdf" is not. The root as new folder is turned into an empty prefix,
  // giving "/x.pdf" rather than "//x.pdf".
  if (folder != s->oldPath) return false;
  *newPath = (s->newPath == "/" ? std::string() : s->newPath) + "/" + name;
  return true;
}

// One file reference: a plain path key and its device-independent key in the
// holder. command: the record's command (null for the page-size collection).
void HandleReference(SVFCommandListFindAllFiles* s, SZvCab* holder, const char* plainKey, const char* diKey, bool store,
                     SZvCab* record, const std::string& command) {
  const char* plain = ZvCabGetString(holder, plainKey);
  // The device-independent key is read only when the plain key is absent; a plain key that is
  // present but empty ends the handling below.
  const char* di = plain == nullptr ? ZvCabGetString(holder, diKey) : nullptr;
  if ((plain == nullptr || *plain == '\0') && (di == nullptr || *di == '\0')) return;
  if (plain != nullptr && *plain == '\0') return;
  std::string path;
  const bool resolved = ResolvePath(s, plain, di, &path);
  if (s->mode == kFindAllFilesFind) {
    RecordInTree(s, path, resolved);
    return;
  }
  // Without a file path there is nothing to compare with the old path, so the reference stays as
  // it is.
  if (!resolved) return;
  std::string newPath;
  if (!Replacement(s, path, &newPath)) return;
  // No record means the walk of the page-size collection. The change goes to the target collection
  // by name, not to the walked copy, which is discarded.
  if (record == nullptr) {
    // A size of the page-size collection: the target collection's size of that name.
    if (s->pageSizesTarget &&
        PageSizeCollectionReplacePathByName(s->pageSizesTarget, s->sequenceName.c_str(), newPath.c_str()))
      ++s->pageSizesChanged;
    return;
  }
  // The old device-independent path still names the old file, so it goes whether or not a new
  // plain path is stored.
  ZvCabRemove(holder, diKey);
  if (store) {
    ZvCabPutStringCopy(holder, plainKey, newPath.c_str());
    // The record is marked with the requirement only when a new path was stored, and not for these
    // two commands.
    if (command != "StickOnPages" && command != "VariableData") AddFeature(record, kRepointedRecordRequirement);
  } else {
    // With the store flag off, both keys are gone afterwards and the command keeps no file
    // reference here.
    ZvCabRemove(holder, plainKey);
  }
  // A removal counts as a change too, so that the sequence is stored back without the old path.
  ++s->changesInSequence;
}

// A page-size key of the parameters: a background size refers to its file.
void HandlePageSizeKey(SVFCommandListFindAllFiles* s, SZvCab* params, const char* key, bool store, SZvCab* record,
                       const std::string& command) {
  // Absent sizes and sizes that are not backgrounds hold no file reference and are passed over.
  SZvCab* size = ZvCabGetCab(params, key);
  if (size == nullptr || !PageSizeCabIsBackground(size)) return;
  HandleReference(s, size, "Path", "DIPath", store, record, command);
}

// Accepts the value as an atom or as a string, the atom first. An absent key gives false, so a
// command without its deciding parameter gets the store flag off.
bool AtomIs(SZvCab* cab, const char* key, const char* value) {
  const ASAtom atom = ZvCabGetAtom(cab, key, ASAtomNull);
  if (atom != ASAtomNull) return std::string(ASAtomGetString(atom)) == value;
  const char* text = ZvCabGetString(cab, key);
  return text != nullptr && std::string(text) == value;
}

// Called by EnumCommandList for each entry. It picks the keys that hold file references by command
// name and works out the store flag. Every path returns true, so a record without references does
// not end the walk.
bool VisitRecord(ECmdItemCategory category, SZvCab* record, ASInt32, void* userData) {
  auto* s = static_cast<SVFCommandListFindAllFiles*>(userData);
  if (category != kCmdCatHistoryItem && category != kCmdCatOneCommand) return true;
  // Ignored records are neither listed nor re-pointed.
  if (ZvCabGetBool(record, "Ignore", false)) return true;
  SZvCab* params = ZvCabGetCab(record, "Params");
  if (params == nullptr) return true;
  const ASAtom commandAtom = ZvCabGetAtom(record, "Command", ASAtomNull);
  // A record without a command atom gets an empty name, which matches none of the branches.
  const std::string command = commandAtom != ASAtomNull ? ASAtomGetString(commandAtom) : "";
  if (command == "Nup" || command == "StepAndRepeat") {
    HandlePageSizeKey(s, params, "Page", true, record, command);
  } else if (command == "SimpleBooklet") {
    // The flag follows the parameter that selects the size: with "Sizing" other than Custom, a
    // matching background path is removed instead of re-pointed. The next commands work alike with
    // their own parameters.
    HandlePageSizeKey(s, params, "Page", AtomIs(params, "Sizing", "Custom"), record, command);
  } else if (command == "TrimAndShift") {
    HandlePageSizeKey(s, params, "FixedSize", AtomIs(params, "Trim", "Uniform"), record, command);
  } else if (command == "PageSizes") {
    HandlePageSizeKey(s, params, "FixedSize", AtomIs(params, "WhatSize", "Custom"), record, command);
  } else if (command == "ManualImpositionStart") {
    // An absent "NewTarget" counts as true, so the path is then re-pointed.
    HandlePageSizeKey(s, params, "Size", ZvCabGetBool(params, "NewTarget", true), record, command);
  } else if (command == "StickOnPages") {
    HandleReference(s, params, "Path", "DIPath", true, record, command);
  } else if (command == "InsertBlanks") {
    // One flag drives both references in opposite ways: with "Action" File, a matching "Path" is
    // re-pointed and a matching background path in "Page" is removed; otherwise the reverse.
    const bool file = AtomIs(params, "Action", "File");
    HandlePageSizeKey(s, params, "Page", !file, record, command);
    HandleReference(s, params, "Path", "DIPath", file, record, command);
  } else if (command == "VariableData") {
    // Only a plain path is looked up for this command; ".Unused" fills the place of the
    // device-independent key.
    HandleReference(s, params, "File", ".Unused", true, record, command);
    // Over the fields the record holds: a stored record may number one
    // field 999999999.
    for (const ASInt32 n : ZvCabArrayKeys(ZvCabGetCab(params, "Fields"))) {
      // Field 3 gives "Fields:3:Path", a key path read from the parameters themselves.
      const std::string key = "Fields:" + std::to_string(n) + ":Path";
      HandleReference(s, params, key.c_str(), ".Unused", true, record, command);
    }
  }
  return true;
}

// Tells real categories from the other entries of the category list. WalkSequences relies on
// "Name" and "Item" being present once this returns true.
bool IsLibraryCategory(SZvCab* library, ASAtom key) {
  if (key == kVFNoCategory || VFCategoryListKeyIsOem(key)) return false;
  SZvCab* category = ZvCabGetCab(library, ASAtomGetString(key));
  return category != nullptr && ZvCabGetString(category, "Name") != nullptr && ZvCabGetCab(category, "Item") != nullptr;
}

void WalkSequences(SVFCommandListFindAllFiles* s) {
  if (s->library == nullptr) return;
  // The list supplies the captions shown to the user, while the sequences are read from the
  // library itself through each entry's key.
  ZvCabPtr categories(ItemListForCategories(s->library, nullptr, kCategoryListNoFilter | kCategoryListNoNotices));
  ForEachSubCab(categories.get(), [&](const char*, SZvCab* item) {
    const ASAtom key = ZvCabGetAtom(item, "E", kVFNoCategory);
    if (!IsLibraryCategory(s->library, key)) return true;
    SZvCab* category = ZvCabGetCab(s->library, ASAtomGetString(key));
    const char* caption = ZvCabGetString(item, "S");
    // The caption, not the category's name, is recorded, since a later update of one sequence
    // finds its category by caption.
    s->caption = caption ? caption : "";
    s->categoryName = ZvCabGetString(category, "Name");
    ForEachSubCab(ZvCabGetCab(category, "Item"), [&](const char*, SZvCab* entry) {
      const char* name = ZvCabGetString(entry, "Name");
      SZvCab* list = ZvCabGetCab(entry, "Item");
      if (name == nullptr || list == nullptr) return true;
      s->sequenceName = name;
      // The count must start at 0 for each sequence, or one change would have all later sequences
      // stored as well.
      s->changesInSequence = 0;
      // Subcommands are included, so references inside composite steps are found. In the replace
      // modes VisitRecord edits this list in place.
      EnumCommandList(list, kEnumItems | kEnumOthers | kEnumSubcommands, VisitRecord, s);
      if (s->mode != kFindAllFilesFind && s->changesInSequence > 0 && s->receiving != nullptr) {
        // Stores a duplicate of the edited list under the same category key and name. The sequence
        // is counted only if the receiving cabinet took it.
        if (VFMemoryAddItem2(key, name, ZvCabDup(list), s->receiving)) ++s->sequencesChanged;
      }
      return true;
    });
    return true;
  });
}

void WalkPageSizes(SVFCommandListFindAllFiles* s) {
  if (s->pageSizes == nullptr) return;
  // The marker stands where a category caption would, so that users of the tree can tell a page
  // size from a sequence.
  s->caption = kPageSizeCaptionMarker;
  s->categoryName.clear();
  ForEachSubCab(s->pageSizes, [&](const char*, SZvCab* size) {
    // Anonymous sizes are left out: a replacement finds its size by name.
    if (!PageSizeCabIsBackground(size) || PageSizeCabIsAnon(size)) return true;
    s->sequenceName = PageSizeCabGetName(size);
    // The null record sends a replacement to the page-size branch of HandleReference.
    HandleReference(s, size, "Path", "DIPath", true, nullptr, std::string());
    return true;
  });
}

// Sorts the collected folders and files and writes them as the cabinet tree that the header
// describes; the caller owns it. With no references the tree holds just the two totals, both 0.
SZvCab* TreeOf(SVFCommandListFindAllFiles* s) {
  auto order = [](const std::string& a, const std::string& b) {
    return Utf8SmartDigitsCompare(a.c_str(), b.c_str()) < 0;
  };
  std::stable_sort(s->folders.begin(), s->folders.end(),
                   [&](const SFoundFolder& a, const SFoundFolder& b) { return order(a.folder, b.folder); });
  ZvCabPtr tree(ZvCabNewInner());
  ZvCabPutInt(tree.get(), "A", s->found);
  ZvCabPutInt(tree.get(), "B", s->lost);
  ASInt32 folderIndex = 0;
  for (SFoundFolder& folder : s->folders) {
    std::stable_sort(folder.files.begin(), folder.files.end(),
                     [&](const SFoundFile& a, const SFoundFile& b) { return order(a.name, b.name); });
    SZvCab* f = ZvCabNewInner();
    ZvCabPutStringCopy(f, "D", folder.folder.c_str());
    ZvCabPutInt(f, "E", folder.state);
    ZvCabPutInt(f, "A", folder.found);
    ZvCabPutInt(f, "B", folder.lost);
    ASInt32 fileIndex = 0;
    for (const SFoundFile& file : folder.files) {
      SZvCab* e = ZvCabNewInner();
      ZvCabPutStringCopy(e, "F", file.name.c_str());
      ZvCabPutStringCopy(e, "N", file.path.c_str());
      // Written only for missing files; readers take an absent "E" as 0.
      if (file.missing) ZvCabPutInt(e, "E", 1);
      ZvCabPutInt(e, "A", file.found);
      ZvCabPutInt(e, "B", file.lost);
      SZvCab* places = ZvCabNewInner();
      SZvCab* captions = ZvCabNewInner();
      SZvCab* names = ZvCabNewInner();
      ASInt32 n = 0;
      for (const SFileRef& ref : file.refs) {
        // The three lists get the same number for one reference, which is how readers join its
        // place, caption and name again.
        ZvCabPutStringCopyNumKey(places, n, ref.place.c_str());
        ZvCabPutStringCopyNumKey(captions, n, ref.caption.c_str());
        ZvCabPutStringCopyNumKey(names, n, ref.name.c_str());
        ++n;
      }
      ZvCabPutCab(e, "W", places);
      ZvCabPutCab(e, "C", captions);
      ZvCabPutCab(e, "Z", names);
      ZvCabArrayPutCab(f, fileIndex++, e);
    }
    ZvCabArrayPutCab(tree.get(), folderIndex++, f);
  }
  return tree.release();
}

// Runs both walks in a replace mode and returns how many sequences and page sizes changed. A null
// or empty path, or a mode other than the two replace modes, gives zero counts and touches
// nothing.
SFindAllFilesChanges Replace(SZvCab* library, SZvCab* pageSizes, const char* oldPath, const char* newPath, int mode,
                             SZvCab* receiving, SZvCab* pageSizesTarget) {
  SFindAllFilesChanges changes;
  if (oldPath == nullptr || newPath == nullptr || *oldPath == '\0' || *newPath == '\0') return changes;
  if (mode != kFindAllFilesReplaceFile && mode != kFindAllFilesReplaceFolder) return changes;
  SVFCommandListFindAllFiles s;
  s.mode = mode;
  // Only folder paths are trimmed; a file path is compared exactly as given.
  s.oldPath = mode == kFindAllFilesReplaceFolder ? TrimSlashes(oldPath) : oldPath;
  s.newPath = mode == kFindAllFilesReplaceFolder ? TrimSlashes(newPath) : newPath;
  s.receiving = receiving;
  s.pageSizesTarget = pageSizesTarget;
  // The walks go over copies: the receiving cabinet may be the library itself.
  ZvCabPtr libraryCopy(library ? ZvCabDup(library) : nullptr);
  ZvCabPtr sizesCopy(pageSizes ? ZvCabDup(pageSizes) : nullptr);
  // The state only borrows the copies, which live until this function returns, after both walks.
  s.library = libraryCopy.get();
  s.pageSizes = sizesCopy.get();
  WalkSequences(&s);
  WalkPageSizes(&s);
  changes.sequences = s.sequencesChanged;
  changes.pageSizes = s.pageSizesChanged;
  return changes;
}

// Levels run from 1 for headings over 2 for folders and 3 for files to 4 for references; callers
// pass a negative level for an item that starts collapsed.
SZvCab* NewTreeItem(SZvCab* list, const std::string& caption, ASInt32 level) {
  return ZvCtlAddListItemToCabForTree(list, caption.c_str(), ASAtomNull, level);
}

// Adds the folders and files whose count (found "A" or missing "B") is not 0.
void AddTreeItems(SZvCab* list, SZvCab* tree, const char* countKey, bool pointToTree) {
  for (const SZvCabArrayCab& folderRow : ZvCabArrayCabs(tree)) {
    SZvCab* folder = folderRow.cab;
    // A folder with both existing and missing files appears under both headings, each time with
    // only the files that match.
    if (ZvCabGetInt(folder, countKey, 0) == 0) continue;
    const char* path = ZvCabGetString(folder, "D");
    const int state = ZvCabGetInt(folder, "E", 0);
    std::string caption = path ? path : "";
    if (state != 0) caption += GetSystemMessage("uivf.seq.rpt.21");
    SZvCab* folderItem = NewTreeItem(list, caption, 2);
    ZvCabPutStringCopy(folderItem, "D", path ? path : "");
    ZvCabPutBool(folderItem, "E", state == 0);
    for (const SZvCabArrayCab& fileRow : ZvCabArrayCabs(folder)) {
      SZvCab* file = fileRow.cab;
      if (ZvCabGetInt(file, countKey, 0) == 0) continue;
      SZvCab* places = ZvCabGetCab(file, "W");
      const std::vector<SZvCabArrayString> refs = ZvCabArrayStrings(places);
      const bool missing = ZvCabGetInt(file, "E", 0) != 0;
      const char* name = ZvCabGetString(file, "F");
      // The number in brackets counts the references: a file used in three places reads "logo.pdf
      // (3)".
      std::string fileCaption = std::string(name ? name : "") + " (" + std::to_string(refs.size()) + ")";
      if (missing) fileCaption += GetSystemMessage("uivf.seq.rpt.20");
      SZvCab* fileItem = NewTreeItem(list, fileCaption, -3);
      const char* full = ZvCabGetString(file, "N");
      ZvCabPutStringCopy(fileItem, "P", full ? full : "");
      ZvCabPutBool(fileItem, "E", !missing);
      // The item points into the tree without owning the entry, so the tree must outlive the list.
      if (pointToTree) ZvCabPutPointerNamedType(fileItem, "K", kTypeZvCab, file, nullptr);
      SZvCab* captions = ZvCabGetCab(file, "C");
      SZvCab* names = ZvCabGetCab(file, "Z");
      // A reference's place, caption and name stand under one key of the three lists.
      for (const SZvCabArrayString& place : refs) {
        SZvCab* refItem = NewTreeItem(list, place.text, -4);
        const char* c = ZvCabArrayStringUnderKey(captions, place.index);
        const char* q = ZvCabArrayStringUnderKey(names, place.index);
        ZvCabPutStringCopy(refItem, "C", c ? c : "");
        ZvCabPutStringCopy(refItem, "Q", q ? q : "");
      }
    }
  }
}

}  // namespace

SZvCab* VFCommandListFindAllFiles(SZvCab* library, SZvCab* pageSizes) {
  // The default mode is find, in which nothing is edited, so the caller's cabinets can be walked
  // without copying.
  SVFCommandListFindAllFiles s;
  s.library = library;
  s.pageSizes = pageSizes;
  // Sequences come before page sizes, so a file used by both lists its sequence references first.
  WalkSequences(&s);
  WalkPageSizes(&s);
  return TreeOf(&s);
}

SFindAllFilesChanges UpdateSequencesForSingleNewFile(SZvCab* library, SZvCab* pageSizes, const char* oldPath,
                                                     const char* newPath, int mode, SZvCab* receiving) {
  // The collection is both walked and changed, which works because Replace walks a copy of it.
  SFindAllFilesChanges changes = Replace(library, pageSizes, oldPath, newPath, mode, receiving, pageSizes);
  // Saves only if a size changed and the collection is the running one; a caller's copy is changed
  // in memory only.
  if (changes.pageSizes > 0 && pageSizes != nullptr && pageSizes == GetSystemDefaultPageSizeCollection())
    SaveSystemDefaultPageSizeCollection();
  return changes;
}

bool VFCommandListUpdateOneFileInOneSequence(const char* oldPath, const char* newPath, const char* categoryCaption,
                                             const char* sequenceName, SZvCab* library) {
  // By caption, not by name: a second category of a repeated name is listed
  // as "Name 2", and its name would find the first.
  const ASAtom key = GetAdvanceCategoryKey(categoryCaption, library);
  // An unknown caption or a null name ends here with the library unchanged.
  if (key == kVFNoCategory || sequenceName == nullptr) return false;
  SZvCab* list = VFMemoryGetItemFromColl(key, sequenceName, library);
  if (list == nullptr) return false;
  // A library of that one sequence, so that the walk touches nothing else.
  ZvCabPtr one(ZvCabNewInner());
  SZvCab* category = ZvCabNewInner();
  const char* categoryName = ZvCabGetString(ZvCabGetCab(library, ASAtomGetString(key)), "Name");
  // "Name" must be present even if empty, or IsLibraryCategory would pass the category over and
  // nothing would be walked.
  ZvCabPutStringCopy(category, "Name", categoryName ? categoryName : "");
  SZvCab* items = ZvCabNewInner();
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutStringCopy(entry, "Name", sequenceName);
  // The list found still belongs to the library, so the small cabinet gets a duplicate.
  ZvCabPutCab(entry, "Item", ZvCabDup(list));
  ZvCabPutCab(items, "0", entry);
  ZvCabPutCab(category, "Item", items);
  // The category keeps its real key, so the changed sequence is stored back into the category it
  // came from.
  ZvCabPutCab(one.get(), ASAtomGetString(key), category);
  // The small cabinet is walked while the real library receives the result. No page sizes are
  // passed, so that walk ends at once.
  return Replace(one.get(), nullptr, oldPath, newPath, kFindAllFilesReplaceFile, library, nullptr).sequences > 0;
}

SZvCab* SequencesFilesMakeItemList(SZvCab* library, SZvCab* pageSizes, SZvCab** result) {
  ZvCabPtr tree(VFCommandListFindAllFiles(library, pageSizes));
  ZvCabPtr list(ZvCabNewInner());
  const int found = ZvCabGetInt(tree.get(), "A", 0);
  const int lost = ZvCabGetInt(tree.get(), "B", 0);
  // Missing files are listed first, and a heading appears only when it has references under it.
  if (lost != 0) {
    NewTreeItem(list.get(), GetSystemMessage("uivf.seq.rpt.10"), 1);
    // Pointers into the tree are written only if the caller takes the tree; otherwise it is freed
    // on return and they would dangle.
    AddTreeItems(list.get(), tree.get(), "B", result != nullptr);
  }
  if (found != 0) {
    NewTreeItem(list.get(), GetSystemMessage("uivf.seq.rpt.11"), 1);
    AddTreeItems(list.get(), tree.get(), "A", result != nullptr);
  }
  if (found == 0 && lost == 0) NewTreeItem(list.get(), GetSystemMessage("uivf.seq.rpt.12"), 1);
  // Ownership of the tree passes to the caller here, along with that of the list below.
  if (result != nullptr) *result = tree.release();
  return list.release();
}
