/*
 * Converts between the compiler's "Mmm dd yyyy" date text and "yyyy-MM-dd" by fixed character
 * positions, using one month-name table for both directions.
 */
#include "devices/ShortDate.h"

#include "devices/TextFormat.h"

namespace trel {

namespace {

constexpr std::string_view kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::size_t kStoredLength = 11;
constexpr std::size_t kIsoLength = 10;

}  // namespace

// The year comes from positions 7 to 10 and the day from 4 and 5, so "Feb  3 2020" gives "2020-02-
// 3": "%.2zu" pads the month number, but the day is copied as it is.
std::string DecodeShortDate(std::string_view stored) {
  if (stored.size() < kStoredLength) return {};
  const std::string_view name = stored.substr(0, 3);
  std::string month;
  for (std::size_t i = 0; i < 12; ++i)
    if (kMonthNames[i] == name) month = StrFormat("%.2zu", i + 1);
  return std::string(stored.substr(7, 4)) + "-" + month + "-" + std::string(stored.substr(4, 2));
}

std::string EncodeShortDate(std::string_view isoDate) {
  if (isoDate.size() != kIsoLength) return {};
  const int month = StringToInt(isoDate.substr(5, 2));
  std::string result;
  // For "2019-01-12", StringToInt("01") is 1, which picks "Jan" and gives "Jan 12 2019".
  if (month >= 1 && month <= 12) result = std::string(kMonthNames[month - 1]) + " ";
  return result + std::string(isoDate.substr(8, 2)) + " " + std::string(isoDate.substr(0, 4));
}

}  // namespace trel
