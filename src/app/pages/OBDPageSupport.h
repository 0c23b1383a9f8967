#pragma once

// What the OBD pages and the Auto-Clear dialog share: their settings
// buttons over the client's sections, and taking the client's sections from
// the device state when they become active.

#include <string_view>

#include "app/pages/BaseView.h"
#include "model/SectionName.h"

namespace trel {

class TLogic;

// Standard resets Sections on screen (allowed off-line); Read and Write
// need an authorised, connected client and run as a long operation named
// Caller. Without Perform: whether the button may act.
bool OBDSettingsAction(TLogic& Logic, TSettingsButton Button, bool Perform,
                       const TSectionNames& Sections, std::string_view Caller);

// Every section of the client, readings and parameters, from the device
// state to the user-interface state.
void CopyOBDSectionsFromDevState(TLogic& Logic);

}  // namespace trel
