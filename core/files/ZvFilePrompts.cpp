// File and folder prompts over the platform panels (see ZvFilePrompts.h).
#include "core/files/ZvFilePrompts.h"

#include <cstring>
#include <string>

#include "core/platform/ZvPlatformUI.h"

namespace {

// Turns a type list and type code into panel flags, runs the platform panel and hands back the
// chosen path. The panel works on a local copy of the starting path, and the caller's text is
// written only after a choice, so a cancel leaves it untouched.
bool Is(const char* list, const char* value) { return list != nullptr && std::strcmp(list, value) == 0; }

}  // namespace

int BrowseToDirectory(void* /*window*/, std::string* folder, const char* title, const char* initialFolder,
                      unsigned flags) {
  if (folder == nullptr) return 0;
  std::string chosen = initialFolder ? initialFolder : "";
  const unsigned panel = kZvPanelFolders | ((flags & 1) ? unsigned{kZvPanelCreateFolders} : 0u);
  if (!MacNSGetOpenFileName(title, &chosen, panel)) return 0;
  *folder = std::move(chosen);
  return 1;
}

unsigned ZvPromptPanelFlags(bool open, const char* typeList, int typeCode) {
  // The code -2 outranks the list: "txt" with -2 still gives PDF and XML.
  const bool pdfAndXml = Is(typeList, "pdf;xml") || Is(typeList, "xml;pdf") || typeCode == -2;
  unsigned single = kZvPanelAnyFile;
  if (Is(typeList, "xml")) single = kZvPanelTypeXML;
  else if (Is(typeList, "pdf")) single = kZvPanelTypePDF;
  else if (Is(typeList, "txt")) single = kZvPanelTypeText;
  // Saving leaves here, before the CSV test and without kZvPanelFiles, so "csv;txt" gives
  // kZvPanelAnyFile when saving but kZvPanelTypeCSVText when opening.
  if (!open) return pdfAndXml ? (kZvPanelTypePDF | kZvPanelTypeXML) : single;
  if (pdfAndXml) return kZvPanelFiles | kZvPanelTypePDF | kZvPanelTypeXML;
  if (Is(typeList, "csv;txt") || Is(typeList, "txt;csv") || typeCode == -3) return kZvPanelFiles | kZvPanelTypeCSVText;
  return kZvPanelFiles | single;
}

SZvFileName* PromptForZvFileName(int open, std::string* path, const char* title, void* /*unused*/, const char* typeList,
                                 int typeCode) {
  // Checked before the panel shows, since the path is both read and written.
  if (path == nullptr) return nullptr;
  const unsigned flags = ZvPromptPanelFlags(open != 0, typeList, typeCode);
  std::string chosen = *path;
  const int made = open ? MacNSGetOpenFileName(title, &chosen, flags) : MacNSGetSaveFileName(title, &chosen, flags);
  if (!made) return nullptr;
  *path = chosen;
  return NewZvFileNameFromUtf8(chosen.c_str());
}
