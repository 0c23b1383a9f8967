#pragma once

// A sample's time as a recording file writes it: "yyyy-mm-dd hh:mm:ss.zzz"
// (or without the milliseconds) in local time, of a day that exists, in
// the years a sample may have. The start of each minute is looked up once:
// consecutive samples mostly share it.

#include <cstddef>
#include <string_view>

#include "recorder/RecorderBuffer.h"

namespace trel {

class TRecTimeReader {
 public:
  // False, and When as it was, for a text that is no such time.
  bool Read(std::string_view Text, TRecTime& When);

 private:
  bool ReadMinute(std::string_view Minute);

  char FMinuteText[16] = {};
  std::size_t FMinuteLength = 0;
  TRecTime FMinuteStart{};
};

// Digits only: no sign, no blank.
bool ParseRecDigits(std::string_view Text, int& Value);

}  // namespace trel
