// Path texts: splitting paths and file names, and the plug-in's own file name.
//
// Every result goes into a caller's buffer, cut to size - 1 bytes and always
// terminated; a null buffer skips that part.
#pragma once

#include <cstddef>

// Splits at the last "/": the folder before it, the name after it. Without a
// "/" the folder is empty and the name is the whole path.
void SplitPathName(const char* path, char* folder, std::size_t folderSize, char* name, std::size_t nameSize);

// Splits at the last "." after the last "/": the type keeps its dot (".pdf");
// without one the type is empty and the base is the whole name.
void SplitFileNameAndType(const char* name, char* base, std::size_t baseSize, char* type, std::size_t typeSize);

// The first component of a device-independent path, one leading "/" skipped.
void FirstComponentOfDIPath(const char* path, char* buffer, std::size_t size);

// Removes, in this order and each only when the name ends with it (ignoring
// case), ".acroplugin", " xb", " ub", " osx", " os9". Changes the text in place.
void StripPluginFileName(char* name);

// 1 with the path of the plug-in's bundle; 0 with "???" when it is not known.
int PluginFileNameUTF8POSIXNative(char* buffer, std::size_t size);
int PluginFileNameUtf8(char* buffer, std::size_t size);
