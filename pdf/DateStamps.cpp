// PDF date stamps and their display texts.
#include "pdf/DateStamps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages/MessageTable.h"
#include "pdf/UtilText.h"

namespace {

// Makes stamps from the current local time, reads them back to time_t, and turns stamps or the gap
// between two of them into message-table words. Making goes from the clock through
// GetAcrobatTimeStamp to a caller's buffer or a Cos string. Display slices the stamp's characters
// by position without parsing numbers, whereas differences first go through
// AcrobatTimeStampToTime_t, whose 0 for an unreadable stamp becomes the "unknown" text. The
// replaceable clock is the one piece of mutable state, so set it before making stamps.
const char* const kMonthKeys[12] = {
    ZV_MSGKEY("util1.date.jan"), ZV_MSGKEY("util1.date.feb"), ZV_MSGKEY("util1.date.mar"), ZV_MSGKEY("util1.date.apr"),
    ZV_MSGKEY("util1.date.may"), ZV_MSGKEY("util1.date.jun"), ZV_MSGKEY("util1.date.jul"), ZV_MSGKEY("util1.date.aug"),
    ZV_MSGKEY("util1.date.sep"), ZV_MSGKEY("util1.date.oct"), ZV_MSGKEY("util1.date.nov"), ZV_MSGKEY("util1.date.dec")};

}  // namespace

namespace {
TimeStampClock gTimeStampClock = nullptr;
}  // namespace

void SetTimeStampClock(TimeStampClock clock) { gTimeStampClock = clock; }

char* GetAcrobatTimeStamp(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  const std::time_t now = gTimeStampClock != nullptr ? gTimeStampClock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local);
  return UtilCopyToBuffer(buffer, size, std::string(text, n));
}

std::time_t AcrobatTimeStampToTime_t(const char* stamp, std::tm* tm) {
  if (stamp == nullptr) return 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // All six fields must be present, so a date-only stamp such as "D:20240315" yields 0 here
  // although FormatAcrobatTimeStampString can show it. Text after the seconds is ignored, and *tm
  // stays untouched on this return.
  if (std::sscanf(stamp, "D:%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6) return 0;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // let the system decide, so summer stamps are not an hour off
  const std::time_t t = std::mktime(&local);
  // Copied after mktime, which has by now normalised the fields and filled in the weekday and the
  // daylight saving flag.
  if (tm != nullptr) *tm = local;
  return t == static_cast<std::time_t>(-1) ? 0 : t;
}

void FormatAcrobatTimeStampString(const char* stamp, ASInt32 length, char* out, std::size_t outSize) {
  std::string text = GetSystemMessage(ZV_MSGKEY("util1.date.unknown"));
  const std::size_t n = stamp == nullptr ? 0 : length < 0 ? std::strlen(stamp) : static_cast<std::size_t>(length);
  // Ten characters cover "D:", year, month and day, so the fixed offsets below stay inside s. A
  // null stamp has n = 0 and keeps the unknown text.
  if (n >= 10 && std::strncmp(stamp, "D:", 2) == 0) {
    const std::string s(stamp, n);
    if (std::strcmp(GetSystemMessage("common.language"), "JP") == 0) {
      text = s.substr(2, 4) + "/" + s.substr(6, 2) + "/" + s.substr(8, 2) + "  ";
    } else {
      // Built in sequence, so month names of any length fit.
      text.clear();
      // "D:20240305143000" gives " 5 ", the name for March, " 2024" and then " 14:30:00"; the
      // blank replaces the leading zero of the day.
      text.push_back(s[8] == '0' ? ' ' : s[8]);
      text.push_back(s[9]);
      text.push_back(' ');
      const std::string month = s.substr(6, 2);
      for (int m = 0; m < 12; ++m) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02d", m + 1);
        // A month outside 01 to 12 matches no key and adds no name.
        if (month == digits) text += GetSystemMessage(kMonthKeys[m]);
      }
      text += " " + s.substr(2, 4);
    }
    if (n >= 16) text += " " + s.substr(10, 2) + ":" + s.substr(12, 2) + ":" + s.substr(14, 2);
  }
  UtilCopyToBuffer(out, outSize, text);
}

CosObj NewAcrobatTimeStampObj(CosDoc cosDoc, bool indirect) {
  char stamp[50];
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  return CosNewString(cosDoc, indirect, stamp, static_cast<ASTArraySize>(std::strlen(stamp)));
}

void FormatAcrobatTimeStamp(CosObj object, char* out, std::size_t outSize) {
  if (CosObjGetType(object) != CosString) {
    UtilCopyToBuffer(out, outSize, GetSystemMessage(ZV_MSGKEY("util1.date.unknown")));
    return;
  }
  ASTArraySize length = 0;
  const char* text = CosStringValue(object, &length);
  // Capped because a length that turned negative in the cast would mean strlen to the callee.
  FormatAcrobatTimeStampString(text, static_cast<ASInt32>(std::min<ASTArraySize>(length, 0x7FFFFFFF)), out, outSize);
}

void DescribeTime_t_Difference(char* out, std::size_t size, std::time_t first, std::time_t second) {
  std::string text = GetSystemMessage(ZV_MSGKEY("util1.datediff.unknown"));
  if (first != 0 && second != 0) {
    const double s = std::difftime(second, first);
    const struct {
      double unit;
      const char* oneKey;
      const char* key;
    } rules[] = {
        {31536000, ZV_MSGKEY("util1.datediff.year"), ZV_MSGKEY("util1.datediff.years")},
        {86400, ZV_MSGKEY("util1.datediff.day"), ZV_MSGKEY("util1.datediff.days")},
        {3600, ZV_MSGKEY("util1.datediff.hour"), ZV_MSGKEY("util1.datediff.hours")},
        {60, ZV_MSGKEY("util1.datediff.minute"), ZV_MSGKEY("util1.datediff.minutes")},
    };
    bool done = false;
    for (const auto& r : rules) {
      // The largest unit strictly exceeded wins and is rounded to the nearest count: 5400 s gives
      // 1.5 + 0.5, so 2 hours, while exactly 3600 s falls through to 60 minutes.
      if (s > r.unit) {
        const int n = static_cast<int>(static_cast<long long>(s / r.unit + 0.5));
        text = FormatSystemMessageCount(r.oneKey, r.key, n, {n});
        done = true;
        break;
      }
    }
    // A negative difference, with second before first, matches no rule and keeps the unknown text.
    if (!done && s >= 0) {
      const int n = static_cast<int>(static_cast<long long>(s + 0.5));
      text = FormatSystemMessageCount(ZV_MSGKEY("util1.datediff.second"), ZV_MSGKEY("util1.datediff.seconds"), n, {n});
    }
  }
  UtilCopyToBuffer(out, size, text);
}

void DescribeAcrobatTimeStampDifference(char* out, std::size_t size, const char* stamp1, const char* stamp2) {
  DescribeTime_t_Difference(out, size, AcrobatTimeStampToTime_t(stamp1, nullptr),
                            AcrobatTimeStampToTime_t(stamp2, nullptr));
}
