// Plug-in files and groups: a folder of plug-in bundles and support files
// read into a collection, each file given a category (which hosts it serves,
// or that it is a support file or another maker's plug-in), and the files
// grouped by name into the units the user installs or removes.
//
// The files of the installer's products and of an installation's plug-in
// folder are read the same way. A bundle's kind comes from its Info.plist:
// package type "BNDL" or "XTND" with creator "CARO" marks a host plug-in;
// "VELMPluginCode" is its internal name, "VELMPluginModel" its model ("5" for
// hosts 12 and later), "MainEntryPointV2" marks one for hosts 8 to 11,
// "VELMLanguages" lists its message languages and
// "CFBundleShortVersionString" its version.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct AcrobatInstance;

// File categories.
enum EPluginCategory : int {
  kPluginClassic = 0,      // hosts below 5.0.1 (never assigned by reading)
  kPluginOSX = 1,          // hosts 5.0.1 to 6 (never assigned by reading)
  kPluginA7 = 2,           // host 7
  kPluginA8 = 3,           // hosts 8 to 11
  kPluginA12 = 4,          // hosts 12 and later
  kPluginNotOurs = 5,      // another maker's host plug-in
  kPluginSupportFile = 6,  // a bundle of another kind
  kPluginUnknown = 7,      // no package information, unresolvable name, other model
};

struct PluginGroup {
  std::string name;  // at most 255 bytes
  int number = 0;    // from 1 in order of creation
};

struct PluginFile {
  std::string fileName;
  std::string fullPath;          // the folder joined with the name
  PluginGroup* group = nullptr;  // none: never copied or moved
  int category = kPluginUnknown;
  std::string internalName;  // categories 2 to 4, when present
  std::string languages;     // categories 2 to 4, when present
};

// The files of one folder, in list order (the reverse of the order in which
// they were added), and the groups made of them. The collection owns both.
struct PluginCollection {
  std::string folderPath;
  std::vector<PluginFile> files;
  std::vector<std::unique_ptr<PluginGroup>> groups;
};
using PluginCollectionPtr = std::unique_ptr<PluginCollection>;

// ---- Reading ----
// The category of one file or bundle.
int PluginFileCategory(const std::string& path);
// The group name of a file name: its first 255 bytes, then each of the
// endings ".acroplugin", " XB", " UB", " X", " OSX", " OS9" removed once, in
// this order, ignoring case, when something remains before it.
std::string FillGroupNameFromFile(const std::string& fileName);
// Reads the folder into a new collection and makes the groups; null for an
// empty or unreadable folder. The folder's names are added in descending
// byte order, so the list runs in ascending order.
PluginCollectionPtr MakePluginCollectionFromPath(const std::string& folder);
// As above, kept only when it holds a file of category 0 to 4.
PluginCollectionPtr MakePluginCollectionFromPathDir(const std::string& folder);
// The shipped files: the first of the folder that holds the installer's
// bundle, that folder's "Products" and the bundle's "Resources/Products" that
// holds a file of category 0 to 4; null when none does.
PluginCollectionPtr MakePluginCollectionFromAppDir();
// Adds a file at the head of the list (no groups are made).
void PluginCollectionAddFile(PluginCollection* collection, const std::string& fileName);
// Categorises the files and makes the groups (see the source for the passes).
void PluginCollectionMakeGroups(PluginCollection* collection);

// ---- Queries ----
PluginGroup* PluginCollectionGetNthGroup(PluginCollection* collection, int n);
int PluginCollectionGroupCount(const PluginCollection* collection);
int NumFilesInPluginGroup(const PluginCollection* collection, const PluginGroup* group);
// The category an installation needs, from its binary-coded major.
int PluginCategoryNeededForAcrobat(const AcrobatInstance& instance);
// Whether an installation of that decimal major takes a file of the category.
bool PluginCategoryCopiedForMajor(int category, int decimalMajor);
// The short version of the group's first file of the needed category
// (categories 2 to 4 only); empty when none is known.
std::string GetPluginGroupVersionString(const PluginCollection* collection, const PluginGroup* group,
                                        const AcrobatInstance& instance);
// The name of a category in the summary ("MachO plug-in (A12)", ...).
const char* PluginCategoryName(int category);
