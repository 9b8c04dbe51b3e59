// Reading plug-in folders into collections and groups (see InstallerPlugins.h).
#include "installer/InstallerPlugins.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "installer/InstallerBundles.h"
#include "installer/InstallerDiscovery.h"
#include "core/text/Utf8Cut.h"

namespace {

// Turns the entries of a folder into a collection of categorised files in numbered groups, and
// answers which categories suit an Acrobat version. MakePluginCollectionFromPath adds every entry
// first and only then calls PluginCollectionMakeGroups, which compares the files with one another
// and so needs the full list. The version questions compare category numbers, so the order of
// those numbers matters. The collection owns its groups and files, while a file merely points to
// its group; such pointers are good only as long as the collection lives.
constexpr std::size_t kGroupNameBytes = 255;
constexpr std::size_t kPlistTextBytes = 255;

bool IsPlugInCategory(int category) { return category >= kPluginClassic && category <= kPluginA12; }

bool HasPlugIn(const PluginCollection& c) {
  return std::any_of(c.files.begin(), c.files.end(), [](const PluginFile& f) { return IsPlugInCategory(f.category); });
}

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
  // The text must be longer than the ending, so a file named just ".acroplugin" keeps its name. An
  // empty group name would begin every file name and draw in all followers.
  return text.size() > ending.size() && strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::string Cut(std::string text, std::size_t bytes) { return UTF8Cut(std::move(text), bytes); }

PluginGroup* NewGroup(PluginCollection* c, const std::string& name) {
  auto group = std::make_unique<PluginGroup>();
  group->name = name;
  // Numbers count from 1 and match the position that PluginCollectionGetNthGroup looks up. The
  // groups are held through pointers, so the answer stays valid when the vector grows.
  group->number = static_cast<int>(c->groups.size()) + 1;
  c->groups.push_back(std::move(group));
  return c->groups.back().get();
}

}  // namespace

// Each step narrows the one before: no bundle information gives unknown, a foreign type or creator
// a support file, a missing plug-in code a plug-in that is not ours. Then the model decides: "5"
// is A12, and none is A8 or A7 depending on whether MainEntryPointV2 is present. Any other model
// is unknown, and the classic and OSX categories are not given here.
int PluginFileCategory(const std::string& path) {
  std::string type, creator;
  if (!GetFinderInfoIfBundleFromBundlePath(path.c_str(), &type, &creator)) return kPluginUnknown;
  if ((type != "BNDL" && type != "XTND") || creator != "CARO") return kPluginSupportFile;
  if (Cut(InstallerPListString(path, "VELMPluginCode"), 99).empty()) return kPluginNotOurs;
  const std::string model = InstallerPListString(path, "VELMPluginModel");
  if (model == "5") return kPluginA12;
  if (model.empty()) return InstallerPListString(path, "MainEntryPointV2").empty() ? kPluginA7 : kPluginA8;
  return kPluginUnknown;
}

std::string FillGroupNameFromFile(const std::string& fileName) {
  std::string name = Cut(fileName, kGroupNameBytes);
  // Each ending is tried once, in this order, on what the earlier ones left. "Foo XB.acroplugin"
  // becomes "Foo XB" and then "Foo", but "Foo X OSX" stops at "Foo X" because " X" was tried
  // before " OSX".
  for (const char* ending : {".acroplugin", " XB", " UB", " X", " OSX", " OS9"}) {
    if (EndsWithNoCase(name, ending)) name.resize(name.size() - std::char_traits<char>::length(ending));
  }
  return name;
}

void PluginCollectionAddFile(PluginCollection* c, const std::string& fileName) {
  PluginFile f;
  f.fileName = fileName;
  f.fullPath = JoinPathName(c->folderPath, fileName);
  // Adding at the front reverses the order of the calls; MakePluginCollectionFromPath sorts its
  // names downwards to make up for it.
  c->files.insert(c->files.begin(), std::move(f));
}

void PluginCollectionMakeGroups(PluginCollection* c) {
  // 1. Categorise; plug-ins keep their internal name and languages.
  for (PluginFile& f : c->files) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still goes on to be categorised;
    // only an entry that cannot be looked at is set to unknown here.
    if (lstat(f.fullPath.c_str(), &st) != 0) {
      f.category = kPluginUnknown;
      continue;
    }
    f.category = PluginFileCategory(f.fullPath);
    if (f.category >= kPluginA7 && f.category <= kPluginA12) {
      f.internalName = Cut(InstallerPListString(f.fullPath, "VELMPluginCode"), kPlistTextBytes);
      f.languages = Cut(InstallerPListString(f.fullPath, "VELMLanguages"), kPlistTextBytes);
    }
  }
  // 2. Each plug-in without a group founds one; files of exactly that
  //    stripped name join it, whatever their category.
  for (PluginFile& f : c->files) {
    if (f.group || !IsPlugInCategory(f.category)) continue;
    PluginGroup* group = NewGroup(c, FillGroupNameFromFile(f.fileName));
    f.group = group;
    // The match is exact, including case, and may take in another plug-in later in the list, which
    // then founds no group of its own.
    for (PluginFile& other : c->files)
      if (!other.group && FillGroupNameFromFile(other.fileName) == group->name) other.group = group;
  }
  // 3. Followers join the group with the longest name that begins their
  //    name (ignoring case); the first met wins a tie.
  for (PluginFile& f : c->files) {
    if (f.group) continue;
    PluginGroup* best = nullptr;
    // With groups "Foo" and "Foo Pro", "Foo Pro Help.pdf" joins "Foo Pro". A tie needs names that
    // differ only in case. A file that no group name begins keeps a null group and is counted in
    // none.
    for (const PluginFile& founder : c->files) {
      PluginGroup* g = founder.group;
      if (!g || !StartsWithNoCase(f.fileName, g->name)) continue;
      if (!best || g->name.size() > best->name.size()) best = g;
    }
    f.group = best;
  }
}

PluginCollectionPtr MakePluginCollectionFromPath(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(dir);
  if (names.empty()) return nullptr;
  // Sorted downwards because each file is put at the front: C, B, A ends as A, B, C. That order
  // decides which plug-in founds group 1.
  std::sort(names.begin(), names.end(), std::greater<>());
  auto c = std::make_unique<PluginCollection>();
  c->folderPath = folder;
  for (const std::string& name : names) PluginCollectionAddFile(c.get(), name);
  PluginCollectionMakeGroups(c.get());
  return c;
}

PluginCollectionPtr MakePluginCollectionFromPathDir(const std::string& folder) {
  PluginCollectionPtr c = MakePluginCollectionFromPath(folder);
  // A folder without any plug-in, such as one with support files only, answers null like one that
  // is empty or cannot be opened.
  return c && HasPlugIn(*c) ? std::move(c) : nullptr;
}

PluginCollectionPtr MakePluginCollectionFromAppDir() {
  const std::string bundle = GetAppBundleName();
  if (bundle.empty()) return nullptr;
  const std::size_t slash = bundle.rfind('/');
  const std::string holder = slash == std::string::npos ? std::string() : bundle.substr(0, slash);
  // For a bundle /opt/x/App the places are /opt/x, /opt/x/Products and
  // /opt/x/App/Resources/Products. The first that holds a plug-in wins, and the later ones are not
  // read.
  for (const std::string& folder :
       {holder, JoinPathName(holder, "Products"), JoinPathName(bundle, "Resources/Products")}) {
    if (folder.empty()) continue;
    if (PluginCollectionPtr c = MakePluginCollectionFromPathDir(folder)) return c;
  }
  return nullptr;
}

PluginGroup* PluginCollectionGetNthGroup(PluginCollection* c, int n) {
  if (!c || n < 1 || static_cast<std::size_t>(n) > c->groups.size()) return nullptr;
  return c->groups[static_cast<std::size_t>(n - 1)].get();
}

int PluginCollectionGroupCount(const PluginCollection* c) { return c ? static_cast<int>(c->groups.size()) : 0; }

int NumFilesInPluginGroup(const PluginCollection* c, const PluginGroup* group) {
  // Without this check a null group would count the files that belong to no group.
  if (!c || !group) return 0;
  return static_cast<int>(
      std::count_if(c->files.begin(), c->files.end(), [group](const PluginFile& f) { return f.group == group; }));
}

// The major is compared as hexadecimal digits, so 0x11 is version 11 and 0x12 the first to need
// A12. Version 5.0.0 still takes classic, 5.0.1 already OSX.
int PluginCategoryNeededForAcrobat(const AcrobatInstance& a) {
  if (a.major < 5) return kPluginClassic;
  if (a.major == 5 && a.minor == 0 && a.patch == 0) return kPluginClassic;
  if (a.major <= 6) return kPluginOSX;
  if (a.major == 7) return kPluginA7;
  if (a.major <= 0x11) return kPluginA8;
  return kPluginA12;
}

// Takes the decimal version, unlike the function above. Version 11 gets everything but A12;
// version 12 gets A12 and the categories numbered after it, so support files and unknown ones go
// along in both cases.
bool PluginCategoryCopiedForMajor(int category, int decimalMajor) {
  if (decimalMajor < 12) return category != kPluginA12;
  return category > kPluginA8;
}

std::string GetPluginGroupVersionString(const PluginCollection* c, const PluginGroup* group,
                                        const AcrobatInstance& instance) {
  if (!c || !group) return {};
  const int needed = PluginCategoryNeededForAcrobat(instance);
  for (const PluginFile& f : c->files) {
    // The first file of the needed category decides. Classic and OSX plug-ins give an empty text,
    // as does a group with nothing for this version.
    if (f.group != group || f.category != needed) continue;
    if (f.category < kPluginA7 || f.category > kPluginA12) return {};
    return InstallerPListString(f.fullPath, "CFBundleShortVersionString");
  }
  return {};
}

const char* PluginCategoryName(int category) {
  static const char* const kNames[] = {
      "Classic plug-in",     "OSX plug-in",       "MachO plug-in (A7)", "MachO plug-in (A8)",
      "MachO plug-in (A12)", "Plug-in, not ours", "Support file",       "Unknown"};
  // The category is the index into the table, so a new category needs its name at the same
  // position and a higher limit here.
  return category >= 0 && category <= 7 ? kNames[category] : "Unknown";
}
