#pragma once

// The texts and colours of the OBD client's values: the fuel system states,
// the protocol codes, and the fuel-status colours of the labels and panels
// that show them.

#include <cstdint>
#include <string>

#include "model/VariableHandlers.h"

namespace trel {

inline constexpr TColor kOBDColorRed = 0xF20000;    // PID 03 not supported
inline constexpr TColor kOBDColorTeal = 0x00AAAA;   // open loop
inline constexpr TColor kOBDColorGreen = 0x00EA00;  // closed loop

// What a reading shows while it may not be shown.
inline constexpr const char* kOBDHiddenReading = "-----";

class TOBDTexts {
 public:
  // A fuel system state code (PID 03) as text.
  static std::string FuelSystemStatus(int Code);
  // The colour of a fuel system state; Parent where the label keeps its
  // panel's colour, nothing (false) while the client is not connected.
  static bool FuelStatusColor(bool Connected, bool Supported, bool Allowed, int Code, TColor Parent,
                              TColor& Color);
  // A protocol code as text ("ISO9141"; above the known ones "OBD protocol [9]").
  static std::string Protocol(int Code);
};

}  // namespace trel
