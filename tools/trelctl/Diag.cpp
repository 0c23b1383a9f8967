#include "Diag.h"

#include "app/Translator.h"

namespace trel::ctl {

int RunDiag(const TOptions& Options) { return Fail(Options, kExitUsage, "usage", "not built yet"); }

}  // namespace trel::ctl
