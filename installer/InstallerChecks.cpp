// The pre-install tests and the summary (see InstallerChecks.h).
#include "installer/InstallerChecks.h"

#include <sstream>
#include <string>

#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "host/api/HostCalls.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerPlugins.h"
#include "installer/InstallerShipped.h"
#include "installer/InstallerUi.h"

namespace {

// Decides whether a plug-in group may go into a chosen pdfhost, by comparing the group's files in
// a collection with the installation's version, its plug-in folder and the running processes. The
// tests share no state and none needs another to have run first. The compatibility and language
// tests look up the same file by category, but only the compatibility test stops when there is
// none. The summary is separate: it lists what the collection holds and decides nothing.
const PluginFile* FirstOfCategory(const PluginCollection* c, const PluginGroup* g, int category) {
  for (const PluginFile& f : c->files)
    if (f.group == g && f.category == category) return &f;
  return nullptr;
}

// __DATE__ pads a day below 10 with a second space ("Jan  5 2024"); reading it word by word and
// joining with single spaces gives "Jan 5 2024" before the time.
std::string BuildStamp() {
  std::istringstream date(__DATE__);
  std::string month, day, year;
  date >> month >> day >> year;
  return month + " " + day + " " + year + " " + __TIME__;
}

}  // namespace

int PassedPluginClashTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance) {
  // Without a plug-in folder nothing is installed that could clash.
  if (!PluginFolderExistsForInstance(instance)) return 1;
  PluginCollectionPtr installed = MakePluginCollectionFromPath(instance.pluginFolder);
  if (!installed) return 1;
  for (const PluginFile& ours : collection->files) {
    // A file without an internal name cannot be compared, so it never clashes.
    if (ours.group != group || ours.internalName.empty()) continue;
    for (const PluginFile& theirs : installed->files) {
      if (theirs.category != ours.category || theirs.internalName != ours.internalName) continue;
      // The two collections have separate group objects, so groups are compared by name. An equal
      // name means the same plug-in is already installed, which is no clash.
      if (theirs.fileName[0] == '.' || !theirs.group || theirs.group->name == group->name) continue;
      const std::string text = FormatSystemMessage(
          "clash", {group->name.c_str(), theirs.group->name.c_str(), group->name.c_str(), theirs.group->name.c_str()});
      Message(text.c_str(), kAutoMessageError);
      return 0;
    }
  }
  return 1;
}

int PassedAcrobatRunningTest(const AcrobatInstance& instance) {
  // A path that cannot be resolved counts as not running and passes.
  if (!IsApplicationBundleRunning(instance.bundlePath)) return 1;
  Message(GetSystemMessage("acrobatrunning"), kAutoMessageWarning);
  return 0;
}

int PassedPluginCompatibilityTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance) {
  if (FirstOfCategory(collection, group, PluginCategoryNeededForAcrobat(instance))) return 1;
  Message(FormatSystemMessage("nosuitableplugin", {FormatAcrobatVersion(instance).c_str()}).c_str(), kAutoMessageError);
  return 0;
}

int PassedPluginLanguageTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance) {
  const PluginFile* f = FirstOfCategory(collection, group, PluginCategoryNeededForAcrobat(instance));
  // No suitable file is the compatibility test's message, so it is not reported twice.
  if (!f) return 1;
  const ASAtom current = gSystemMessageTable ? GetMessageTableCurrentLang(gSystemMessageTable) : ASAtomNull;
  if (current == ASAtomNull || f->languages.empty()) return 1;
  // A space at each end of both texts makes only whole codes match: " en " is found in " de en "
  // but not in " den ".
  std::string list = " " + f->languages + " ";
  list = UTF8Cut(std::move(list), 298);
  std::string language = std::string(" ") + ASAtomGetString(current) + " ";
  language = UTF8Cut(std::move(language), 98);
  if (list.find(language) != std::string::npos) return 1;
  // The user's answer is the result, so an unlisted language alone does not stop the install.
  return Confirm(GetSystemMessage("confirm.nolang"));
}

int PassedShippedFilesTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance) {
  const int major = AcrobatMajorDecimal(instance.major);
  for (const PluginFile& f : collection->files) {
    // The same category rule as in CopyPluginCollectionToPath, so a file that would not be copied
    // cannot block the install. The major is decoded first: 0x24 becomes 24.
    if (f.group != group || !PluginCategoryCopiedForMajor(f.category, major)) continue;
    std::string offending;
    if (InstallerCheckShippedItem(collection->folderPath, f.fileName, &offending)) continue;
    Message(FormatSystemMessage("install.notshipped", {offending.c_str()}).c_str(), kAutoMessageError);
    return 0;
  }
  return 1;
}

bool ShippedFileMatches(const PluginCollection* collection, const char* fileName) {
  return collection && InstallerCheckShippedItem(collection->folderPath, fileName, nullptr);
}

void PluginSummary(PluginCollection* collection, PluginGroup* group, const AcrobatInstance* instance) {
  if (!collection || !group || !instance) return;
  const int count = NumFilesInPluginGroup(collection, group);
  if (!Confirm(("Debugging information follows (Cancel to give up)\nBuilt " + BuildStamp()).c_str())) return;
  int position = 0;
  for (const PluginFile& f : collection->files) {
    if (f.group != group) continue;
    // Counts only this group's files, to match the total from NumFilesInPluginGroup.
    ++position;
    // The shipped check runs anew for each file shown; SigMatch reads 1 or 0.
    const std::string text = "Plug-in file " + std::to_string(position) + " of " + std::to_string(count) + " is " +
                             f.fileName + "\nCategory:" + PluginCategoryName(f.category) +
                             " InternalName:" + (f.internalName.empty() ? "?" : f.internalName) +
                             " Lang:" + (f.languages.empty() ? "?" : f.languages) +
                             " SigMatch=" + std::to_string(ShippedFileMatches(collection, f.fileName.c_str()));
    if (!Confirm(text.c_str())) return;
  }
}
