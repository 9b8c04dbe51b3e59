// Web addresses: checks, templates and opening (see ZvWeb.h).
#include "core/platform/ZvWeb.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstring>

#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvLaunch.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"

namespace {

// Builds web addresses from templates, opens them, and looks up host names through the resolver.
// LaunchURLWithSubstitution collects its arguments into pairs, ZvSubstituteUrl puts the values in,
// and LaunchURL tests the finished text before handing it on, so the scheme and character checks
// cover inserted values too. The limits here are byte counts for the template, one inserted value
// and the whole address.
constexpr std::size_t kTemplateLimit = 999;
constexpr std::size_t kValueLimit = 299;
constexpr std::size_t kUrlLimit = 1499;

bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool KeepsAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

}  // namespace

int DNSExists(const char* host) {
  if (host == nullptr || *host == '\0') return 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The result list is allocated only on success, so the failure path has nothing to free.
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) return 0;
  freeaddrinfo(found);
  return 1;
}

int LaunchURL(const char* url) {
  if (url == nullptr) return 0;
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return 0;
  for (const char* p = url; *p; ++p) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F) return 0;
  }
  return ZvOpenWithSystem(url);
}

int TextSubstitute(const char* text, char* buffer, std::size_t size, const char* pattern, const char* value) {
  const std::string_view t = text ? text : "";
  const std::string_view p = pattern ? pattern : "";
  const std::string_view v = value ? value : "";
  const std::size_t at = p.empty() ? std::string_view::npos : t.find(p);
  // Past this check the match starts below size, so size is at least 1 and the subtractions from
  // room cannot wrap below zero.
  if (at == std::string_view::npos || at >= size) {
    ZvCopyTextToBuffer(buffer, size, t);
    return 0;
  }
  // Each piece is cut to what is left of the buffer, so the whole stays
  // within size - 1 bytes.
  const std::size_t room = size == 0 ? 0 : size - 1;
  std::string result(t.substr(0, at));
  // With size 6, "ab%cd", pattern "%" and value "xyz", room is 5: "ab" and "xyz" fill it, and "cd"
  // is cut away.
  result.append(v.substr(0, UTF8CutLength(v.data(), v.size(), room - result.size())));
  const std::string_view rest = t.substr(at + p.size());
  result.append(rest.substr(0, UTF8CutLength(rest.data(), rest.size(), room - result.size())));
  ZvCopyTextToBuffer(buffer, size, result);
  return 1;
}

std::string ZvPercentEncode(const std::string& value, std::size_t limit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : value) {
    if (KeepsAsIs(c)) {
      if (out.size() + 1 > limit) break;
      out += static_cast<char>(c);
    } else {
      // An escape goes in whole or not at all: with limit 4, "a//" gives "a%2f".
      if (out.size() + 3 > limit) break;
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string ZvSubstituteUrl(const std::string& urlTemplate,
                            const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string url = UTF8Cut(urlTemplate, kTemplateLimit);
  for (const auto& [pattern, value] : pairs) {
    if (pattern.empty()) continue;
    const std::string inserted =
        url.rfind(pattern, 0) == 0 ? UTF8Cut(value, kValueLimit) : ZvPercentEncode(value, kValueLimit);
    std::string next;
    std::size_t from = 0;
    // The search runs over the old text while the new one grows apart, so a value that contains
    // its own pattern is not replaced again and the loop ends.
    for (std::size_t at = url.find(pattern); at != std::string::npos; at = url.find(pattern, from)) {
      next.append(url, from, at - from);
      next += inserted;
      from = at + pattern.size();
    }
    next.append(url, from, std::string::npos);
    url = std::move(next);
    url = UTF8Cut(std::move(url), kUrlLimit);
  }
  return url;
}

int LaunchURLWithSubstitution(const char* urlTemplate, ...) {
  std::vector<std::pair<std::string, std::string>> pairs;
  va_list args;
  va_start(args, urlTemplate);
  for (;;) {
    const char* pattern = va_arg(args, const char*);
    // The list has no count, so callers must end it with a null pointer; a null value also ends
    // it, and its pattern and any later pairs are dropped.
    if (pattern == nullptr) break;
    const char* value = va_arg(args, const char*);
    if (value == nullptr) break;
    pairs.emplace_back(pattern, value);
  }
  va_end(args);
  const std::string url = ZvSubstituteUrl(urlTemplate ? urlTemplate : "", pairs);
  return LaunchURL(url.c_str());
}
