// Path texts: splitting paths and file names, and the plug-in's own file name.
//
// Results given as std::string are whole; the others go into a caller's
// buffer, cut to size - 1 bytes and always terminated (a null buffer skips
// that part).
#pragma once

#include <cstddef>
#include <string>

// Splits at the last "/": the folder before it, the name after it. Without a
// "/" the folder is empty and the name is the whole path.
void SplitPathName(const char* path, char* folder, std::size_t folderSize, char* name, std::size_t nameSize);

// Splits at the last "." after the last "/": the type keeps its dot (".pdf");
// without one the type is empty and the base is the whole name.
void SplitFileNameAndType(const char* name, std::string* base, std::string* type);

// The first component of a device-independent path, one leading "/" skipped.
std::string FirstComponentOfDIPath(const char* path);

// Removes, in this order and each only when the name ends with it (ignoring
// case), ".acroplugin", " xb", " ub", " osx", " os9". Changes the text in place.
void StripPluginFileName(std::string* name);

// True with the whole path of the plug-in's bundle; false with "???" when it
// is not known.
bool PluginFileNameUTF8POSIXNative(std::string* path);
bool PluginFileNameUtf8(std::string* path);
