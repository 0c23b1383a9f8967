#pragma once

// The words for a value a gas ECU parameter may not take (its list, its
// range, its firmware gate, the ECU's injector outputs), as trelctl and the
// settings loader tell them.

#include <string>

#include "devices/gas_ecu/OptionLists.h"
#include "model/Variable.h"

namespace trel {

class TModuleTrel;

// Why Value may not be set into Variable, one sentence naming the parameter
// as Shown and the value as Typed; empty when it may. The variable's own
// default, the value the ECU comes with, is never held to a firmware gate.
std::string OptionRefusal(const TOptionList& List, const TVariable& Variable, double Value,
                          const std::string& Shown, const std::string& Typed,
                          const TOptionContext& Context);

// The same for the value Variable holds (taken from a file): it is the
// list's item whose bytes it carries (1.1 ms is held as 205 ticks, 1.0963
// ms).
std::string HeldValueRefusal(const TOptionList& List, const TVariable& Variable,
                             const std::string& Shown, const TOptionContext& Context);

// What the connected gas ECU allows: its release once identified, its
// injector outputs once the session constants were read. Off-line: nothing
// beyond the lists.
TOptionContext OptionContextOf(TModuleTrel& Module);

}  // namespace trel
