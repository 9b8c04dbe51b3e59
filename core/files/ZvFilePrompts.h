// Asking the user for files and folders in the open and save panels (see
// core/platform/ZvPlatformUI.h for the panels themselves).
#pragma once

#include <cstddef>
#include <string>

#include "core/files/ZvFiles.h"

// 1 when a folder was chosen, its whole path in *folder. The initial folder,
// when given, is where the panel starts. Bit 0 of the flags lets the user
// create folders.
int BrowseToDirectory(void* window, std::string* folder, const char* title, const char* initialFolder, unsigned flags);

// The panel flags for a file prompt from its type list ("pdf;xml", "csv;txt",
// "xml", "pdf", "txt", anything else for any file) and type code (-2 PDF and
// XML, -3 CSV and text).
unsigned ZvPromptPanelFlags(bool open, const char* typeList, int typeCode);

// Shows the open panel (open flag set) or the save panel. *path holds the
// initial folder (open) or the initial file name (save), and receives the
// chosen path whole. A new file-name object (the caller owns it), or none when
// cancelled. The argument "unused" is not used.
SZvFileName* PromptForZvFileName(int open, std::string* path, const char* title, void* unused, const char* typeList,
                                 int typeCode);
