// The error log of the privileged file operations (see ZvPriv.h). It holds the
// report of the last failure only, at most 9,999 characters, in a fixed form
// that the installer hands to the user.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "core/platform/ZvPlatformUI.h"
#include "core/platform/ZvPlatformVersion.h"
#include "core/privileged/ZvPriv.h"

namespace {

constexpr std::size_t kLogLimit = 9999;
constexpr std::size_t kLongestPathWithParent = 1999;

std::string& Log() {
  static std::string log;
  return log;
}

// The build's date and time: "Dec 14 2026 05:10:21" (single spaces; the
// compiler pads a one-digit day with a space, which is dropped).
std::string BuildStamp() {
  std::istringstream date(__DATE__);
  std::string month, day, year;
  date >> month >> day >> year;
  return month + " " + day + " " + year + " " + __TIME__;
}

// " (%08o,%d,%d) " with the mode, owner and group, or " (E=%d) ", after the
// given opening.
std::string StatText(const std::string& path, const char* opening) {
  struct stat st {};
  char text[96];
  if (lstat(path.c_str(), &st) == 0) {
    std::snprintf(text, sizeof text, "%s%08o,%d,%d) ", opening, static_cast<unsigned>(st.st_mode),
                  static_cast<int>(st.st_uid), static_cast<int>(st.st_gid));
  } else {
    std::snprintf(text, sizeof text, "%sE=%d) ", opening, errno);
  }
  return text;
}

}  // namespace

const std::string& MacPrivErrorLog() { return Log(); }

std::string MacPrivErrorLogForUser() {
  if (Log().empty()) return std::string();
  return Log() + "\n** END OF ERROR LOG **\n";
}

void MacPrivClearErrorLog() { Log().clear(); }

int MacPrivLogExists() { return Log().empty() ? 0 : 1; }

void MacPrivLogNewline() { MacPrivLogAppend("\n"); }

int MacPrivLogCopyToClipboard(const char* trailer) {
  if (Log().empty()) return 0;
  if (trailer != nullptr) MacPrivLogAppend(trailer);
  MacPrivLogAppend("\n** END OF ERROR LOG **\n");
  const std::string text = Log();
  Log().clear();
  return MacNSCopyUtf8ToClipboard(text.c_str());
}

void MacPrivLogAppend(const std::string& text) {
  std::string& log = Log();
  if (log.size() >= kLogLimit) return;
  log.append(text, 0, kLogLimit - log.size());
}

void MacPrivLogBegin() {
  Log().clear();
  MacPrivLogAppend("\n** START OF ERROR LOG **\n");
  char os[200];
  GetOSVersion(os, sizeof os);
  MacPrivLogAppend(std::string(os) + " EUID=" + std::to_string(static_cast<int>(geteuid())) + "\n");
  char now[64] = "";
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&t, &local) != nullptr) std::strftime(now, sizeof now, "%y/%m/%d %T", &local);
  MacPrivLogAppend(std::string("Time now=") + now + " Built=" + BuildStamp() + "\n");
}

void MacPrivLogAppendQ(const char* path) {
  const std::string p = path ? path : "";
  MacPrivLogAppend("'" + p + StatText(p, "' ("));
  if (p.size() > kLongestPathWithParent) return;
  // The folder that holds the path: cut at the last "/", or at the one before
  // when the path ends in "/". The root holds the top-level names.
  std::string parent = p;
  if (!parent.empty() && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? std::string() : parent.substr(0, slash);
  if (parent.empty() && !p.empty() && p[0] == '/') parent = "/";
  MacPrivLogAppend(StatText(parent, " (PARENT "));
}
