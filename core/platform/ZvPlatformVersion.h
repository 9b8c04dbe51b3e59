// Versions of the operating system and of the host application, and the time.
//
// The system's version numbers are those of the running kernel (uname: "6.1.0"
// gives 6, 1, 0); its version text is "Version " with the kernel release,
// followed by the distribution's name in brackets when /etc/os-release names
// it. Both are read once and kept for the process.
#pragma once

#include <cstddef>

// The system's version numbers, and its version text (cut to size - 1, at
// most 99 bytes) when a buffer is given. Null out-arguments are skipped.
void MacNSGetOSVersion(int* major, int* minor, int* patch, char* text, std::size_t size);

// 1 when the running system is at least the given version.
int MacNSOSVersionGe(int major, int minor, int patch);

// 1 when version a (major, minor, patch) is the same as or later than b.
bool ZvVersionIsAtLeast(int aMajor, int aMinor, int aPatch, int bMajor, int bMinor, int bPatch);

// The system's name ("Linux"), a space and its version text, cut to size - 1.
void GetOSVersion(char* buffer, std::size_t size);

// What the host application says about its version.
struct ZvHostVersionInfo {
  int major = 0;
  int minor = 0;          // high byte: minor version, low byte: micro version
  bool extended = false;  // the extended numbers below are known
  int extMajor = 0, extMinor = 0, extMicro = 0;
  bool professional = false;  // the host's "Product" configuration is "Exchange-Pro"
};

// The host's version text: " Acrobat<edition> DC 20<major>.<minor, 3 digits>.<micro>"
// from extended numbers, else " Acrobat<edition> <major>.<minor>.<micro>"
// (major plus 2000 above 14). The edition is " Pro" or " Standard" from
// major version 6 on, else empty. Cut to size - 1.
void FormatAcrobatVersionString(const ZvHostVersionInfo& info, char* buffer, std::size_t size);

// The running host's version numbers: AVAppGetVersion, the extended numbers
// when the host reports them, and the "Product" configuration. False (info
// untouched) when the host does not answer.
bool ZvGetHostVersionInfo(ZvHostVersionInfo* info);

// The running host's version text, as above; the empty text when the host
// does not tell its version.
void GetAcrobatVersionString(char* buffer, std::size_t size);

// Always 0: this is not that other system.
int WindowsAndVistaOrOlder();

// The current time in seconds since 1 January 1970 (UTC), with fractions.
double MacNSSecondsSince1970();
