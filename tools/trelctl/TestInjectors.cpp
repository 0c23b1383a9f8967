#include "TestInjectors.h"

#include "app/Translator.h"

namespace trel::ctl {

int RunTestInjectors(const TOptions& Options, const std::vector<std::string>& Words) {
  (void)Words;
  return Fail(Options, kExitUsage, "usage", "not built yet");
}

}  // namespace trel::ctl
