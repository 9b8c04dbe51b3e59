// The clipboard and the open and save panels.
//
// These need the desktop, which the core library does not link. The dialog
// framework's platform layer fills the hooks below when it starts; until then
// (and in headless runs) every call reports that the service is not available
// and answers 0, as a cancelled panel does.
#pragma once

#include <cstddef>
#include <string>

// Panel flags: what may be chosen and which file types are offered.
enum : unsigned {
  kZvPanelFiles = 0x1,    // files may be chosen
  kZvPanelFolders = 0x2,  // folders may be chosen
  kZvPanelTypePDF = 0x4,
  kZvPanelTypeXML = 0x8,
  kZvPanelTypeText = 0x10,
  kZvPanelTypeCSVText = 0x30,   // CSV together with text
  kZvPanelAnyFile = 0x40,       // any file; sets nothing
  kZvPanelApplications = 0x80,  // choose an application
  kZvPanelCreateFolders = 0x100,
};

// 1 when the clipboard now holds the text (UTF-8) as its one string.
int MacNSCopyUtf8ToClipboard(const char* text);

// The open panel: 1 with the first chosen path in *path, whole however long
// it is (the system refuses a path too long when it is used, naming the
// cause). A non-empty *path is the starting folder. 0 when cancelled.
int MacNSGetOpenFileName(const char* title, std::string* path, unsigned flags);

// The save panel: 1 with the chosen path, whole; *path's text is the
// proposed file name. 0 when cancelled.
int MacNSGetSaveFileName(const char* title, std::string* path, unsigned flags);

// The desktop side of the calls above; a null member keeps the "not
// available" default.
struct ZvPlatformUIHooks {
  int (*copyToClipboard)(const char* text) = nullptr;
  int (*getOpenFileName)(const char* title, std::string* path, unsigned flags) = nullptr;
  int (*getSaveFileName)(const char* title, std::string* path, unsigned flags) = nullptr;
};

// Installs the hooks (copied); an empty record restores the defaults.
void ZvSetPlatformUIHooks(const ZvPlatformUIHooks& hooks);
