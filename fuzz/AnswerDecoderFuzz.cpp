// libFuzzer entry: an answer and a sequence of decoding steps into the
// bounded answer decoder.

#include <cstdio>
#include <cstdlib>

#include "AnswerDecoderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = trel::fuzz::RunAnswerDecoder({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "answer decoder: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
