// libFuzzer entry: arbitrary bytes as a recording file into the recorder's
// file reader, with and without a device's catalogue.

#include <cstdio>
#include <cstdlib>

#include "RecorderFileHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = trel::fuzz::RunRecorderFile({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "recorder file: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
