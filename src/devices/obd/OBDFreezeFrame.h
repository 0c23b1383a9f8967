#pragma once

// The freeze frame's fields in the order they are listed, each with the PID
// whose support by the car decides whether it is shown, its label, the
// unit the trouble-codes page writes after it and a key for scripts.

#include <cstdint>

#include "devices/obd/DevStateOBD.h"
#include "model/Translator.h"

namespace trel {

struct TOBDFreezeFrameField {
  std::uint8_t Pid;
  TOBDStateVar Variable;
  const char* Label;  // untranslated
  const char* Unit;   // as the page shows it; empty: none
  const char* Key;
};

// clang-format off
inline constexpr TOBDFreezeFrameField kOBDFreezeFrameFields[] = {
    {0x03, ovOBDFreezeFrame_0_FuelSysStatB1, TrNoop("Fuel System Status B1"), "",         "fuel_system_b1"},
    {0x03, ovOBDFreezeFrame_0_FuelSysStatB2, TrNoop("Fuel System Status B2"), "",         "fuel_system_b2"},
    {0x04, ovOBDFreezeFrame_0_Load,          TrNoop("Load"),                  "[%]",      "load"},
    {0x05, ovOBDFreezeFrame_0_CoolantTemp,   TrNoop("Coolant Temperature"),   "[C.deg]",  "coolant_temperature"},
    {0x06, ovOBDFreezeFrame_0_StFtB1,        TrNoop("ShortTermFuelTrim B1"),  "[%]",      "short_term_trim_b1"},
    {0x07, ovOBDFreezeFrame_0_LtFtB1,        TrNoop("LongTermFuelTrim B1"),   "[%]",      "long_term_trim_b1"},
    {0x08, ovOBDFreezeFrame_0_StFtB2,        TrNoop("ShortTermFuelTrim B2"),  "[%]",      "short_term_trim_b2"},
    {0x09, ovOBDFreezeFrame_0_LtFtB2,        TrNoop("LongTermFuelTrim B2"),   "[%]",      "long_term_trim_b2"},
    {0x0B, ovOBDFreezeFrame_0_MAP,           TrNoop("MAP"),                   "[bar]",    "map"},
    {0x0C, ovOBDFreezeFrame_0_RPM,           TrNoop("RPM"),                   "[r.p.m.]", "rpm"},
    {0x0D, ovOBDFreezeFrame_0_Speed,         TrNoop("Speed"),                 "[km/h]",   "speed"},
};
// clang-format on

// Whether the car supports PID Pid (its bit in the supported-PID bytes).
inline bool OBDPidSupported(const TDevStateOBD& State, std::uint8_t Pid) {
  return (State.Var(OBDPidByte(Pid)).IntValue() & OBDPidMask(Pid)) != 0;
}

}  // namespace trel
