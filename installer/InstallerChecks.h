// The tests run before an install, each answering 1 to go on or 0 to stop
// after its own message, and the diagnostic summary of a group.
#pragma once

struct AcrobatInstance;
struct PluginCollection;
struct PluginGroup;

// Fails ("clash") when a file of the group and an installed file of the same
// category carry the same internal name and the installed one (not hidden)
// belongs to a group of another name.
int PassedPluginClashTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance);
// Fails ("acrobatrunning") when the installation's program is running.
int PassedAcrobatRunningTest(const AcrobatInstance& instance);
// Fails ("nosuitableplugin" with the version) when the group has no file of
// the category the installation needs.
int PassedPluginCompatibilityTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance);
// Asks ("confirm.nolang") when the group's plug-in lists languages and the
// message table's current language is not among them.
int PassedPluginLanguageTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance);
// Fails ("install.notshipped" naming the file) when a file the install would
// copy is not one the installer shipped, unchanged.
int PassedShippedFilesTest(PluginCollection* collection, PluginGroup* group, const AcrobatInstance& instance);

// 1 when the file at path (inside the products folder) is shipped unchanged.
bool ShippedFileMatches(const PluginCollection* collection, const char* fileName);

// The listing of the chosen group of the collection, one question per file.
void PluginSummary(PluginCollection* collection, PluginGroup* group, const AcrobatInstance* instance);
