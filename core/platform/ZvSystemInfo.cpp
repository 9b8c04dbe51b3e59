// The machine's and user's names and the user's languages (see ZvSystemInfo.h).
#include "core/platform/ZvSystemInfo.h"

#include <unistd.h>

#include <cstdio>

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "host/folders/HostFolders.h"

// Answers questions about the machine and its user from system calls, the password database,
// environment variables and /proc/meminfo; a source that gives nothing leads to the next one or to
// an empty or default answer. The language list is built by reducing locale names to their bare
// form and dropping repeats. The only state kept between calls is the memory figure set for tests.
// The host name buffer keeps its last byte zero, since gethostname may cut a long name without
// ending it.
std::string ZvMachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  name[sizeof name - 1] = '\0';
  return name;
}

namespace {

// A field of the effective user's password entry; empty when there is none.
std::string PasswordEntryField(char* passwd::*field) {
  // The entry's strings point into this buffer, so it must live until the field is copied into the
  // returned string.
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr) return {};
  const char* value = found->*field;
  return value ? value : "";
}

}  // namespace

std::string ZvHomeFolder() { return HostHomeFolder(); }

std::string ZvUserName() {
  const std::string name = PasswordEntryField(&passwd::pw_name);
  if (!name.empty()) return name;
  for (const char* var : {"USER", "LOGNAME"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return std::string();
}

namespace {

// The locale's name without encoding and modifier: "de_CH.UTF-8@euro" gives "de_CH".
std::string BareLocale(std::string locale) {
  const std::size_t cut = locale.find_first_of(".@");
  if (cut != std::string::npos) locale.resize(cut);
  return locale;
}

bool IsCLocale(const std::string& locale) {
  // Stripped first, so "C.UTF-8" counts as "C" too.
  const std::string bare = BareLocale(locale);
  return bare == "C" || bare == "POSIX";
}

std::string LanguageOfLocale(const std::string& locale) { return IsCLocale(locale) ? "en" : BareLocale(locale); }

}  // namespace

std::vector<std::string> ZvPreferredLanguages() {
  std::vector<std::string> languages;
  auto add = [&](const std::string& locale) {
    const std::string lang = LanguageOfLocale(locale);
    // An empty item, as in "de::fr", adds nothing; a repeated one keeps its first, more preferred
    // place.
    if (lang.empty()) return;
    for (const std::string& known : languages)
      if (known == lang) return;
    languages.push_back(lang);
  };
  // The locale in force for messages decides whether $LANGUAGE counts: the
  // C library ignores it under the "C" locale, and so do we.
  std::string messagesLocale;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      messagesLocale = v;
      break;
    }
  }
  const char* list = std::getenv("LANGUAGE");
  if (list != nullptr && *list != '\0' && !messagesLocale.empty() && !IsCLocale(messagesLocale)) {
    std::string all(list);
    std::size_t start = 0;
    // For "de:fr" the items end at 2 and 5; start then becomes 6, past the size of 5, and the loop
    // stops.
    while (start <= all.size()) {
      std::size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      add(all.substr(start, end - start));
      start = end + 1;
    }
  }
  // The list is still empty here when $LANGUAGE was unset, ignored or held only empty items.
  if (languages.empty() && !messagesLocale.empty()) add(messagesLocale);
  if (languages.empty()) languages.push_back("en");
  return languages;
}

namespace {
long long gAvailableMemoryForTests = 0;
}  // namespace

void ZvSetAvailableMemoryForTests(long long bytes) { gAvailableMemoryForTests = bytes; }

long long ZvAvailableMemoryBytes() {
  if (gAvailableMemoryForTests > 0) return gAvailableMemoryForTests;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    // Stays -1 when no line matches, which tells a missing figure from a true 0.
    long long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
    std::fclose(f);
    if (kib >= 0) return kib * 1024;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // Widened before multiplying, so the product is computed in long long even where long has 32
  // bits.
  if (pages > 0 && pageSize > 0) return static_cast<long long>(pages) * pageSize;
  return -1;
}
