// Web addresses: host-name checks, address templates with percent-encoded
// values, and opening addresses in the user's browser.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// 1 when the host name resolves to an address.
int DNSExists(const char* host);

// Opens the address in the browser (xdg-open, without a shell). Only http and
// https addresses without spaces or control characters are opened; 1 when
// the browser was started, 0 for any other address or a failure.
int LaunchURL(const char* url);

// 1 when the pattern occurs in the text before position size: the buffer
// holds the text with its first occurrence replaced by the value. Else 0 and
// the buffer holds the text. The whole is cut to size - 1 bytes.
int TextSubstitute(const char* text, char* buffer, std::size_t size, const char* pattern, const char* value);

// The value with every byte other than A-Z, a-z, 0-9, "_" and "." written as
// "%" and two lower-case hexadecimal digits; at most limit bytes, never
// ending inside an escape.
std::string ZvPercentEncode(const std::string& value, std::size_t limit = 299);

// The address made from the template (at most 999 bytes) by replacing every
// occurrence of each pattern, left to right and never inside an inserted
// value, by its value: percent-encoded, except when the address begins with
// the pattern, where the value is the address's own start and goes in as it
// is (at most 299 bytes). The result holds at most 1,499 bytes.
std::string ZvSubstituteUrl(const std::string& urlTemplate,
                            const std::vector<std::pair<std::string, std::string>>& pairs);

// Builds the address as ZvSubstituteUrl does from pairs of pattern and value
// (const char*), ended by a null pattern or a null value, and opens it with
// LaunchURL; answers its result.
int LaunchURLWithSubstitution(const char* urlTemplate, ...);
