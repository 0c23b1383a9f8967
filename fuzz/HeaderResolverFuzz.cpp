// libFuzzer entry: arbitrary settings-file header lines into the header
// resolver and the identity records it fills.

#include <cstdio>
#include <cstdlib>

#include "HeaderResolverHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = trel::fuzz::RunHeaderResolver({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "header resolver: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
