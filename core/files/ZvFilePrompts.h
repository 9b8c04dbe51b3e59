// Asking the user for files and folders in the open and save panels (see
// core/platform/ZvPlatformUI.h for the panels themselves).
#pragma once

#include <cstddef>

#include "core/files/ZvFiles.h"

// 1 when a folder was chosen, its path in the buffer. The initial folder, when
// given, is where the panel starts. Bit 0 of the flags lets the user create
// folders.
int BrowseToDirectory(void* window, char* buffer, std::size_t size, const char* title, const char* initialFolder,
                      unsigned flags);

// The panel flags for a file prompt from its type list ("pdf;xml", "csv;txt",
// "xml", "pdf", "txt", anything else for any file) and type code (-2 PDF and
// XML, -3 CSV and text).
unsigned ZvPromptPanelFlags(bool open, const char* typeList, int typeCode);

// Shows the open panel (open flag set) or the save panel. The buffer holds the
// initial folder (open) or the initial file name (save) and receives the
// chosen path. A new file-name object (the caller owns it), or none when
// cancelled. The argument "unused" is not used.
SZvFileName* PromptForZvFileName(int open, char* buffer, std::size_t size, const char* title, void* unused,
                                 const char* typeList, int typeCode);
