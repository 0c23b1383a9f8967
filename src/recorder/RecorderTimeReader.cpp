/*
 * Parses sample times written yyyy-mm-dd hh:mm:ss with an optional .zzz. The date, hour and minute
 * are converted with mktime in local time only when their text differs from the last line's, and
 * the result is kept as FMinuteStart. Seconds and milliseconds are added to it, so lines within
 * one minute need no calendar work.
 */
#include "recorder/RecorderTimeReader.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <system_error>

#include "recorder/RecorderFile.h"

namespace trel {

// Only ASCII digits pass, so signs, blanks and empty text fail; from_chars also fails on a value
// too large for int.
bool ParseRecDigits(std::string_view Text, int& Value) {
  if (Text.empty() ||
      !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::from_chars(Text.data(), Text.data() + Text.size(), Value).ec == std::errc{};
}

bool TRecTimeReader::Read(std::string_view Text, TRecTime& When) {
  int ms = 0;
  if (Text.size() == 23) {
    if (Text[19] != '.' || !ParseRecDigits(Text.substr(20, 3), ms)) return false;
  } else if (Text.size() != 19) {
    return false;
  }
  if (Text[4] != '-' || Text[7] != '-' || Text[10] != ' ' || Text[13] != ':' || Text[16] != ':')
    return false;
  int sec = 0;
  // Seconds run 0..59, so a leap second is refused.
  if (!ParseRecDigits(Text.substr(17, 2), sec) || sec > 59) return false;
  const std::string_view minute = Text.substr(0, 16);
  if (minute != std::string_view(FMinuteText, FMinuteLength)) {
    // The cached minute changes only when the new text reads well; a bad minute keeps the previous
    // one.
    if (!ReadMinute(minute)) return false;
    minute.copy(FMinuteText, minute.size());
    FMinuteLength = minute.size();
  }
  When = FMinuteStart + std::chrono::seconds(sec) + std::chrono::milliseconds(ms);
  return true;
}

bool TRecTimeReader::ReadMinute(std::string_view Minute) {
  int year = 0, month = 0, day = 0, hour = 0, min = 0;
  if (!ParseRecDigits(Minute.substr(0, 4), year) || !ParseRecDigits(Minute.substr(5, 2), month) ||
      !ParseRecDigits(Minute.substr(8, 2), day) || !ParseRecDigits(Minute.substr(11, 2), hour) ||
      !ParseRecDigits(Minute.substr(14, 2), min))
    return false;
  // Outside these years the time type would overflow (it holds about
  // 292 years around 1970), or a difference between two samples would.
  if (year < kRecEarliestYear || year > kRecLatestYear || month < 1 || month > 12 || day < 1 ||
      hour > 23 || min > 59)
    return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  // A value of -1 lets mktime decide whether daylight saving applies at that local time.
  tm.tm_isdst = -1;
  const std::time_t start = std::mktime(&tm);
  // mktime moves a day that does not exist (the 31st of April) into the
  // next month.
  if (start == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1)
    return false;
  FMinuteStart = std::chrono::system_clock::from_time_t(start);
  return true;
}

}  // namespace trel
