// The user's language choice in the persistent cabinet "general".
#include "core/messages/UserLang.h"

#include <memory>

#include "core/cabinet/ZvCab.h"
#include "core/persist/ZvCabPersist.h"
#include "core/text/Utf8.h"

namespace {

// Both setters go through Store and the getter goes through CopyOut; all of them start with
// OpenGeneral, so no cabinet stays open between calls. PersistPtr destroys the cabinet on each
// return path, also when the writeable directory cannot be set. A store must start the
// sub-cabinet, put the string, end the sub-cabinet and then commit.
struct PersistCloser {
  void operator()(SZvCabPersist* p) const { DestroyZvCabPersist(p, false); }
};
using PersistPtr = std::unique_ptr<SZvCabPersist, PersistCloser>;

PersistPtr OpenGeneral() {
  PersistPtr general(NewZvCabPersist("general"));
  if (!ZvCabPersistSetWriteableDirectory(general.get())) return nullptr;
  return general;
}

// A null or zero-sized buffer is skipped, which is what lets callers of GetUserLang pass no
// folder. Otherwise a missing cabinet or key yields "", so old buffer content never passes for a
// stored value.
void CopyOut(SZvCab* lang, const char* key, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const char* text = lang ? ZvCabGetString(lang, key) : nullptr;
  UTF8CopyTerm(buffer, size, text ? text : "");
}

int Store(const char* key, const char* text) {
  PersistPtr general = OpenGeneral();
  if (!general) return 0;
  SZvCab* lang = ZvCabPersistStartCabWrite(general.get(), "lang");
  ZvCabPutStringCopy(lang, key, text ? text : "");
  ZvCabPersistEndStoreCabWrite(general.get(), "lang", lang);
  return ZvCabPersistCommit(general.get(), false) ? 1 : 0;
}

}  // namespace

void GetUserLang(const char* /*unused*/, char* code, size_t codeSize, char* folder, size_t folderSize) {
  PersistPtr general = OpenGeneral();
  ZvCabPtr lang(general ? ZvCabPersistGetCabRead(general.get(), "lang") : nullptr);
  CopyOut(lang.get(), "common", code, codeSize);
  CopyOut(lang.get(), "msgdir", folder, folderSize);
}

int SetUserLang(const char* /*unused*/, const char* code) { return Store("common", code); }

int SetMessageDirFolder(const char* /*unused*/, const char* folder) { return Store("msgdir", folder); }
