#include "TestOutput.h"

#include "app/Translator.h"

namespace trel::ctl {

int RunTestOutput(const TOptions& Options, const std::vector<std::string>& Words) {
  (void)Words;
  return Fail(Options, kExitUsage, "usage", "not built yet");
}

}  // namespace trel::ctl
