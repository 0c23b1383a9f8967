#pragma once

// The texts of the analog in/out unit's settings as its lists offer them
// (untranslated), and the 12 V modes that came with later gas ECU
// releases. The pages and trelctl show the same words.

#include <cstddef>
#include <string>
#include <vector>

namespace trel {

// The items of input Input's mode list (modes 1.. in order): inputs 1 and
// 2 have the five lambda modes, input 3 adds PPO and input 4 the gas and
// reducer temperatures.
std::vector<const char*> AIOInputModeTexts(int Input);
// Mode Mode of input Input; null for one the input does not have.
const char* AIOInputModeText(int Input, int Mode);

// The 12 V output's modes 1..6.
const std::vector<const char*>& AIOOut12vModeTexts();
const char* AIOOut12vModeText(int Mode);

// A 12 V mode the gas ECU knows from Release on, as the warning names it.
struct TAIOOut12vGate {
  int Mode;
  char Release;
  const char* Shown;  // "4.0H"
};
const TAIOOut12vGate* AIOOut12vGate(int Mode);

// The emulation types 0..4 (the pages offer the first four).
const std::vector<const char*>& AIOEmulationTypeTexts();
const char* AIOEmulationTypeText(int Type);

}  // namespace trel
