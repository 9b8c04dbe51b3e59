// File and folder prompts over the platform panels (see ZvFilePrompts.h).
#include "core/files/ZvFilePrompts.h"

#include <cstring>
#include <string>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvPlatformUI.h"

namespace {

bool Is(const char* list, const char* value) { return list != nullptr && std::strcmp(list, value) == 0; }

}  // namespace

int BrowseToDirectory(void* /*window*/, char* buffer, std::size_t size, const char* title, const char* initialFolder,
                      unsigned flags) {
  if (buffer == nullptr || size == 0) return 0;
  std::string folder = initialFolder ? initialFolder : "";
  const unsigned panel = kZvPanelFolders | ((flags & 1) ? unsigned{kZvPanelCreateFolders} : 0u);
  if (!MacNSGetOpenFileName(title, &folder, panel)) return 0;
  // A cut path would name another folder: one that does not fit is refused, named.
  if (folder.size() + 1 > size) {
    ErrMessageUTF8(FormatSystemMessage("common.err.pathtoolong", {folder, static_cast<int>(size - 1)}).c_str());
    return 0;
  }
  ZvCopyTextToBuffer(buffer, size, folder);
  return 1;
}

unsigned ZvPromptPanelFlags(bool open, const char* typeList, int typeCode) {
  const bool pdfAndXml = Is(typeList, "pdf;xml") || Is(typeList, "xml;pdf") || typeCode == -2;
  unsigned single = kZvPanelAnyFile;
  if (Is(typeList, "xml")) single = kZvPanelTypeXML;
  else if (Is(typeList, "pdf")) single = kZvPanelTypePDF;
  else if (Is(typeList, "txt")) single = kZvPanelTypeText;
  if (!open) return pdfAndXml ? (kZvPanelTypePDF | kZvPanelTypeXML) : single;
  if (pdfAndXml) return kZvPanelFiles | kZvPanelTypePDF | kZvPanelTypeXML;
  if (Is(typeList, "csv;txt") || Is(typeList, "txt;csv") || typeCode == -3) return kZvPanelFiles | kZvPanelTypeCSVText;
  return kZvPanelFiles | single;
}

SZvFileName* PromptForZvFileName(int open, char* buffer, std::size_t size, const char* title, void* /*unused*/,
                                 const char* typeList, int typeCode) {
  if (buffer == nullptr || size == 0) return nullptr;
  const unsigned flags = ZvPromptPanelFlags(open != 0, typeList, typeCode);
  std::string path(buffer,
                   std::char_traits<char>::length(buffer) < size ? std::char_traits<char>::length(buffer) : size);
  const int chosen = open ? MacNSGetOpenFileName(title, &path, flags) : MacNSGetSaveFileName(title, &path, flags);
  if (!chosen) return nullptr;
  // The path goes whole into the name; the buffer gets it when it fits.
  if (path.size() < size) ZvCopyTextToBuffer(buffer, size, path);
  return NewZvFileNameFromUtf8(path.c_str());
}
