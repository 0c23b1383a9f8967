#pragma once

// What the OBD status panel shows for each connection status: caption,
// label, the two fill colours, the warning image and the circular progress
// indicator. The window only reads this; one row per status keeps the
// panel's looks in one place.

#include <string>

#include "devices/obd/OBDConnectionStatus.h"
#include "model/VariableHandlers.h"

namespace trel {

class TDevStateOBD;

struct TOBDStatusPanel {
  bool Visible = false;
  std::string Caption, Label;
  TColor Fill1 = 0, Fill2 = 0;
  bool Image = false, Progress = false;
};

// The panel for Status; Bytes give the protocol, the delay counter and the
// error counters the labels show. A status beyond the known ones hides the
// panel, as connected and idle does.
TOBDStatusPanel OBDStatusPanel(TOBDConnectionStatus Status, const TOBDActionBytes& Bytes);
// The same from the client's state, its status made from its bytes.
TOBDStatusPanel OBDStatusPanel(const TDevStateOBD& State);

}  // namespace trel
