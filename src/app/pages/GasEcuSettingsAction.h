#pragma once

// The settings buttons of a page or dialog that shows sections of the gas
// ECU: Standard sets them to standard values (with the standard
// authorisation), Read and Write read or write them (authorised, with a
// compatible ECU) as a long operation under the manager's section. With
// Perform false only whether the button applies.

#include <string_view>

#include "app/pages/BaseView.h"
#include "model/SectionName.h"

namespace trel {

class TLogic;

bool GasEcuSettingsAction(TLogic& Logic, const TSectionNames& Sections, TSettingsButton Button,
                          bool Perform, std::string_view Caller);

}  // namespace trel
