// Collect: every referenced file copied into one new folder, with a backup
// ("collect.xml") whose references point at the copies. See SequencesFiles.h.
#include <climits>
#include <string>
#include <vector>

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/files/ZvFiles.h"
#include "core/files/ZvPathText.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "host/files/SafeFiles.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesFiles.h"

namespace {

// The limit of a copy's base name, in bytes, where a number is added.
constexpr std::size_t kBaseNameBytes = 89;
// The backup beside the copies, "/" and its name.
constexpr char kCollectBackupName[] = "/collect.xml";
constexpr std::size_t kErrorBytes = 1024;

std::string CutWhole(const std::string& text, std::size_t bytes) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), bytes));
}

// A free path for the copy of the file named name in the folder: the name
// itself, else its base (cut), "-n" and its type, from n = 2.
std::string FreeCopyPath(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  if (!FileExistsUtf8(path.c_str())) return path;
  std::string base, type;
  SplitFileNameAndType(name.c_str(), &base, &type);
  base = CutWhole(base, kBaseNameBytes);
  for (int n = 2;; ++n) {
    path = folder + "/" + base + "-" + std::to_string(n) + type;
    if (!FileExistsUtf8(path.c_str())) return path;
  }
}

// Re-points the references of one file at its copy.
void RepointFile(SZvCab* file, const char* source, const char* copy, SZvCab* library, SZvCab* pageSizes) {
  SZvCab* captions = ZvCabGetCab(file, "C");
  SZvCab* names = ZvCabGetCab(file, "Z");
  // A reference's caption and name stand under one key of the two lists.
  for (const SZvCabArrayString& captionRow : ZvCabArrayStrings(captions)) {
    const char* caption = captionRow.text;
    const char* name = ZvCabArrayStringUnderKey(names, captionRow.index);
    if (name == nullptr) continue;
    if (std::string(caption) == kPageSizeCaptionMarker) {
      if (pageSizes != nullptr) PageSizeCollectionReplacePathByName(pageSizes, name, copy);
    } else if (library != nullptr) {
      VFCommandListUpdateOneFileInOneSequence(source, copy, caption, name, library);
    }
  }
}

// A single folder name: not empty, no "/", not "." or "..".
bool IsOneComponent(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The reason the system cannot take the collect folder's path, empty when
// it can: its last name, and the whole path with the backup's name added
// (a copy whose own path is too long is refused by the writer, named).
std::string CollectTargetTooLong(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t leaf = target.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (leaf > NAME_MAX) return SafeFileErrorText(ENAMETOOLONG);
  if (target.size() + sizeof kCollectBackupName >= PATH_MAX) return SafeFileErrorText(kSafeFilePathTooLong);
  return std::string();
}

}  // namespace

bool DoCollect(SZvCab* library, SZvCab* pageSizes, const char* folder) {
  if (folder == nullptr || *folder == '\0') return false;
  const std::string target = folder;
  char error[kErrorBytes] = "";
  if (!FolderExistsUtf8(target.c_str()) && !CreateFolderUtf8(target.c_str(), error, sizeof error)) {
    ErrMessageUTF8(error);
    return false;
  }
  ZvCabPtr tree(VFCommandListFindAllFiles(library, pageSizes));
  int total = 0;
  // Every referenced file that was not copied, with the reason: the run fails
  // naming them, never says the files were collected.
  std::vector<std::string> leftOut;
  ForEachSubCab(tree.get(), [&](const char*, SZvCab* folderEntry) {
    const bool folderGone = ZvCabGetInt(folderEntry, "E", 0) != 0;
    ForEachSubCab(folderEntry, [&](const char*, SZvCab* file) {
      const char* source = ZvCabGetString(file, "N");
      const char* name = ZvCabGetString(file, "F");
      if (source == nullptr || name == nullptr) return true;
      if (folderGone || ZvCabGetInt(file, "E", 0) != 0) {
        leftOut.push_back(FormatSystemMessage("uivf.seq.dlog.collect.79", {source}));
        return true;
      }
      // Copies go only into the chosen folder: a name that is not one
      // file name is refused, named.
      if (!IsOneComponent(name)) {
        leftOut.push_back(FormatSystemMessage("uivf.seq.dlog.collect.77", {source, name}));
        return true;
      }
      const std::string copy = FreeCopyPath(target, name);
      error[0] = '\0';
      if (!CopyFileUtf8(source, copy.c_str(), 0, error, sizeof error)) {
        leftOut.push_back(error);
        return true;
      }
      ++total;
      RepointFile(file, source, copy.c_str(), library, pageSizes);
      return true;
    });
    return true;
  });
  ZvCabPtr extra(ZvCabNewInner());
  ZvCabPutStringCopy(extra.get(), "Collected:ToDir", target.c_str());
  ZvCabPutInt(extra.get(), "Collected:TotalFiles", total);
  const std::string xml = target + kCollectBackupName;
  ZvFileNamePtr file(NewZvFileNameFromUtf8(xml.c_str()));
  if (!VFBackupProcessor(library, pageSizes, nullptr, nullptr, extra.get(),
                         GetSystemMessage("uivf.seq.backup.reason.collect"), file.get(), true))
    return false;
  if (leftOut.empty()) return true;
  std::string named;
  for (const std::string& reason : leftOut) named += "\n" + reason;
  ErrMessageUTF8(
      FormatSystemMessage("uivf.seq.dlog.collect.78", {static_cast<int>(leftOut.size()), target, named}).c_str());
  return false;
}

bool SequencesCollectInto(const char* folder, const char* name) {
  const std::string dir = folder ? folder : "";
  const std::string leaf = name ? name : "";
  if (dir.empty() || dir == " ") {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.dlog.collect.71"));
    return false;
  }
  if (leaf.empty()) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.dlog.collect.72"));
    return false;
  }
  // The name is joined to the chosen folder: one component keeps the copies inside it.
  if (!IsOneComponent(leaf)) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.dlog.collect.75", {leaf}).c_str());
    return false;
  }
  const std::string base = dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
  const std::string target = (base == "/" ? std::string() : base) + "/" + leaf;
  // A path the system cannot take is refused, never cut: a cut path names
  // another folder.
  if (const std::string why = CollectTargetTooLong(target); !why.empty()) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.dlog.collect.76", {target, why}).c_str());
    return false;
  }
  if (FileExistsUtf8(target.c_str())) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.dlog.collect.73", {target}).c_str());
    return false;
  }
  if (ConfirmMessageUTF8(FormatSystemMessage("uivf.seq.dlog.collect.70", {target}).c_str(), 1) != 1) return false;
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  SZvCab* running = GetSystemDefaultPageSizeCollection();
  ZvCabPtr sizes(running ? ZvCabDup(running) : nullptr);
  if (!DoCollect(library.get(), sizes.get(), target.c_str())) return false;
  NoteMessageUTF8(FormatSystemMessage("uivf.seq.dlog.collect.74", {target}).c_str());
  return true;
}
