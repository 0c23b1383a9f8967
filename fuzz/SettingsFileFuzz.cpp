// libFuzzer entry: arbitrary bytes as a settings file into the settings-file
// reader and the INI reader and writer.

#include <cstdio>
#include <cstdlib>

#include "SettingsFileHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = trel::fuzz::RunSettingsFile({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "settings file: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
