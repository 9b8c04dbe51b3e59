// Host path objects to and from UTF-8 paths (see ZvPathConv.h).
#include "core/files/ZvPathConv.h"

#include <string>

#include "core/files/ZvFilePrompts.h"
#include "core/text/Utf8.h"

namespace {

// Turns UTF-8 and device-independent path texts into host path objects and back, with the POSIX
// form as the meeting point. A text-to-text conversion builds a temporary path object, asks its
// file system for the POSIX path, and releases the object when its holder goes out of scope. A
// path object is released on the file system that made it, so the two are kept together. The
// conversions catch HostException and answer null or false.
ASFileSys OrDefault(ASFileSys fileSys) { return fileSys ? fileSys : ASGetDefaultFileSys(); }

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// A path object released when it goes out of scope.
struct HeldPath {
  // Takes over p, which must come from fs; a null p is allowed and releases nothing. Copying is
  // off because two holders would release the same path twice.
  HeldPath(ASFileSys fs, ASPathName p) : fileSys(fs), path(p) {}
  ~HeldPath() {
    if (path) ASFileSysReleasePath(fileSys, path);
  }
  HeldPath(const HeldPath&) = delete;
  HeldPath& operator=(const HeldPath&) = delete;
  ASFileSys fileSys;
  ASPathName path;
};

// The POSIX path of a path object through the file system's platform path;
// false when the file system cannot give one.
bool PosixPathOf(ASFileSys fileSys, ASPathName path, std::string* out) {
  ASPlatformPath platform = nullptr;
  if (ASFileSysAcquirePlatformPath(fileSys, path, Atom("POSIXPath"), &platform) != 0 || platform == nullptr)
    return false;
  const char* text = ASPlatformPathGetPOSIXPathPtr(platform);
  const bool ok = text != nullptr;
  // The text is copied out before the platform path it came from is released.
  if (ok) *out = text;
  ASFileSysReleasePlatformPath(fileSys, platform);
  return ok;
}

// The device-independent path as the file system writes it; false when it
// gives none.
bool DIPathOf(ASFileSys fileSys, ASPathName path, std::string* out) {
  char* text = ASFileSysDIPathFromPath(fileSys, path, nullptr);
  if (text == nullptr) return false;
  *out = text;
  // The host allocated this text, so it goes back through the host's ASfree once copied.
  ASfree(text);
  return true;
}

// Bytes that are not UTF-8 become "?".
std::string RepairedUtf8(std::string text) {
  long length = static_cast<long>(text.size());
  // The repair works in place and reports the resulting length, to which the string is then
  // resized.
  RecoverBadUTF8String(text.data(), &length, '?');
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// For "/Disk/a.pdf" the marked form is "(PATH NAME ERROR:/Disk/a.pdf)". A null path counts as
// empty, and a form matching neither test falls through to the marked one.
std::string FailureText(const char* diPath, int failureForm) {
  const std::string path = diPath ? diPath : "";
  if (failureForm == kPathConvFailDIPath) return path;
  if (failureForm == kPathConvFailEmpty) return std::string();
  return "(PATH NAME ERROR:" + path + ")";
}

// Shared by the two device-independent conversions: the failure form, or the
// POSIX path of the path object made when all went well.
template <typename MakePath>
bool DIPathToUtf8(const char* diPath, std::string* out, int failureForm, MakePath makePath) {
  *out = FailureText(diPath, failureForm);
  // The failure text is already in *out, so each failing return below leaves it there; only
  // success overwrites it.
  if (diPath == nullptr) return false;
  try {
    ASFileSys fs = ASGetDefaultFileSys();
    // makePath runs inside the try, so a raise while building the path also ends as false.
    HeldPath held(fs, makePath(fs));
    std::string posix;
    if (held.path == nullptr || !PosixPathOf(fs, held.path, &posix)) return false;
    *out = std::move(posix);
    return true;
  } catch (const HostException&) {
    return false;
  }
}

}  // namespace

ASPathName NewASPathNameFromPZvFileName(const SZvFileName* name) {
  if (name == nullptr) return nullptr;
  try {
    return ASFileSysCreatePathName(ASGetDefaultFileSys(), Atom("POSIXPath"), name->path.c_str(), nullptr);
  } catch (const HostException&) {
    return nullptr;
  }
}

ASPathName PromptForASPathName(int open, std::string* path, const char* title, void* unused, const char* typeList,
                               int typeCode) {
  // The smart pointer frees the chosen name after the path object has been made from it.
  ZvFileNamePtr chosen(PromptForZvFileName(open, path, title, unused, typeList, typeCode));
  return chosen ? NewASPathNameFromPZvFileName(chosen.get()) : nullptr;
}

ASPathName GetExistingPDFPathName(const char* title) {
  AVOpenSaveDialogParamsRec params{};
  params.size = sizeof params;
  ASText windowTitle = ASTextNew();
  ASFileSys fileSys = nullptr;
  ASPathName* chosen = nullptr;
  ASUns16 count = 0;
  ASBool ok = false;
  try {
    // The parameter is typed for UTF-16 units, so the UTF-8 bytes are cast and kUTF8 says how to
    // read them.
    ASTextSetUnicode(windowTitle, reinterpret_cast<const ASUTF16Val*>(title ? title : ""), kUTF8);
    params.windowTitle = windowTitle;
    ok = AVAppOpenDialog(&params, &fileSys, &chosen, &count, nullptr);
  } catch (const HostException&) {
    ok = false;
  }
  // The catch above does not return, so the title is destroyed after a choice, a cancel or a raise
  // alike.
  ASTextDestroy(windowTitle);
  if (!ok || chosen == nullptr) return nullptr;
  // Only the first chosen file counts; the others and the list are freed.
  ASPathName first = count > 0 ? chosen[0] : nullptr;
  // Starts at 1 because entry 0 is handed on: with three chosen files, chosen[1] and chosen[2] are
  // released here, before the list holding them is freed.
  for (ASUns16 i = 1; i < count; ++i) ASFileSysReleasePath(fileSys, chosen[i]);
  ASfree(chosen);
  if (first != nullptr && fileSys != nullptr && fileSys != ASGetDefaultFileSys()) {
    // The caller releases on the default file system: hand it a path made there.
    std::string posix;
    ASPathName copy = PosixPathOf(fileSys, first, &posix)
                          ? ASFileSysCreatePathName(nullptr, Atom("POSIXPath"), posix.c_str(), nullptr)
                          : nullptr;
    // first is needed for the POSIX lookup above, so it is released only now, and on fileSys,
    // which made it.
    ASFileSysReleasePath(fileSys, first);
    return copy;
  }
  return first;
}

ASPathName PathConv_PlatformPath_To_ASPathName(ASFileSys fileSys, const char* path) {
  if (path == nullptr) return nullptr;
  try {
    // "/tmp/a.pdf" goes in as "POSIXPath" and "a.pdf" as "Cstring"; an empty path has only its
    // terminator at index 0 and also takes "Cstring".
    return ASFileSysCreatePathName(OrDefault(fileSys), Atom(path[0] == '/' ? "POSIXPath" : "Cstring"), path, nullptr);
  } catch (const HostException&) {
    return nullptr;
  }
}

ASPathName PathConv_Utf8DIPath_To_ASPathName(ASFileSys fileSys, const char* diPath) {
  if (diPath == nullptr) return nullptr;
  ASFileSys fs = OrDefault(fileSys);
  try {
    ASText text = ASTextNew();
    ASPathName path = nullptr;
    // The inner try turns a raise into a null path, so that the text is still destroyed and the
    // second route, ASFileSysPathFromDIPath on the raw bytes, still gets its turn.
    try {
      ASTextSetUnicode(text, reinterpret_cast<const ASUTF16Val*>(diPath), kUTF8);
      path = ASFileSysCreatePathName(fs, Atom("DIPathWithASText"), text, nullptr);
    } catch (const HostException&) {
      path = nullptr;
    }
    ASTextDestroy(text);
    if (path) return path;
    return ASFileSysPathFromDIPath(fs, diPath, nullptr);
  } catch (const HostException&) {
    return nullptr;
  }
}

bool PathConv_PlatformDIPath_To_Utf8Path(const char* diPath, std::string* out, int failureForm) {
  return DIPathToUtf8(diPath, out, failureForm,
                      [&](ASFileSys fs) { return ASFileSysPathFromDIPath(fs, diPath, nullptr); });
}

// Building through PathConv_Utf8DIPath_To_ASPathName tries the ASText route before the raw bytes;
// the platform variant above uses the raw bytes alone.
bool PathConv_Utf8DIPath_To_Utf8Path(const char* diPath, std::string* out, int failureForm) {
  return DIPathToUtf8(diPath, out, failureForm,
                      [&](ASFileSys fs) { return PathConv_Utf8DIPath_To_ASPathName(fs, diPath); });
}

bool PathConv_ASPathName_To_Utf8Path(ASFileSys fileSys, ASPathName path, std::string* out) {
  out->clear();
  if (path == nullptr) return false;
  ASFileSys fs = OrDefault(fileSys);
  try {
    std::string text;
    // The choice rests on whether the file system has this callback, not on whether the call
    // succeeds: one that has it but gives no POSIX path fails here, without falling back to the
    // device-independent path.
    if (fs->acquirePlatformPath != nullptr) {
      if (!PosixPathOf(fs, path, &text)) return false;
      *out = std::move(text);
      return true;
    }
    // Without platform paths, the device-independent path (native encoding,
    // which is UTF-8 here) stands for the path.
    if (!DIPathOf(fs, path, &text)) return false;
    *out = RepairedUtf8(text);
    return true;
  } catch (const HostException&) {
    out->clear();
    return false;
  }
}

bool PathConv_ASPathName_To_DIPathUtf8(ASFileSys fileSys, ASPathName path, std::string* out) {
  out->clear();
  if (path == nullptr) return false;
  try {
    std::string text;
    if (!DIPathOf(OrDefault(fileSys), path, &text)) return false;
    *out = RepairedUtf8(text);
    return true;
  } catch (const HostException&) {
    out->clear();
    return false;
  }
}

bool PathConv_ASFile_To_Utf8Path(ASFile file, std::string* out) {
  out->clear();
  if (file == nullptr) return false;
  try {
    ASFileSys fs = ASFileGetFileSys(file);
    // The path is acquired from the file's own file system, so both the conversion and the release
    // use that one rather than the default.
    HeldPath held(fs, ASFileAcquirePathName(file));
    if (held.path == nullptr) return false;
    return PathConv_ASPathName_To_Utf8Path(fs, held.path, out);
  } catch (const HostException&) {
    out->clear();
    return false;
  }
}
