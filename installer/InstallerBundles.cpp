// Bundle and path queries of the installer (see InstallerBundles.h).
#include "installer/InstallerBundles.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/messages/MessageResources.h"
#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvBundle.h"
#include "core/xml/XMLParser.h"

namespace {

// Answers the installer's questions about bundles and files: property list strings, joined paths,
// a name test and SHA-256 digests. InstallerPListString does the reading for both property list
// queries, and InstallerFileSha256 opens a file and hands it to InstallerFileSha256Of. Failures
// come back as empty strings or 0, so callers learn that a value is unavailable but not why.
struct DigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

// Walks the top-level dictionary for the key and returns the string element that follows it. A
// missing file, a malformed list, an absent key and an empty value all give the same empty string.
std::string InstallerPListString(const std::string& bundlePath, const char* key) {
  if (bundlePath.empty() || key == nullptr) return {};
  // Read as every file of a bundle is: under the rule of its code.
  std::string bytes;
  if (!ZvBundleReadFile(JoinPathName(bundlePath, "Info.plist"), &bytes)) return {};
  XMLDocPtr doc(NewXMLDocFromBuffer(bytes.data(), bytes.size()));
  if (!doc) return {};
  ParseXMLDoc(doc.get());
  if (!doc->root || doc->root->name != "plist") return {};
  SXMLElement* dict = XMLElementFindChildElement(doc->root, "dict", nullptr);
  if (!dict) return {};
  // The dictionary alternates <key> elements and their values.
  for (SXMLElement* k = XMLElementFindChildElement(dict, "key", nullptr); k;
       k = XMLElementFindChildElement(dict, "key", k)) {
    const char* name = XMLElementGetText(k);
    if (name == nullptr || std::strcmp(name, key) != 0) continue;
    // The null name accepts any element, so this is the direct successor of the key. Asking for a
    // "string" here could skip over a value of another type and return that of a later key.
    SXMLElement* value = XMLElementFindChildElement(dict, nullptr, k);
    if (!value || value->name != "string") return {};
    if (value->kind == kXMLEmptyTag) return {};
    const char* text = XMLElementGetText(value);
    return text ? text : "";
  }
  return {};
}

// The buffer is written in both cases, and the result reflects the full value, not what fitted
// into the buffer.
bool GetStringFromBundlePathPList(const char* path, const char* key, char* buffer, std::size_t size) {
  const std::string value = InstallerPListString(path ? path : "", key);
  ZvCopyTextToBuffer(buffer, size, value);
  return !value.empty();
}

int GetFinderInfoIfBundleFromBundlePath(const char* path, std::string* type, std::string* creator) {
  const std::string bundle = path ? path : "";
  const std::string t = InstallerPListString(bundle, "CFBundlePackageType");
  const std::string c = InstallerPListString(bundle, "CFBundleSignature");
  if (t.empty() && c.empty()) return 0;
  if (type) *type = t.empty() ? "????" : t;
  if (creator) *creator = c.empty() ? "????" : c;
  return 1;
}

int GetSystemLanguage(char* buffer, std::size_t size) { return GetSystemLang(buffer, size, 0); }

// Adds a slash only where one is needed: "/a" and "/a/" with "b" both give "/a/b". An empty folder
// gives the name alone, so a relative name does not become an absolute one.
std::string JoinPathName(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

int JoinPathName(const char* folder, const char* name, char* out, std::size_t size) {
  ZvCopyTextToBuffer(out, size, JoinPathName(std::string(folder ? folder : ""), std::string(name ? name : "")));
  return 1;
}

// Looks for the word anywhere in the text, in these three spellings only: "MyReader2" matches,
// "rEADER" does not.
int IsReader(const char* text) {
  if (text == nullptr) return 0;
  for (const char* word : {"reader", "Reader", "READER"})
    if (std::strstr(text, word) != nullptr) return 1;
  return 0;
}

std::string InstallerFileSha256(const std::string& path) {
  int error = 0;
  const SafeFileFd fd(ZvBundleOpenFile(path, &error));
  return fd.valid() ? InstallerFileSha256Of(fd.get()) : std::string();
}

// Digests from the descriptor's current position to the end and neither rewinds nor closes it;
// both are up to the caller.
std::string InstallerFileSha256Of(int fd) {
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // A read interrupted by a signal has delivered nothing and is repeated.
    if (n < 0 && errno == EINTR) continue;
    // A read error gives no digest at all, since one over part of the file would look valid.
    if (n < 0) return {};
    if (n == 0) break;
    if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(n)) != 1) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    // High half first: byte 0xAB gives 171 >> 4 = 10, "a", then 171 & 15 = 11, "b". The 32 bytes
    // become 64 lowercase characters.
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}
