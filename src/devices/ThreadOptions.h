#pragma once

// What the poll steps of the modules read besides the readings: pages and
// views switch these on and off while they are shown.

#include <cstdint>

namespace trel {

// The option bits of the module poll steps.
enum TTimerThreadOption : std::uint8_t {
  optRealVariables = 0,
  optMapPetrol = 1,
  optMapPetrol2000 = 2,
  optMapPetrol3000 = 3,
  optMapPetrol4000 = 4,
  optMapPetrol5000 = 5,
  optMapPetrol6000 = 6,
  optMapGas = 7,
  optMapGas2000 = 8,
  optMapGas3000 = 9,
  optMapGas4000 = 10,
  optMapGas5000 = 11,
  optMapGas6000 = 12,
  optErrorsCodes = 13,
  optGetChangesList = 14,
  optOBDAdaptTableB1 = 15,
  optOBDAdaptTableB2 = 16,
  optMapAdaptCorrs = 17,
  optLinPanelInfo = 18,
  optAdapterState = 19,
  optOBDRealVariables = 20,
  optOBDDebugState = 21,
  optAIORealVariables = 22,
};
using TThreadOptions = std::uint32_t;
constexpr TThreadOptions ThreadOption(TTimerThreadOption Option) {
  return TThreadOptions{1} << Option;
}

}  // namespace trel
