/*
 * Holds the untranslated setting texts of the analog in/out unit, marked with TrNoop, and maps
 * mode numbers to them. Input and 12 V modes are 1-based, so mode 1 is index 0; emulation types
 * are 0-based. Item bounds-checks every lookup and gives null outside the list. Each input's mode
 * list is built per call as a copy of the five shared modes plus that input's extras.
 */
#include "devices/aio/AIOTexts.h"

#include "model/Translator.h"

namespace trel {

namespace {

const std::vector<const char*> kInputModes = {
    TrNoop("Disabled"),       TrNoop("Lambda 0 - 1 V"),     TrNoop("Lambda 0 - 5 V"),
    TrNoop("Lambda 5 - 0 V"), TrNoop("Lambda 0.8 - 1.6 V"),
};

const std::vector<const char*> kOut12vModes = {
    TrNoop("Disabled"),
    TrNoop("Simultaneously with gas valve"),
    TrNoop("Enable before first injector"),
    TrNoop("Enable after last injector"),
    TrNoop("With gas valve, disable after Tred>"),
    TrNoop("Cut off fuel pump on gas"),
};

// Only 12 V modes 5 and 6 carry a release gate; every other mode gets null from AIOOut12vGate.
constexpr TAIOOut12vGate kOut12vGates[] = {{5, 'H', "4.0H"}, {6, 'I', "4.0I"}};

const std::vector<const char*> kEmulationTypes = {
    TrNoop("None"), TrNoop("Linear"), TrNoop("Rectangular"), TrNoop("EZP"), TrNoop("Fuel pump"),
};

const char* Item(const std::vector<const char*>& Items, int Index) {
  return Index >= 0 && Index < static_cast<int>(Items.size()) ? Items[Index] : nullptr;
}

}  // namespace

std::vector<const char*> AIOInputModeTexts(int Input) {
  // A copy, so the extras never grow the shared list.
  std::vector<const char*> items = kInputModes;
  if (Input == 3) items.push_back(TrNoop("PPO (Valvetronic)"));
  if (Input == 4) items.insert(items.end(), {TrNoop("Tgas"), TrNoop("Tred")});
  return items;
}

const char* AIOInputModeText(int Input, int Mode) {
  // For example, input 4 mode 7 gives index 6, which is "Tred". Input 1 mode 6 gives index 5, past
  // its five items, so the result is null. Mode 0 is also null.
  return Item(AIOInputModeTexts(Input), Mode - 1);
}

const std::vector<const char*>& AIOOut12vModeTexts() { return kOut12vModes; }

const char* AIOOut12vModeText(int Mode) { return Item(kOut12vModes, Mode - 1); }

const TAIOOut12vGate* AIOOut12vGate(int Mode) {
  for (const TAIOOut12vGate& gate : kOut12vGates)
    if (gate.Mode == Mode) return &gate;
  return nullptr;
}

const std::vector<const char*>& AIOEmulationTypeTexts() { return kEmulationTypes; }

// There is no shift here: type 0 is "None".
const char* AIOEmulationTypeText(int Type) { return Item(kEmulationTypes, Type); }

}  // namespace trel
