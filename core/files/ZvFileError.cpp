// Error texts for files (see ZvFileError.h).
#include "core/files/ZvFileError.h"

#include <cstring>
#include <string_view>

#include "core/messages/MessageTable.h"
#include "core/platform/ZvBufferText.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "host/files/SafeFiles.h"

namespace {

// The name (after the last "/") and the folder (before it, at most 999 bytes).
void NameAndFolder(const char* path, std::string* name, std::string* folder) {
  const std::string_view p = path ? path : "";
  const std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) {
    *name = p;
    folder->clear();
    return;
  }
  *name = p.substr(slash + 1);
  *folder = p.substr(0, slash);
}

}  // namespace

std::string ZvFormatFileErrorText(const char* format, const char* path) {
  std::string name, folder;
  NameAndFolder(path, &name, &folder);
  const SFormatArg args[] = {name, folder};
  std::string text;
  if (FormatCheckedString(text, format ? format : "", args, 2)) return text;
  // A format that does not take the two texts still names the file.
  return path ? path : "";
}

void FormatFileError(char* buffer, std::size_t size, const char* format, const char* path, int /*nativeFlag*/) {
  // The system's encoding for paths is UTF-8, so a native path needs no
  // conversion.
  ZvCopyTextToBuffer(buffer, size, ZvFormatFileErrorText(format, path));
}

void ZvFileOpenFailureMessage(int errorNumber, const char* path, char* buffer, std::size_t size) {
  std::string name, folder;
  NameAndFolder(path, &name, &folder);
  // The cause in words: "not a regular file", "a link loop", "too long"...
  std::string text = SafeFileErrorText(errorNumber);
  text += '\n';
  text += FormatSystemMessage("common.err.cannotopen", {name, folder});
  ZvCopyTextToBuffer(buffer, size, text);
}
