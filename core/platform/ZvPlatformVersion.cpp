// Versions of the system and the host, and the time (see ZvPlatformVersion.h).
#include "core/platform/ZvPlatformVersion.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/api/HostCalls.h"

#include "core/glue/HostGlue.h"
#include "core/platform/ZvBufferText.h"
#include "core/text/Utf8.h"

namespace {

// Gathers the kernel's and the distribution's identity once into a cached record, which answers
// the system's version numbers, texts and comparisons. The host's version takes a separate path:
// its numbers are fetched afresh on each call into a ZvHostVersionInfo and then formatted, so the
// formatter needs no running host.
struct OSVersion {
  std::string name = "Linux";
  int major = 0, minor = 0, patch = 0;
  std::string text;
};

// The distribution's name from os-release's PRETTY_NAME, without quotes.
std::string DistributionName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string value = line.substr(12);
    // The size test keeps a lone quote, which is both front and back, from being stripped as a
    // pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::string();
}

const OSVersion& CachedOSVersion() {
  // The static's initializer runs once, even when threads make the first call together; later
  // calls share the result by reference.
  static const OSVersion version = [] {
    OSVersion v;
    utsname u{};
    std::string release;
    if (uname(&u) == 0) {
      v.name = u.sysname;
      release = u.release;
      // "6.1.0-18-amd64": the leading numbers; a missing one stays 0.
      std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.patch);
    }
    v.text = "Version " + release;
    const std::string distribution = DistributionName();
    if (!distribution.empty()) v.text += " (" + distribution + ")";
    // The cut comes after the distribution is appended, so a long distribution name loses its end,
    // not the kernel release.
    v.text.resize(UTF8CutLength(v.text.data(), v.text.size(), 99));
    return v;
  }();
  return version;
}

}  // namespace

void MacNSGetOSVersion(int* major, int* minor, int* patch, char* text, std::size_t size) {
  const OSVersion& v = CachedOSVersion();
  if (major) *major = v.major;
  if (minor) *minor = v.minor;
  if (patch) *patch = v.patch;
  if (text) ZvCopyTextToBuffer(text, size, v.text);
}

bool ZvVersionIsAtLeast(int aMajor, int aMinor, int aPatch, int bMajor, int bMinor, int bPatch) {
  // The first differing part decides: 6.1.0 is at least 5.10.3 because 6 > 5, and the minor
  // numbers are not compared.
  if (aMajor != bMajor) return aMajor > bMajor;
  if (aMinor != bMinor) return aMinor > bMinor;
  return aPatch >= bPatch;
}

int MacNSOSVersionGe(int major, int minor, int patch) {
  // If uname failed, the numbers are 0.0.0, so any positive version asked for answers 0.
  const OSVersion& v = CachedOSVersion();
  return ZvVersionIsAtLeast(v.major, v.minor, v.patch, major, minor, patch);
}

void GetOSVersion(char* buffer, std::size_t size) {
  const OSVersion& v = CachedOSVersion();
  ZvCopyTextToBuffer(buffer, size, v.name + " " + v.text);
}

void FormatAcrobatVersionString(const ZvHostVersionInfo& info, char* buffer, std::size_t size) {
  const char* edition = info.major >= 6 ? (info.professional ? " Pro" : " Standard") : "";
  char text[200];
  // With major 23, professional set and extended numbers 23, 8 and 20, this gives " Acrobat Pro DC
  // 2023.008.20".
  if (info.extended) {
    std::snprintf(text, sizeof text, " Acrobat%s DC 20%d.%03d.%d", edition, info.extMajor, info.extMinor,
                  info.extMicro);
  } else {
    // 15 becomes 2015, while 14 stays 14.
    const int major = info.major > 14 ? info.major + 2000 : info.major;
    // The packed minor is split into bytes: 0x0A03 prints as "10.3".
    std::snprintf(text, sizeof text, " Acrobat%s %d.%d.%d", edition, major, (info.minor >> 8) & 0xFF,
                  info.minor & 0xFF);
  }
  ZvCopyTextToBuffer(buffer, size, text);
}

bool ZvGetHostVersionInfo(ZvHostVersionInfo* info) {
  if (info == nullptr) return false;
  try {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    // Filled locally and copied to the caller only at the end, so an exception from a host call
    // leaves *info as it was.
    ZvHostVersionInfo v;
    v.major = major;
    // The unsigned cast keeps a minor of 0x8000 or more from turning negative when widened to int.
    v.minor = static_cast<ASUns16>(minor);
    ASUns32 exMajor = 0, exMinor = 0, exMicro = 0;
    v.extended = ZvGlueAVAppGetVersionEx(&exMajor, &exMinor, &exMicro, nullptr);
    v.extMajor = static_cast<int>(exMajor);
    v.extMinor = static_cast<int>(exMinor);
    v.extMicro = static_cast<int>(exMicro);
    const void* product = ASGetConfiguration(ASAtomFromString("Product"));
    v.professional = product != nullptr && std::strcmp(static_cast<const char*>(product), "Exchange-Pro") == 0;
    *info = v;
    return true;
  } catch (const HostException&) {
    // A host without the view table: no version to tell.
    return false;
  }
}

void GetAcrobatVersionString(char* buffer, std::size_t size) {
  ZvHostVersionInfo info;
  if (!ZvGetHostVersionInfo(&info)) {
    ZvCopyTextToBuffer(buffer, size, "");
    return;
  }
  FormatAcrobatVersionString(info, buffer, size);
}

int WindowsAndVistaOrOlder() { return 0; }

double MacNSSecondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
