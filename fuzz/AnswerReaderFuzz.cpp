// libFuzzer entry: arbitrary device bytes into the answer readers.

#include <cstdlib>

#include "AnswerReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!trel::fuzz::RunAnswerReader({data, size})) std::abort();
  return 0;
}
