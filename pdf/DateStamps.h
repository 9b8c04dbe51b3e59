// PDF date stamps ("D:" then year, month, day, hour, minute and second in
// local time, no time zone): making them, reading them back, showing them and
// describing the time between two of them in words. Displayed words come
// from the message table ("util1.date.*", "util1.datediff.*").
#pragma once

#include <cstddef>
#include <ctime>

#include "host/api/HostCalls.h"

// The clock the stamps read (std::time when null); tests inject a fixed one.
using TimeStampClock = std::time_t (*)();
void SetTimeStampClock(TimeStampClock clock);

// The current local time as "D:%Y%m%d%H%M%S" (at most size - 1 bytes, always
// terminated). Returns buffer.
char* GetAcrobatTimeStamp(char* buffer, std::size_t size);

// The current stamp as a new Cos string in the document.
CosObj NewAcrobatTimeStampObj(CosDoc cosDoc, bool indirect);

// Reads "D:%4d%2d%2d%2d%2d%2d" as local time (daylight saving decided by the
// system); 0 unless all six numbers are read. Copies the calendar record to
// *tm when given.
std::time_t AcrobatTimeStampToTime_t(const char* stamp, std::tm* tm);

// The stamp for display: "util1.date.unknown" unless it has at least 10
// characters and begins with "D:"; otherwise the day, the month's name and the
// year (or "YYYY/MM/DD" when "common.language" is "JP"), then the time when
// the stamp has at least 16 characters. A negative length means strlen.
void FormatAcrobatTimeStampString(const char* stamp, ASInt32 length, char* out, std::size_t outSize);

// The stamp of a Cos string for display; "util1.date.unknown" for any other object.
void FormatAcrobatTimeStamp(CosObj object, char* out, std::size_t outSize);

// The time from the first to the second in words ("util1.datediff.*"); at most
// size - 1 bytes, always terminated.
void DescribeTime_t_Difference(char* out, std::size_t size, std::time_t first, std::time_t second);
void DescribeAcrobatTimeStampDifference(char* out, std::size_t size, const char* stamp1, const char* stamp2);
