#pragma once

// How the gas ECU's variables are shown: texts that replace the display
// format, the colours of readings, the corrections of loaded values the
// connected ECU cannot take, and the PC stamps of the change history.
//
// Rules that need only the value are shared handlers a catalogue row names.
// Rules that look at the module or at other variables of the same state
// are installed by the state itself (InstallStateRules).

#include <cstdint>
#include <string>
#include <string_view>

#include "model/VariableHandlers.h"

namespace trel {

class TDevStateTrel;
class TUIStateTrel;

// What the state's rules ask of the gas ECU module.
class ITrelStateContext {
 public:
  virtual ~ITrelStateContext() = default;
  virtual bool StateModuleCompatible() const = 0;
  // The connected ECU's release is Letter or later.
  virtual bool StateReleaseAtLeast(std::string_view Letter) const = 0;
  // Readings are coloured: the device is compatible, no firmware update runs
  // and the gas-injector efficiency test does not.
  virtual bool StateColouringAllowed() const = 0;
};

// Colours of readings (RGB).
inline constexpr TColor kColorRed = 0xFF0000;
inline constexpr TColor kColorOlive = 0x808000;
inline constexpr TColor kColorGreen = 0x00FF00;

// A time of the PC as the ECU stores it: year in bits 31..20, month 19..16,
// day 15..11, hour 10..6, minute 5..0.
struct TPCtime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};
std::uint32_t PackPCtime(const TPCtime& Time);
TPCtime UnpackPCtime(std::uint32_t Packed);
// "2026-12-12 23:15" and "1A2B-3C4D".
std::string FormatPCtime(std::uint32_t Packed);
std::string FormatPCcomputerCode(std::uint32_t Code);
// Days, hours, minutes and seconds: "1:01:01:01".
std::string FormatLongTimeSeconds(std::int64_t Seconds);

// The ECU's microcontroller variant and its option bytes; the short forms
// serve compact version texts.
std::string FormatDeviceType(int Value, bool ShortForm);
std::string FormatOptionsByte(int Value, bool ShortForm);

// Shared rules the catalogue rows name.
struct TTrelTextRules {
  static const TValueToStringConversion& DeviceType();
  static const TValueToStringConversion& OptionsByte();
  static const TValueToStringConversion& PressureSensorInputType();
  static const TValueToStringConversion& LongTimeSeconds();
  static const TValueToStringConversion& PCcomputerCode();
  static const TValueToStringConversion& PCtimeAndDate();
  // Converter counts shown as volts through the display format.
  static const TValueToStringConversion& GasLevelValue();
  // The display format applied to the whole-number value.
  static const TValueToStringConversion& IntValue();
};

// Installs the rules that look beyond the value: the fuel-type and
// sensor-input texts, the colours of readings, the validation of loaded
// values, and the after-change refreshes.
void InstallStateRules(TDevStateTrel& State);
void InstallUIStateRules(TUIStateTrel& State);

}  // namespace trel
