#pragma once

// trelctl record: the readings recorded into a recorder file while the car
// runs; trelctl rec: a recorder file listed or exported as CSV, no device
// needed.

#include "Command.h"

namespace trel::ctl {

int RunRecord(const TOptions& Options);
int RunRec(const TOptions& Options);

}  // namespace trel::ctl
