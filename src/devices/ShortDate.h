#pragma once

#include <string>
#include <string_view>

namespace trel {

// Devices store their compilation dates as the compiler writes them: 11
// characters "Mmm dd yyyy" with an English month abbreviation and the day
// possibly led by a blank ("Jan 12 2019", "Feb  3 2020"). The program shows
// and files them as "yyyy-MM-dd".

// "Jan 12 2019" -> "2019-01-12". A text of 10 characters or fewer gives an
// empty result; an unknown month name leaves the month empty; the day is
// kept as stored (a leading blank stays).
std::string DecodeShortDate(std::string_view stored);

// "2019-01-12" -> "Jan 12 2019", the inverse of DecodeShortDate. Anything but
// exactly 10 characters gives an empty result; a month number outside 1..12
// leaves the month name out.
std::string EncodeShortDate(std::string_view isoDate);

}  // namespace trel
